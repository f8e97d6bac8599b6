// The line scorer: one line against a prepared query.
//
// A fuzzy term is placed by a table over the occurrences of its characters
// alone (row i: where the i-th character can go and the best score of the
// first i + 1 placed with it there), each cell reached from the one right
// before it (a run) or from the best of the earlier ones less the gap, so
// the work is the number of occurrences, not the line's length times the
// term's. A line of ASCII alone is read eight bytes at a time, each
// character only between its first and its last possible placement; a line
// with other characters is decoded and compared under case folding. A query
// of one character is scored in one pass of its own.

#include <algorithm>
#include <array>
#include <bit>
#include <cstring>
#include <limits>
#include <optional>

#include <utf8proc.h>

#include <vantor/text/text.hpp>

#include "char_class.hpp"
#include "lines_detail.hpp"

namespace vantor::fuzzy {

namespace detail {

namespace {

constexpr std::int64_t kMatch = 16;
constexpr std::int64_t kLastComponent = 18;
constexpr std::int64_t kComponent = 12;
constexpr std::int64_t kWord = 10;
constexpr std::int64_t kCaseChange = 8;
constexpr std::int64_t kNext = 8;
constexpr std::int64_t kGapOpen = 6;
constexpr std::int64_t kGapExtend = 1;
constexpr std::int64_t kEnd = 4;
constexpr std::int64_t kNone = std::numeric_limits<std::int64_t>::min() / 4;
// Past this many occurrences of one character in one line (a line of many
// megabytes), the line is scored by its first placement instead of the
// best one, so the table's memory stays bounded.
constexpr std::size_t kMostOccurrences = std::size_t{1} << 20U;

enum class Class : std::uint8_t { word, lower, upper, slash, separator };

// By byte: a byte beyond ASCII has a class only so that a pass that finds
// out late that its line is not ASCII may read it.
constexpr std::array<Class, 256> kAsciiClass = [] {
  std::array<Class, 256> table{};
  for (std::size_t c = 0; c < table.size(); ++c) {
    Class k = c < 0x80 ? Class::separator : Class::word;  // controls, blanks, punctuation
    if (c >= 'a' && c <= 'z') k = Class::lower;
    if (c >= 'A' && c <= 'Z') k = Class::upper;
    if (c >= '0' && c <= '9') k = Class::word;
    if (c == '/') k = Class::slash;
    table[c] = k;
  }
  return table;
}();

Class classOf(char32_t rune) {
  if (rune < 0x80) return kAsciiClass[rune];
  if (rune > 0x10FFFF) return Class::separator;
  switch (utf8proc_category(static_cast<utf8proc_int32_t>(rune))) {
    case UTF8PROC_CATEGORY_LU:
    case UTF8PROC_CATEGORY_LT:
      return Class::upper;
    case UTF8PROC_CATEGORY_LL:
      return Class::lower;
    case UTF8PROC_CATEGORY_ZS:
    case UTF8PROC_CATEGORY_ZL:
    case UTF8PROC_CATEGORY_ZP:
    case UTF8PROC_CATEGORY_PC:
    case UTF8PROC_CATEGORY_PD:
    case UTF8PROC_CATEGORY_PS:
    case UTF8PROC_CATEGORY_PE:
    case UTF8PROC_CATEGORY_PI:
    case UTF8PROC_CATEGORY_PF:
    case UTF8PROC_CATEGORY_PO:
    case UTF8PROC_CATEGORY_SM:
    case UTF8PROC_CATEGORY_SC:
    case UTF8PROC_CATEGORY_SK:
    case UTF8PROC_CATEGORY_SO:
    case UTF8PROC_CATEGORY_CC:
      return Class::separator;
    default:
      return Class::word;
  }
}

// What a character placed here earns beyond the match: the start of a path
// component (the start of the line counts as one), of a word, or a change
// to upper case.
constexpr std::int64_t bonus(Class before, Class here, bool lastComponent) {
  if (here == Class::slash || here == Class::separator) return 0;
  if (before == Class::slash) return lastComponent ? kLastComponent : kComponent;
  if (before == Class::separator) return kWord;
  if (before == Class::lower && here == Class::upper) return kCaseChange;
  return 0;
}

// Where the last path component begins: after the last "/" that has
// anything but "/" after it. Read from the end, eight bytes at a time.
std::size_t lastComponentStart(std::string_view line) {
  std::size_t end = line.size();
  while (end > 0 && line[end - 1] == '/') --end;
  std::size_t i = end;
  constexpr std::uint64_t kSlashes = std::uint64_t{'/'} * kLanes;
  while (i >= 8) {
    const std::uint64_t hits = zeroBytes(loadLanes(line.data() + i - 8) ^ kSlashes);
    if (hits != 0) return i - 8 + static_cast<std::size_t>(63 - std::countl_zero(hits)) / 8 + 1;
    i -= 8;
  }
  while (i > 0 && line[i - 1] != '/') --i;
  return i;
}

bool sameByte(const Unit& unit, char c) { return (static_cast<std::uint8_t>(c) | unit.mask) == unit.value; }

// Calls fn(offset) for each byte of line[from, to) that is `unit`, in
// order, until fn returns false; eight bytes at a time.
template <class Fn>
void forEachByte(std::string_view line, std::size_t from, std::size_t to, const Unit& unit, const Fn& fn) {
  const std::uint64_t mask = unit.mask * kLanes;
  const std::uint64_t value = unit.value * kLanes;
  const char* const data = line.data();
  std::size_t i = from;
  for (; i + 8 <= to; i += 8) {
    std::uint64_t hits = zeroBytes((loadLanes(data + i) | mask) ^ value);
    while (hits != 0) {
      if (!fn(i + static_cast<std::size_t>(std::countr_zero(hits)) / 8)) return;
      hits &= hits - 1;
    }
  }
  for (; i < to; ++i) {
    if (sameByte(unit, data[i]) && !fn(i)) return;
  }
}

template <class Fn>
void forEachByte(std::string_view line, std::size_t from, const Unit& unit, const Fn& fn) {
  forEachByte(line, from, line.size(), unit, fn);
}

// The last byte of line[0, before) that is `unit`, or npos; read from the
// end, eight bytes at a time.
std::size_t findByteBefore(std::string_view line, std::size_t before, const Unit& unit) {
  const std::uint64_t mask = unit.mask * kLanes;
  const std::uint64_t value = unit.value * kLanes;
  std::size_t i = before;
  for (; i >= 8; i -= 8) {
    const std::uint64_t hits = zeroBytes((loadLanes(line.data() + i - 8) | mask) ^ value);
    if (hits != 0) return i - 8 + static_cast<std::size_t>(63 - std::countl_zero(hits)) / 8;
  }
  while (i > 0) {
    if (sameByte(unit, line[--i])) return i;
  }
  return std::string_view::npos;
}

std::size_t findByte(std::string_view line, std::size_t from, const Unit& unit) {
  std::size_t found = std::string_view::npos;
  forEachByte(line, from, unit, [&](std::size_t at) {
    found = at;
    return false;
  });
  return found;
}

bool bytesAt(std::string_view line, std::size_t at, const std::vector<Unit>& units) {
  if (at + units.size() > line.size()) return false;
  for (std::size_t t = 0; t < units.size(); ++t) {
    if (!sameByte(units[t], line[at + t])) return false;
  }
  return true;
}

// The score of a term's characters placed side by side from character `at`
// on (`bonusAt(t)`: the bonus of the t-th of them).
template <class BonusAt>
std::int64_t runScore(std::size_t count, std::size_t at, std::size_t characters, const BonusAt& bonusAt) {
  std::int64_t score = static_cast<std::int64_t>(count - 1) * kNext;
  for (std::size_t t = 0; t < count; ++t) score += kMatch + bonusAt(t);
  if (at + count == characters) score += kEnd;
  return score;
}

// Builds a row of the placement table from the occurrences of its
// character, added in ascending order: each cell is reached from the cell
// of the row before right before it (a run), or from the best of those at
// least two before, less the gap.
class RowBuilder {
 public:
  RowBuilder(const std::vector<Cell>& before, std::vector<Cell>& row) : before_(before), row_(row) {
    row_.clear();
  }

