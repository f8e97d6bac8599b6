// The line scorer: its search terms, its placements against a plain
// transcription of its rules, the rankings a user meets on a tree of paths,
// and the ranking's order, threads, narrowing and stopping.

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <fstream>
#include <random>
#include <set>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include <vantor/fuzzy/lines.hpp>
#include <vantor/work/pool.hpp>

#include "lines_reference.hpp"

namespace {

namespace fuzzy = vantor::fuzzy;
using fuzzy::LineRanking;
using fuzzy::Query;
using fuzzy::Term;
using Kind = fuzzy::Term::Kind;

std::vector<std::string> readLines(const std::string& path) {
  std::ifstream in(path);
  std::vector<std::string> out;
  for (std::string line; std::getline(in, line);) out.push_back(line);
  return out;
}

std::vector<std::string_view> views(const std::vector<std::string>& lines) {
  return {lines.begin(), lines.end()};
}

// The lines packed as the list holds them, a few to a piece.
struct Packed {
  explicit Packed(const std::vector<std::string>& lines, std::size_t perPiece = 3) {
    for (std::size_t i = 0; i < lines.size(); i += perPiece) {
      bytes.emplace_back();
      ends.emplace_back();
      for (std::size_t k = i; k < std::min(lines.size(), i + perPiece); ++k) {
        bytes.back() += lines[k];
        ends.back().push_back(static_cast<std::uint32_t>(bytes.back().size()));
      }
    }
    for (std::size_t p = 0; p < bytes.size(); ++p) pieces.push_back({bytes[p], ends[p]});
  }
  std::vector<std::string> bytes;
  std::vector<std::vector<std::uint32_t>> ends;
  std::vector<fuzzy::PackedTexts> pieces;
};

// The lines in rank order.
std::vector<std::string> ranked(const LineRanking& ranking, const std::vector<std::string>& lines) {
  std::vector<std::string> out;
  for (std::size_t r = 0; r < ranking.size(); ++r) out.push_back(lines[ranking.index(r)]);
  return out;
}

// --- terms --------------------------------------------------------------------------

TEST(LineQuery, TermsAsTyped) {
  struct Case {
    std::string typed;
    std::vector<Term> terms;
  };
  const auto t = [](Kind kind, std::string text, bool negated = false, bool sensitive = false) {
    return Term{.kind = kind, .negated = negated, .caseSensitive = sensitive, .text = std::move(text)};
  };
  const std::vector<Case> cases = {
      {"abc", {t(Kind::fuzzy, "abc")}},
      {"'abc", {t(Kind::substring, "abc")}},
      {"^abc", {t(Kind::prefix, "abc")}},
      {"abc$", {t(Kind::suffix, "abc")}},
      {"^abc$", {t(Kind::whole, "abc")}},
      {"!abc", {t(Kind::substring, "abc", true)}},
      {"!^abc", {t(Kind::prefix, "abc", true)}},
      {"!abc$", {t(Kind::suffix, "abc", true)}},
      {"  main   .c  ", {t(Kind::fuzzy, "main"), t(Kind::fuzzy, ".c")}},
      {"my\\ file txt", {t(Kind::fuzzy, "my file"), t(Kind::fuzzy, "txt")}},
      {"\\ ", {t(Kind::fuzzy, " ")}},
      {"a\\b", {t(Kind::fuzzy, "a\\b")}},  // a backslash before anything else stays
      {"Makefile", {t(Kind::fuzzy, "Makefile", false, true)}},
      {"'ÉTÉ été", {t(Kind::substring, "ÉTÉ", false, true), t(Kind::fuzzy, "été")}},
      {"x'y z$w", {t(Kind::fuzzy, "x'y"), t(Kind::fuzzy, "z$w")}},  // operators only at the ends
      // An operator alone, as while it is being typed, selects every line.
      {"! ^ ' $ ^$ !^", {}},
      {"", {}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Query(c.typed).terms(), c.terms) << "typed \"" << c.typed << "\"";
  }
}

// A query narrows another when every line it selects, the other selects:
// then the other's matches are all a search must look at.
TEST(LineQuery, NarrowsOnlyWhatItsMatchesCannotLeave) {
  struct Case {
    std::string narrow, broad;
    bool narrows;
  };
  const std::vector<Case> cases = {
      {"main", "mai", true},      {"main", "man", true},  // man is in main in order
      {"main", "mna", false},     {"mai", "main", false},
      {"main .c", "main", true},  // a term added
      {"main", "main .c", false}, {"'abc", "ac", true},
      {"abc", "'ac", false},      {"'abcd", "'bc", true},
      {"^abcd", "^abc", true},    {"^abcd", "'bcd", true},
      {"^bcd", "^abc", false},    {"xabc$", "abc$", true},
      {"abc$", "bc$", true},      {"abc$", "'abc", true},
      {"^abc$", "^ab", true},     {"^ab", "^abc$", false},
      {"!foo", "!foo", true},     {"!foob", "!foo", false},  // fewer lines hold foob: more lines are left
      {"!foo", "!foob", false},   {"foo !bar", "foo", true},
      {"Foo", "foo", true},  // with case: among those without
      {"foo", "Foo", false},      {"FooBar", "Foo", true},
      {"anything", "", true},     {"foo$x", "foo$", false},  // $ inside is a character: no suffix any more
      {"foo\\ ", "foo\\", false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Query(c.narrow).narrows(Query(c.broad)), c.narrows) << c.narrow << " narrows " << c.broad;
  }
}

// Each query against a handful of lines, and exactly the lines it selects.
TEST(LineQuery, TermsAndCaseSelectExactlyTheirLines) {
  const std::vector<std::string> lines = {
      "src/main.c",
      "src/Main.java",
      "docs/MAIN.md",
      "tests/test_main.py",
      "Makefile",
      "GNUmakefile",
      "my file.txt",
      "my_file.txt",
      "caf\u00e9.txt",
      "CAF\u00c9.TXT",
      "stra\u017fe.txt",
      "\u212aelvin",
      "kelvin",
      "a\\b",
      "",
      "x\xff\xfey bytes",
  };
  struct Case {
    std::string query;
    std::set<std::string> selected;
  };
  const std::vector<Case> cases = {
      {"main", {"src/main.c", "src/Main.java", "docs/MAIN.md", "tests/test_main.py"}},
      {"Main", {"src/Main.java"}},  // an upper-case letter: with case
      {"MAIN", {"docs/MAIN.md"}},
      {"'ain.", {"src/main.c", "src/Main.java", "docs/MAIN.md", "tests/test_main.py"}},
      {"^src", {"src/main.c", "src/Main.java"}},
      {".c$", {"src/main.c"}},
      {"^src/main.c$", {"src/main.c"}},
      {"^src/main$", {}},
      {"main !test", {"src/main.c", "src/Main.java", "docs/MAIN.md"}},
      {"main !^src", {"docs/MAIN.md", "tests/test_main.py"}},
      {"!.txt$ file", {"Makefile", "GNUmakefile"}},
      {"makefile", {"Makefile", "GNUmakefile"}},
      {"Makefile", {"Makefile"}},
      {"my\\ file", {"my file.txt"}},
      {"my file", {"my file.txt", "my_file.txt"}},  // two terms, both in each
      {"caf\u00e9", {"caf\u00e9.txt", "CAF\u00c9.TXT"}},
      {"CAF\u00c9", {"CAF\u00c9.TXT"}},
      {"'strase", {"stra\u017fe.txt"}},       // long s folds to s
      {"kelvin", {"\u212aelvin", "kelvin"}},  // and the Kelvin sign to k
      {"Kelvin", {}},
      {"a\\b", {"a\\b"}},
      {"xy", {"x\xff\xfey bytes"}},
      {"^$",
       {"src/main.c", "src/Main.java", "docs/MAIN.md", "tests/test_main.py", "Makefile", "GNUmakefile",
        "my file.txt", "my_file.txt", "caf\u00e9.txt", "CAF\u00c9.TXT", "stra\u017fe.txt", "\u212aelvin",
        "kelvin", "a\\b", "", "x\xff\xfey bytes"}},
  };
  // Packed, the lines a query cannot match are skipped over unread.
  const Packed packed(lines);
  for (const Case& c : cases) {
    const LineRanking ranking = fuzzy::rankLines(Query(c.query), views(lines));
    const std::vector<std::string> got = ranked(ranking, lines);
    EXPECT_EQ(std::set<std::string>(got.begin(), got.end()), c.selected) << "query \"" << c.query << "\"";
    EXPECT_EQ(got.size(), c.selected.size()) << "query \"" << c.query << "\"";
    EXPECT_EQ(ranked(fuzzy::rankLines(Query(c.query), packed.pieces), lines), got)
        << "query \"" << c.query << "\"";
  }
}

// --- scoring ------------------------------------------------------------------------

// The placements a user expects, each against the one it must beat.
TEST(LineScore, BetterPlacementsWin) {
  struct Case {
    std::string query, better, worse, why;
  };
  const std::vector<Case> cases = {
      {"ma", "/a/main.c", "/cmake/x.c", "the start of the last component"},
      {"ma", "/x/ma/b.c", "/cmake/ab.c", "the start of a component"},
      {"lib", "/usr/lib/x", "/usr/glibc/x", "a component over the middle of a word"},
      {"abc", "x_abc", "xxabc", "the start of a word"},
      {"fb", "fooBar", "foobar", "a change to upper case"},
      {"abc", "abc/x", "a_b_c/x", "a run over scattered starts"},
      {"main.c", "/x/y/main.c", "/x/y/main.cpp", "the end of the line"},
      {"ac", "abc", "abbbbc", "a shorter gap"},
      {"libc.so", "/usr/lib/libc.so.6", "/usr/lib/libjson-c.so.5", "the basename whole"},
      {"config", "/etc/ssh/sshd_config", "/etc/cxoxnxfxixg", "a run"},
  };
  for (const Case& c : cases) {
    const std::optional<int> better = fuzzy::scoreLine(Query(c.query), c.better);
    const std::optional<int> worse = fuzzy::scoreLine(Query(c.query), c.worse);
    ASSERT_TRUE(better && worse) << c.query;
    EXPECT_GT(*better, *worse) << c.why << ": \"" << c.query << "\" in " << c.better << " against "
                               << c.worse;
  }
}

// The best placement is found however far into the line it is, and the
// positions reported are that placement's.
TEST(LineScore, PositionsAreTheBestPlacement) {
  struct Case {
    std::string query, line;
    std::vector<fuzzy::Offset> positions;
  };
  const std::vector<Case> cases = {
      {"main.c", "/usr/share/cmake-3.25/Modules/CheckIPOSupported/main.c", {48, 49, 50, 51, 52, 53}},
      {"libc.so", "/usr/lib/x86_64-linux-gnu/libjson-c.so.5 /libc.so", {42, 43, 44, 45, 46, 47, 48}},
      {"s", "/usr/sbin/ss", {10}},  // the last component's start over an earlier one
      {"ab", "xaxb ab", {5, 6}},
      {"'bc", "abcabcx", {1, 2}},  // the first of equal occurrences
      {"bc$", "abcabc", {4, 5}},
      {"^ab", "abab", {0, 1}},
      {"\u00e9t\u00e9", "/Caf\u00e9/\u00c9t\u00e9 d'\u00e9t\u00e9", {7, 9, 10}},  // bytes, not characters
      {"y", "x\xffy", {2}},
      {"a c !b", "a c", {0, 2}},
  };
  for (const Case& c : cases) {
    const std::optional<fuzzy::LineMatch> m = fuzzy::matchLine(Query(c.query), c.line);
    ASSERT_TRUE(m) << c.query << " in " << c.line;
    EXPECT_EQ(m->positions, c.positions) << c.query << " in " << c.line;
    EXPECT_EQ(m->score, fuzzy::scoreLine(Query(c.query), c.line)) << c.query << " in " << c.line;
  }
}

// Random lines and queries, every one scored as the plain transcription of
// the rules scores it: lines of ASCII (read eight bytes at a time) and of
// other characters (decoded), every kind of term.
TEST(LineScore, RandomisedAgainstTheReference) {
  std::mt19937 random(2024);
  const std::vector<std::string> pieces = {"a",      "b",      "c",      "s",    "S",      "k", "/", "_",
                                           "-",      ".",      " ",      "x",    "A",      "B", "1", "\u00e9",
                                           "\u00c9", "\u017f", "\u212a", "\xff", "\u4e2d", "e"};
  const std::size_t asciiPieces = 15;  // the first pieces
  bool asciiOnly = false;
  const auto text = [&](std::size_t most) {
    std::string out;
    const std::size_t n = random() % (most + 1);
    for (std::size_t i = 0; i < n; ++i) out += pieces[random() % (asciiOnly ? asciiPieces : pieces.size())];
    return out;
  };
  const std::vector<std::string> operators = {"", "", "", "'", "^", "!", "!^"};
  int matched = 0;
  for (int round = 0; round < 6000; ++round) {
    // Lines of ASCII alone every other round: they are read another way.
    asciiOnly = round % 2 == 0;
    const std::string line = text(40);
    std::string typed;
    const std::size_t terms = 1 + random() % 2;
    for (std::size_t t = 0; t < terms; ++t) {
      std::string term = text(4);
      if (term.empty() || term.find(' ') != std::string::npos) term = "a";
      typed += operators[random() % operators.size()] + term + (random() % 5 == 0 ? "$" : "") + " ";
    }
    const Query query(typed);
    const std::optional<std::int64_t> expected = fuzzy::testing::refScore(query, line);
    const std::optional<fuzzy::LineMatch> got = fuzzy::matchLine(query, line);
    ASSERT_EQ(got.has_value(), expected.has_value()) << "\"" << typed << "\" in \"" << line << "\"";
    if (!got) continue;
    ++matched;
    ASSERT_EQ(got->score, *expected) << "\"" << typed << "\" in \"" << line << "\"";
    ASSERT_EQ(fuzzy::scoreLine(query, line), got->score);
    if (query.terms().size() == 1 && query.terms()[0].kind == Kind::fuzzy) {
      EXPECT_EQ(fuzzy::testing::refPlacementScore(line, got->positions), *expected)
          << "the positions of \"" << typed << "\" in \"" << line << "\"";
    }
  }
  EXPECT_GT(matched, 400);  // the comparison saw matches, not only refusals
}

// A line far past the bound of occurrences kept is still matched exactly,
// and scored by its first placement.
TEST(LineScore, AHugeLineOfOneCharacterMatches) {
  const std::string line = std::string(std::size_t{3} << 20U, 'a') + "b";
  const std::optional<fuzzy::LineMatch> m = fuzzy::matchLine(Query("aab"), line);
  ASSERT_TRUE(m);
  EXPECT_EQ(m->positions, (std::vector<fuzzy::Offset>{0, 1, static_cast<fuzzy::Offset>(line.size() - 1)}));
  EXPECT_FALSE(fuzzy::scoreLine(Query("ba"), line));
  const std::string wide = std::string(std::size_t{3} << 20U, 'x') + "\u00e9";
  EXPECT_TRUE(fuzzy::scoreLine(Query("x\u00e9"), wide));
  EXPECT_FALSE(fuzzy::scoreLine(Query("\u00e9x"), wide));
}

// --- rankings on a tree of paths ------------------------------------------------------

TEST(LineRanking, TheLineAUserLooksForComesFirst) {
  const std::vector<std::string> paths = readLines(VANTOR_SOURCE_DIR "/tests/data/paths.txt");
  ASSERT_GT(paths.size(), 2000U) << "tests/data/paths.txt missing";
  struct Case {
    std::string query, first;
  };
  const std::vector<Case> cases = {
      // Letters of the basename stand in the directories above it too.
      {"main.c", "/usr/share/cmake-3.25/Modules/CheckIPOSupported/main.c"},
      {"libc.so", "/usr/lib/x86_64-linux-gnu/libc.so"},
      {"sshd_config", "/etc/ssh/sshd_config"},
      {"makefile", "/home/ada/src/vantor/Makefile"},
      {"readme", "/home/ada/src/tinyhttp/README"},
      {"ssh config", "/etc/ssh/ssh_config"},
      {"^/etc .conf$", "/etc/gai.conf"},
      {"'json", "/usr/bin/json_pp"},
      {"cmake main", "/usr/share/cmake-3.25/Modules/CheckIPOSupported/main.c"},
      {"ld.so", "/etc/ld.so.conf"},
      {"r\u00e9sum\u00e9", "/home/ada/Documents/R\u00e9sum\u00e9.pdf"},
      {"bj\u00f6rk hunter", "/home/ada/Musik/Bj\u00f6rk/Homogenic/01 Hunter.flac"},
      {"libc !.so", "/usr/lib/x86_64-linux-gnu/libc.a"},
  };
  for (const Case& c : cases) {
    const LineRanking ranking = fuzzy::rankLines(Query(c.query), views(paths));
    ASSERT_FALSE(ranking.empty()) << c.query;
    EXPECT_EQ(paths[ranking.index(0)], c.first) << "query \"" << c.query << "\"";
  }
}

// --- the ranking --------------------------------------------------------------------

std::vector<std::string> manyPaths(std::size_t count) {
  std::mt19937 random(7);
  const std::vector<std::string> parts = {"usr", "lib", "share", "src",  "main",   "doc", "x86_64",
                                          "bin", "etc", "Make",  "file", "config", "ssh", "libc",
                                          "so",  "c",   "h",     "py",   "cmake"};
  std::vector<std::string> out;
  for (std::size_t i = 0; i < count; ++i) {
    std::string path;
    for (std::size_t k = 0, n = 1 + random() % 6; k < n; ++k) {
      path += "/" + parts[random() % parts.size()];
      if (random() % 3 == 0) path += "." + parts[random() % parts.size()];
    }
    out.push_back(path);
  }
  return out;
}

// Best first: the score, then the shorter line, then the list's order.
std::vector<std::size_t> expectedOrder(const Query& query, const std::vector<std::string>& lines) {
  std::vector<std::size_t> order;
  std::vector<int> scores(lines.size());
  for (std::size_t i = 0; i < lines.size(); ++i) {
    if (const std::optional<int> s = fuzzy::scoreLine(query, lines[i])) {
      order.push_back(i);
      scores[i] = *s;
    }
  }
  std::stable_sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) {
    if (scores[a] != scores[b]) return scores[a] > scores[b];
    return lines[a].size() < lines[b].size();
  });
  return order;
}

