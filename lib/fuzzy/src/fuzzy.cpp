#include "vantor/fuzzy/fuzzy.hpp"

#include <algorithm>
#include <array>
#include <atomic>
#include <bit>
#include <cstring>
#include <exception>
#include <limits>
#include <stdexcept>

#include <vantor/text/text.hpp>
#include <vantor/work/pool.hpp>

#include "char_class.hpp"
#include "shares.hpp"
#include "words.hpp"

namespace vantor::fuzzy {

namespace {

using detail::CharClass;
using detail::isAscii;
using detail::kHigh;
using detail::kLanes;
using detail::loadLanes;
using detail::shareOut;
using detail::StopCheck;
using detail::zeroBytes;

constexpr Score clampScore(Score s) { return std::clamp(s, -kScoreLimit, kScoreLimit); }

constexpr bool isSeparator(char32_t rune) {
  return rune == U'/' || rune == U'-' || rune == U'_' || rune == U' ' || rune == U'.' || rune == U'\\';
}

// Tests eight bytes at once for one ASCII character: in each byte lane,
// (b | mask) == value exactly when b is the character under folding (mask
// 0x20 for a letter, which matches both cases; 0 for anything else).
struct Probe {
  std::uint64_t mask = 0;
  std::uint64_t value = 0;
};

struct Pattern {
  std::vector<char32_t> folded;
  bool asciiFolds = true;     // every folded character is ASCII
  std::vector<Probe> probes;  // one per character, while asciiFolds
};

Pattern preparePattern(std::string_view pattern) {
  Pattern p;
  for (std::size_t i = 0; i < pattern.size();) {
    const text::DecodedRune decoded = text::decodeRune(pattern.substr(i));
    const char32_t folded = detail::classify(decoded.rune).fold;
    p.folded.push_back(folded);
    if (folded < 0x80) {
      const std::uint64_t mask = folded >= U'a' && folded <= U'z' ? 0x20 : 0;
      p.probes.push_back({mask * kLanes, std::uint64_t{folded} * kLanes});
    } else {
      p.asciiFolds = false;
    }
    i += static_cast<std::size_t>(decoded.length);
  }
  return p;
}

// One character of the text as the walk sees it.
struct Char {
  std::size_t offset = 0;
  std::size_t end = 0;  // offset of the next character
  CharClass cls;
  bool separator = false;
};

// Everything the walk asks of an ASCII character, in one look-up.
struct AsciiInfo {
  CharClass cls;
  bool separator = false;
};
constexpr std::array<AsciiInfo, 128> kAsciiInfo = [] {
  std::array<AsciiInfo, 128> table{};
  for (char32_t rune = 0; rune < table.size(); ++rune) {
    table[rune] = {detail::classifyAscii(rune), isSeparator(rune)};
  }
  return table;
}();

Char asciiChar(std::size_t offset, unsigned char byte) {
  const AsciiInfo& info = kAsciiInfo[byte];
  return {offset, offset + 1, info.cls, info.separator};
}

struct AsciiDecoder {
  std::string_view text;
  Char operator()(std::size_t offset) const {
    return asciiChar(offset, static_cast<unsigned char>(text[offset]));
  }
};

struct Utf8Decoder {
  std::string_view text;
  Char operator()(std::size_t offset) const {
    const auto byte = static_cast<unsigned char>(text[offset]);
    if (byte < 0x80) return asciiChar(offset, byte);
    const text::DecodedRune decoded = text::decodeRune(text.substr(offset));
    return {offset, offset + static_cast<std::size_t>(decoded.length), detail::classify(decoded.rune), false};
  }
};

// The matching walk over one text of `size` bytes. Writes one position per
// pattern character into `positions` (when not null) and the score; true when
// every pattern character was placed.
template <class Position, class Decoder>
bool walk(const std::vector<char32_t>& pattern, std::size_t size, const Decoder& decode, Score& scoreOut,
          Position* positions) {
  const std::size_t m = pattern.size();
  std::size_t k = 0;
  std::size_t placed = 0;
  std::size_t lastPlaced = 0;  // meaningful once placed > 0
  Score best = -1;
  std::size_t bestOffset = 0;
  bool haveBest = false;  // bestOffset has been set (it keeps its value after a placement)
  Score adjacency = 0;    // sum of the adjacency bonuses so far; never reset
  Score score = 0;
  std::size_t prevOffset = 0;
  bool prevLower = false;
  bool prevSeparator = false;

  if (size > 0) {
    Char c = decode(0);
    while (true) {
      const std::size_t j = c.offset;
      const bool last = c.end >= size;
      const Char next = last ? Char{} : decode(c.end);
      if (k < m && c.cls.fold == pattern[k]) {
        Score s = 0;
        if (j == 0) s += 10;
        if (prevLower && c.cls.upper) s += 20;
        if (j != 0 && prevSeparator) s += 20;
        if (placed > 0 && j != 0 && lastPlaced == prevOffset) {
          const Score bonus = clampScore(2 * adjacency + 5);
          s = clampScore(s + bonus);
          adjacency = clampScore(adjacency + bonus);
        }
        if (s > best) {
          best = s;
          bestOffset = j;
          haveBest = true;
        }
      }
      if (haveBest && k < m && (last || (k + 1 < m && next.cls.fold == pattern[k + 1]))) {
        if (placed == 0) best += bestOffset >= 3 ? -15 : -5 * static_cast<Score>(bestOffset);
        score = clampScore(score + best);
        if (positions != nullptr) positions[placed] = static_cast<Position>(bestOffset);
        lastPlaced = bestOffset;
        ++placed;
        best = -1;
        ++k;
      }
      if (last) break;
      prevOffset = j;
      prevLower = c.cls.lower;
      prevSeparator = c.separator;
      c = next;
    }
  }
  const auto length = static_cast<Score>(std::min<std::size_t>(size, static_cast<std::size_t>(kScoreLimit)));
  scoreOut = clampScore(score + static_cast<Score>(placed) - length);
  return placed == m;
}

// Finds pattern characters k, k + 1, ... in order among the lanes of `word`
// whose high bit is in `lanes`; true once all m are found.
bool scanWord(std::uint64_t word, std::uint64_t lanes, const Probe* probes, std::size_t m, std::size_t& k) {
  while (true) {
    const std::uint64_t hits = zeroBytes((word | probes[k].mask) ^ probes[k].value) & lanes;
    if (hits == 0) return false;
    if (++k == m) return true;
    const int bit = std::countr_zero(hits);  // the high bit of the lane found
    if (bit == 63) return false;
    lanes &= ~std::uint64_t{0} << (bit + 1);
  }
}

// Whether the folded ASCII pattern is a subsequence of the text's bytes,
// eight at a time; `nonAscii` tells whether the bytes looked at hold one
// beyond ASCII (all of them were looked at when it is no subsequence).
bool asciiSubsequence(std::string_view text, const std::vector<Probe>& probes, bool& nonAscii) {
  const char* const data = text.data();
  const std::size_t size = text.size();
  const std::size_t m = probes.size();
  std::size_t k = 0;
  std::uint64_t seen = 0;
  std::size_t i = 0;
  for (; i + 8 <= size; i += 8) {
    const std::uint64_t word = loadLanes(data + i);
    seen |= word;
    if (scanWord(word, kHigh, probes.data(), m, k)) {
      nonAscii = (seen & kHigh) != 0 || !isAscii(text.substr(i + 8));
      return true;
    }
  }
  const std::size_t left = size - i;
  if (left > 0) {
    std::uint64_t word = 0;
    if (size >= 8) {
      word = loadLanes(data + size - 8) >> (8 * (8 - left));  // the last eight, less those already seen
    } else {
      for (std::size_t j = 0; j < left; ++j) {
        word |= std::uint64_t{static_cast<unsigned char>(data[j])} << (8 * j);
      }
    }
    seen |= word;
    if (scanWord(word, kHigh >> (8 * (8 - left)), probes.data(), m, k)) {
      nonAscii = (seen & kHigh) != 0;
      return true;
    }
  }
  nonAscii = (seen & kHigh) != 0;
  return false;
}

// Matches one text; the pattern is not empty. Most texts fail, and an ASCII
// text matches exactly when the folded pattern is a subsequence of it, so one
// pass tests that (and whether the text is ASCII) before anything is scored.
template <class Position>
bool matchText(const Pattern& pattern, std::string_view text, Score& score, Position* positions) {
  if (pattern.asciiFolds) {
    bool nonAscii = false;
    const bool subsequence = asciiSubsequence(text, pattern.probes, nonAscii);
    if (!nonAscii) {
      return subsequence && walk(pattern.folded, text.size(), AsciiDecoder{text}, score, positions);
    }
    // Characters beyond ASCII may fold to ASCII letters, so the bytes alone
    // do not decide.
    return walk(pattern.folded, text.size(), Utf8Decoder{text}, score, positions);
  }
  // No ASCII character folds to a non-ASCII one.
  if (isAscii(text)) return false;
  return walk(pattern.folded, text.size(), Utf8Decoder{text}, score, positions);
}

// Score ranges at most this wide are ordered by counting; wider ones by
// comparison.
constexpr Score kMaxCountedRange = 1 << 16;
// Fewer matches than this are placed in their order on the calling thread.
constexpr std::uint32_t kParallelPlacement = 1 << 16;
// The matches of one contiguous share of the texts, in list order.
struct Share {
  std::size_t begin = 0;
  std::size_t end = 0;
  std::vector<Ranking::Entry> entries;
  std::vector<Offset> positions;
  Score low = 0;
  Score high = 0;
  // Entries per score from `high` down to `low`; later the first destination
  // of each. Empty when the range is too wide to count.
  std::vector<std::uint32_t> counts;
};

// A list held in one piece.
template <class T>
struct FlatTexts {
  std::span<const T> texts;
  [[nodiscard]] std::size_t size() const { return texts.size(); }
  template <class Fn>
  void forRange(std::size_t begin, std::size_t end, const Fn& fn) const {
    for (std::size_t i = begin; i < end; ++i) fn(i, std::string_view(texts[i]));
  }
};

// A list held in pieces, walked piece by piece: finding where a share begins
// costs one search, every later text a step.
class PiecedTexts {
 public:
  explicit PiecedTexts(const PackedList& list) : list_(list) {}
  [[nodiscard]] std::size_t size() const { return list_.size(); }
  template <class Fn>
  void forRange(std::size_t begin, std::size_t end, const Fn& fn) const {
    if (begin >= end) return;
    std::size_t p = list_.pieceOf(begin);
    std::size_t local = begin - list_.starts[p];
    for (std::size_t i = begin; i < end; ++i, ++local) {
      while (local >= list_.pieces[p].size()) {
        ++p;
        local = 0;
      }
      fn(i, list_.pieces[p][local]);
    }
  }