  void add(std::uint32_t at, std::uint32_t byte, std::int64_t earned) {
    while (p_ < before_.size() && before_[p_].at + 1 < at) {
      const std::int64_t v = before_[p_].score + kGapExtend * static_cast<std::int64_t>(before_[p_].at);
      if (v > gapBest_) {
        gapBest_ = v;
        gapFrom_ = static_cast<std::uint32_t>(p_);
      }
      ++p_;
    }
    std::int64_t best = kNone;
    std::uint32_t from = 0;
    if (gapBest_ != kNone) {
      best = gapBest_ - kGapOpen - kGapExtend * (static_cast<std::int64_t>(at) - 2);
      from = gapFrom_;
    }
    if (p_ < before_.size() && before_[p_].at + 1 == at && before_[p_].score + kNext >= best) {
      best = before_[p_].score + kNext;
      from = static_cast<std::uint32_t>(p_);
    }
    if (best != kNone)
      row_.push_back({.at = at, .byte = byte, .from = from, .score = kMatch + earned + best});
  }

 private:
  const std::vector<Cell>& before_;
  std::vector<Cell>& row_;
  std::size_t p_ = 0;
  std::int64_t gapBest_ = kNone;  // the best of (score + kGapExtend * at) over the cells at least two before
  std::uint32_t gapFrom_ = 0;
};

// The best end of a filled table of m rows (kNone when the last row is
// empty), its positions (the byte offsets of the placement) when asked for.
std::int64_t bestEnd(const Scratch& scratch, std::size_t m, std::size_t characters,
                     std::vector<Offset>* positions) {
  const std::vector<Cell>& last = scratch.rows[m - 1];
  std::int64_t best = kNone;
  std::size_t end = 0;
  for (std::size_t k = 0; k < last.size(); ++k) {
    const std::int64_t v = last[k].score + (last[k].at + 1 == characters ? kEnd : 0);
    if (v > best) {
      best = v;
      end = k;
    }
  }
  if (positions != nullptr && best != kNone) {
    const std::size_t base = positions->size();
    positions->resize(base + m);
    std::size_t cell = end;
    for (std::size_t i = m; i-- > 0;) {
      (*positions)[base + i] = scratch.rows[i][cell].byte;
      cell = scratch.rows[i][cell].from;
    }
  }
  return best;
}

// The best placement of a fuzzy term over the occurrences of its characters
// (lists[i] from starts[i] on, ascending); kNone when there is none.
std::int64_t bestPlacement(std::span<const std::vector<Occurrence>* const> lists,
                           std::span<const std::size_t> starts, std::size_t characters, Scratch& scratch,
                           std::vector<Offset>* positions) {
  const std::size_t m = lists.size();
  if (scratch.rows.size() < m) scratch.rows.resize(m);
  std::vector<Cell>& first = scratch.rows[0];
  first.clear();
  for (std::size_t k = starts[0]; k < lists[0]->size(); ++k) {
    const Occurrence& o = (*lists[0])[k];
    first.push_back({.at = o.at, .byte = o.byte, .from = 0, .score = kMatch + o.bonus});
  }
  for (std::size_t i = 1; i < m; ++i) {
    RowBuilder row(scratch.rows[i - 1], scratch.rows[i]);
    const std::vector<Occurrence>& list = *lists[i];
    for (std::size_t k = starts[i]; k < list.size(); ++k) row.add(list[k].at, list[k].byte, list[k].bonus);
  }
  return bestEnd(scratch, m, characters, positions);
}

// The score of the first placement alone (lists[i][starts[i]]), for a line
// past kMostOccurrences.
std::int64_t firstPlacementScore(std::span<const std::vector<Occurrence>* const> lists,
                                 std::span<const std::size_t> starts, std::size_t characters,
                                 std::vector<Offset>* positions) {
  std::int64_t score = 0;
  std::int64_t before = -1;
  for (std::size_t i = 0; i < lists.size(); ++i) {
    const Occurrence& o = (*lists[i])[starts[i]];
    score += kMatch + o.bonus;
    if (i > 0) {
      const std::int64_t gap = static_cast<std::int64_t>(o.at) - before - 1;
      score += gap == 0 ? kNext : -kGapOpen - kGapExtend * (gap - 1);
    }
    before = o.at;
    if (positions != nullptr) positions->push_back(o.byte);
  }
  if (static_cast<std::size_t>(before) + 1 == characters) score += kEnd;
  return score;
}

// --- a line of ASCII alone ---------------------------------------------------------

class AsciiLine {
 public:
  explicit AsciiLine(std::string_view line) : line_(line), lastStart_(lastComponentStart(line)) {}

