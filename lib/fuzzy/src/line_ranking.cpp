// The line scorer's ranking: many lines matched on several threads, every
// match kept in list order, the best few ordered at once and the rest when
// asked for.

#include <algorithm>
#include <array>
#include <atomic>
#include <cstring>
#include <functional>
#include <limits>
#include <mutex>
#include <stdexcept>

#include "lines_detail.hpp"
#include "shares.hpp"
#include "vantor/fuzzy/lines.hpp"

namespace vantor::fuzzy {

namespace {

using detail::shareOut;
using detail::StopCheck;

// Lines matched between two questions whether to stop.
constexpr std::size_t kLinesPerCheck = 4096;
// Ranks ordered at a time past the first ones, at the least.
constexpr std::size_t kOrderStep = 1024;

constexpr std::uint64_t kScoreBias = 1U << 15U;
constexpr std::uint64_t kLowest = 0xFFFF;
constexpr std::uint64_t kMostIndex = 0x7FFFFFFF;

struct Share {
  std::size_t begin = 0;  // a range of lines (or of the matches searched within)
  std::size_t end = 0;
  std::vector<LineRanking::Key> matches;
  std::vector<LineRanking::Key> top;  // a min-heap of the best
  std::size_t bytes = 0;              // of the lines matched
};

// Keeps the best `limit` keys seen in a min-heap.
void keepBest(std::vector<LineRanking::Key>& heap, std::size_t limit, LineRanking::Key key) {
  if (limit == 0) return;
  if (heap.size() < limit) {
    heap.push_back(key);
    std::push_heap(heap.begin(), heap.end(), std::greater<>());
  } else if (key > heap.front()) {
    std::pop_heap(heap.begin(), heap.end(), std::greater<>());
    heap.back() = key;
    std::push_heap(heap.begin(), heap.end(), std::greater<>());
  }
}

// What one share does for each line it matches. It collects into its
// own vectors (handed to the share at the end), so threads never write
// next to each other.
struct Matcher {
  const detail::PreparedQuery& query;
  std::size_t ordered;
  bool everyLine;  // an empty query: every line, in list order
  std::vector<LineRanking::Key> matches;
  std::vector<LineRanking::Key> top;
  detail::Scratch scratch;
  std::size_t bytes = 0;

  void operator()(std::size_t index, std::string_view line, bool ascii = false) {
    int score = 0;
    if (!detail::scoreLine(query, line, scratch, score, nullptr, ascii)) return;
    bytes += line.size();
    const LineRanking::Key key = LineRanking::key(score, everyLine ? 0 : line.size(), index, ascii);
    matches.push_back(key);
    keepBest(top, ordered, key);
  }
};

// Lines held in one piece each.
struct FlatLines {
  std::span<const std::string_view> lines;
  [[nodiscard]] std::size_t size() const { return lines.size(); }
  void scan(std::size_t begin, std::size_t end, const detail::PreparedQuery& /*query*/,
            Matcher& match) const {
    for (std::size_t i = begin; i < end; ++i) match(i, lines[i]);
  }
  [[nodiscard]] std::string_view at(std::size_t i) const { return lines[i]; }
};

// Lines packed in pieces. A scan of every line skips, with memchr, to the
// next byte of the query's anchor: lines without one are never looked at.
class PackedLines {
 public:
  explicit PackedLines(const PackedList& list) : pieces_(list.pieces), starts_(list.starts) {}
  [[nodiscard]] std::size_t size() const { return starts_.back(); }

  void scan(std::size_t begin, std::size_t end, const detail::PreparedQuery& query, Matcher& match) const {
    if (begin >= end) return;
    for (std::size_t p = pieceOf(begin); p < pieces_.size() && starts_[p] < end; ++p) {
      const std::size_t from = std::max(begin, starts_[p]) - starts_[p];
      const std::size_t to = std::min(end, starts_[p + 1]) - starts_[p];
      if (from >= to) continue;
      // What the piece's holder found once of its bytes spares a look at
      // each line's, where the scoring asks (a query of one character looks
      // at every byte anyway).
      const bool ascii = !query.oneAscii && pieces_[p].ascii;
      if (query.anchor.empty()) {
        plainScan(p, from, to, ascii, match);
      } else {
        skipScan(p, from, to, ascii, query.anchor, match);
      }
    }
  }

  // Walks candidates in ascending order: the piece of the last one found
  // is tried first.
  class Cursor {
   public:
    explicit Cursor(const PackedLines& lines) : lines_(lines) {}
    std::string_view operator()(std::size_t i) {
      if (i < lines_.starts_[piece_] || i >= lines_.starts_[piece_ + 1]) piece_ = lines_.pieceOf(i);
      return lines_.pieces_[piece_][i - lines_.starts_[piece_]];
    }

