#pragma once
// Reading the grocery list as a user sees it: the item count of the status
// bar, the page dots and the selected row. Shared by the screen tests.

#include <regex>
#include <string>

#include "screen_session.hpp"

namespace vantor::screen {

// The item count of the status bar ("24 items"), or "".
inline std::string status(const Screen& s) {
  static const std::regex count("^    (\\d+ items?)$");
  for (int r = 0; r < s.rows(); ++r) {
    std::smatch m;
    const std::string line = s.line(r);
    if (std::regex_match(line, m, count)) return m[1];
  }
  return "";
}

// The number of pagination dots, 0 without a pagination line.
inline int dots(const Screen& s) {
  static const std::regex line("^    (•)+$");
  static const std::size_t dotBytes = std::string("•").size();
  for (int r = 0; r < s.rows(); ++r) {
    const std::string text = s.line(r);
    if (std::regex_match(text, line)) return static_cast<int>((text.size() - 4) / dotBytes);
  }
  return 0;
}

// The screen row whose two lines carry the selection border ("│" in the
// margin's next column), or -1.
inline int markedRow(const Screen& s) {
  for (int r = 0; r + 1 < s.rows(); ++r) {
    if (s.cell(r, 2).text == "│" && s.cell(r + 1, 2).text == "│") return r;
  }
  return -1;
}

}  // namespace vantor::screen