  [[nodiscard]] std::int64_t bonusAt(std::size_t j) const {
    const Class before = j == 0 ? Class::slash : kAsciiClass[static_cast<std::uint8_t>(line_[j - 1])];
    return bonus(before, kAsciiClass[static_cast<std::uint8_t>(line_[j])], j >= lastStart_);
  }

  // Whether the term can match at all, cheaply: a fuzzy term's first
  // placement (into `first`), a contiguous one's occurrence where its kind
  // asks. A term that must not occur: whether it does not.
  [[nodiscard]] bool admits(const PreparedTerm& term, std::span<std::uint32_t> first) const {
    using Kind = Term::Kind;
    const std::vector<Unit>& units = term.units;
    if (!term.ascii) return term.negated;
    bool found = false;
    switch (term.kind) {
      case Kind::fuzzy: {
        std::size_t from = 0;
        for (std::size_t i = 0; i < units.size(); ++i) {
          const std::size_t at = findByte(line_, from, units[i]);
          if (at == std::string_view::npos) return false;
          first[i] = static_cast<std::uint32_t>(at);
          from = at + 1;
        }
        return true;
      }
      case Kind::substring:
        found = nextRun(0, units) != std::string_view::npos;
        break;
      case Kind::prefix:
        found = bytesAt(line_, 0, units);
        break;
      case Kind::suffix:
        found = units.size() <= line_.size() && bytesAt(line_, line_.size() - units.size(), units);
        break;
      case Kind::whole:
        found = units.size() == line_.size() && bytesAt(line_, 0, units);
        break;
    }
    return found != term.negated;
  }

