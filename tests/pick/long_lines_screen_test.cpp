// vantor-pick with lines no row can show whole: a row is cut to the screen
// before any work per character, so a line of twenty megabytes, or one
// character with a million combining marks, costs a move what its row shows,
// and writes no more than that.

#include <string>
#include <string_view>

#include <gtest/gtest.h>

#include "screen_session.hpp"

namespace vantor::screen {
namespace {

Options picker() {
  Options o;
  o.program = VANTOR_PICK;
  o.pipeStdin = true;
  o.captureStdout = true;
  return o;
}

// A move's frame rewrites two rows of at most 80 columns, with their
// sequences: far below this, and far below the line it stands beside.
constexpr std::size_t kMostBytesOfTwoMoves = std::size_t{8} * 1024;

// Moves down twice, from the first row to the third, and returns the bytes
// the two frames took.
std::size_t bytesOfTwoMoves(Session& s, std::string_view third) {
  const std::size_t before = s.output().size();
  s.send(keys::down);
  s.send(keys::down);
  EXPECT_TRUE(s.waitFor("the selection on the third row", [&](const Screen& sc) {
    return sc.line(6).rfind("\u2502 " + std::string(third), 0) == 0;
  }));
  return s.output().size() - before;
}

TEST(PickLongLines, ATwentyMegabyteLineIsCutToItsRowAndMovesBesideItWriteTwoRows) {
  Session s(picker());
  const std::string huge(std::size_t{20} << 20U, 'x');
  s.writeStdin("before\n" + huge + "\nafter\n");
  s.closeStdin();
  ASSERT_TRUE(s.waitFor(
      "every line counted", [](const Screen& sc) { return sc.line(2) == "  3 lines"; }, 60s));
  // 80 columns, two of padding: what fits beside the "…".
  const std::string cut = std::string(77, 'x') + "\u2026";
  ASSERT_TRUE(s.waitFor("the long line cut to its row", [&](const Screen& sc) {
    return sc.line(4) == "\u2502 before" && sc.line(5) == "  " + cut && sc.line(6) == "  after";
  }));
  EXPECT_LT(bytesOfTwoMoves(s, "after"), kMostBytesOfTwoMoves);
  EXPECT_EQ(s.line(5), "  " + cut);
  s.send(keys::esc);
  ASSERT_TRUE(s.waitForExit());
  EXPECT_TRUE(s.terminalRestored());
}

TEST(PickLongLines, ACharacterWithAMillionCombiningMarksDrawsAFewOfThem) {
  Session s(picker());
  std::string marked = "a";
  for (int i = 0; i < 1'000'000; ++i) marked += "\u0301";
  marked += "b";
  s.writeStdin("before\n" + marked + "\nafter\n");
  s.closeStdin();
  ASSERT_TRUE(s.waitFor(
      "every line counted", [](const Screen& sc) { return sc.line(2) == "  3 lines"; }, 60s));
  ASSERT_TRUE(s.waitFor("the marked character in its row", [](const Screen& sc) {
    return sc.line(4) == "\u2502 before" && sc.cell(5, 2).text.starts_with("a\u0301") &&
           sc.line(6) == "  after";
  }));
  EXPECT_LT(bytesOfTwoMoves(s, "after"), kMostBytesOfTwoMoves)
      << "two megabytes of marks would be written with the row";
  s.send(keys::esc);
  ASSERT_TRUE(s.waitForExit());
  EXPECT_TRUE(s.terminalRestored());
}

}  // namespace
}  // namespace vantor::screen