   private:
    const PackedLines& lines_;
    std::size_t piece_ = 0;
  };

 private:
  [[nodiscard]] std::size_t pieceOf(std::size_t i) const { return fuzzy::pieceOf(starts_, i); }

  void plainScan(std::size_t p, std::size_t from, std::size_t to, bool ascii, Matcher& match) const {
    for (std::size_t i = from; i < to; ++i) match(starts_[p] + i, pieces_[p][i], ascii);
  }

  // Where most lines hold the anchor (a broad query), skipping costs more
  // than it saves: after this many lines in a row found without one
  // skipped, the rest of the piece is read line by line.
  static constexpr int kSkipsMissed = 4;

  void skipScan(std::size_t p, std::size_t from, std::size_t to, bool ascii,
                const std::vector<std::uint8_t>& anchor, Matcher& match) const {
    const PackedTexts& piece = pieces_[p];
    const char* const data = piece.bytes.data();
    const auto lineStart = [&](std::size_t i) -> std::size_t { return i == 0 ? 0 : piece.ends[i - 1]; };
    const std::size_t limit = piece.ends[to - 1];
    std::array<std::size_t, 4> next{};
    const std::size_t kinds = std::min(anchor.size(), next.size());
    const auto find = [&](std::size_t k, std::size_t at) {
      if (at >= limit) return limit;
      const void* hit = std::memchr(data + at, anchor[k], limit - at);
      return hit == nullptr ? limit : static_cast<std::size_t>(static_cast<const char*>(hit) - data);
    };
    std::size_t at = lineStart(from);
    for (std::size_t k = 0; k < kinds; ++k) next[k] = find(k, at);
    std::size_t line = from;
    int missed = 0;
    while (true) {
      std::size_t hit = limit;
      for (std::size_t k = 0; k < kinds; ++k) hit = std::min(hit, next[k]);
      if (hit >= limit) return;
      // The line holding it: the first whose end is past it.
      const auto found =
          static_cast<std::size_t>(std::upper_bound(piece.ends.begin() + static_cast<std::ptrdiff_t>(line),
                                                    piece.ends.begin() + static_cast<std::ptrdiff_t>(to),
                                                    static_cast<std::uint32_t>(hit)) -
                                   piece.ends.begin());
      missed = found == line ? missed + 1 : 0;
      line = found;
      match(starts_[p] + line, piece[line], ascii);
      at = piece.ends[line];
      ++line;
      if (missed == kSkipsMissed) {
        plainScan(p, line, to, ascii, match);
        return;
      }
      for (std::size_t k = 0; k < kinds; ++k) {
        if (next[k] < at) next[k] = find(k, at);
      }
    }
  }