  // The score of a term admits() let through.
  std::int64_t score(const PreparedTerm& term, std::span<const std::uint32_t> first, Scratch& scratch,
                     std::vector<Offset>* positions) const {
    using Kind = Term::Kind;
    if (term.negated) return 0;
    const std::vector<Unit>& units = term.units;
    const std::size_t n = line_.size();
    const auto run = [&](std::size_t s) {
      return runScore(units.size(), s, n, [&](std::size_t t) { return bonusAt(s + t); });
    };
    std::size_t best = 0;
    std::int64_t score = kNone;
    switch (term.kind) {
      case Kind::fuzzy:
        return fuzzy(term, first, scratch, positions);
      case Kind::substring:
        for (std::size_t s = nextRun(0, units); s != std::string_view::npos; s = nextRun(s + 1, units)) {
          if (const std::int64_t v = run(s); v > score) {
            score = v;
            best = s;
          }
        }
        break;
      case Kind::prefix:
      case Kind::whole:
        score = run(0);
        break;
      case Kind::suffix:
        best = n - units.size();
        score = run(best);
        break;
    }
    if (positions != nullptr) {
      for (std::size_t t = 0; t < units.size(); ++t) positions->push_back(static_cast<Offset>(best + t));
    }
    return score;
  }

 private:
  std::size_t nextRun(std::size_t from, const std::vector<Unit>& units) const {
    for (std::size_t s = findByte(line_, from, units[0]); s != std::string_view::npos;
         s = findByte(line_, s + 1, units[0])) {
      if (bytesAt(line_, s, units)) return s;
    }
    return std::string_view::npos;
  }

