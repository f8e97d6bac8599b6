#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cctype>
#include <chrono>
#include <cstddef>
#include <fstream>
#include <future>
#include <mutex>
#include <random>
#include <set>
#include <sstream>
#include <string>
#include <string_view>
#include <thread>
#include <unordered_map>
#include <vector>

#include <utf8proc.h>

#include <vantor/fuzzy/fuzzy.hpp>
#include <vantor/work/pool.hpp>

#include "reference.hpp"

namespace {

namespace fuzzy = vantor::fuzzy;
using fuzzy::testing::referenceMatch;
using fuzzy::testing::referenceRank;

std::vector<std::size_t> positionsOf(const fuzzy::Ranking& r, std::size_t rank) {
  const auto span = r.positions(rank);
  return {span.begin(), span.end()};
}

// Checks a ranking against the reference: same entries, same order, same
// scores and positions.
void expectRankingIsReference(const fuzzy::Ranking& ranking, std::string_view pattern,
                              const std::vector<std::string>& values) {
  const auto expected = referenceRank(pattern, values);
  ASSERT_EQ(ranking.size(), expected.size()) << "pattern \"" << pattern << "\"";
  for (std::size_t i = 0; i < expected.size(); ++i) {
    ASSERT_EQ(ranking.index(i), expected[i].index) << "rank " << i << " of \"" << pattern << "\"";
    ASSERT_EQ(ranking.score(i), pattern.empty() ? 0 : expected[i].match.score) << values[ranking.index(i)];
    ASSERT_EQ(positionsOf(ranking, i), expected[i].match.positions) << values[ranking.index(i)];
  }
}

TEST(FuzzyRank, WorkedExampleOrdersByScoreWhateverTheInputOrder) {
  std::vector<std::string> values = {"Artichoke", "Cashew Apple", "Cashews"};
  std::sort(values.begin(), values.end());
  do {
    const fuzzy::Ranking r = fuzzy::rank("ch", values);
    ASSERT_EQ(r.size(), 3U);
    const std::vector<std::string> order = {values[r.index(0)], values[r.index(1)], values[r.index(2)]};
    EXPECT_EQ(order, (std::vector<std::string>{"Cashews", "Cashew Apple", "Artichoke"}));
    EXPECT_EQ(r.score(0), 5);
    EXPECT_EQ(r.score(1), 0);
    EXPECT_EQ(r.score(2), -17);
    EXPECT_EQ(positionsOf(r, 0), (std::vector<std::size_t>{0, 3}));
    EXPECT_EQ(positionsOf(r, 1), (std::vector<std::size_t>{0, 3}));
    EXPECT_EQ(positionsOf(r, 2), (std::vector<std::size_t>{4, 5}));
  } while (std::next_permutation(values.begin(), values.end()));
}

struct MatchCase {
  const char* what;
  std::string pattern;
  std::string value;
  bool matches;
  fuzzy::Score score;
  std::vector<std::size_t> positions;
};

// Scores worked out by hand from the rules, one rule at a time.
const MatchCase kMatchCases[] = {
    {"byte offsets after a two-byte letter", "urst", "Wei\u00DFwurst", true, 44, {6, 7, 8, 9}},
    {"ASCII letters ignore case", "CH", "Cashews", true, 5, {0, 3}},
    {"ASCII letters ignore case, both ways",
     "cASH",
     "CasHews",
     true,
     10 + 5 + 15 + (20 + 45) + 4 - 7,
     {0, 1, 2, 3}},
    {"non-ASCII by simple folding",
     "\u00C9CLAIR",
     "\u00E9clair",
     true,
     10 + 5 + 15 + 45 + 135 + 405 + 6 - 7,
     {0, 2, 3, 4, 5, 6}},
    {"capital sharp s folds to sharp s",
     "wei\u00DF",
     "WEI\u1E9E",
     true,
     10 + 5 + 15 + 45 + 4 - 6,
     {0, 1, 2, 3}},
    {"no full folding: sharp s is not ss", "strasse", "Stra\u00DFe", false, 0, {}},
    {"Kelvin sign folds to k (ASCII text)", "\u212A", "kiwi", true, 10 + 1 - 4, {0}},
    {"final sigma and capital sigma fold alike", "\u03A3", "\u03C2", true, 10 + 1 - 2, {0}},
    {"lower to upper earns 20", "m", "oatMilk", true, 20 - 15 + 1 - 7, {3}},
    {"no change of case, no bonus", "m", "oatmilk", true, 0 - 15 + 1 - 7, {3}},
    {"upper after upper earns nothing", "m", "OATMILK", true, 0 - 15 + 1 - 7, {3}},
    {"lower to upper, non-ASCII letters", "\u00C9", "caf\u00E9\u00C9", true, 20 - 15 + 1 - 7, {5}},
    {"after a space", "m", "oat milk", true, 20 - 15 + 1 - 8, {4}},
    {"after a slash", "m", "oat/milk", true, 20 - 15 + 1 - 8, {4}},
    {"after a hyphen", "m", "oat-milk", true, 20 - 15 + 1 - 8, {4}},
    {"after an underscore", "m", "oat_milk", true, 20 - 15 + 1 - 8, {4}},
    {"after a full stop", "m", "oat.milk", true, 20 - 15 + 1 - 8, {4}},
    {"after a backslash", "m", "oat\\milk", true, 20 - 15 + 1 - 8, {4}},
    {"no bonus after a comma", "m", "oat,milk", true, 0 - 15 + 1 - 8, {4}},
    {"the best occurrence before the text ends wins", "m", "mom Milk", true, 20 - 15 + 1 - 8, {4}},
    {"the first of equal occurrences wins", "a", "xaxa", true, 0 - 5 + 1 - 4, {1}},
    {"placed before the next pattern character appears", "ab", "axab", true, 10 + 0 + 2 - 4, {0, 3}},
    {"adjacency sum is never reset", "abxy", "ab_xy", true, 10 + 5 + 20 + 15 + 4 - 5, {0, 1, 3, 4}},
    {"leading penalty 5 per byte", "z", "az", true, -5 + 1 - 2, {1}},
    {"leading penalty 10", "z", "aaz", true, -10 + 1 - 3, {2}},
    {"leading penalty capped at 15", "z", "aaaaaaz", true, -15 + 1 - 7, {6}},
    {"pattern longer than the text", "cashews!", "Cashews", false, 0, {}},
    {"characters out of order", "hc", "Cashews", false, 0, {}},
    {"empty text", "a", "", false, 0, {}},
    {"empty pattern matches with minus the length", "", "Milk", true, -4, {}},
    {"empty pattern, empty text", "", "", true, 0, {}},
    {"invalid bytes count as one character each",
     "ab",
     "a\xFF"
     "b",
     true,
     10 + 0 + 2 - 3,
     {0, 2}},
    {"pattern of invalid bytes", "\xFF", "x\xFE", true, -5 + 1 - 2, {1}},
};

TEST(FuzzyMatch, CasesWorkedOutByHand) {
  for (const MatchCase& c : kMatchCases) {
    SCOPED_TRACE(c.what);
    const std::optional<fuzzy::Match> m = fuzzy::match(c.pattern, c.value);
    ASSERT_EQ(m.has_value(), c.matches);
    if (m) {
      EXPECT_EQ(m->score, c.score);
      EXPECT_EQ(m->positions, c.positions);
    }
    // The reference walk agrees, so the hand arithmetic above is the rules'.
    const std::optional<fuzzy::Match> ref = referenceMatch(c.pattern, c.value);
    ASSERT_EQ(ref.has_value(), c.matches);
    if (ref) {
      EXPECT_EQ(ref->score, c.score);
      EXPECT_EQ(ref->positions, c.positions);
    }
  }
}

// The ASCII path (an ASCII text, a pattern whose foldings are ASCII) and the
// general path must agree: the same words, ASCII and with one non-ASCII
// character added where it changes nothing but the path.
TEST(FuzzyMatch, AsciiPathEqualsGeneralPath) {
  const std::vector<std::string> patterns = {"ch", "ptat", "K",      "\u212Aiwi", "\u017Fugar",
                                             "s",  "e",    "\u00E9", "OM"};
  const std::vector<std::string> values = {
      "Cashews",   "Sweet Potato",       "Kiwi",           "Sugar",
      "kiwi_KIWI", "Oat Milk",           "Heavy whipping", "Pocky",
      "cafe",      "Sweet Potato\u00E9", "Kiwi\u00E9",     "\u00E9Sugar"};
  for (const std::string& p : patterns) {
    for (const std::string& v : values) {
      SCOPED_TRACE(::testing::Message() << '"' << p << "\" in \"" << v << '"');
      const auto m = fuzzy::match(p, v);
      const auto ref = referenceMatch(p, v);
      ASSERT_EQ(m.has_value(), ref.has_value());
      if (m) {
        EXPECT_EQ(m->score, ref->score);
        EXPECT_EQ(m->positions, ref->positions);
      }
    }
  }
}

// Texts drawn from characters that exercise every rule: letters of both
// cases, ASCII and not, characters that fold across the ASCII border,
// separators, multi-byte characters and invalid bytes.
const std::vector<std::string> kAlphabet = {
    "a",      "b",      "c",      "h",      "A",      "B",        "C",         "H",      "s",
    "S",      "k",      "K",      " ",      "/",      "-",        "_",         ".",      "\\",
    ",",      "1",      "\u00DF", "\u1E9E", "\u00E9", "\u00C9",   "\u212A",    "\u017F", "\u03C3",
    "\u03C2", "\u03A3", "\u4E2D", "\xFF",   "\xC3",   "\xE2\x82", "\U0001F600"};

// ASCII only, so the eight-bytes-at-a-time path sees texts of every length
// with matches at every lane.
const std::vector<std::string> kAsciiAlphabet = {"a", "b", "c", "h", "A", "B", "C", "H", " ", "_", "x", "1"};

std::string randomText(std::mt19937& rng, std::size_t maxChars,
                       const std::vector<std::string>& alphabet = kAlphabet) {
  std::string out;
  const std::size_t n = rng() % (maxChars + 1);
  for (std::size_t i = 0; i < n; ++i) out += alphabet[rng() % alphabet.size()];
  return out;
}

// A pattern that often matches: characters picked in order from the text,
// some with their case changed.
std::string patternFrom(std::mt19937& rng, const std::string& text) {
  const auto chars = fuzzy::testing::decodeAll(text);
  std::string out;
  for (std::size_t i = 0; i < chars.size(); ++i) {
    if (rng() % 3 != 0) continue;
    const std::size_t end =
        i + 1 < chars.size() ? static_cast<std::size_t>(chars[i + 1].offset) : text.size();
    std::string piece = text.substr(static_cast<std::size_t>(chars[i].offset),
                                    end - static_cast<std::size_t>(chars[i].offset));
    if (piece.size() == 1 && rng() % 2 == 0) {
      piece[0] = static_cast<char>(std::toupper(static_cast<unsigned char>(piece[0])));
    }
    out += piece;
  }
  return out;
}

TEST(FuzzyMatch, RandomisedAgainstTheReference) {
  std::mt19937 rng(20240611);
  int matched = 0;
  for (int round = 0; round < 30000; ++round) {
    const bool ascii = round % 3 == 0;
    const std::string value = ascii ? randomText(rng, 40, kAsciiAlphabet) : randomText(rng, 12);
    const std::string pattern =
        rng() % 2 == 0 ? patternFrom(rng, value) : randomText(rng, 3, ascii ? kAsciiAlphabet : kAlphabet);
    const auto m = fuzzy::match(pattern, value);
    const auto ref = referenceMatch(pattern, value);
    ASSERT_EQ(m.has_value(), ref.has_value())
        << "\"" << fuzzy::testing::visible(pattern) << "\" in \"" << fuzzy::testing::visible(value) << "\"";
    if (!m) continue;
    ++matched;
    ASSERT_EQ(m->score, ref->score) << fuzzy::testing::visible(pattern) << " / "
                                    << fuzzy::testing::visible(value);
    ASSERT_EQ(m->positions, ref->positions)
        << fuzzy::testing::visible(pattern) << " / " << fuzzy::testing::visible(value);
  }
  EXPECT_GT(matched, 8000);  // the comparison saw plenty of matches, not only failures
}

TEST(FuzzyRank, EqualScoresKeepListOrder) {
  const std::vector<std::string> values = {"Milk", "Oat Milk", "MILK", "milk", "Soy Milk"};
  const fuzzy::Ranking r = fuzzy::rank("milk", values);
  ASSERT_EQ(r.size(), 5U);
  std::vector<std::size_t> order;
  for (std::size_t i = 0; i < r.size(); ++i) order.push_back(r.index(i));
  // "Milk", "MILK" and "milk" score alike, as do the two with a separator.
  EXPECT_EQ(order, (std::vector<std::size_t>{0, 2, 3, 1, 4}));
  EXPECT_EQ(r.score(0), r.score(1));
  EXPECT_EQ(r.score(1), r.score(2));
  EXPECT_EQ(r.score(3), r.score(4));
  expectRankingIsReference(r, "milk", values);
}

TEST(FuzzyRank, EmptyPatternKeepsEveryValueInListOrder) {
  const std::vector<std::string> values = {"Yams", "Artichoke", "", "Eggs"};
  const fuzzy::Ranking r = fuzzy::rank("", values);
  ASSERT_EQ(r.size(), 4U);
  for (std::size_t i = 0; i < r.size(); ++i) {
    EXPECT_EQ(r.index(i), i);
    EXPECT_EQ(r.score(i), 0);
    EXPECT_TRUE(r.positions(i).empty());
  }
}

TEST(FuzzyRank, NothingMatches) {
  const std::vector<std::string> values = {"Yams", "Eggs"};
  EXPECT_TRUE(fuzzy::rank("xyz", values).empty());
  EXPECT_TRUE(fuzzy::rank("xyz", std::vector<std::string>{}).empty());
}

TEST(FuzzyRank, WithoutPositionsSameOrder) {
  std::mt19937 rng(7);
  std::vector<std::string> values;
  for (int i = 0; i < 2000; ++i) values.push_back(randomText(rng, 10));
  const fuzzy::Ranking full = fuzzy::rank("cs", values);
  const fuzzy::Ranking bare = fuzzy::rank("cs", values, {.positions = false});
  EXPECT_FALSE(bare.hasPositions());
  EXPECT_TRUE(bare.positions(0).empty());
  ASSERT_FALSE(full.empty());
  EXPECT_TRUE(
      std::equal(full.entries().begin(), full.entries().end(), bare.entries().begin(), bare.entries().end()));
}

// Large lists, split into shares: the result is exactly the sequential one,
// for the counting order (titles' narrow score range) and for the comparison
// order (a range too wide to count).
TEST(FuzzyRank, ParallelEqualsSequential) {
  std::mt19937 rng(99);
  std::vector<std::string> values;
  for (int i = 0; i < 12000; ++i) values.push_back(randomText(rng, 14));
  std::vector<std::string> wide = values;
  wide[17] = std::string(70000, 'x') + "ch";
  wide[11999] = "ch";
  for (const std::vector<std::string>* list : {&values, &wide}) {
    for (const std::string pattern : {"c", "ch", "\u00DF\u03C3", "Hs", "", "\xFF"}) {
      SCOPED_TRACE("pattern \"" + fuzzy::testing::visible(pattern) + "\"");
      const fuzzy::Ranking sequential = fuzzy::rank(pattern, *list, {.threads = 1});
      for (const unsigned threads : {2U, 3U, 8U}) {
        const fuzzy::Ranking parallel =
            fuzzy::rank(pattern, *list, {.threads = threads, .minTextsPerThread = 1});
        ASSERT_TRUE(parallel == sequential) << threads << " threads";
      }
      expectRankingIsReference(sequential, pattern, *list);
    }
  }
}

// Enough matches that the shares place them into the result in parallel.
TEST(FuzzyRank, ParallelEqualsSequentialForManyMatches) {
  std::mt19937 rng(5);
  std::vector<std::string> values;
  for (int i = 0; i < 80000; ++i) values.push_back("a" + randomText(rng, 6, kAsciiAlphabet) + "b");
  for (const std::string pattern : {"a", "ab", "B"}) {
    const fuzzy::Ranking sequential = fuzzy::rank(pattern, values, {.threads = 1});
    ASSERT_GT(sequential.size(), 1U << 16U) << pattern;
    const fuzzy::Ranking parallel = fuzzy::rank(pattern, values, {.threads = 4, .minTextsPerThread = 1});
    ASSERT_TRUE(parallel == sequential) << pattern;
    for (std::size_t r = 1; r < sequential.size(); ++r) {
      const bool ordered =
          sequential.score(r - 1) > sequential.score(r) ||
          (sequential.score(r - 1) == sequential.score(r) && sequential.index(r - 1) < sequential.index(r));
      ASSERT_TRUE(ordered) << "rank " << r;
    }
  }
}

// A ranking asked to stop ends at the next chunk: the question is asked
// once per chunk and never again once answered yes, and what it found so far
// is not handed out.
TEST(FuzzyRank, AStopEndsTheRankingAtTheNextChunk) {
  const std::vector<std::string> values(5 * fuzzy::kChunkTexts + 7, "chips");
  struct Case {
    std::size_t stopAt;  // the question answered yes first (0: never)
    std::size_t asked;
    bool stopped;
  };
  // Six chunks, and once more before the matches are placed.
  for (const Case c :
       {Case{0, 7, false}, Case{1, 1, true}, Case{3, 3, true}, Case{6, 6, true}, Case{7, 7, true}}) {
    std::size_t asked = 0;
    const fuzzy::Ranking ranking =
        fuzzy::rank("ch", values, {.threads = 1, .stopRequested = [&] { return ++asked == c.stopAt; }});
    EXPECT_EQ(asked, c.asked) << "stop at " << c.stopAt;
    EXPECT_EQ(ranking.stopped(), c.stopped) << "stop at " << c.stopAt;
    EXPECT_EQ(ranking.size(), c.stopped ? 0 : values.size()) << "stop at " << c.stopAt;
  }
}

// Shares on several threads: once one share sees the stop, the others end
// at their next chunk without asking again.
TEST(FuzzyRank, AStopEndsEveryShare) {
  const std::vector<std::string> values(64 * fuzzy::kChunkTexts, "chips");
  vantor::work::Pool pool(3);
  std::atomic<int> asked{0};
  const fuzzy::Ranking ranking = fuzzy::rank(
      "ch", values,
      {.threads = 4, .minTextsPerThread = 1, .stopRequested = [&] { return ++asked >= 1; }, .pool = &pool});
  EXPECT_TRUE(ranking.stopped());
  EXPECT_TRUE(ranking.empty());
  EXPECT_LE(asked.load(), 4) << "at most one question per share";
}

// The shares run on the pool given, and never start a thread of their own:
// ranked from inside the only worker of a pool, with four shares, the
// ranking still ends, with the sequential result.
TEST(FuzzyRank, SharesRunOnThePoolGivenEvenFromItsOwnWorker) {
  std::mt19937 rng(7);
  std::vector<std::string> values;
  for (int i = 0; i < 20000; ++i) values.push_back(randomText(rng, 10, kAsciiAlphabet));
  const fuzzy::Ranking sequential = fuzzy::rank("ab", values, {.threads = 1});
  vantor::work::Pool pool(1);
  std::promise<fuzzy::Ranking> result;
  pool.submit([&] {
    result.set_value(fuzzy::rank("ab", values, {.threads = 4, .minTextsPerThread = 1, .pool = &pool}));
  });
  std::future<fuzzy::Ranking> ranked = result.get_future();
  ASSERT_EQ(ranked.wait_for(std::chrono::seconds(20)), std::future_status::ready);
  EXPECT_TRUE(ranked.get() == sequential);
  EXPECT_EQ(pool.threads(), 1U);
}

// The texts are cut into more shares than threads, each thread taking the
// next as it is done, but no more threads than asked for ever match: the
// threads that ask the stop question (once per chunk, from the thread
// matching it) are at most two, on a pool of six.
TEST(FuzzyRank, SharesAreTakenByAtMostTheThreadsAskedFor) {
  std::mt19937 rng(11);
  std::vector<std::string> values;
  for (int i = 0; i < 40 * static_cast<int>(fuzzy::kChunkTexts); ++i) {
    values.push_back(randomText(rng, 8, kAsciiAlphabet));
  }
  const fuzzy::Ranking sequential = fuzzy::rank("ab", values, {.threads = 1});
  vantor::work::Pool pool(6);
  std::mutex mutex;
  std::set<std::thread::id> matching;
  std::size_t asked = 0;
  const fuzzy::Ranking parallel = fuzzy::rank("ab", values,
                                              {.threads = 2,
                                               .minTextsPerThread = 1,
                                               .stopRequested =
                                                   [&] {
                                                     const std::lock_guard<std::mutex> hold(mutex);
                                                     matching.insert(std::this_thread::get_id());
                                                     ++asked;
                                                     return false;
                                                   },
                                               .pool = &pool});
  EXPECT_TRUE(parallel == sequential);
  EXPECT_LE(matching.size(), 2U);
  EXPECT_GE(asked, 40U) << "every chunk asked";
}

TEST(FuzzyRank, StringViewsRankLikeStrings) {
  const std::vector<std::string> values = {"Cashews", "Artichoke", "Cashew Apple"};
  const std::vector<std::string_view> views(values.begin(), values.end());
  EXPECT_TRUE(fuzzy::rank("ch", views) == fuzzy::rank("ch", values));
}

// Texts packed into pieces of the given sizes (0: an empty piece), each
// piece a buffer of its own.
struct Packed {
  std::vector<std::string> buffers;
  std::vector<std::vector<std::uint32_t>> ends;
  std::vector<fuzzy::PackedTexts> pieces;
};
Packed pack(const std::vector<std::string>& values, const std::vector<std::size_t>& sizes) {
  Packed p;
  std::size_t next = 0;
  for (const std::size_t size : sizes) {
    std::string& bytes = p.buffers.emplace_back();
    std::vector<std::uint32_t>& ends = p.ends.emplace_back();
    for (std::size_t i = 0; i < size && next < values.size(); ++i, ++next) {
      bytes += values[next];
      ends.push_back(static_cast<std::uint32_t>(bytes.size()));
    }
  }
  for (std::size_t k = 0; k < p.buffers.size(); ++k) p.pieces.push_back({p.buffers[k], p.ends[k]});
  return p;
}

// A list held in pieces ranks exactly as the joined list, on one thread or
// several, whichever way it is cut: empty pieces, a share boundary inside
// a piece, one text per piece.
TEST(FuzzyRank, PiecesRankLikeTheJoinedList) {
  std::mt19937 rng(7);
  std::vector<std::string> values;
  for (int i = 0; i < 3000; ++i) values.push_back(randomText(rng, 14));
  values[5] = "";
  struct Cut {
    const char* name;
    std::vector<std::size_t> sizes;
  };
  const std::vector<Cut> cuts = {
      {"one piece", {3000}},
      {"even pieces", std::vector<std::size_t>(12, 250)},
      {"empty pieces between", {0, 1000, 0, 0, 1, 1999, 0}},
      {"uneven", {7, 1500, 3, 1490}},
      {"one text each", std::vector<std::size_t>(3000, 1)},
  };
  for (const Cut& cut : cuts) {
    const Packed packed = pack(values, cut.sizes);
    for (const std::string pattern : {"c", "ch", "\u00DF", "", "\xFF"}) {
      SCOPED_TRACE(std::string(cut.name) + ", pattern \"" + fuzzy::testing::visible(pattern) + "\"");
      const fuzzy::Ranking flat = fuzzy::rank(pattern, values, {.threads = 1});
      ASSERT_TRUE(fuzzy::rank(pattern, packed.pieces, {.threads = 1}) == flat);
      ASSERT_TRUE(fuzzy::rank(pattern, packed.pieces, {.threads = 3, .minTextsPerThread = 1}) == flat);
    }
  }
  EXPECT_TRUE(fuzzy::rank("a", std::span<const fuzzy::PackedTexts>{}).empty());
}

// Taking an entry out describes the list without its text: the same as
// ranking that shorter list.
TEST(FuzzyRank, ErasingAnEntryIsRankingTheListWithoutItsText) {
  const std::vector<std::string> values = {"Cashews", "Artichoke", "Chard", "Cashew Apple", "Peach", "Rice"};
  for (const std::string pattern : {"ch", ""}) {
    const fuzzy::Ranking full = fuzzy::rank(pattern, values);
    for (std::size_t rank = 0; rank < full.size(); ++rank) {
      fuzzy::Ranking erased = full;
      erased.eraseEntry(rank);
      std::vector<std::string> fewer = values;
      fewer.erase(fewer.begin() + static_cast<std::ptrdiff_t>(full.index(rank)));
      EXPECT_TRUE(erased == fuzzy::rank(pattern, fewer)) << "pattern \"" << pattern << "\", rank " << rank;
    }
    fuzzy::Ranking unchanged = full;
    unchanged.eraseEntry(full.size());
    EXPECT_TRUE(unchanged == full) << "a rank past the end changes nothing";
  }
}

TEST(FuzzyScore, LongAdjacentRunsSaturateInsteadOfOverflowing) {
  const std::string value(200, 'a');
  const auto m = fuzzy::match(std::string(100, 'a'), value);
  ASSERT_TRUE(m.has_value());
  EXPECT_EQ(m->score, fuzzy::kScoreLimit - 100);  // saturated, then 100 unmatched bytes
  EXPECT_EQ(m->positions.size(), 100U);
}

TEST(FuzzyPattern, CharacterCountCountsInvalidBytesOneEach) {
  EXPECT_EQ(fuzzy::characterCount(""), 0U);
  EXPECT_EQ(fuzzy::characterCount("Wei\u00DF"), 4U);
  EXPECT_EQ(fuzzy::characterCount("a\xFF\xC3"), 3U);
}

// The folding against the Unicode table of simple case foldings, for every
// code point this utf8proc assigns (characters assigned later fold to
// themselves here, and case folding is stable once assigned).
TEST(FuzzyFold, SimpleCaseFoldingOfEveryCodePoint) {
  std::ifstream in(VANTOR_SOURCE_DIR "/tests/data/fuzzy/simple_case_folding.txt");
  ASSERT_TRUE(in) << "tests/data/fuzzy/simple_case_folding.txt";
  std::unordered_map<char32_t, char32_t> table;
  std::string line;
  while (std::getline(in, line)) {
    if (line.empty() || line[0] == '#') continue;
    std::istringstream fields(line);
    std::string code, status, folding;
    std::getline(fields, code, ';');
    std::getline(fields, status, ';');
    std::getline(fields, folding, ';');
    table[static_cast<char32_t>(std::stoul(code, nullptr, 16))] =
        static_cast<char32_t>(std::stoul(folding, nullptr, 16));
  }
  ASSERT_GT(table.size(), 1400U);
  const auto assigned = [](char32_t c) {
    return utf8proc_category(static_cast<utf8proc_int32_t>(c)) != UTF8PROC_CATEGORY_CN;
  };
  int checked = 0;
  for (char32_t c = 0; c <= 0x10FFFF; ++c) {
    if (!assigned(c)) continue;
    const auto it = table.find(c);
    const char32_t expected = it != table.end() && assigned(it->second) ? it->second : c;
    if (it != table.end() && !assigned(it->second)) continue;
    ASSERT_EQ(static_cast<std::uint32_t>(fuzzy::foldCase(c)), static_cast<std::uint32_t>(expected))
        << "U+" << std::hex << static_cast<std::uint32_t>(c);
    ++checked;
  }
  EXPECT_GT(checked, 100000);
  EXPECT_TRUE(fuzzy::equalFold(U'\u212A', U'K'));   // both fold to k
  EXPECT_FALSE(fuzzy::equalFold(U'\u0130', U'i'));  // dotted capital I folds only in Turkic use
}

}  // namespace
