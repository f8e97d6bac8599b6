#pragma once
/// @file
/// Matching lines of any shape (paths, titles, log lines) against a query of
/// search terms, and ranking many lines by it: the picker's scorer. The
/// list's own matcher (fuzzy.hpp) is another one and stays as it is.
///
/// A query is terms joined by spaces; a line matches when it matches every
/// term:
///
///   term     the characters in this order, anywhere (a fuzzy term)
///   'term    the characters next to each other (a substring)
///   ^term    at the start of the line
///   term$    at the end of the line (^term$: the whole line)
///   !term    the substring must not occur (!^term, !term$: nor there)
///
/// A backslash before a space makes it part of the term ("foo\ bar" is one
/// term); an operator with nothing after it selects every line. A term with
/// an upper-case letter in it is matched with case; any other ignores case
/// (simple case folding).
///
/// A fuzzy term is placed where it scores best over the whole line, not
/// where its characters are first met. Each character placed earns 16, and
/// more where it starts something: 18 at the start of the last path
/// component (the text after the last "/", or the whole line), 12 at the
/// start of another component, 10 at the start of a word (after a blank or
/// punctuation), 8 at a lower-to-upper case change. A character right after
/// the one placed before it earns 8 more; a gap between two placements costs
/// 6, and 1 more for each character skipped after its first. The last
/// character placed at the very end of the line earns 4. A substring, prefix
/// or suffix term scores as its characters placed side by side at its best
/// occurrence; a term that must not occur scores nothing. A line's score is
/// the sum of its terms'.
///
/// Lines are UTF-8; a byte that is not part of a valid sequence counts as one
/// character (U+FFFD), as everywhere in vantor::text. Positions are byte
/// offsets of the matched characters.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <iterator>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include <vantor/fuzzy/fuzzy.hpp>

namespace vantor::fuzzy {

/// One search term of a query: its text and how it must match.
struct Term {
  /// How a term matches: fuzzy (its characters in order), substring ('abc), prefix (^abc), suffix (abc$),
  /// whole (^abc$).
  enum class Kind { fuzzy, substring, prefix, suffix, whole };
  Kind kind = Kind::fuzzy;     ///< How it matches.
  bool negated = false;        ///< must not occur (then never fuzzy)
  bool caseSensitive = false;  ///< it holds an upper-case letter
  std::string text;            ///< what is sought, the operators and escapes taken off
  friend bool operator==(const Term&, const Term&) = default;
};

namespace detail {
struct PreparedQuery;
}

/// A parsed query; a value, cheap to copy (its prepared form is shared).
class Query {
 public:
  Query();
  /// The query typed: search terms separated by blanks (a backslash keeps a blank in a term).
  explicit Query(std::string_view typed);

  [[nodiscard]] const std::string& typed() const { return typed_; }        ///< The text typed.
  [[nodiscard]] const std::vector<Term>& terms() const { return terms_; }  ///< Its terms, in order.
  /// No term: every line matches, in list order.
  [[nodiscard]] bool empty() const { return terms_.empty(); }
  /// True when every line this query matches is matched by `broader` too,
  /// so that searching `broader`'s matches alone finds all of this one's.
  [[nodiscard]] bool narrows(const Query& broader) const;

  /// The query as the scorer reads it (the scorer's own).
  [[nodiscard]] const detail::PreparedQuery& prepared() const { return *prepared_; }

 private:
  std::string typed_;
  std::vector<Term> terms_;
  std::shared_ptr<const detail::PreparedQuery> prepared_;
};

/// One line's match: its score and where its characters matched.
struct LineMatch {
  int score = 0;                  ///< Higher is better.
  std::vector<Offset> positions;  ///< ascending byte offsets, each once
};
/// The score of one line, or nullopt when it does not match. An empty query
/// matches every line with score 0.
std::optional<int> scoreLine(const Query& query, std::string_view line);
/// The score and the matched positions (where the score was found).
std::optional<LineMatch> matchLine(const Query& query, std::string_view line);

/// The lines of a list a query matches: all of them, counted exactly, and
/// ordered best first (score, then the shorter line, then list order) only
/// as far as asked for: a screen and the pages after it are ordered when the
/// ranking is made, the rest the first time a rank among them is asked for.
/// A value: copies are independent. Asking for ranks (index(), score()) may
/// order more, so one ranking is asked from one thread at a time; the
/// matches in list order (matches()) never change and may be read anywhere.
class LineRanking {
 public:
  /// One match: its score, line length and list index packed so that a
  /// greater key ranks first.
  using Key = std::uint64_t;

  LineRanking();
  /// A copy of the matches and the first ranks; ranks past those are
  /// ordered again when asked for.
  LineRanking(const LineRanking& other);
  /// As the copy constructor.
  LineRanking& operator=(const LineRanking& other);
  LineRanking(LineRanking&&) noexcept;             ///< Moved.
  LineRanking& operator=(LineRanking&&) noexcept;  ///< Moved.
  ~LineRanking();

