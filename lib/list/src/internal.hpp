#pragma once
// Pieces shared by the list view's translation units.

#include <array>
#include <string>
#include <string_view>

namespace vantor::list::detail {

inline constexpr std::array<std::string_view, 4> spinnerFrames{"|", "/", "-", "\\"};

// UTF-8 of a rune string (the filter text is held as runes).
std::string toUtf8(std::u32string_view runes);

}  // namespace vantor::list::detail
