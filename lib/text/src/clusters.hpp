// Facts shared by the decoder, the width rule and the block's joins.
#pragma once

#include <algorithm>
#include <cstddef>
#include <string_view>

namespace vantor::text::detail {

// A byte of a text, as the number UTF-8 rules speak of.
inline unsigned char byteAt(std::string_view s, std::size_t i) { return static_cast<unsigned char>(s[i]); }

// Printable ASCII: a column a byte, and a character of one byte.
inline bool printableAscii(unsigned char b) { return b >= 0x20U && b < 0x7FU; }

// The length of the run of printable ASCII at the front of `text`, read no
// further than `limit` bytes, less its last byte when more than ASCII follows
// it (a combining mark or a keycap would join it): each byte a unit of one
// cell, taken without the cluster rule. Most of any line is such runs.
inline std::size_t asciiRun(std::string_view text, std::size_t limit = std::string_view::npos) {
  const std::size_t end = std::min(text.size(), limit);
  std::size_t n = 0;
  while (n < end && printableAscii(byteAt(text, n))) ++n;
  if (n > 0 && n < text.size() && byteAt(text, n) >= 0x80U) --n;
  return n;
}

// A regional indicator: two of them make a flag.
inline bool isRegionalIndicator(char32_t r) { return r >= 0x1F1E6 && r <= 0x1F1FF; }

// The zero-width joiner, which joins pictographs into one emoji sequence.
inline constexpr char32_t kZeroWidthJoiner = 0x200D;

}  // namespace vantor::text::detail