 private:
  PackedList list_;
};

template <class Texts>
void matchShare(const Pattern& pattern, const Texts& texts, bool keepPositions, StopCheck& stop,
                Share& share) {
  const std::size_t m = pattern.folded.size();
  std::vector<Offset> scratch(m);
  Offset* const out = keepPositions ? scratch.data() : nullptr;
  const auto one = [&](std::size_t i, std::string_view text) {
    if (text.size() > std::numeric_limits<Offset>::max()) return;
    Score score = 0;
    if (!matchText(pattern, text, score, out)) return;
    share.entries.push_back({score, static_cast<std::uint32_t>(i)});
    if (keepPositions) share.positions.insert(share.positions.end(), scratch.begin(), scratch.end());
  };
  for (std::size_t chunk = share.begin; chunk < share.end; chunk += kChunkTexts) {
    if (stop()) return;
    texts.forRange(chunk, std::min(share.end, chunk + kChunkTexts), one);
  }
  if (share.entries.empty()) return;
  const auto [low, high] =
      std::minmax_element(share.entries.begin(), share.entries.end(),
                          [](const auto& a, const auto& b) { return a.score < b.score; });
  share.low = low->score;
  share.high = high->score;
  if (share.high - share.low >= kMaxCountedRange) return;
  share.counts.assign(static_cast<std::size_t>(share.high - share.low + 1), 0);
  for (const Ranking::Entry& entry : share.entries) {
    ++share.counts[static_cast<std::size_t>(share.high - entry.score)];
  }
}

}  // namespace

std::size_t characterCount(std::string_view pattern) {
  std::size_t count = 0;
  for (std::size_t i = 0; i < pattern.size(); ++count) {
    i += static_cast<std::size_t>(text::decodeRune(pattern.substr(i)).length);
  }
  return count;
}

std::optional<Match> match(std::string_view pattern, std::string_view text) {
  const Pattern prepared = preparePattern(pattern);
  Match result;
  result.positions.resize(prepared.folded.size());
  const bool matched = prepared.folded.empty()
                           ? walk(prepared.folded, text.size(), Utf8Decoder{text}, result.score,
                                  static_cast<std::size_t*>(nullptr))
                           : matchText(prepared, text, result.score, result.positions.data());
  if (!matched) return std::nullopt;
  return result;
}

std::span<const Offset> Ranking::positions(std::size_t rank) const {
  if (!hasPositions_ || patternLength_ == 0) return {};
  return std::span<const Offset>(positions_).subspan(rank * patternLength_, patternLength_);
}

void Ranking::eraseEntry(std::size_t rank) {
  if (rank >= entries_.size()) return;
  const std::uint32_t gone = entries_[rank].index;
  entries_.erase(entries_.begin() + static_cast<std::ptrdiff_t>(rank));
  for (Entry& entry : entries_) {
    if (entry.index > gone) --entry.index;
  }
  if (hasPositions_ && patternLength_ > 0) {
    const auto from = positions_.begin() + static_cast<std::ptrdiff_t>(rank * patternLength_);
    positions_.erase(from, from + static_cast<std::ptrdiff_t>(patternLength_));
  }
}

struct RankingBuilder {
  template <class Texts>
  static Ranking build(std::string_view patternText, const Texts& texts, const Options& options) {
    if (texts.size() > std::numeric_limits<std::uint32_t>::max()) {
      throw std::length_error("vantor::fuzzy::rank: more than 2^32 - 1 texts");
    }
    const Pattern pattern = preparePattern(patternText);
    const std::size_t m = pattern.folded.size();
    const bool keepPositions = options.positions && m > 0;
    Ranking ranking;
    ranking.patternLength_ = m;
    ranking.hasPositions_ = keepPositions;
    if (m == 0) {
      ranking.entries_.resize(texts.size());
      for (std::size_t i = 0; i < texts.size(); ++i) {
        ranking.entries_[i].index = static_cast<std::uint32_t>(i);
      }
      return ranking;
    }

    work::Pool& pool = options.pool != nullptr ? *options.pool : work::Pool::current();
    const std::size_t threads =
        detail::threadsFor(texts.size(), options.threads, options.minTextsPerThread, pool);
    const std::size_t shareCount = detail::shareCountFor(texts.size(), threads, kChunkTexts);
    std::vector<Share> shares(shareCount);
    detail::cutIntoShares(shares, texts.size());
    StopCheck stop(options.stopRequested);
    const auto matchOne = [&](std::size_t s) { matchShare(pattern, texts, keepPositions, stop, shares[s]); };
    shareOut(pool, threads, shareCount, matchOne);
    // Asked once more before the matches are placed, which is the rest of
    // the work.
    if (stop()) {
      ranking.stopped_ = true;
      return ranking;
    }

    std::size_t total = 0;
    bool counted = true;
    Score low = std::numeric_limits<Score>::max();
    Score high = std::numeric_limits<Score>::min();
    for (const Share& share : shares) {
      if (share.entries.empty()) continue;
      total += share.entries.size();
      counted = counted && !share.counts.empty();
      low = std::min(low, share.low);
      high = std::max(high, share.high);
    }
    if (total == 0) return ranking;
    ranking.entries_.resize(total);
    if (keepPositions) ranking.positions_.resize(total * m);
    if (counted && high - low < kMaxCountedRange) {
      placeByCounting(shares, low, high, ranking, pool, threads);
    } else {
      placeBySorting(shares, ranking);
    }
    return ranking;
  }

