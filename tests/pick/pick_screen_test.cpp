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

// A closed standard descriptor: the terminal the picker opens for its keys
// would take its number, and be read as the lines (<&-) or be written the
// chosen line, which the caller never sees (>&-).
TEST(PickScreen, RefusesAClosedStandardDescriptor) {
  const struct {
    const char* redirection;
    const char* complaint;
  } cases[] = {
      {"<&-", "vantor-pick: standard input is closed"},
      {"</dev/null >&-", "vantor-pick: standard output is closed"},
  };
  for (const auto& c : cases) {
    for (const std::string& flag : {std::string("--query=x"), std::string("--filter=x")}) {
      SCOPED_TRACE(std::string(c.redirection) + " " + flag);
      Options o;
      o.program = "/bin/sh";
      o.args = {"-c", std::string("exec \"$0\" \"$1\" ") + c.redirection, VANTOR_PICK, flag};
      Session s(o);
      ASSERT_TRUE(s.waitForExit());
      EXPECT_EQ(*s.exitStatus(), (ExitStatus{true, 2, 0})) << s.exitStatus()->describe();
      EXPECT_TRUE(s.waitForText(c.complaint));
      EXPECT_FALSE(s.altScreen());
      EXPECT_TRUE(s.terminalRestored());
    }
  }
}

// A producer that writes nothing yet: the screen is up at once, and a key
// typed then is shown at once. (The bounds only catch a hold of a second:
// the first frame used to wait that long for the first line.)
TEST(PickScreen, TheFirstFrameComesAtOnceWhileTheProducerIsSilent) {
  Session s(picker());
  ASSERT_TRUE(s.waitFor(
      "the empty screen, still reading",
      [](const Screen& sc) {
        return sc.line(0).ends_with(filterLine("").substr(1)) && sc.line(2) == "  No lines" && spinning(sc);
      },
      600ms));
  s.send("x");
  ASSERT_TRUE(s.waitFor(
      "the key typed", [](const Screen& sc) { return sc.line(0).ends_with(filterLine("x").substr(1)); },
      300ms));
  s.writeStdin("axe\nbee\n");
  ASSERT_TRUE(s.waitFor("the lines, filtered", [](const Screen& sc) {
    return sc.line(2) == "  1 line \u2022 1 filtered" && sc.line(4) == "\u2502 axe";
  }));
  s.send(keys::enter);
  expectEnd(s, 0, "axe\n");
}

// The typed text is drawn in the frame after the key, not held back until
// its matches come: with matches that take a while to make, a screen shows
// the new text over the old matches first.
TEST(PickScreen, TheTypedTextIsShownBeforeItsMatches) {
  Session s(picker());
  // Lines whose every character is a place for the query's: the best
  // placement of eight "a" in 1,000 takes a while for each of them.
  std::string input;
  for (int i = 0; i < 300; ++i) input += std::string(1000, 'a') + "\n" + std::string(1000, 'b') + "\n";
  s.writeStdin(input);
  s.closeStdin();
  ASSERT_TRUE(s.waitFor("every line", [](const Screen& sc) { return sc.line(2) == "  600 lines"; }));
  s.send("aaaaaaaa");
  EXPECT_TRUE(s.waitFor("the query over the old matches", [](const Screen& sc) {
    return sc.line(0) == filterLine("aaaaaaaa") && sc.line(2) == "  600 lines";
  }));
  EXPECT_TRUE(s.waitFor("its matches", [](const Screen& sc) {
    return sc.line(0) == filterLine("aaaaaaaa") && sc.line(2) == "  300 lines \u2022 300 filtered";
  }));
  s.send(keys::esc);
  expectEnd(s, 130, "");
}

// Search terms on the screen: the rows as --filter writes them, the best
// first, and the query typed again (a backspace) shows its matches at once.
TEST(PickScreen, TermsRankAsTheFilterWritesThem) {
  const std::string lines =
      "/usr/lib/x86_64-linux-gnu/libjson-c.so.5\n/usr/share/cmake-3.25/Modules/CheckIPOSupported/main.c\n"
      "/usr/lib/x86_64-linux-gnu/libc.so.6\n/home/ada/src/test/main.c\n/usr/lib/libc.a\n";
  Session filtered(picker({"--filter=libc .so !json"}));
  filtered.writeStdin(lines);
  filtered.closeStdin();
  expectEnd(filtered, 0, "/usr/lib/x86_64-linux-gnu/libc.so.6\n");
  EXPECT_FALSE(filtered.altScreen()) << "no screen with --filter";

  Session s(picker());
  s.writeStdin(lines);
  s.closeStdin();
  ASSERT_TRUE(s.waitFor("every line", [](const Screen& sc) { return sc.line(2) == "  5 lines"; }));
  s.send("main.c !test");
  ASSERT_TRUE(s.waitFor("one line", [](const Screen& sc) {
    return sc.line(2) == "  1 line \u2022 4 filtered" &&
           sc.line(4) == "\u2502 /usr/share/cmake-3.25/Modules/CheckIPOSupported/main.c";
  }));
  for (int i = 0; i < 6; ++i) s.send(keys::backspace);
  ASSERT_TRUE(s.waitFor("both main.c, the shorter first", [](const Screen& sc) {
    return sc.line(0) == filterLine("main.c") && sc.line(2) == "  2 lines \u2022 3 filtered" &&
           sc.line(4) == "\u2502 /home/ada/src/test/main.c";
  }));
  s.send(keys::enter);
  expectEnd(s, 0, "/home/ada/src/test/main.c\n");
}

