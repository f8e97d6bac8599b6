// Grapheme facts shared by the width rule and the block's joins.
#pragma once

namespace vantor::text::detail {

// A regional indicator: two of them make a flag.
inline bool isRegionalIndicator(char32_t r) { return r >= 0x1F1E6 && r <= 0x1F1FF; }

// The zero-width joiner, which joins pictographs into one emoji sequence.
inline constexpr char32_t kZeroWidthJoiner = 0x200D;

}  // namespace vantor::text::detail
