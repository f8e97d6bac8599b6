// The help texts as a terminal shows them: the real program asked for
// --help in a pseudo-terminal that answers the colour query, its output read
// through libvterm on the normal screen.

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "screen_session.hpp"

namespace vantor::screen {
namespace {

struct HelpCase {
  const char* name;
  Rgb background;
  int document;  // palette entries
  int code;
};

void PrintTo(const HelpCase& c, std::ostream* os) { *os << c.name; }

class HelpScreenTest : public ::testing::TestWithParam<HelpCase> {};

::testing::AssertionResult palette(const Screen& s, int row, int col, int fg, int bg = -1) {
  const Cell cell = s.cell(row, col);
  const bool fgOk = cell.fg.kind == CellColour::Kind::palette && cell.fg.index == fg;
  const bool bgOk =
      bg < 0 ? cell.bg.isDefault() : (cell.bg.kind == CellColour::Kind::palette && cell.bg.index == bg);
  if (fgOk && bgOk) {
    return ::testing::AssertionSuccess();
  }
  return ::testing::AssertionFailure() << "cell (" << row << ", " << col << ") is " << cell.describe()
                                       << ", wanted fg " << fg << " bg " << bg << "\n"
                                       << s.dump();
}

TEST_P(HelpScreenTest, TextsTakeTheSheetOfTheAnsweredBackground) {
  const HelpCase& c = GetParam();
  Options o;
  o.program = VANTOR_BINARY;
  o.args = {"--help"};
  o.background = c.background;
  Session s(o);
  ASSERT_TRUE(s.waitForExit());
  EXPECT_EQ(*s.exitStatus(), (ExitStatus{true, 0, 0})) << s.exitStatus()->describe();
  EXPECT_FALSE(s.altScreen());
  // One background question per rendering, none for anything else.
  const std::vector<std::string>& q = s.queries();
  EXPECT_EQ(std::count(q.begin(), q.end(), "OSC 11"), 2);

  const int heading = s.findRow("Vantor");
  ASSERT_GE(heading, 0) << s.dump();
  EXPECT_EQ(s.findCol(heading, "Vantor"), 3);  // the band's space before it, after the margin
  for (int col = 2; col < 10; ++col) {
    EXPECT_TRUE(palette(s, heading, col, 228, 63));
    EXPECT_TRUE(s.cell(heading, col).bold);
  }
  EXPECT_TRUE(palette(s, heading, 10, c.document));  // the padding after the band

  const int test = s.findRow("Test");
  ASSERT_GT(test, heading);
  EXPECT_EQ(s.line(test - 1), "") << "the empty line between heading and paragraph";
  for (int col = 2; col < 78; ++col) {
    EXPECT_TRUE(palette(s, test, col, c.document));
  }
  EXPECT_TRUE(s.cell(test, 0).fg.isDefault());

  const int code = s.findRow("    vantor");  // not the usage line's "  vantor [flags]"
  ASSERT_GT(code, test) << s.dump();
  EXPECT_EQ(s.findCol(code, "vantor"), 4);
  for (int col = 4; col < 10; ++col) {
    EXPECT_TRUE(palette(s, code, col, c.code));
  }
  EXPECT_TRUE(palette(s, code, 2, c.document));  // the code block's margin cells
  EXPECT_TRUE(palette(s, code, 77, c.document));
}

INSTANTIATE_TEST_SUITE_P(Backgrounds, HelpScreenTest,
                         ::testing::Values(HelpCase{"white", {0xff, 0xff, 0xff}, 234, 235},
                                           HelpCase{"black", {0, 0, 0}, 252, 251}),
                         [](const auto& param) { return std::string(param.param.name); });

}  // namespace
}  // namespace vantor::screen