// However the ranks are asked for (from the top, from the end, at random),
// each is the one the full order puts there, with an exact count; on one
// thread or many, over pieces or views alike.
TEST(LineRanking, EveryRankAskedForIsInItsPlace) {
  const std::vector<std::string> lines = manyPaths(60000);
  const Packed packed(lines, 700);
  const std::vector<fuzzy::PackedTexts>& pieces = packed.pieces;

  for (const std::string typed : {"s", "mc", "lib.so", "'so ^/usr", "!ssh c$", "Make"}) {
    const Query query(typed);
    const std::vector<std::size_t> expected = expectedOrder(query, lines);
    for (const unsigned threads : {1U, 4U}) {
      SCOPED_TRACE("\"" + std::string(typed) + "\" on " + std::to_string(threads) + " threads");
      const LineRanking flat =
          fuzzy::rankLines(query, views(lines), {.threads = threads, .minLinesPerThread = 1000});
      const LineRanking ofPieces =
          fuzzy::rankLines(query, pieces, {.threads = threads, .minLinesPerThread = 1000, .ordered = 64});
      ASSERT_EQ(flat.size(), expected.size());
      ASSERT_EQ(ofPieces.size(), expected.size());
      EXPECT_LE(ofPieces.ordered(), std::min<std::size_t>(64, expected.size()));
      // From the end first, then from the top, then anywhere.
      std::vector<std::size_t> asks;
      for (std::size_t r = expected.size();
           r-- > expected.size() - std::min<std::size_t>(expected.size(), 50);) {
        asks.push_back(r);
      }
      for (std::size_t r = 0; r < expected.size(); r += 1 + r / 3) asks.push_back(r);
      std::mt19937 random(3);
      for (int k = 0; k < 200 && !expected.empty(); ++k) asks.push_back(random() % expected.size());
      for (const std::size_t r : asks) {
        ASSERT_EQ(ofPieces.index(r), expected[r]) << "rank " << r;
        ASSERT_EQ(ofPieces.score(r), fuzzy::scoreLine(query, lines[expected[r]])) << "rank " << r;
      }
      for (std::size_t r = 0; r < expected.size(); ++r) ASSERT_EQ(flat.index(r), expected[r]) << "rank " << r;
      // In list order, every match once.
      std::vector<std::size_t> listed;
      for (const LineRanking::Key key : ofPieces.matches()) listed.push_back(LineRanking::indexOf(key));
      std::vector<std::size_t> sorted = expected;
      std::sort(sorted.begin(), sorted.end());
      EXPECT_EQ(listed, sorted);
    }
  }
}