  /// Every match in list order, as the parts the ranking's threads made
  /// (kept as they are: joining them would write every match again).
  class Matches {
   public:
    /// Walks the matches' keys in list order, part by part.
    class Iterator {
     public:
      using iterator_category = std::forward_iterator_tag;  ///< A forward iterator.
      using value_type = Key;                  ///< A match's key (score, length and index together).
      using difference_type = std::ptrdiff_t;  ///< Its difference type.
      using pointer = const Key*;              ///< A pointer to a key.
      using reference = const Key&;            ///< A reference to a key.
      Iterator() = default;
      /// The key `at` of part `part` of `parts`.
      Iterator(const std::vector<std::vector<Key>>* parts, std::size_t part, std::size_t at)
          : parts_(parts), part_(part), at_(at) {
        skipEmpty();
      }
      reference operator*() const { return (*parts_)[part_][at_]; }  ///< The key here.
      /// The next key.
      Iterator& operator++() {
        ++at_;
        skipEmpty();
        return *this;
      }
      /// The next key; the one before returned.
      Iterator operator++(int) {
        Iterator before = *this;
        ++*this;
        return before;
      }
      friend bool operator==(const Iterator& a, const Iterator& b) {
        return a.part_ == b.part_ && a.at_ == b.at_;
      }

     private:
      void skipEmpty() {
        while (parts_ != nullptr && part_ < parts_->size() && at_ == (*parts_)[part_].size()) {
          ++part_;
          at_ = 0;
        }
      }
      const std::vector<std::vector<Key>>* parts_ = nullptr;
      std::size_t part_ = 0;
      std::size_t at_ = 0;
    };
    /// The matches held in `parts`, which must outlive them.
    explicit Matches(const std::vector<std::vector<Key>>& parts) : parts_(parts) {}
    [[nodiscard]] Iterator begin() const { return {&parts_, 0, 0}; }            ///< The first key.
    [[nodiscard]] Iterator end() const { return {&parts_, parts_.size(), 0}; }  ///< Past the last key.

   private:
    const std::vector<std::vector<Key>>& parts_;
  };

  [[nodiscard]] std::size_t size() const { return size_; }  ///< Lines that matched.
  [[nodiscard]] bool empty() const { return size_ == 0; }   ///< Whether none matched.
  /// The list index of the match at `rank` (< size()).
  [[nodiscard]] std::size_t index(std::size_t rank) const;
  [[nodiscard]] int score(std::size_t rank) const;  ///< The score of the line at `rank` (< size()).
  /// How many ranks from the first are ordered now.
  [[nodiscard]] std::size_t ordered() const;
  /// Every match, in list order.
  [[nodiscard]] Matches matches() const { return Matches(parts_); }
  /// The bytes of the lines matched, together.
  [[nodiscard]] std::size_t matchedBytes() const { return matchedBytes_; }
  /// Asked to stop before it was done: no matches.
  [[nodiscard]] bool stopped() const { return stopped_; }

  /// Takes the match at `rank` out as if its line had left the list: the
  /// indexes after it go down by one. O(size()).
  void eraseEntry(std::size_t rank);

  /// The key of a line: its score first, shorter lines and earlier ones after.
  static Key key(int score, std::size_t length, std::size_t index, bool ascii = false);
  static std::size_t indexOf(Key key);  ///< The line's index a key holds.
  static int scoreOf(Key key);          ///< The score a key holds.
  /// The line held ASCII alone (its next search need not look).
  static bool asciiOf(Key key);

 private:
  friend struct LineRankingBuilder;
  struct Order;
  Key at(std::size_t rank) const;

  std::vector<std::vector<Key>> parts_;  ///< the matches in list order, part after part
  std::size_t size_ = 0;
  std::vector<Key> top_;  ///< the best, ordered, when made
  mutable std::unique_ptr<Order> order_;
  std::size_t matchedBytes_ = 0;
  bool stopped_ = false;
};

/// How rankLines() ranks.
struct LineRankOptions {
  /// As Options::threads: 0 as many as the pool has workers (at most
  /// kMaxThreads), 1 the calling thread alone.
  unsigned threads = 0;
  /// Each extra thread gets at least this many lines.
  std::size_t minLinesPerThread = 16384;
  /// Ranks ordered when the ranking is made.
  std::size_t ordered = 512;
  /// Asked between chunks of lines, from any of the threads matching.
  std::function<bool()> stopRequested = {};
  work::Pool* pool = nullptr;  ///< Where the shares run; null: work::Pool::current(), as Options::pool.
  /// Search only these matches of the same list (a ranking of a query that
  /// this one narrows); null: every line.
  const LineRanking* within = nullptr;
};

/// Ranks the lines of all pieces as one list, as rank() does for the list's
/// matcher. Lines of 4 GiB or more never match; more than 2^31 - 1 lines
/// throw std::length_error.
LineRanking rankLines(const Query& query, const PackedList& list, const LineRankOptions& options = {});
/// The same for pieces whose starts nobody holds: they are worked out here.
LineRanking rankLines(const Query& query, std::span<const PackedTexts> pieces,
                      const LineRankOptions& options = {});
/// Ranks `lines` for `query`: every match counted, the first ranks ordered (see LineRanking).
LineRanking rankLines(const Query& query, std::span<const std::string_view> lines,
                      const LineRankOptions& options = {});

}  // namespace vantor::fuzzy