  std::span<const PackedTexts> pieces_;
  std::span<const std::size_t> starts_;
};

}  // namespace

// --- the order of the ranks ----------------------------------------------------------

// Every match, ordered from both ends as far as ranks were asked for: the
// first `front` ranks and the last `back` ones are in place, and the keys
// between them are all below the front's and above the back's.
struct LineRanking::Order {
  std::mutex mutex;
  std::vector<Key> keys;
  std::size_t front = 0;
  std::size_t back = 0;
};

// From the top: the score (biased, 16 bits), the line's length taken from
// 0xFFFF (16 bits), the index taken from 2^31 - 1 (31 bits), and whether the
// line is ASCII alone (1 bit: below the index, it orders nothing).
LineRanking::Key LineRanking::key(int score, std::size_t length, std::size_t index, bool ascii) {
  const auto biased =
      static_cast<std::uint64_t>(std::clamp<std::int64_t>(score, -static_cast<std::int64_t>(kScoreBias),
                                                          static_cast<std::int64_t>(kScoreBias) - 1) +
                                 static_cast<std::int64_t>(kScoreBias));
  const std::uint64_t shorter = kLowest - std::min<std::uint64_t>(length, kLowest);
  const std::uint64_t earlier = kMostIndex - index;
  return (biased << 48U) | (shorter << 32U) | (earlier << 1U) | (ascii ? 1U : 0U);
}

std::size_t LineRanking::indexOf(Key key) { return kMostIndex - ((key >> 1U) & kMostIndex); }

bool LineRanking::asciiOf(Key key) { return (key & 1U) != 0; }

int LineRanking::scoreOf(Key key) {
  return static_cast<int>(static_cast<std::int64_t>(key >> 48U) - static_cast<std::int64_t>(kScoreBias));
}

LineRanking::LineRanking() = default;
LineRanking::~LineRanking() = default;
LineRanking::LineRanking(LineRanking&&) noexcept = default;
LineRanking& LineRanking::operator=(LineRanking&&) noexcept = default;

LineRanking::LineRanking(const LineRanking& other)
    : parts_(other.parts_),
      size_(other.size_),
      top_(other.top_),
      matchedBytes_(other.matchedBytes_),
      stopped_(other.stopped_) {}

LineRanking& LineRanking::operator=(const LineRanking& other) {
  if (this != &other) *this = LineRanking(other);
  return *this;
}

std::size_t LineRanking::ordered() const {
  if (!order_) return top_.size();
  const std::scoped_lock lock(order_->mutex);
  return order_->front;
}

LineRanking::Key LineRanking::at(std::size_t rank) const {
  if (rank < top_.size()) return top_[rank];
  if (!order_) {
    order_ = std::make_unique<Order>();
    order_->keys.reserve(size_);
    for (const std::vector<Key>& part : parts_)
      order_->keys.insert(order_->keys.end(), part.begin(), part.end());
  }
  Order& order = *order_;
  const std::scoped_lock lock(order.mutex);
  std::vector<Key>& keys = order.keys;
  const std::size_t n = keys.size();
  const auto behind = [](Key a, Key b) { return a > b; };
  if (order.front == 0 && order.back == 0 && !top_.empty()) {
    // The first ranks are known; put them in place.
    std::nth_element(keys.begin(), keys.begin() + static_cast<std::ptrdiff_t>(top_.size() - 1), keys.end(),
                     behind);
    std::sort(keys.begin(), keys.begin() + static_cast<std::ptrdiff_t>(top_.size()), behind);
    order.front = top_.size();
  }
  const std::size_t backStart = n - order.back;
  if (rank >= order.front && rank < backStart) {
    const auto begin = keys.begin() + static_cast<std::ptrdiff_t>(order.front);
    const auto end = keys.begin() + static_cast<std::ptrdiff_t>(backStart);
    // Grown from the nearer end, at least doubling, so walking a page at a
    // time costs the rest of the keys only a few times over.
    if (rank - order.front <= backStart - 1 - rank) {
      const std::size_t to =
          std::min(backStart, std::max({rank + 1, order.front + kOrderStep, 2 * order.front}));
      const auto mid = keys.begin() + static_cast<std::ptrdiff_t>(to);
      if (mid < end) std::nth_element(begin, mid, end, behind);
      std::sort(begin, mid, behind);
      order.front = to;
    } else {
      const std::size_t grow = std::max(kOrderStep, order.back);
      const std::size_t from = std::max(order.front, std::min(rank, backStart - std::min(backStart, grow)));
      const auto mid = keys.begin() + static_cast<std::ptrdiff_t>(from);
      if (mid > begin) std::nth_element(begin, mid, end, behind);
      std::sort(mid, end, behind);
      order.back = n - from;
    }
  }
  return keys[rank];
}

std::size_t LineRanking::index(std::size_t rank) const { return indexOf(at(rank)); }

int LineRanking::score(std::size_t rank) const { return scoreOf(at(rank)); }

void LineRanking::eraseEntry(std::size_t rank) {
  if (rank >= size()) return;
  const std::size_t gone = index(rank);
  const auto renumber = [gone](std::vector<Key>& keys) {
    keys.erase(std::remove_if(keys.begin(), keys.end(), [&](Key k) { return indexOf(k) == gone; }),
               keys.end());
    // One index lower is one more in the key's index field, which keeps
    // the order among the keys.
    for (Key& k : keys) {
      if (indexOf(k) > gone) k += 2;
    }
  };
  for (std::vector<Key>& part : parts_) renumber(part);
  --size_;
  renumber(top_);
  order_.reset();
  // The first ranks stay what they were, less the one gone.
}

// --- ranking ------------------------------------------------------------------------------

struct LineRankingBuilder {
  template <class Lines>
  static LineRanking build(const Query& query, const Lines& lines, const LineRankOptions& options) {
    if (lines.size() > kMostIndex) {
      throw std::length_error("vantor::fuzzy::rankLines: more than 2^31 - 1 lines");
    }
    LineRanking ranking;
    const detail::PreparedQuery& prepared = query.prepared();
    const LineRanking* within = options.within;
    const std::size_t count = within != nullptr ? within->size() : lines.size();

    work::Pool& pool = options.pool != nullptr ? *options.pool : work::Pool::current();
    const std::size_t threads = detail::threadsFor(count, options.threads, options.minLinesPerThread, pool);
    const std::size_t shareCount = detail::shareCountFor(count, threads, kLinesPerCheck);
    std::vector<Share> shares(shareCount);
    detail::cutIntoShares(shares, count);
    StopCheck stop(options.stopRequested);
    const std::size_t ordered = std::max<std::size_t>(options.ordered, 1);
    const Candidates candidates(within);
    const auto one = [&](std::size_t s) {
      Share& share = shares[s];
      Matcher match{.query = prepared,
                    .ordered = ordered,
                    .everyLine = prepared.terms.empty(),
                    .matches = {},
                    .top = {},
                    .scratch = {},
                    .bytes = 0};
      // Room for every line of the share: pages never touched cost nothing,
      // and growing would copy what a broad query matched.
      match.matches.reserve(share.end - share.begin);
      for (std::size_t from = share.begin; from < share.end; from += kLinesPerCheck) {
        if (stop()) return;
        const std::size_t to = std::min(share.end, from + kLinesPerCheck);
        if (within != nullptr) {
          scanWithin(lines, candidates, from, to, match);
        } else {
          lines.scan(from, to, prepared, match);
        }
      }
      share.matches = std::move(match.matches);
      share.top = std::move(match.top);
      share.bytes = match.bytes;
    };
    shareOut(pool, threads, shareCount, one);
    if (stop()) {
      ranking.stopped_ = true;
      return ranking;
    }

    std::size_t total = 0;
    std::vector<LineRanking::Key> best;
    for (Share& share : shares) {
      total += share.matches.size();
      ranking.matchedBytes_ += share.bytes;
      best.insert(best.end(), share.top.begin(), share.top.end());
    }
    const auto behind = [](LineRanking::Key a, LineRanking::Key b) { return a > b; };
    const std::size_t keep = std::min(best.size(), ordered);
    std::partial_sort(best.begin(), best.begin() + static_cast<std::ptrdiff_t>(keep), best.end(), behind);
    best.resize(keep);
    ranking.top_ = std::move(best);
    ranking.size_ = total;
    ranking.parts_.reserve(shares.size());
    for (Share& share : shares) {
      if (!share.matches.empty()) ranking.parts_.push_back(std::move(share.matches));
    }
    return ranking;
  }