  // A stable counting sort on the score, from high to low: every share has
  // the destinations of its entries per score, after those of the earlier
  // shares, so each share places its own entries.
  static void placeByCounting(std::vector<Share>& shares, Score low, Score high, Ranking& ranking,
                              work::Pool& pool, std::size_t threads) {
    std::uint32_t next = 0;
    for (Score score = high; score >= low; --score) {
      for (Share& share : shares) {
        if (share.entries.empty() || score > share.high || score < share.low) continue;
        std::uint32_t& slot = share.counts[static_cast<std::size_t>(share.high - score)];
        const std::uint32_t count = slot;
        slot = next;
        next += count;
      }
    }
    const std::size_t m = ranking.patternLength_;
    const bool keepPositions = ranking.hasPositions_;
    const auto place = [&](Share& share) {
      for (std::size_t e = 0; e < share.entries.size(); ++e) {
        const Ranking::Entry& entry = share.entries[e];
        const std::uint32_t to = share.counts[static_cast<std::size_t>(share.high - entry.score)]++;
        ranking.entries_[to] = entry;
        if (keepPositions) {
          std::memcpy(&ranking.positions_[std::size_t{to} * m], &share.positions[e * m], m * sizeof(Offset));
        }
      }
    };
    // Few matches are placed faster than shares are handed out.
    if (next < kParallelPlacement) {
      for (Share& share : shares) place(share);
    } else {
      shareOut(pool, threads, shares.size(), [&](std::size_t s) { place(shares[s]); });
    }
  }

