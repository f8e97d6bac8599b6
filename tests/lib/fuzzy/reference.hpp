/*
 * Gives the fuzzy tests an oracle: text is decoded into characters with byte offsets, one pattern
 * is matched against one value in a single greedy walk, and a list is ranked by running that walk
 * over every value and sorting. Folding and decoding come from the library itself, so the
 * comparison covers matching, scoring and ordering rather than those two.
 */
#pragma once
// A plain transcription of the matching walk, character by character, kept
// apart from the library's fast paths so the tests can compare against it.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <utf8proc.h>

#include <vantor/fuzzy/fuzzy.hpp>
#include <vantor/text/text.hpp>

namespace vantor::fuzzy::testing {

struct RefChar {
  char32_t rune;
  std::int64_t offset;
};

// Offsets are byte positions, not character counts, because reported positions are in bytes. The
// loop ends only because each decoded rune consumes at least one byte.
inline std::vector<RefChar> decodeAll(std::string_view s) {
  std::vector<RefChar> out;
  for (std::size_t i = 0; i < s.size();) {
    const text::DecodedRune d = text::decodeRune(s.substr(i));
    out.push_back({d.rune, static_cast<std::int64_t>(i)});
    i += static_cast<std::size_t>(d.length);
  }
  return out;
}

inline bool refEqual(char32_t a, char32_t b) { return a == b || foldCase(a) == foldCase(b); }
inline bool refLower(char32_t c) {
  return utf8proc_category(static_cast<utf8proc_int32_t>(c)) == UTF8PROC_CATEGORY_LL;
}
inline bool refUpper(char32_t c) {
  return utf8proc_category(static_cast<utf8proc_int32_t>(c)) == UTF8PROC_CATEGORY_LU;
}
inline bool refSeparator(char32_t c) {
  return c == U'/' || c == U'-' || c == U'_' || c == U' ' || c == U'.' || c == U'\\';
}

// Scores here stay far below the library's saturation for the short
// patterns the tests use.
inline std::optional<Match> referenceMatch(std::string_view pattern, std::string_view value) {
  const std::vector<RefChar> p = decodeAll(pattern);
  const std::vector<RefChar> t = decodeAll(value);
  const std::size_t n = p.size();
  std::size_t k = 0;
  std::int64_t best = -1;
  std::int64_t bestOffset = -1;
  std::int64_t a = 0;
  std::vector<std::int64_t> positions;
  std::int64_t score = 0;
  for (std::size_t i = 0; i < t.size(); ++i) {
    const char32_t c = t[i].rune;
    const std::int64_t j = t[i].offset;
    const bool hasPrev = i > 0;
    const char32_t prev = hasPrev ? t[i - 1].rune : 0;
    const std::int64_t prevOffset = hasPrev ? t[i - 1].offset : -1;
    if (k < n && refEqual(c, p[k].rune)) {
      std::int64_t s = 0;
      if (j == 0) s += 10;
      if (hasPrev && refLower(prev) && refUpper(c)) s += 20;
      if (j != 0 && refSeparator(prev)) s += 20;
      // Compares with the previous character's offset rather than j - 1, so neighbours stay
      // adjacent across multi-byte characters.
      if (!positions.empty() && positions.back() == prevOffset) {
        // The running sum makes successive bonuses 5, 15, 45, 135; a gap does not reset it.
        const std::int64_t b = 2 * a + 5;
        s += b;
        a += b;
      }
      // Strict, so the earliest of equal candidates wins; starting from -1 lets a candidate worth
      // 0 count.
      if (s > best) {
        best = s;
        bestOffset = j;
      }
    }
    const bool hasNext = i + 1 < t.size();
    const bool hasQ = k + 1 < n;
    // A choice is final once the next character matches the following pattern character, or the
    // text ends. That next character then sets bestOffset afresh, so the old value is never placed
    // twice.
    if (bestOffset >= 0 && (!hasNext || (hasQ && refEqual(t[i + 1].rune, p[k + 1].rune)))) {
      // Applied after the choice, so it cannot change which occurrence wins: in "mom Milk", "m"
      // takes offset 4 (20) over offset 0 (10), then loses 15.
      if (positions.empty()) best += std::max<std::int64_t>(-5 * bestOffset, -15);
      score += best;
      positions.push_back(bestOffset);
      best = -1;
      ++k;
    }
  }
  // Matched characters minus bytes of text: "ch" in "Cashews" gives 10 + 2 - 7 = 5.
  score += static_cast<std::int64_t>(positions.size()) - static_cast<std::int64_t>(value.size());
  if (positions.size() != n) return std::nullopt;
  Match m;
  m.score = score;
  for (const std::int64_t pos : positions) m.positions.push_back(static_cast<std::size_t>(pos));
  return m;
}

// Bytes made printable for failure messages.
inline std::string visible(std::string_view bytes) {
  static constexpr std::string_view kHex = "0123456789abcdef";
  std::string out;
  for (const char c : bytes) {
    const auto u = static_cast<unsigned char>(c);
    // Backslash is escaped too, so a printed one always begins an escape.
    if (u >= 0x20 && u < 0x7f && c != '\\') {
      out += c;
    } else {
      out += "\\x";
      out += kHex[u >> 4U];
      out += kHex[u & 15U];
    }
  }
  return out;
}

struct RefEntry {
  std::size_t index;
  Match match;
};

// Every match, highest score first, equal scores in list order.
inline std::vector<RefEntry> referenceRank(std::string_view pattern, const std::vector<std::string>& values) {
  std::vector<RefEntry> out;
  for (std::size_t i = 0; i < values.size(); ++i) {
    if (pattern.empty()) {
      // Skips the walk, whose minus-length score would put shorter values first.
      out.push_back({i, Match{}});
    } else if (auto m = referenceMatch(pattern, values[i])) {
      out.push_back({i, *m});
    }
  }
  std::stable_sort(out.begin(), out.end(),
                   [](const RefEntry& x, const RefEntry& y) { return x.match.score > y.match.score; });
  return out;
}

}  // namespace vantor::fuzzy::testing
