#pragma once
// The screen assertion: a rendered screen compared with the lines a user
// would read, and, in its legend form, with a second grid of letters that
// names the style of every cell.
//
//   EXPECT_TRUE(expectScreen(list.view(out), {
//       "   Groceries   ",
//       "",
//       "  24 items",
//   }, {
//       "   tttttttttt  ",
//       "",
//       "  ssssssss",
//   }, {{'t', colours("#FFFDF5", "#25A065")}, {'s', colours("#777777")}}));
//
// In the style grid a blank leaves its cell unchecked, and so does every cell
// past the end of its line; "." is a cell without any style.

#include <map>
#include <string>
#include <string_view>
#include <vector>

#include <gtest/gtest.h>

namespace vantor::test_support {

// The look of one cell. A colour is "#rrggbb" (24-bit, either case), a
// palette entry ("35"), or "" for the terminal's default.
struct CellStyle {
  std::string fg;
  std::string bg;
  bool bold = false;
  bool faint = false;
  bool italic = false;
  bool underline = false;
  bool blink = false;
  bool reverse = false;
  bool strikethrough = false;
  [[nodiscard]] bool same(const CellStyle& other) const;
  [[nodiscard]] std::string describe() const;
};

// A style of colours alone; set the attributes on what it returns.
CellStyle colours(std::string fg, std::string bg = {});

struct StyledCell {
  std::string text;  // the character; "" for the second cell of a wide one
  CellStyle style;
};
using StyledLine = std::vector<StyledCell>;

// Rendered text read as a terminal would show it: SGR sequences set the
// style of the characters after them, other escape sequences take no room, a
// wide character takes two cells.
std::vector<StyledLine> styledCells(std::string_view rendered);

// The lines of `rendered` are `expected`, each filled with blanks to the
// width of the widest expected line (as a rendered block is).
::testing::AssertionResult expectScreen(std::string_view rendered, const std::vector<std::string>& expected);

// The same, and every cell has the style its letter in `styles` names in
// `legend`.
::testing::AssertionResult expectScreen(std::string_view rendered, const std::vector<std::string>& expected,
                                        const std::vector<std::string>& styles,
                                        const std::map<char, CellStyle>& legend);

// The checks of the style grid alone, on cells however they were obtained.
::testing::AssertionResult expectStyles(const std::vector<StyledLine>& cells,
                                        const std::vector<std::string>& styles,
                                        const std::map<char, CellStyle>& legend);

}  // namespace vantor::test_support