  // For score ranges too wide to count: a stable sort of the entries, which
  // the shares hold in list order.
  static void placeBySorting(const std::vector<Share>& shares, Ranking& ranking) {
    struct Source {
      const Share* share;
      std::size_t entry;
    };
    std::vector<Source> sources;
    sources.reserve(ranking.entries_.size());
    for (const Share& share : shares) {
      for (std::size_t e = 0; e < share.entries.size(); ++e) sources.push_back({&share, e});
    }
    std::stable_sort(sources.begin(), sources.end(), [](const Source& a, const Source& b) {
      return a.share->entries[a.entry].score > b.share->entries[b.entry].score;
    });
    const std::size_t m = ranking.patternLength_;
    for (std::size_t to = 0; to < sources.size(); ++to) {
      const Source& source = sources[to];
      ranking.entries_[to] = source.share->entries[source.entry];
      if (ranking.hasPositions_) {
        std::memcpy(&ranking.positions_[to * m], &source.share->positions[source.entry * m],
                    m * sizeof(Offset));
      }
    }
  }
};

Ranking rank(std::string_view pattern, std::span<const std::string> texts, const Options& options) {
  return RankingBuilder::build(pattern, FlatTexts<std::string>{texts}, options);
}

Ranking rank(std::string_view pattern, std::span<const std::string_view> texts, const Options& options) {
  return RankingBuilder::build(pattern, FlatTexts<std::string_view>{texts}, options);
}

Ranking rank(std::string_view pattern, const PackedList& list, const Options& options) {
  return RankingBuilder::build(pattern, PiecedTexts(list), options);
}

Ranking rank(std::string_view pattern, std::span<const PackedTexts> pieces, const Options& options) {
  const std::vector<std::size_t> starts = pieceStarts(pieces);
  return rank(pattern, PackedList{pieces, starts}, options);
}

bool asciiAlone(std::string_view bytes) { return detail::isAscii(bytes); }

std::size_t pieceOf(std::span<const std::size_t> starts, std::size_t i) {
  return static_cast<std::size_t>(std::upper_bound(starts.begin(), starts.end() - 1, i) - starts.begin()) - 1;
}

}  // namespace vantor::fuzzy
