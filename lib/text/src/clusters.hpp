// Facts shared by the decoder, the width rule and the block's joins.
#pragma once

#include <cstddef>
#include <string_view>

namespace vantor::text::detail {

// A byte of a text, as the number UTF-8 rules speak of.
inline unsigned char byteAt(std::string_view s, std::size_t i) { return static_cast<unsigned char>(s[i]); }

// A regional indicator: two of them make a flag.
inline bool isRegionalIndicator(char32_t r) { return r >= 0x1F1E6 && r <= 0x1F1FF; }

// The zero-width joiner, which joins pictographs into one emoji sequence.
inline constexpr char32_t kZeroWidthJoiner = 0x200D;

}  // namespace vantor::text::detail