  // The matches of a broader query, found by their place in its list order.
  class Candidates {
   public:
    explicit Candidates(const LineRanking* within) {
      if (within == nullptr) return;
      parts_ = &within->parts_;
      starts_ = pieceStarts(*parts_);
    }
    // fn(key) for the candidates from `from` to `to`.
    template <class Fn>
    void forRange(std::size_t from, std::size_t to, const Fn& fn) const {
      if (from >= to) return;
      for (std::size_t i = from, p = pieceOf(starts_, from); i < to; ++p) {
        const std::vector<LineRanking::Key>& part = (*parts_)[p];
        for (std::size_t k = i - starts_[p]; k < part.size() && i < to; ++k, ++i) fn(part[k]);
      }
    }

   private:
    const std::vector<std::vector<LineRanking::Key>>* parts_ = nullptr;
    std::vector<std::size_t> starts_;
  };

  template <class Lines>
  static void scanWithin(const Lines& lines, const Candidates& candidates, std::size_t from, std::size_t to,
                         Matcher& match) {
    if constexpr (std::is_same_v<Lines, PackedLines>) {
      PackedLines::Cursor cursor(lines);
      candidates.forRange(from, to, [&](LineRanking::Key key) {
        const std::size_t i = LineRanking::indexOf(key);
        match(i, cursor(i), LineRanking::asciiOf(key));
      });
    } else {
      candidates.forRange(from, to, [&](LineRanking::Key key) {
        const std::size_t i = LineRanking::indexOf(key);
        match(i, lines.at(i), LineRanking::asciiOf(key));
      });
    }
  }
};

LineRanking rankLines(const Query& query, const PackedList& list, const LineRankOptions& options) {
  return LineRankingBuilder::build(query, PackedLines(list), options);
}

LineRanking rankLines(const Query& query, std::span<const PackedTexts> pieces,
                      const LineRankOptions& options) {
  const std::vector<std::size_t> starts = pieceStarts(pieces);
  return rankLines(query, PackedList{pieces, starts}, options);
}

LineRanking rankLines(const Query& query, std::span<const std::string_view> lines,
                      const LineRankOptions& options) {
  return LineRankingBuilder::build(query, FlatLines{lines}, options);
}

}  // namespace vantor::fuzzy