TEST(PickScreen, FilterStatuses) {
  struct Case {
    std::vector<std::string> args;
    std::string input;
    int status;
    std::string written;
  };
  const std::vector<Case> cases = {
      {{"--filter=an"}, "banana\nkiwi\nmango\n", 0, "mango\nbanana\n"},
      {{"-f", "zz"}, "banana\nkiwi\n", 1, ""},
      {{"--filter=a"}, "", 1, ""},
      {{"--filter="}, "b\na\n", 0, "b\na\n"},  // nothing to filter by: every line as it came
      {{"--filter=a", "--query=b"}, "a\n", 2, ""},
      {{"--filter=a", "word"}, "a\n", 2, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.args.front());
    Session s(picker(c.args));
    s.writeStdin(c.input);
    s.closeStdin();
    expectEnd(s, c.status, c.written);
    EXPECT_FALSE(s.altScreen());
  }
  // Standard input on the terminal: refused as without --filter.
  Options o;
  o.program = VANTOR_PICK;
  o.args = {"--filter=a"};
  Session s(o);
  ASSERT_TRUE(s.waitForExit());
  EXPECT_EQ(*s.exitStatus(), (ExitStatus{true, 2, 0})) << s.exitStatus()->describe();
  EXPECT_TRUE(s.waitForText("vantor-pick: standard input is a terminal"));
}

// Characters that would make the screen show other text than the line
// holds: each drawn as U+FFFD in the rows and in the filter, the line
// written back as it was read. The joiner and the selectors of an emoji
// stay.
TEST(PickScreen, FormatCharactersAreShownNotObeyed) {
  struct Case {
    std::string what, line, shown;
  };
  const std::vector<Case> cases = {
      {"a right-to-left override", "invoice\u202Efdp.exe", "invoice\uFFFDfdp.exe"},
      {"embeddings and isolates", "a\u202Ab\u202Bc\u202Cd\u2066e\u2067f\u2068g\u2069h",
       "a\uFFFDb\uFFFDc\uFFFDd\uFFFDe\uFFFDf\uFFFDg\uFFFDh"},
      {"separators, zero width space, byte order mark", "x\u2028y\u2029z\u200Bw\uFEFFv",
       "x\uFFFDy\uFFFDz\uFFFDw\uFFFDv"},
      {"tag characters", "flag\U000E0067\U000E007F", "flag\uFFFD\uFFFD"},
      {"an emoji's joiner and selector", "\U0001F469\u200D\U0001F4BB \u2764\uFE0F",
       "\U0001F469\u200D\U0001F4BB \u2764\uFE0F"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Session s(picker());
    s.writeStdin("plain\n" + c.line + "\n");
    s.closeStdin();
    ASSERT_TRUE(s.waitFor("both lines", [](const Screen& sc) { return sc.line(2) == "  2 lines"; }));
    EXPECT_EQ(s.line(5), "  " + c.shown);
    s.send(keys::down);
    ASSERT_TRUE(
        s.waitFor("the line selected", [](const Screen& sc) { return sc.line(5).starts_with("\u2502"); }));
    s.send(keys::enter);
    expectEnd(s, 0, c.line + "\n");
  }
  // Typed into the filter, one is shown as U+FFFD there too, and matches
  // the line that holds it.
  Session s(picker());
  s.writeStdin("abc\na\u202Eb\n");
  s.closeStdin();
  ASSERT_TRUE(s.waitFor("both lines", [](const Screen& sc) { return sc.line(2) == "  2 lines"; }));
  s.send("a\u202Eb");
  ASSERT_TRUE(s.waitFor("the filter, shown", [](const Screen& sc) {
    return sc.line(0) == filterLine("a\uFFFDb") && sc.line(2) == "  1 line \u2022 1 filtered" &&
           sc.line(4) == "\u2502 a\uFFFDb";
  }));
  s.send(keys::enter);
  expectEnd(s, 0, "a\u202Eb\n");
}

// Bytes that are not UTF-8, typed at the keyboard (a terminal in another
// encoding, line noise), are dropped; the keys around them are typed.
TEST(PickScreen, BytesThatAreNotUtf8TypedAreDropped) {
  std::string everyHighByte;
  for (int b = 0x80; b <= 0xff; ++b) everyHighByte += static_cast<char>(b);
  struct Case {
    std::string what;
    std::vector<std::string> writes;
    std::string typed;
  };
  const std::vector<Case> cases = {
      {"a continuation byte", {"x\x80y"}, "xy"},
      {"a byte that begins nothing", {"x\xffy"}, "xy"},
      {"every byte from 0x80 to 0xff", {"x" + everyHighByte + "y"}, "xy"},
      {"a lead byte, then a key", {"x\xc3", "y"}, "xy"},
      {"a lead byte, then another", {"x\xe2", "\xf0", "y"}, "xy"},
      {"a whole character stays", {"x\xc3", "\xa9y"}, "x\u00e9y"},
  };
  Session s(picker());
  s.writeStdin("one\n");
  s.closeStdin();
  ASSERT_TRUE(s.waitFor("the line", [](const Screen& sc) { return sc.line(2) == "  1 line"; }));
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    for (const std::string& write : c.writes) s.send(write);
    EXPECT_TRUE(
        s.waitFor("the keys typed", [&](const Screen& sc) { return sc.line(0) == filterLine(c.typed); }));
    s.send(keys::ctrl('u'));
    ASSERT_TRUE(
        s.waitFor("the filter emptied", [](const Screen& sc) { return sc.line(0) == filterLine(""); }));
  }
  EXPECT_FALSE(s.exitStatus()) << "still running";
  s.send(keys::esc);
  expectEnd(s, 130, "");
}

}  // namespace
}  // namespace vantor::screen
