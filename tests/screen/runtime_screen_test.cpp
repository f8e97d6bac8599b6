// The real program in a pseudo-terminal: keys that share a read, input cut
// by the size of a read, crash signals, a terminal that never answers, page
// keys after a resize, and the threads of a burst of keys.

#include <sys/resource.h>

#include <algorithm>
#include <csignal>
#include <iostream>
#include <optional>
#include <regex>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "list_screen.hpp"
#include "screen_session.hpp"
#include "thread_count.hpp"

namespace vantor::screen {
namespace {

Options app() {
  Options o;
  o.program = VANTOR_BINARY;
  return o;
}

// The start screen at 80x24: 24 items, the first of five rows selected.
::testing::AssertionResult waitStarted(Session& s) {
  return s.waitFor("the start screen",
                   [](const Screen& sc) { return status(sc) == "24 items" && markedRow(sc) == 5; });
}

// Still running and still taking keys: "j" moves the selection one row down.
::testing::AssertionResult stillTakesKeys(Session& s, int row) {
  s.send("j");
  return s.waitFor("the selection one row further down",
                   [row](const Screen& sc) { return markedRow(sc) == row + 3 && !status(sc).empty(); });
}

struct SharedRead {
  const char* name;
  std::string before;  // sent and waited for first
  std::string keys;    // sent in one write
  std::string count;   // the item count after
  int row;             // the selected row after
};

void PrintTo(const SharedRead& c, std::ostream* os) { *os << c.name; }

class TwoKeysInOneRead : public ::testing::TestWithParam<SharedRead> {};

// Typed fast, repeated or pasted, two keys share a read. An escape sequence
// after a character is a key of its own, not "esc" (which would quit).
TEST_P(TwoKeysInOneRead, ActAsTwoKeysAndDoNotQuit) {
  const SharedRead& c = GetParam();
  Session s(app());
  ASSERT_TRUE(waitStarted(s));
  if (!c.before.empty()) {
    s.send(c.before);
    ASSERT_TRUE(s.waitFor("the first key", [](const Screen& sc) { return markedRow(sc) == 8; }));
  }
  s.send(c.keys);
  ASSERT_TRUE(s.waitFor("both keys handled",
                        [&c](const Screen& sc) { return status(sc) == c.count && markedRow(sc) == c.row; }));
  EXPECT_TRUE(stillTakesKeys(s, c.row));
  EXPECT_FALSE(s.exitStatus().has_value());
}

// Rows are at screen rows 5, 8, 11, 14 and 17.
INSTANTIATE_TEST_SUITE_P(Keys, TwoKeysInOneRead,
                         ::testing::Values(SharedRead{"j_down", "", "j\x1b[B", "24 items", 11},
                                           SharedRead{"x_up", "", "x\x1b[A", "23 items", 5},
                                           SharedRead{"G_home", "j", "G\x1b[7~", "24 items", 5}),
                         [](const auto& p) { return std::string(p.param.name); });

struct CutPaste {
  const char* name;
  std::string bytes;
};

void PrintTo(const CutPaste& c, std::ostream* os) { *os << c.name; }

class PasteCutByTheRead : public ::testing::TestWithParam<CutPaste> {};

// The loop reads 256 bytes at a time; a character that straddles the cut is
// decoded whole, not taken for invalid input.
TEST_P(PasteCutByTheRead, IsTakenAsKeysWithoutAnError) {
  Session s(app());
  ASSERT_TRUE(waitStarted(s));
  s.send(GetParam().bytes);
  EXPECT_TRUE(stillTakesKeys(s, 5));
  EXPECT_FALSE(s.exitStatus().has_value()) << s.dump();
  EXPECT_FALSE(s.contains("Error running program")) << s.dump();
}

std::string repeated(const std::string& text, int times) {
  std::string out;
  for (int i = 0; i < times; ++i) out += text;
  return out;
}

INSTANTIATE_TEST_SUITE_P(Pastes, PasteCutByTheRead,
                         ::testing::Values(CutPaste{"k255_sharp_s", std::string(255, 'k') + "ß"},
                                           CutPaste{"k_150_e_acute", "k" + repeated("é", 150)}),
                         [](const auto& p) { return std::string(p.param.name); });

// "esc" quits on its own read at once, and also when it ends a read that
// filled the buffer (held a moment for a sequence that never comes).
TEST(EscapeKey, QuitsAloneAndAfterAFullRead) {
  for (const std::string& bytes : {std::string("\x1b"), std::string(255, 'k') + "\x1b"}) {
    SCOPED_TRACE(bytes.size());
    Session s(app());
    ASSERT_TRUE(waitStarted(s));
    s.send(bytes);
    ASSERT_TRUE(s.waitForExit());
    EXPECT_EQ(*s.exitStatus(), (ExitStatus{true, 0, 0})) << s.exitStatus()->describe();
    EXPECT_TRUE(s.terminalRestored());
  }
}

class CrashSignal : public ::testing::TestWithParam<int> {};

// The process restores the terminal with what it prepared in advance and
// dies of the very signal, so its status (and any core dump) stays true.
TEST_P(CrashSignal, LeavesTheTerminalRestoredAndEndsByTheSignal) {
  const rlimit noCore{0, 0};
  ASSERT_EQ(setrlimit(RLIMIT_CORE, &noCore), 0);  // inherited: no core file from a test
  Session s(app());
  ASSERT_TRUE(waitStarted(s));
  ASSERT_TRUE(s.altScreen());
  s.signal(GetParam());
  ASSERT_TRUE(s.waitForExit());
  EXPECT_EQ(*s.exitStatus(), (ExitStatus{false, -1, GetParam()})) << s.exitStatus()->describe();
  EXPECT_TRUE(s.terminalRestored());
}

INSTANTIATE_TEST_SUITE_P(Signals, CrashSignal, ::testing::Values(SIGSEGV, SIGABRT), [](const auto& p) {
  return std::string(p.param == SIGSEGV ? "SIGSEGV" : "SIGABRT");
});

// A terminal that never answers costs one time-out, not one per question:
// after the first exchange (the two questions of the help texts, asked
// together) goes unanswered no other is asked. (The time itself is measured
// by scripts/silent-start, not asserted here.)
TEST(SilentTerminal, IsAskedOneExchangeAndGetsTheFirstFrame) {
  Options o = app();
  o.replies = Replies::silent;
  Session s(o);
  ASSERT_TRUE(s.waitFor(
      "the start screen", [](const Screen& sc) { return status(sc) == "24 items"; }, 60s));
  const std::vector<std::string>& q = s.queries();
  EXPECT_EQ(q, (std::vector<std::string>{"OSC 11", "CPR", "OSC 11", "CPR"})) << ::testing::PrintToString(q);
  s.send("q");
  ASSERT_TRUE(s.waitForExit());
  EXPECT_TRUE(s.terminalRestored());
}

// Down to five items the list fits one page and the page keys are off; at
// 12 rows each page holds one row, five dots show, and "l" turns the page.
TEST(PageKeys, FollowAResizeThatChangesThePageCount) {
  Session s(app());
  ASSERT_TRUE(waitStarted(s));
  s.send(std::string(19, 'x'));
  ASSERT_TRUE(s.waitFor("five items on one page", [](const Screen& sc) {
    return status(sc) == "5 items" && dots(sc) == 0 && markedRow(sc) == 5;
  }));
  s.resize(12, 80);
  ASSERT_TRUE(s.waitFor("five pages of one row", [](const Screen& sc) { return dots(sc) == 5; }));
  const std::string first = s.line(5);
  s.send("l");
  ASSERT_TRUE(s.waitFor("the second page", [&first](const Screen& sc) {
    return dots(sc) == 5 && markedRow(sc) == 5 && sc.line(5) != first;
  }));
  s.send("h");
  EXPECT_TRUE(s.waitFor("the first page again", [&first](const Screen& sc) { return sc.line(5) == first; }));
}

// No thread per key, per status message or per spinner step: the number of
// threads stays where it was through a burst of 3,000 "a" keys.
TEST(Threads, StayFewAndFixedThroughABurstOfKeys) {
  Session s(app());
  ASSERT_TRUE(waitStarted(s));
  const auto frame = [](const Screen& sc) { return sc.cell(1, 2).text; };
  s.send("s");
  ASSERT_TRUE(s.waitFor("the spinner", [&](const Screen& sc) { return frame(sc) != " "; }));
  const int before = test_support::threadCount(s.pid());
  if (before < 0) GTEST_SKIP() << "the system does not tell a process's threads";
  int peak = before;
  s.send(std::string(3000, 'a'));
  ASSERT_TRUE(s.waitFor(
      "3024 items",
      [&](const Screen& sc) {
        peak = std::max(peak, test_support::threadCount(s.pid()));
        return status(sc) == "3024 items";
      },
      120s));
  // The last message expires and the spinner goes on turning meanwhile.
  ASSERT_TRUE(s.waitFor(
      "the message gone",
      [&](const Screen& sc) {
        peak = std::max(peak, test_support::threadCount(s.pid()));
        return sc.line(1).find("Added") == std::string::npos;
      },
      30s));
  EXPECT_EQ(status(s), "3024 items") << "exactly one item per key, none lost and none twice";
  const int after = test_support::threadCount(s.pid());
  std::cout << "threads: before " << before << ", peak " << peak << ", after " << after << "\n";
  RecordProperty("threads_before", before);
  RecordProperty("threads_peak", peak);
  RecordProperty("threads_after", after);
  EXPECT_EQ(peak, before);
  EXPECT_EQ(after, before);
  s.send("q");
  ASSERT_TRUE(s.waitForExit());
}

}  // namespace
}  // namespace vantor::screen
