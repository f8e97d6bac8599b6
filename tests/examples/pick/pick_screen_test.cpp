// vantor-pick in a pseudo-terminal, as a user runs it: the lines on a pipe
// into its standard input, the screen on the terminal, the chosen line on a
// pipe out of its standard output. Every way out leaves the terminal as it
// was, and says by its status how it ended.

#include <csignal>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include <gtest/gtest.h>

#include "screen_session.hpp"

namespace vantor::screen {
namespace {

using namespace std::string_literals;

Options picker(std::vector<std::string> args = {}) {
  Options o;
  o.program = VANTOR_PICK;
  o.args = std::move(args);
  o.pipeStdin = true;
  o.captureStdout = true;
  return o;
}

// The filter line: the padding, the prompt and the text typed (as a screen
// line: without the blanks at its end).
std::string filterLine(const std::string& text) {
  std::string line = "  Filter: " + text;
  while (line.back() == ' ') line.pop_back();
  return line;
}

// The spinner turns in the first column while lines are still coming.
bool spinning(const Screen& s) {
  static constexpr std::string_view kFrames = "|/-\\";
  const Cell first = s.cell(0, 0);
  return first.text.size() == 1 && kFrames.find(first.text.front()) != std::string_view::npos;
}

// Ends the run and checks it left as it should: the status, nothing or
// exactly `written` on standard output, the terminal as it was.
void expectEnd(Session& s, int status, const std::string& written) {
  ASSERT_TRUE(s.waitForExit());
  EXPECT_EQ(*s.exitStatus(), (ExitStatus{true, status, 0})) << s.exitStatus()->describe();
  EXPECT_EQ(visible(s.stdoutBytes()), visible(written));
  EXPECT_TRUE(s.terminalRestored());
}

// The writer keeps its end open after the first part, so the first screen
// cannot have waited for the end of the input.
TEST(PickScreen, LinesStreamedInTwoPartsShowTheFirstBeforeTheSecondComes) {
  Session s(picker());
  s.writeStdin("alpha\nbeta\n");
  ASSERT_TRUE(s.waitFor("the first part", [](const Screen& sc) {
    return sc.line(2) == "  2 lines" && sc.line(4) == "\u2502 alpha" && sc.line(5) == "  beta" &&
           spinning(sc);
  }));
  EXPECT_TRUE(s.altScreen());
  s.writeStdin("gamma\ndelta");  // the last line without its newline
  s.closeStdin();
  ASSERT_TRUE(s.waitFor("the whole input, the spinner stopped",
                        [](const Screen& sc) { return sc.line(2) == "  4 lines" && !spinning(sc); }));
  EXPECT_TRUE(
      expectScreen(s, {filterLine(""), "", "  4 lines", "", "\u2502 alpha", "  beta", "  gamma", "  delta"}));
  s.send(keys::esc);
  expectEnd(s, 130, "");
}

// The rows as the matcher orders them for "ch" ("Cashews" 5, "Cashew Apple"
// 0, "Artichoke" -17), the matched letters underlined in the row's colour,
// the best match selected; the move keys move while the filter stays.
TEST(PickScreen, TypingFiltersAtOnceAndUnderlinesTheMatches) {
  Session s(picker());
  s.writeStdin("Artichoke\nBread\nCashew Apple\nCashews\n");
  s.closeStdin();
  ASSERT_TRUE(s.waitFor("every line", [](const Screen& sc) { return sc.line(2) == "  4 lines"; }));
  s.send("ch");
  ASSERT_TRUE(
      s.waitFor("the matches of \"ch\"", [](const Screen& sc) { return sc.line(6) == "  Artichoke"; }));
  const std::vector<std::string> rows{
      filterLine("ch"), "",           "  3 lines \u2022 1 filtered", "", "\u2502 Cashews",
      "  Cashew Apple", "  Artichoke"};
  std::vector<std::string> styles(24);
  styles[4] = "  UssUsss";
  styles[5] = "  unnunnnnnnnn";
  styles[6] = "  nnnnuunnn";
  const auto underlined = [](const char* colour) {
    test_support::CellStyle style = test_support::colours(colour);
    style.underline = true;
    return style;
  };
  // The selected row in the selected colour, the others in the normal one.
  const std::map<char, test_support::CellStyle> legend{{'s', test_support::colours("#EE6FF8")},
                                                       {'U', underlined("#EE6FF8")},
                                                       {'n', test_support::colours("#dddddd")},
                                                       {'u', underlined("#dddddd")}};
  EXPECT_TRUE(expectScreen(s, rows, styles, legend));

  s.send(keys::down);
  EXPECT_TRUE(s.waitFor("the second row selected", [](const Screen& sc) {
    return sc.line(4) == "  Cashews" && sc.line(5) == "\u2502 Cashew Apple";
  }));
  EXPECT_EQ(s.line(0), filterLine("ch"));
  s.send(keys::enter);
  expectEnd(s, 0, "Cashew Apple\n");
}

// A line is written back as it was read: bytes that are not UTF-8, a NUL and
// an escape sequence included. The screen shows them as replacement
// characters and acts on none of them.
TEST(PickScreen, EnterWritesExactlyTheChosenLine) {
  Session s(picker());
  const std::string odd = "bad \xff\xfe byte \0 nul \x1b[2J red"s;
  s.writeStdin("plain\n" + odd + "\nlast");
  s.closeStdin();
  ASSERT_TRUE(s.waitFor("every line", [](const Screen& sc) { return sc.line(2) == "  3 lines"; }));
  EXPECT_EQ(s.line(5), "  bad \uFFFD\uFFFD byte \uFFFD nul \uFFFD[2J red");
  EXPECT_EQ(s.line(6), "  last");
  s.send(keys::down);
  ASSERT_TRUE(s.waitFor("the odd line selected",
                        [](const Screen& sc) { return sc.line(5).starts_with("\u2502 bad"); }));
  s.send(keys::enter);
  expectEnd(s, 0, odd + "\n");
}

// With the input still open: leaving does not wait for it.
TEST(PickScreen, EscAndCtrlCLeaveWithStatus130AndNothingWritten) {
  for (const std::string& key : {std::string(keys::esc), keys::ctrl('c')}) {
    SCOPED_TRACE(visible(key));
    Session s(picker());
    s.writeStdin("one\ntwo\n");
    ASSERT_TRUE(s.waitFor("the lines", [](const Screen& sc) { return sc.line(2) == "  2 lines"; }));
    s.send("o");
    ASSERT_TRUE(s.waitFor("the filter typed", [](const Screen& sc) {
      return sc.line(0).ends_with(filterLine("o").substr(1)) && spinning(sc);
    }));
    s.send(key);
    expectEnd(s, 130, "");
  }
}

TEST(PickScreen, AnInterruptLeavesWithStatus130AndNothingWritten) {
  Session s(picker());
  s.writeStdin("one\n");
  ASSERT_TRUE(s.waitFor("the line", [](const Screen& sc) { return sc.line(2) == "  1 line"; }));
  s.signal(SIGINT);
  expectEnd(s, 130, "");
}

TEST(PickScreen, EnterWithNothingMatchedExits1) {
  Session s(picker({"--query=zzz"}));
  s.writeStdin("one\ntwo\n");
  s.closeStdin();
  ASSERT_TRUE(s.waitFor("nothing matched", [](const Screen& sc) {
    return sc.line(0) == filterLine("zzz") && sc.line(2) == "  Nothing matched \u2022 2 filtered" &&
           sc.line(4).empty();
  }));
  s.send(keys::enter);
  expectEnd(s, 1, "");
}

TEST(PickScreen, AnEmptyInputShowsAnEmptyListAndEnterExits1) {
  Session s(picker());
  s.closeStdin();
  ASSERT_TRUE(s.waitFor("the empty list", [](const Screen& sc) {
    return sc.line(0) == filterLine("") && sc.line(2) == "  No lines" && !spinning(sc);
  }));
  s.send(keys::enter);
  expectEnd(s, 1, "");
}

// The query given is typed before the first key: enter at once takes its
// best match, even when it is sent before the matches could come back.
TEST(PickScreen, AQueryStartsTypedAndEnterTakesItsBestMatch) {
  Session s(picker({"-q", "t"}));
  s.writeStdin("alpha\ntea\nauto\n");
  s.closeStdin();
  ASSERT_TRUE(s.waitFor("the matches of \"t\"", [](const Screen& sc) {
    return sc.line(0) == filterLine("t") && sc.line(2) == "  2 lines \u2022 1 filtered" &&
           sc.line(4) == "\u2502 tea";
  }));
  // "tea" is the best match for "t", and no match for "to".
  s.send("o" + std::string(keys::enter));
  expectEnd(s, 0, "auto\n");
}

// Standard input on the terminal: there are no lines to pick, and keys and
// lines cannot share it.
TEST(PickScreen, RefusesAStandardInputThatIsTheTerminal) {
  Options o;
  o.program = VANTOR_PICK;
  Session s(o);
  ASSERT_TRUE(s.waitForExit());
  EXPECT_EQ(*s.exitStatus(), (ExitStatus{true, 2, 0})) << s.exitStatus()->describe();
  EXPECT_TRUE(s.waitForText("vantor-pick: standard input is a terminal"));
  EXPECT_TRUE(s.terminalRestored());
}

}  // namespace
}  // namespace vantor::screen
