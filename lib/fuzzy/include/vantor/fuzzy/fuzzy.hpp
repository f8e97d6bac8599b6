#pragma once
/// @file
/// Fuzzy matching of a pattern against texts, and ranking of many texts by it.
///
/// A text matches when the pattern's characters occur in it in order, compared
/// under simple case folding. Each pattern character is placed at its
/// best-scoring occurrence among those met before the text first offers the
/// next pattern character (the last one: before the text ends). A placement
/// scores 10 at the start of the text, 20 after a lower-case letter when it is
/// an upper-case letter, 20 after one of / - _ space . and backslash, and
/// 2a + 5 right after the previous placement, where a (the sum of such
/// adjacency bonuses so far in this text) is never reset. The first placement
/// at byte offset o costs 5o, at most 15, and every unmatched byte costs 1.
///
/// Texts are UTF-8; a byte that is not part of a valid sequence counts as one
/// character U+FFFD, as everywhere in vantor::text. Matched positions are byte
/// offsets of the matched characters.
///
/// Scores saturate at plus or minus kScoreLimit: the adjacency bonus triples
/// along a run of adjacent placements, so a run of about forty characters
/// would overflow 64 bits.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace vantor::work {
class Pool;
}  // namespace vantor::work

namespace vantor::fuzzy {

/// A match's score: higher is better.
using Score = std::int64_t;
inline constexpr Score kScoreLimit = Score{1} << 61;  ///< No score reaches this bound.

/// Simple case folding (one character to one character); a character without
/// a simple folding maps to itself.
char32_t foldCase(char32_t rune);
/// Equal when both fold to the same character.
bool equalFold(char32_t a, char32_t b);

/// The pattern's length in characters (as matched: invalid bytes count one each).
std::size_t characterCount(std::string_view pattern);

/// One text's match.
struct Match {
  Score score = 0;                     ///< Higher is better.
  std::vector<std::size_t> positions;  ///< byte offsets into the text, one per pattern character
};
/// The match of one text, or nullopt when it does not match. An empty pattern
/// matches every text with no positions and a score of minus its byte length.
std::optional<Match> match(std::string_view pattern, std::string_view text);

using Offset = std::uint32_t;  ///< A byte offset into a text.

inline constexpr unsigned kMaxThreads = 8;  ///< The most threads a ranking uses.
/// Texts are matched in chunks of this many; a ranking asked to stop ends at
/// the next chunk boundary of each share.
inline constexpr std::size_t kChunkTexts = 4096;

/// How rank() ranks.
struct Options {
  /// Most threads matching at once, the calling thread's included, never
  /// more than kMaxThreads; 0 means as many as the pool has workers. 1 keeps
  /// all work on the calling thread. The texts are cut into a few shares per
  /// thread, and each thread takes the next share as it is done with one, so
  /// one held up by another program delays a share, not its part of the work.
  unsigned threads = 0;
  /// Each extra thread gets at least this many texts, so small lists stay on
  /// the calling thread, where handing out work would cost more than it saves.
  std::size_t minTextsPerThread = 16384;
  /// Off when only the order is wanted (saves the positions buffer).
  bool positions = true;
  /// Asked before each chunk, from whichever thread matches it (so it must be
  /// safe to call from several at once); true stops the ranking, which then
  /// comes back stopped() and empty.
  std::function<bool()> stopRequested = {};
  /// Where the shares beyond the caller's run; null: work::Pool::current()
  /// (the pool of the job ranking, else the shared one). The caller takes
  /// shares itself, so ranking from a job of the same pool is safe.
  work::Pool* pool = nullptr;
};

/// The matching texts of a list, ordered by score from highest to lowest, with
/// equal scores in list order. A value: copies are independent. Positions are
/// held in one flat buffer, patternLength() offsets per entry.
class Ranking {
 public:
  /// One text that matched.
  struct Entry {
    Score score = 0;          ///< Its score.
    std::uint32_t index = 0;  ///< into the ranked list
    friend bool operator==(const Entry&, const Entry&) = default;
  };