// Searching only the matches of a query narrowed finds what searching every
// line finds.
TEST(LineRanking, WithinTheMatchesOfABroaderQueryIsTheSame) {
  const std::vector<std::string> lines = manyPaths(30000);
  const std::vector<std::string_view> all = views(lines);
  const std::vector<std::pair<std::string, std::string>> steps = {
      {"m", "ma"}, {"ma", "make"}, {"lib", "lib so$"}, {"'so", "'so.c"}, {"c", "^/usr c"}, {"s", "S"}};
  for (const auto& [broad, narrow] : steps) {
    ASSERT_TRUE(Query(narrow).narrows(Query(broad))) << narrow << " narrows " << broad;
    const LineRanking before = fuzzy::rankLines(Query(broad), all, {.threads = 3, .minLinesPerThread = 1000});
    const LineRanking within =
        fuzzy::rankLines(Query(narrow), all, {.threads = 3, .minLinesPerThread = 1000, .within = &before});
    const LineRanking everything = fuzzy::rankLines(Query(narrow), all, {.threads = 1});
    ASSERT_EQ(within.size(), everything.size()) << narrow;
    EXPECT_TRUE(std::equal(within.matches().begin(), within.matches().end(), everything.matches().begin()))
        << narrow;
    for (std::size_t r = 0; r < std::min<std::size_t>(within.size(), 100); ++r) {
      EXPECT_EQ(within.index(r), everything.index(r)) << narrow << " rank " << r;
    }
  }
}

