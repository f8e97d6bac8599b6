#pragma once
// The line scorer's rules written out plainly: every line decoded, every
// placement of a fuzzy term tried through a full table over the line's
// characters, every occurrence of a substring tried. Slow and apart from the
// library's fast paths (the table over occurrences alone, the eight-byte
// reads, the skipping), so the tests can compare the two.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <optional>
#include <string_view>
#include <vector>

#include <utf8proc.h>

#include <vantor/fuzzy/fuzzy.hpp>
#include <vantor/fuzzy/lines.hpp>
#include <vantor/text/text.hpp>

namespace vantor::fuzzy::testing {

struct LineChar {
  char32_t rune = 0;
  std::uint32_t byte = 0;
};

inline std::vector<LineChar> lineChars(std::string_view s) {
  std::vector<LineChar> out;
  for (std::size_t i = 0; i < s.size();) {
    const text::DecodedRune d = text::decodeRune(s.substr(i));
    out.push_back({d.rune, static_cast<std::uint32_t>(i)});
    i += static_cast<std::size_t>(std::max(d.length, 1));
  }
  return out;
}

enum class RefClass { word, lower, upper, slash, separator };

inline RefClass refClass(char32_t c) {
  if (c == U'/') return RefClass::slash;
  switch (utf8proc_category(static_cast<utf8proc_int32_t>(c))) {
    case UTF8PROC_CATEGORY_LU:
    case UTF8PROC_CATEGORY_LT:
      return RefClass::upper;
    case UTF8PROC_CATEGORY_LL:
      return RefClass::lower;
    case UTF8PROC_CATEGORY_LM:
    case UTF8PROC_CATEGORY_LO:
    case UTF8PROC_CATEGORY_MN:
    case UTF8PROC_CATEGORY_MC:
    case UTF8PROC_CATEGORY_ME:
    case UTF8PROC_CATEGORY_ND:
    case UTF8PROC_CATEGORY_NL:
    case UTF8PROC_CATEGORY_NO:
    case UTF8PROC_CATEGORY_CF:
    case UTF8PROC_CATEGORY_CS:
    case UTF8PROC_CATEGORY_CO:
    case UTF8PROC_CATEGORY_CN:
      return RefClass::word;
    default:  // blanks, punctuation, symbols, controls
      return RefClass::separator;
  }
}

struct RefScores {
  std::int64_t match = 16, lastComponent = 18, component = 12, word = 10, caseChange = 8, next = 8,
               gapOpen = 6, gapExtend = 1, end = 4;
};

// What each character of the line earns when a term's character is placed
// on it.
inline std::vector<std::int64_t> refBonuses(const std::vector<LineChar>& chars) {
  const RefScores s;
  std::size_t lastStart = 0;  // the character after the last "/" with something but "/" after it
  std::size_t end = chars.size();
  while (end > 0 && chars[end - 1].rune == U'/') --end;
  for (std::size_t i = 0; i < end; ++i) {
    if (chars[i].rune == U'/') lastStart = i + 1;
  }
  std::vector<std::int64_t> out(chars.size(), 0);
  for (std::size_t j = 0; j < chars.size(); ++j) {
    const RefClass here = refClass(chars[j].rune);
    const RefClass before = j == 0 ? RefClass::slash : refClass(chars[j - 1].rune);
    if (here == RefClass::slash || here == RefClass::separator) continue;
    if (before == RefClass::slash) {
      out[j] = j >= lastStart ? s.lastComponent : s.component;
    } else if (before == RefClass::separator) {
      out[j] = s.word;
    } else if (before == RefClass::lower && here == RefClass::upper) {
      out[j] = s.caseChange;
    }
  }
  return out;
}

inline bool refSame(const Term& term, char32_t wanted, char32_t c) {
  return term.caseSensitive ? wanted == c : foldCase(wanted) == foldCase(c);
}

// The best score of one term, or nullopt when the line does not satisfy it
// (a term that must not occur: 0 when it does not).
inline std::optional<std::int64_t> refTerm(const Term& term, const std::vector<LineChar>& chars,
                                           const std::vector<std::int64_t>& bonuses) {
  const RefScores s;
  std::vector<char32_t> want;
  for (const LineChar& c : lineChars(term.text)) want.push_back(c.rune);
  const std::size_t m = want.size();
  const std::size_t n = chars.size();
  constexpr std::int64_t none = std::numeric_limits<std::int64_t>::min() / 4;
  if (term.kind == Term::Kind::fuzzy) {
    std::vector<std::vector<std::int64_t>> h(m, std::vector<std::int64_t>(n, none));
    for (std::size_t i = 0; i < m; ++i) {
      for (std::size_t j = 0; j < n; ++j) {
        if (!refSame(term, want[i], chars[j].rune)) continue;
        if (i == 0) {
          h[i][j] = s.match + bonuses[j];
          continue;
        }
        std::int64_t best = none;
        for (std::size_t k = 0; k < j; ++k) {
          if (h[i - 1][k] == none) continue;
          const std::int64_t gap = static_cast<std::int64_t>(j - k - 1);
          best = std::max(best, h[i - 1][k] + (gap == 0 ? s.next : -s.gapOpen - s.gapExtend * (gap - 1)));
        }
        if (best != none) h[i][j] = s.match + bonuses[j] + best;
      }
    }
    std::int64_t best = none;
    for (std::size_t j = 0; j < n; ++j) {
      if (h[m - 1][j] != none) best = std::max(best, h[m - 1][j] + (j + 1 == n ? s.end : 0));
    }
    if (best == none) return std::nullopt;
    return best;
  }
  std::int64_t best = none;
  for (std::size_t start = 0; start + m <= n; ++start) {
    bool all = true;
    for (std::size_t t = 0; t < m && all; ++t) all = refSame(term, want[t], chars[start + t].rune);
    if (!all) continue;
    const bool atStart = start == 0;
    const bool atEnd = start + m == n;
    if ((term.kind == Term::Kind::prefix || term.kind == Term::Kind::whole) && !atStart) continue;
    if ((term.kind == Term::Kind::suffix || term.kind == Term::Kind::whole) && !atEnd) continue;
    std::int64_t v = static_cast<std::int64_t>(m - 1) * s.next + (atEnd ? s.end : 0);
    for (std::size_t t = 0; t < m; ++t) v += s.match + bonuses[start + t];
    best = std::max(best, v);
  }
  if (term.negated) return best == none ? std::optional<std::int64_t>(0) : std::nullopt;
  if (best == none) return std::nullopt;
  return best;
}

// The score of a line, or nullopt when it does not match.
inline std::optional<std::int64_t> refScore(const Query& query, std::string_view line) {
  const std::vector<LineChar> chars = lineChars(line);
  const std::vector<std::int64_t> bonuses = refBonuses(chars);
  std::int64_t total = 0;
  for (const Term& term : query.terms()) {
    const std::optional<std::int64_t> v = refTerm(term, chars, bonuses);
    if (!v) return std::nullopt;
    total += *v;
  }
  return total;
}

// The score of one given placement of a fuzzy term: the byte offsets of its
// characters (for checking the positions a match reports).
inline std::int64_t refPlacementScore(std::string_view line, const std::vector<Offset>& bytes) {
  const RefScores s;
  const std::vector<LineChar> chars = lineChars(line);
  const std::vector<std::int64_t> bonuses = refBonuses(chars);
  std::int64_t total = 0;
  std::int64_t before = -1;
  for (const Offset byte : bytes) {
    const auto at = static_cast<std::int64_t>(
        std::find_if(chars.begin(), chars.end(), [&](const LineChar& c) { return c.byte == byte; }) -
        chars.begin());
    total += s.match + bonuses[static_cast<std::size_t>(at)];
    if (before >= 0) {
      const std::int64_t gap = at - before - 1;
      total += gap == 0 ? s.next : -s.gapOpen - s.gapExtend * (gap - 1);
    }
    before = at;
  }
  if (before >= 0 && static_cast<std::size_t>(before) + 1 == chars.size()) total += s.end;
  return total;
}

}  // namespace vantor::fuzzy::testing