  std::int64_t fuzzy(const PreparedTerm& term, std::span<const std::uint32_t> first, Scratch& scratch,
                     std::vector<Offset>* positions) const {
    const std::size_t m = term.units.size();
    if (m == 1) {
      // One character: its best occurrence, with no table.
      std::int64_t best = kNone;
      std::size_t where = 0;
      forEachByte(line_, first[0], term.units[0], [&](std::size_t at) {
        const std::int64_t v = kMatch + bonusAt(at) + (at + 1 == line_.size() ? kEnd : 0);
        if (v > best) {
          best = v;
          where = at;
        }
        return true;
      });
      if (positions != nullptr) positions->push_back(static_cast<Offset>(where));
      return best;
    }
    // The table's rows straight from the occurrences, each character's
    // from its first placement to its last (the last placement that leaves
    // room for the characters after it).
    if (scratch.rows.size() < m) scratch.rows.resize(m);
    if (scratch.last.size() < m) scratch.last.resize(m);
    std::size_t before = line_.size();
    for (std::size_t i = m; i-- > 0;) {
      before = findByteBefore(line_, before, term.units[i]);
      scratch.last[i] = static_cast<std::uint32_t>(before);
    }
    std::vector<Cell>& row0 = scratch.rows[0];
    row0.clear();
    forEachByte(line_, first[0], scratch.last[0] + std::size_t{1}, term.units[0], [&](std::size_t at) {
      row0.push_back({.at = static_cast<std::uint32_t>(at),
                      .byte = static_cast<std::uint32_t>(at),
                      .from = 0,
                      .score = kMatch + bonusAt(at)});
      return row0.size() < kMostOccurrences;
    });
    bool many = row0.size() >= kMostOccurrences;
    for (std::size_t i = 1; i < m && !many; ++i) {
      RowBuilder row(scratch.rows[i - 1], scratch.rows[i]);
      forEachByte(line_, first[i], scratch.last[i] + std::size_t{1}, term.units[i], [&](std::size_t at) {
        row.add(static_cast<std::uint32_t>(at), static_cast<std::uint32_t>(at), bonusAt(at));
        many = scratch.rows[i].size() >= kMostOccurrences;
        return !many;
      });
    }
    if (!many) return bestEnd(scratch, m, line_.size(), positions);
    // Past the bound: the first placement.
    std::int64_t score = 0;
    for (std::size_t i = 0; i < m; ++i) {
      score += kMatch + bonusAt(first[i]);
      if (i > 0) {
        const std::int64_t gap = static_cast<std::int64_t>(first[i]) - first[i - 1] - 1;
        score += gap == 0 ? kNext : -kGapOpen - kGapExtend * (gap - 1);
      }
      if (positions != nullptr) positions->push_back(first[i]);
    }
    return score + (first[m - 1] + 1 == line_.size() ? kEnd : 0);
  }

