#pragma once
// The bytes that change the screen and put it back: the shell writes them,
// and the real terminal's port hands them to the handlers that restore the
// terminal when a signal ends the process.

#include <string_view>

namespace vantor::loop::detail {

inline constexpr std::string_view kHideCursor = "\x1b[?25l";
inline constexpr std::string_view kShowCursor = "\x1b[?25h";
inline constexpr std::string_view kEnterAltScreen = "\x1b[?1049h\x1b[2J\x1b[H";
inline constexpr std::string_view kLeaveAltScreen = "\x1b[?1049l";

}  // namespace vantor::loop::detail