  [[nodiscard]] std::size_t size() const { return entries_.size(); }         ///< Texts that matched.
  [[nodiscard]] bool empty() const { return entries_.empty(); }              ///< Whether none matched.
  [[nodiscard]] std::span<const Entry> entries() const { return entries_; }  ///< The matches in rank order.
  /// The list index of the text at `rank`.
  [[nodiscard]] std::size_t index(std::size_t rank) const { return entries_[rank].index; }
  /// The score of the text at `rank`.
  [[nodiscard]] Score score(std::size_t rank) const { return entries_[rank].score; }
  /// Byte offsets of the matched characters of the entry at `rank`; empty for
  /// an empty pattern or when positions were not asked for.
  [[nodiscard]] std::span<const Offset> positions(std::size_t rank) const;
  /// The pattern's characters: how many positions each entry has.
  [[nodiscard]] std::size_t patternLength() const { return patternLength_; }
  [[nodiscard]] bool hasPositions() const { return hasPositions_; }  ///< Whether positions were made.
  /// Asked to stop before it was done (Options::stopRequested): no entries.
  [[nodiscard]] bool stopped() const { return stopped_; }

  /// Takes the entry at `rank` out as if its text had left the ranked list:
  /// the indexes of the texts after it go down by one, so the ranking still
  /// describes the list without that text. O(size()).
  void eraseEntry(std::size_t rank);

  friend bool operator==(const Ranking&, const Ranking&) = default;

 private:
  friend struct RankingBuilder;
  std::vector<Entry> entries_;
  std::vector<Offset> positions_;
  std::size_t patternLength_ = 0;
  bool hasPositions_ = false;
  bool stopped_ = false;
};

/// Ranks every text against the pattern. An empty pattern keeps every text,
/// in list order, with score 0 and no positions (an empty filter hides
/// nothing). Texts of 4 GiB or more never match, since offsets are 32 bits;
/// more than 2^32 - 1 texts throw std::length_error. The result is the same
/// whatever the number of threads, unless it was stopped.
Ranking rank(std::string_view pattern, std::span<const std::string> texts, const Options& options = {});
/// The same over string views.
Ranking rank(std::string_view pattern, std::span<const std::string_view> texts, const Options& options = {});

/// A run of texts stored back to back in one buffer: text i is the bytes from
/// ends[i - 1] (0 for the first) to ends[i]. A list held in pieces, such as a
/// chunked sequence, is ranked as one list without being joined.
struct PackedTexts {
  std::string_view bytes;               ///< The texts, back to back.
  std::span<const std::uint32_t> ends;  ///< Where each text ends in `bytes`.
  /// Known to hold ASCII alone, as its holder found once when it packed the
  /// texts (asciiAlone()); false says nothing, and each text is then looked
  /// at itself.
  bool ascii = false;

  [[nodiscard]] std::size_t size() const { return ends.size(); }  ///< How many texts.
  /// Text `i` (< size()).
  [[nodiscard]] std::string_view operator[](std::size_t i) const {
    const std::uint32_t begin = i == 0 ? 0 : ends[i - 1];
    return bytes.substr(begin, ends[i] - begin);
  }
};

/// Whether `bytes` holds ASCII alone: what PackedTexts::ascii says, worked
/// out once by whoever packs the texts.
bool asciiAlone(std::string_view bytes);

/// Where each piece of a list held in pieces begins in the list, then the
/// list's size: pieces.size() + 1 numbers, from each piece's size().
template <class Pieces>
std::vector<std::size_t> pieceStarts(const Pieces& pieces) {
  std::vector<std::size_t> starts;
  starts.reserve(pieces.size() + 1);
  std::size_t total = 0;
  for (const auto& piece : pieces) {
    starts.push_back(total);
    total += piece.size();
  }
  starts.push_back(total);
  return starts;
}

/// The piece holding entry `i` of a list, from its pieceStarts(): the last
/// piece that starts at or before `i` (empty pieces share a start). `i` is
/// below the list's size.
std::size_t pieceOf(std::span<const std::size_t> starts, std::size_t i);

/// A list held in packed pieces with where each piece starts (pieceStarts),
/// which whoever holds the pieces works out once, as they change.
struct PackedList {
  std::span<const PackedTexts> pieces;  ///< The pieces, in the list's order.
  std::span<const std::size_t> starts;  ///< Where each begins, then the size: pieces.size() + 1 of them.

  /// The number of entries in all pieces.
  [[nodiscard]] std::size_t size() const { return starts.empty() ? 0 : starts.back(); }
  /// The piece holding entry `i` (below size()).
  [[nodiscard]] std::size_t pieceOf(std::size_t i) const { return fuzzy::pieceOf(starts, i); }
};

/// Ranks the texts of all pieces as one list, in the pieces' order: an
/// entry's index counts across them. The result equals that of rank() over
/// the joined list.
Ranking rank(std::string_view pattern, const PackedList& list, const Options& options = {});
/// The same for pieces whose starts nobody holds: they are worked out here.
Ranking rank(std::string_view pattern, std::span<const PackedTexts> pieces, const Options& options = {});

}  // namespace vantor::fuzzy