TEST(LineRanking, AStopEndsItEmptyAndStopped) {
  const std::vector<std::string> lines = manyPaths(100000);
  std::atomic<int> asked{0};
  const LineRanking stopped = fuzzy::rankLines(
      Query("s"), views(lines),
      {.threads = 4, .minLinesPerThread = 1000, .stopRequested = [&] { return asked.fetch_add(1) >= 2; }});
  EXPECT_TRUE(stopped.stopped());
  EXPECT_TRUE(stopped.empty());
  const LineRanking whole =
      fuzzy::rankLines(Query("s"), views(lines), {.stopRequested = [] { return false; }});
  EXPECT_FALSE(whole.stopped());
  EXPECT_FALSE(whole.empty());
}

TEST(LineRanking, ErasingAnEntryIsRankingTheListWithoutItsLine) {
  std::vector<std::string> lines = manyPaths(3000);
  const Query query("lib");
  LineRanking ranking = fuzzy::rankLines(query, views(lines), {.ordered = 16});
  for (const bool last : {false, false, true}) {
    const std::size_t rank = last ? ranking.size() - 1 : 40;
    const std::size_t gone = ranking.index(rank);
    ranking.eraseEntry(rank);
    lines.erase(lines.begin() + static_cast<std::ptrdiff_t>(gone));
    const std::vector<std::size_t> expected = expectedOrder(query, lines);
    ASSERT_EQ(ranking.size(), expected.size());
    for (std::size_t r = 0; r < expected.size(); ++r)
      ASSERT_EQ(ranking.index(r), expected[r]) << "rank " << r;
  }
}

TEST(LineRanking, AnEmptyQueryKeepsEveryLineInListOrder) {
  const std::vector<std::string> lines = {"b", "", "a"};
  const LineRanking ranking = fuzzy::rankLines(Query("  "), views(lines));
  ASSERT_EQ(ranking.size(), 3U);
  EXPECT_EQ(ranked(ranking, lines), lines);
}

}  // namespace
