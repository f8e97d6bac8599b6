// The harness checked against a fixture program whose behaviour is known:
// what it draws, which bytes it receives, how it answers signals and resizes,
// and whether it leaves the terminal as it found it.

#include "screen_session.hpp"

#include <csignal>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace vantor::screen {
namespace {

// Builds the options for the fixture program named by the VANTOR_SCREEN_FIXTURE macro. The other
// fields keep their defaults, which the tests below see as an 80x24 screen, and a test that needs
// something else changes the result before it constructs the Session.
Options fixture(std::vector<std::string> args = {}) {
  Options o;
  o.program = VANTOR_SCREEN_FIXTURE;
  o.args = std::move(args);
  return o;
}

// Compares the whole row, so a row that merely contains the text does not match: "key: 1b" is not
// accepted where the screen shows "key: 1b5b41".
bool lineIs(const Screen& s, int row, const std::string& text) { return s.line(row) == text; }

TEST(ScreenSession, ShowsTheAlternateScreenAtTheGivenSizeWithTheCursorHidden) {
  Options o = fixture();
  o.rows = 30;
  o.cols = 100;
  Session s(o);
  // The fixture prints columns before rows, so 30 rows and 100 columns read as "100x30".
  ASSERT_TRUE(s.waitForText("fixture 100x30"));
  EXPECT_EQ(s.rows(), 30);
  EXPECT_EQ(s.cols(), 100);
  EXPECT_EQ(s.lines().size(), 30u);
  EXPECT_EQ(s.line(0), "fixture 100x30");
  EXPECT_EQ(s.findRow("plain"), 2);
  EXPECT_EQ(s.findCol(2, "plain"), 9);
  EXPECT_TRUE(s.altScreen());
  EXPECT_FALSE(s.cursorVisible());
  s.send("q");
  ASSERT_TRUE(s.waitForExit());
  // The screen can still be read after the exit, and these two checks must follow it because the
  // fixture restores the terminal while quitting.
  EXPECT_FALSE(s.altScreen());
  EXPECT_TRUE(s.cursorVisible());
}

// One session, every key: the program must see exactly the bytes a terminal
// sends, so the line discipline is out of the way (raw mode) and nothing is
// translated on the way in.
TEST(ScreenSession, SendsKeysAsTheirBytes) {
  struct Case {
    std::string bytes;
    std::string hex;
  };
  // Ctrl keeps the low five bits of the letter, so 'c' (0x63) becomes 03, and alt puts ESC before
  // the key. Neighbouring cases must differ, since a repeated key would find its text already on
  // row 3 and pass without being read. A plain "q" cannot be a case because it ends the fixture.
  const std::vector<Case> cases = {
      {"a", "61"},
      {keys::ctrl('c'), "03"},
      {keys::ctrl('h'), "08"},
      {std::string(keys::backspace), "7f"},
      {std::string(keys::enter), "0d"},
      {std::string(keys::up), "1b5b41"},
      {keys::alt("x"), "1b78"},
      {"T", "54"},
  };
  Session s(fixture());
  ASSERT_TRUE(s.waitForText("key: none"));
  for (const auto& c : cases) {
    s.send(c.bytes);
    // Waiting for each key to be shown before sending the next keeps the bytes of two keys from
    // reaching the fixture together.
    EXPECT_TRUE(s.waitFor("key " + c.hex, [&](const Screen& sc) { return lineIs(sc, 3, "key: " + c.hex); }))
        << visible(c.bytes);
  }
  s.send("q");
  EXPECT_TRUE(s.waitForExit());
}

TEST(ScreenSession, ReadsCellsWithColoursAndAttributes) {
  Session s(fixture());
  ASSERT_TRUE(s.waitForText("plain"));
  // Row 2 holds the samples: "T" at column 0, "B" at 3, "P" at 6 and "plain" from 9, counted from
  // zero.
  const Cell title = s.cell(2, 0);
  EXPECT_EQ(title.text, "T");
  EXPECT_TRUE(title.fg.isTrueColour(rgbFromHex("#FFFDF5"))) << title.describe();
  EXPECT_TRUE(title.bg.isTrueColour(rgbFromHex("#25A065"))) << title.describe();
  EXPECT_FALSE(title.bold || title.underline || title.reverse) << title.describe();

  const Cell styled = s.cell(2, 3);
  EXPECT_EQ(styled.text, "B");
  EXPECT_TRUE(styled.bold && styled.underline && styled.reverse) << styled.describe();
  // A palette colour is kept as its index and not turned into RGB, so the kind is checked along
  // with the number.
  EXPECT_EQ(styled.fg.kind, CellColour::Kind::palette) << styled.describe();
  EXPECT_EQ(styled.fg.index, 200) << styled.describe();
  EXPECT_TRUE(styled.bg.isDefault()) << styled.describe();

  const Cell base = s.cell(2, 6);
  EXPECT_EQ(base.text, "P");
  EXPECT_EQ(base.fg.kind, CellColour::Kind::palette);
  EXPECT_EQ(base.fg.index, 15) << base.describe();
  EXPECT_EQ(base.bg.index, 2) << base.describe();

  const Cell plain = s.cell(2, 9);
  EXPECT_EQ(plain.text, "p");
  EXPECT_TRUE(plain.fg.isDefault() && plain.bg.isDefault()) << plain.describe();
  EXPECT_EQ(s.cell(2, 2).text, " ");
}

TEST(ScreenSession, ResizeReachesTheProgramAndTheScreen) {
  Session s(fixture());
  ASSERT_TRUE(s.waitForText("fixture 80x24"));
  // The arguments are rows, then columns, the reverse of the order in the fixture's text. The
  // redraw shows that the program learned the new size, while rows() and cols() show that the
  // harness's own screen followed.
  s.resize(40, 120);
  EXPECT_TRUE(
      s.waitFor("redraw at 120x40", [](const Screen& sc) { return lineIs(sc, 0, "fixture 120x40"); }));
  EXPECT_EQ(s.rows(), 40);
  EXPECT_EQ(s.cols(), 120);
  s.resize(10, 50);
  EXPECT_TRUE(s.waitFor("redraw at 50x10", [](const Screen& sc) { return lineIs(sc, 0, "fixture 50x10"); }));
}

// The fixture shows what it read after its background query, with ESC as "^".
TEST(ScreenSession, AnswersTheColourQueryAsConfigured) {
  struct Case {
    const char* name;
    Replies replies;
    Rgb background;
    std::string shown;
  };
  // Each 8-bit channel is written twice to fill 16 bits, so 0x12 becomes 1212 and 0xab becomes
  // abab. "^\" is the ESC backslash that ends the colour reply, and "^[1;1R" is the cursor
  // position reply that follows it.
  const std::vector<Case> cases = {
      {"black", Replies::answer, {0, 0, 0}, "answer: ^]11;rgb:0000/0000/0000^\\^[1;1R"},
      {"white", Replies::answer, {0xff, 0xff, 0xff}, "answer: ^]11;rgb:ffff/ffff/ffff^\\^[1;1R"},
      {"mixed", Replies::answer, {0x12, 0xab, 0x0f}, "answer: ^]11;rgb:1212/abab/0f0f^\\^[1;1R"},
      {"position only", Replies::positionOnly, {0, 0, 0}, "answer: ^[1;1R"},
      {"silent", Replies::silent, {0, 0, 0}, "answer: none"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // With silent replies nothing arrives, so the fixture gets to "answer: none" only by ending
    // its wait.
    Options o = fixture({"--query-wait=300"});
    o.replies = c.replies;
    o.background = c.background;
    Session s(o);
    EXPECT_TRUE(s.waitFor(c.shown, [&](const Screen& sc) { return lineIs(sc, 1, c.shown); }));
    // Queries are recorded even when they go unanswered. The size check is an ASSERT because the
    // two lines below index into the list.
    ASSERT_GE(s.queries().size(), 2u);
    EXPECT_EQ(s.queries()[0], "OSC 11");
    EXPECT_EQ(s.queries()[1], "CPR");
    s.send("q");
    EXPECT_TRUE(s.waitForExit());
  }
}

TEST(ScreenSession, ReportsExitStatusAndRestoration) {
  struct Case {
    const char* name;
    std::vector<std::string> args;
    int signal;  // 0: quit with "q"
    ExitStatus status;
    bool restored;
  };
  // A status reads as exited normally, exit code, signal: {true, 3, 0} is an exit with 3, {false,
  // -1, SIGKILL} a death by signal. SIGTERM and SIGINT expect a normal exit with 0 because the
  // fixture handles them and cleans up, whereas SIGKILL cannot be caught and leaves no chance to.
  const std::vector<Case> cases = {
      {"q", {}, 0, {true, 0, 0}, true},
      {"SIGTERM", {}, SIGTERM, {true, 0, 0}, true},
      {"SIGINT", {}, SIGINT, {true, 0, 0}, true},
      {"status 3", {"--exit=3"}, 0, {true, 3, 0}, true},
      {"not restored", {"--no-restore"}, 0, {true, 0, 0}, false},
      {"killed", {"--no-restore"}, SIGKILL, {false, -1, SIGKILL}, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Session s(fixture(c.args));
    ASSERT_TRUE(s.waitForText("key: none"));
    // Only the ECHO bit is compared. The fixture has drawn "key: none" by now, so its raw mode is
    // already in force.
    EXPECT_NE(s.currentMode().c_lflag & ECHO, s.modeBefore().c_lflag & ECHO) << "raw mode while running";
    if (c.signal == 0) {
      s.send("q");
    } else {
      s.signal(c.signal);
    }
    ASSERT_TRUE(s.waitForExit());
    ASSERT_TRUE(s.exitStatus().has_value());
    EXPECT_EQ(*s.exitStatus(), c.status) << s.exitStatus()->describe();
    const auto restored = s.terminalRestored();
    // The result converts to bool and also carries a message, so one line can expect either
    // outcome and still explain a mismatch.
    EXPECT_EQ(static_cast<bool>(restored), c.restored) << restored.message();
    if (!c.restored) {
      const std::string message = restored.message();
      EXPECT_NE(message.find("ECHO"), std::string::npos) << message;
      EXPECT_NE(message.find("alternate screen"), std::string::npos) << message;
      EXPECT_NE(message.find("cursor"), std::string::npos) << message;
    }
  }
}

TEST(ScreenSession, FailedWaitShowsTheScreenAndTheRawOutput) {
  Session s(fixture());
  ASSERT_TRUE(s.waitForText("key: none"));
  // This wait is meant to run out, so a short limit keeps the test from sitting through the
  // default one.
  const auto result = s.waitForText("not on the screen", std::chrono::milliseconds(100));
  ASSERT_FALSE(result);
  const std::string message = result.message();
  EXPECT_NE(message.find("not on the screen"), std::string::npos);
  EXPECT_NE(message.find(" 0 |fixture 80x24"), std::string::npos) << message;
  // The raw output is dumped with its escapes made visible, so the search is for a literal
  // backslash and "x1b", not for an ESC byte.
  EXPECT_NE(message.find("\\x1b[?1049h"), std::string::npos) << message;
  EXPECT_NE(message.find("alternate screen on"), std::string::npos) << message;
}

TEST(ScreenSession, FailedWaitSaysWhenTheProgramEnded) {
  Session s(fixture({"--exit=5"}));
  ASSERT_TRUE(s.waitForText("key: none"));
  s.send("q");
  // No waitForExit comes first: the wait itself has to notice that the program ended and put its
  // status into the message.
  const auto result = s.waitForText("never drawn");
  ASSERT_FALSE(result);
  EXPECT_NE(std::string(result.message()).find("exit status 5"), std::string::npos) << result.message();
}

TEST(ScreenSession, DetachedRunHasNoTerminal) {
  const DetachedRun run = runDetached(fixture());
  ASSERT_TRUE(run.status.has_value());
  EXPECT_EQ(*run.status, (ExitStatus{true, 1, 0})) << run.status->describe();
  // rfind with position 0 matches only at the start, so the text after the prefix is free to vary.
  EXPECT_EQ(run.out.rfind("Error running program: ", 0), 0u) << run.out;
  EXPECT_EQ(run.err, "");
}

TEST(ScreenSession, EnvironmentIsCleanWithOverrides) {
  struct Case {
    const char* name;
    std::vector<EnvVar> extra;
    std::vector<std::string> present;
    std::vector<std::string> absent;
  };
  // An extra variable replaces a default of the same name, is added if there is none, and with
  // nullopt removes it. Names ending in "=" stand for the variable with whatever value.
  const std::vector<Case> cases = {
      {"defaults", {}, {"TERM=xterm-256color", "COLORTERM=truecolor", "LANG=C.UTF-8"}, {"CI="}},
      {"override", {{"TERM", "xterm"}}, {"TERM=xterm", "COLORTERM=truecolor"}, {"TERM=xterm-256color"}},
      {"remove", {{"COLORTERM", std::nullopt}}, {"TERM=xterm-256color"}, {"COLORTERM="}},
      {"add", {{"NO_COLOR", "1"}}, {"NO_COLOR=1", "LANG=C.UTF-8"}, {}},
  };
  ::setenv("CI", "true", 1);
  ::setenv("NO_COLOR_PROBE", "x", 1);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const auto env = buildEnvironment(c.extra);
    // Without a trailing "=" the whole entry must be equal, so "TERM=xterm" is not found in
    // "TERM=xterm-256color". The strings must not be empty, because back() is called on them.
    auto has = [&](const std::string& prefix) {
      for (const auto& e : env) {
        if (e == prefix || (prefix.back() == '=' && e.rfind(prefix, 0) == 0)) return true;
      }
      return false;
    };
    for (const auto& p : c.present) EXPECT_TRUE(has(p)) << p;
    for (const auto& a : c.absent) EXPECT_FALSE(has(a)) << a;
    EXPECT_FALSE(has("NO_COLOR_PROBE=")) << "nothing else is inherited";
  }
  ::unsetenv("CI");
  ::unsetenv("NO_COLOR_PROBE");
}

// A program that reads standard input and writes standard output while it
// draws on its terminal: the pipes carry the data, the screen what went to
// /dev/tty, and the output is there whole once the program has ended.
TEST(ScreenSession, PipesStandardInputAndOutputApartFromTheTerminal) {
  Options o;
  o.program = "/bin/sh";
  // The shell's read takes just the first line from the pipe and leaves the rest for tr, which
  // runs until end of input.
  o.args = {"-c", "read first; printf 'got %s' \"$first\" > /dev/tty; tr a-z A-Z"};
  o.pipeStdin = true;
  o.captureStdout = true;
  Session s(o);
  s.writeStdin("one\n");
  EXPECT_TRUE(s.waitForText("got one"));
  // The last line has no newline, which shows that an unfinished line also comes through whole.
  s.writeStdin("two\nthree");
  // tr ends only at end of input, so without this close the wait below could not succeed.
  s.closeStdin();
  ASSERT_TRUE(s.waitForExit());
  EXPECT_EQ(*s.exitStatus(), (ExitStatus{true, 0, 0})) << s.exitStatus()->describe();
  EXPECT_EQ(s.stdoutBytes(), "TWO\nTHREE");
  EXPECT_EQ(s.line(0), "got one");
}

TEST(ScreenSession, VisibleShowsEscapesAndControls) {
  // The newline comes out twice, as the visible "\n" and then as a real line break, which keeps
  // dumps readable line by line.
  EXPECT_EQ(visible("\x1b[1mA\x07\r\n"), "\\x1b[1mA\\x07\\r\\n\n");
  EXPECT_EQ(keys::ctrl('c'), "\x03");
  EXPECT_EQ(keys::ctrl('h'), "\x08");
  EXPECT_EQ(keys::alt("x"), "\x1bx");
  EXPECT_EQ(toHex(rgbFromHex("#25A065")), "#25a065");
}

}  // namespace
}  // namespace vantor::screen