  std::string_view line_;
  std::size_t lastStart_;
};

bool scoreAscii(const PreparedQuery& query, std::string_view line, Scratch& scratch, int& score,
                std::vector<Offset>* positions) {
  if (scratch.first.size() < query.units) scratch.first.resize(query.units);
  const AsciiLine ascii(line);
  std::size_t base = 0;
  for (const PreparedTerm& term : query.terms) {
    if (!ascii.admits(term, std::span<std::uint32_t>(scratch.first).subspan(base, term.units.size()))) {
      return false;
    }
    base += term.units.size();
  }
  std::int64_t total = 0;
  base = 0;
  for (const PreparedTerm& term : query.terms) {
    total += ascii.score(term, std::span<const std::uint32_t>(scratch.first).subspan(base, term.units.size()),
                         scratch, positions);
    base += term.units.size();
  }
  score = static_cast<int>(std::clamp<std::int64_t>(total, std::numeric_limits<int>::min() / 2,
                                                    std::numeric_limits<int>::max() / 2));
  return true;
}

// --- any other line ------------------------------------------------------------------

// One character of a decoded line, with what the scoring asks of it.
struct Character {
  char32_t rune = 0;
  char32_t fold = 0;
  std::uint32_t at = 0;    // character index
  std::uint32_t byte = 0;  // byte offset
  std::int64_t bonus = 0;
};

// Calls fn(character) for each character of the line, in order, until it
// returns false; returns the number of characters walked.
template <class Fn>
std::size_t forEachCharacter(std::string_view line, std::size_t lastStart, const Fn& fn) {
  Class before = Class::slash;
  std::size_t count = 0;
  for (std::size_t at = 0; at < line.size(); ++count) {
    const text::DecodedRune decoded = text::decodeRune(line.substr(at));
    const Class here = classOf(decoded.rune);
    const Character c{.rune = decoded.rune,
                      .fold = classify(decoded.rune).fold,
                      .at = static_cast<std::uint32_t>(count),
                      .byte = static_cast<std::uint32_t>(at),
                      .bonus = bonus(before, here, at >= lastStart)};
    if (!fn(c)) return count + 1;
    before = here;
    at += static_cast<std::size_t>(std::max(decoded.length, 1));
  }
  return count;
}

bool same(const PreparedTerm& term, const Unit& unit, const Character& c) {
  return (term.sensitive ? c.rune : c.fold) == unit.rune;
}

// What the walk over a decoded line knows of one term.
struct TermWalk {
  std::size_t next = 0;           // fuzzy: the next character to place
  std::vector<Character> window;  // contiguous: the last characters, as a ring
  std::int64_t best = kNone;      // contiguous: the best occurrence's score
  std::vector<Offset> bestBytes;  // and its characters
  std::int64_t lastStart = -1;    // the last occurrence's first character
  std::vector<Offset> lastBytes;
  std::int64_t lastScore = kNone;
};

bool endsLine(const TermWalk& walk, std::size_t k, std::size_t characters) {
  return walk.lastStart >= 0 && static_cast<std::size_t>(walk.lastStart) + k == characters;
}

bool scoreDecoded(const PreparedQuery& query, std::string_view line, Scratch& scratch, int& score,
                  std::vector<Offset>* positions) {
  using Kind = Term::Kind;
  if (scratch.first.size() < query.units) scratch.first.resize(query.units);
  const std::size_t lastStart = lastComponentStart(line);
  std::vector<TermWalk> walks(query.terms.size());
  for (std::size_t t = 0; t < query.terms.size(); ++t) walks[t].window.resize(query.terms[t].units.size());

  // One walk: each fuzzy term's first placement, each contiguous term's
  // occurrences (compared over the window of its last characters).
  const std::size_t characters = forEachCharacter(line, lastStart, [&](const Character& c) {
    std::size_t base = 0;
    for (std::size_t t = 0; t < query.terms.size(); ++t) {
      const PreparedTerm& term = query.terms[t];
      TermWalk& walk = walks[t];
      const std::size_t k = term.units.size();
      if (term.kind == Kind::fuzzy) {
        if (walk.next < k && same(term, term.units[walk.next], c)) scratch.first[base + walk.next++] = c.at;
      } else if (c.at + 1 >= k &&
                 (term.kind != Kind::prefix && term.kind != Kind::whole ? true : c.at + 1 == k)) {
        walk.window[c.at % k] = c;
        const std::size_t s = c.at + 1 - k;
        bool all = true;
        for (std::size_t i = 0; i < k && all; ++i) all = same(term, term.units[i], walk.window[(s + i) % k]);
        if (all) {
          const std::int64_t v = runScore(k, s, std::numeric_limits<std::size_t>::max(),
                                          [&](std::size_t i) { return walk.window[(s + i) % k].bonus; });
          walk.lastStart = static_cast<std::int64_t>(s);
          walk.lastScore = v;
          walk.lastBytes.clear();
          for (std::size_t i = 0; i < k; ++i) walk.lastBytes.push_back(walk.window[(s + i) % k].byte);
          if (v > walk.best) {
            walk.best = v;
            walk.bestBytes = walk.lastBytes;
          }
        }
      } else {
        walk.window[c.at % k] = c;
      }
      base += k;
    }
    return true;
  });

  std::int64_t total = 0;
  bool fuzzyTerms = false;
  for (std::size_t t = 0; t < query.terms.size(); ++t) {
    const PreparedTerm& term = query.terms[t];
    TermWalk& walk = walks[t];
    const std::size_t k = term.units.size();
    switch (term.kind) {
      case Kind::fuzzy:
        if (walk.next < k) return false;
        fuzzyTerms = true;
        continue;
      case Kind::substring:
      case Kind::prefix:
        // The end of the line was not known while walking: the last
        // occurrence may end it, and earn that.
        if (endsLine(walk, k, characters) && walk.lastScore + kEnd > walk.best) {
          walk.best = walk.lastScore + kEnd;
          walk.bestBytes = walk.lastBytes;
        }
        break;
      case Kind::suffix:
      case Kind::whole:
        // Only the last occurrence can end the line.
        walk.best = endsLine(walk, k, characters) ? walk.lastScore + kEnd : kNone;
        walk.bestBytes = walk.lastBytes;
        break;
    }
    const bool found = walk.best != kNone;
    if (found == term.negated) return false;
    if (term.negated) continue;
    total += walk.best;
    if (positions != nullptr)
      positions->insert(positions->end(), walk.bestBytes.begin(), walk.bestBytes.end());
  }

  if (fuzzyTerms) {
    // The occurrences of each fuzzy character from its first placement on.
    if (scratch.lists.size() < query.units) scratch.lists.resize(query.units);
    for (std::size_t u = 0; u < query.units; ++u) scratch.lists[u].clear();
    bool many = false;
    (void)forEachCharacter(line, lastStart, [&](const Character& c) {
      std::size_t base = 0;
      for (const PreparedTerm& term : query.terms) {
        if (term.kind == Kind::fuzzy) {
          for (std::size_t i = 0; i < term.units.size(); ++i) {
            std::vector<Occurrence>& list = scratch.lists[base + i];
            if (c.at < scratch.first[base + i] || !same(term, term.units[i], c)) continue;
            if (list.size() >= kMostOccurrences) {
              many = true;
              continue;
            }
            list.push_back({.at = c.at, .byte = c.byte, .bonus = static_cast<std::int32_t>(c.bonus)});
          }
        }
        base += term.units.size();
      }
      return true;
    });
    std::size_t base = 0;
    for (const PreparedTerm& term : query.terms) {
      const std::size_t m = term.units.size();
      if (term.kind == Kind::fuzzy) {
        scratch.listViews.clear();
        for (std::size_t i = 0; i < m; ++i) scratch.listViews.push_back(&scratch.lists[base + i]);
        scratch.starts.assign(m, 0);
        const std::span<const std::vector<Occurrence>* const> view(scratch.listViews);
        total += many ? firstPlacementScore(view, scratch.starts, characters, positions)
                      : bestPlacement(view, scratch.starts, characters, scratch, positions);
      }
      base += m;
    }
  }
  score = static_cast<int>(std::clamp<std::int64_t>(total, std::numeric_limits<int>::min() / 2,
                                                    std::numeric_limits<int>::max() / 2));
  return true;
}

// A query of one ASCII character: its best occurrence, found in one pass
// that also tells whether the line is ASCII (else nullopt: the line is
// scored decoded).
std::optional<bool> scoreOneAscii(const Unit& unit, std::string_view line, int& score,
                                  std::vector<Offset>* positions) {
  const std::size_t lastStart = lastComponentStart(line);
  const std::size_t n = line.size();
  const char* const data = line.data();
  std::int64_t best = kNone;
  std::size_t where = 0;
  const auto hit = [&](std::size_t at) {
    const Class before = at == 0 ? Class::slash : kAsciiClass[static_cast<std::uint8_t>(data[at - 1])];
    const std::int64_t v = kMatch +
                           bonus(before, kAsciiClass[static_cast<std::uint8_t>(data[at])], at >= lastStart) +
                           (at + 1 == n ? kEnd : 0);
    if (v > best) {
      best = v;
      where = at;
    }
  };
  const std::uint64_t mask = unit.mask * kLanes;
  const std::uint64_t value = unit.value * kLanes;
  std::uint64_t seen = 0;
  std::size_t i = 0;
  for (; i + 8 <= n; i += 8) {
    const std::uint64_t word = loadLanes(data + i);
    seen |= word;
    for (std::uint64_t hits = zeroBytes((word | mask) ^ value); hits != 0; hits &= hits - 1) {
      hit(i + static_cast<std::size_t>(std::countr_zero(hits)) / 8);
    }
  }
  for (; i < n; ++i) {
    seen |= static_cast<std::uint8_t>(data[i]);
    if (sameByte(unit, data[i])) hit(i);
  }
  if ((seen & kHigh) != 0) return std::nullopt;
  if (best == kNone) return false;
  score = static_cast<int>(best);
  if (positions != nullptr) positions->push_back(static_cast<Offset>(where));
  return true;
}

}  // namespace

bool scoreLine(const PreparedQuery& query, std::string_view line, Scratch& scratch, int& score,
               std::vector<Offset>* positions, bool& ascii) {
  score = 0;
  if (query.terms.empty()) return true;
  if (line.size() > std::numeric_limits<Offset>::max()) return false;
  if (query.oneAscii) {
    const std::optional<bool> one = scoreOneAscii(query.terms[0].units[0], line, score, positions);
    ascii = one.has_value();
    return one ? *one : scoreDecoded(query, line, scratch, score, positions);
  }
  ascii = ascii || isAscii(line);
  const std::size_t before = positions != nullptr ? positions->size() : 0;
  const bool matched = ascii ? scoreAscii(query, line, scratch, score, positions)
                             : scoreDecoded(query, line, scratch, score, positions);
  if (positions != nullptr) {
    if (!matched) {
      positions->resize(before);
    } else {
      std::sort(positions->begin() + static_cast<std::ptrdiff_t>(before), positions->end());
      positions->erase(
          std::unique(positions->begin() + static_cast<std::ptrdiff_t>(before), positions->end()),
          positions->end());
    }
  }
  return matched;
}

}  // namespace detail

std::optional<int> scoreLine(const Query& query, std::string_view line) {
  detail::Scratch scratch;
  int score = 0;
  bool ascii = false;
  if (!detail::scoreLine(query.prepared(), line, scratch, score, nullptr, ascii)) return std::nullopt;
  return score;
}

std::optional<LineMatch> matchLine(const Query& query, std::string_view line) {
  detail::Scratch scratch;
  LineMatch match;
  bool ascii = false;
  if (!detail::scoreLine(query.prepared(), line, scratch, match.score, &match.positions, ascii)) {
    return std::nullopt;
  }
  return match;
}

}  // namespace vantor::fuzzy
