// The real program at its edge with the terminal, in a pseudo-terminal:
// answers that are malformed, too long, late or in pieces never become
// keys; every signal, at start-up too, leaves the terminal restored; a stop
// restores it and a continue takes it back; a hang-up ends the run; a
// character split by a slow link is typed whole; one paste at a time. Each
// test prints its figure for docs/RELIABILITY.md; none asserts a time.

#include <sys/resource.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <csignal>
#include <fstream>
#include <iostream>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "list_screen.hpp"
#include "screen_session.hpp"
#include "stand_ins.hpp"

namespace vantor::screen {
namespace {

using Clock = std::chrono::steady_clock;

double secondsSince(Clock::time_point start) {
  return std::chrono::duration<double>(Clock::now() - start).count();
}

// The start screen of kSeed: 24 items, the first row selected, browsing.
bool browsingAtStart(const Screen& s) {
  return status(s) == "24 items" && markedRow(s) == 5 && !s.contains("Filter:");
}

::testing::AssertionResult waitStarted(Session& s, std::chrono::milliseconds limit = 60s) {
  return s.waitFor("the start screen, browsing", browsingAtStart, limit);
}

// "j" moves the selection to the second row: the program is up and reads keys.
::testing::AssertionResult stillTakesKeys(Session& s) {
  s.send("j");
  return s.waitFor("the second row selected", [](const Screen& sc) { return markedRow(sc) == 8; });
}

// Each piece its own read (the gap is the link's, not a wait for anything),
// well within the time the start of an answer waits for its rest.
void sendInPieces(Session& s, const std::vector<std::string>& pieces) {
  for (const std::string& piece : pieces) {
    s.send(piece);
    std::this_thread::sleep_for(20ms);
  }
}

std::vector<std::string> bytesOf(const std::string& text) {
  std::vector<std::string> out;
  for (const char c : text) out.emplace_back(1, c);
  return out;
}

// ---- answers are never keys ---------------------------------------------------------

struct AnswerCase {
  const char* name;
  Replies replies;
  // The answer to a query in place of the usual one (by kind and number).
  std::function<std::optional<std::string>(std::string_view, std::size_t)> answer;
  // Sent once the start screen shows: answers after their questions gave up.
  std::vector<std::string> late;
};

void PrintTo(const AnswerCase& c, std::ostream* os) { *os << c.name; }

// Every letter of these would be a key: "a" adds an item, "j" and "k"
// move, "/" opens the filter, ESC quits.
const std::string kLateAnswer = "\x1b]11;rgb:aaaa/aaaa/aaaa\x1b\\\x1b[24;80R";

class Answers : public ::testing::TestWithParam<AnswerCase> {};

TEST_P(Answers, NeverReachTheList) {
  const AnswerCase& c = GetParam();
  Options o = seededApp();
  o.replies = c.replies;
  o.answer = c.answer;
  const auto start = Clock::now();
  Session s(o);
  ASSERT_TRUE(waitStarted(s));
  const double started = secondsSince(start);
  sendInPieces(s, c.late);
  // A key after them: once it has acted, whatever came before it has too.
  // Had any of the answer reached the list, it would hold more items, show
  // the filter, or have quit.
  s.send("j");
  EXPECT_TRUE(s.waitFor("24 items, the second row selected, browsing", [](const Screen& sc) {
    return status(sc) == "24 items" && markedRow(sc) == 8 && !sc.contains("Filter:");
  }));
  std::cout << c.name << ": start screen after " << started
            << " s; 24 items, the selection and browsing kept\n";
  RecordProperty("start_ms", static_cast<int>(started * 1000));
  s.send("q");
  ASSERT_TRUE(s.waitForExit());
  EXPECT_EQ(*s.exitStatus(), (ExitStatus{true, 0, 0})) << s.exitStatus()->describe();
  EXPECT_TRUE(s.terminalRestored());
}

// The answer to the last question of the start (the background, as the
// cache asks for it), after which nothing reads answers but the keys: the
// seventh query, after OSC 11, CPR, OSC 11, CPR, OSC 10, CPR.
std::function<std::optional<std::string>(std::string_view, std::size_t)> lastColourAnswer(std::string reply) {
  return [reply = std::move(reply)](std::string_view kind, std::size_t index) -> std::optional<std::string> {
    if (kind == "OSC 11" && index == 6) return reply;
    return std::nullopt;
  };
}

INSTANTIATE_TEST_SUITE_P(
    Terminals, Answers,
    ::testing::Values(AnswerCase{"malformed",
                                 Replies::answer,
                                 lastColourAnswer("\x1b]11;rgba:aaaa/aaaa/aaaa/aajj\x1b\\"),
                                 {}},
                      AnswerCase{"overLong",
                                 Replies::answer,
                                 lastColourAnswer("\x1b]11;rgb:aaaa/aaaa/aaaa/aaaa/aaaa/aaaa/jjjj\x1b\\"),
                                 {}},
                      AnswerCase{"colourWithoutPosition",
                                 Replies::answer,
                                 [](std::string_view kind, std::size_t) -> std::optional<std::string> {
                                   if (kind == "CPR") return std::string();
                                   return std::nullopt;
                                 },
                                 {}},
                      // A terminal too slow for the time-out: both answers of the first
                      // exchange arrive after it, in pieces or a byte at a time.
                      AnswerCase{"lateInPieces",
                                 Replies::silent,
                                 {},
                                 {"\x1b]11;rgb:aa", "aa/aaaa/aa", "aa\x1b", "\\\x1b[24",
                                  ";80R\x1b]11;rgb:aaaa/aaaa/aaaa\a", "\x1b[", "24;80R"}},
                      AnswerCase{"lateByteByByte", Replies::silent, {}, bytesOf(kLateAnswer + kLateAnswer)}),
    [](const auto& p) { return std::string(p.param.name); });

// ---- signals at every stage ---------------------------------------------------------

enum class Stage { running, question };

struct SignalCase {
  const char* name;
  Stage stage;
  int signal;
  ExitStatus status;
};

void PrintTo(const SignalCase& c, std::ostream* os) { *os << c.name; }

class Signals : public ::testing::TestWithParam<SignalCase> {};

// Running, interrupt, termination and hang-up end the run as the quit keys
// do; quit and broken pipe end the process as they would, the terminal put
// back first. During the start-up question (a terminal that never answers)
// each ends the process, with the mode the question changed put back.
TEST_P(Signals, LeaveTheTerminalRestored) {
  const SignalCase& c = GetParam();
  const rlimit noCore{0, 0};
  ASSERT_EQ(::setrlimit(RLIMIT_CORE, &noCore), 0);  // inherited: no core file from SIGQUIT
  Options o = seededApp();
  if (c.stage == Stage::question) o.replies = Replies::silent;
  Session s(o);
  if (c.stage == Stage::question) {
    ASSERT_TRUE(s.waitFor("the first question", [&s](const Screen&) { return !s.queries().empty(); }));
  } else {
    ASSERT_TRUE(waitStarted(s));
  }
  s.signal(c.signal);
  ASSERT_TRUE(s.waitForExit(30s));
  EXPECT_EQ(*s.exitStatus(), c.status) << s.exitStatus()->describe();
  EXPECT_TRUE(s.terminalRestored());
}

constexpr ExitStatus kQuit{true, 0, 0};
constexpr ExitStatus killedBy(int signal) { return {false, -1, signal}; }

INSTANTIATE_TEST_SUITE_P(
    Stages, Signals,
    ::testing::Values(SignalCase{"running_INT", Stage::running, SIGINT, kQuit},
                      SignalCase{"running_TERM", Stage::running, SIGTERM, kQuit},
                      SignalCase{"running_HUP", Stage::running, SIGHUP, kQuit},
                      SignalCase{"running_QUIT", Stage::running, SIGQUIT, killedBy(SIGQUIT)},
                      SignalCase{"running_PIPE", Stage::running, SIGPIPE, killedBy(SIGPIPE)},
                      SignalCase{"question_INT", Stage::question, SIGINT, killedBy(SIGINT)},
                      SignalCase{"question_TERM", Stage::question, SIGTERM, killedBy(SIGTERM)},
                      SignalCase{"question_HUP", Stage::question, SIGHUP, killedBy(SIGHUP)},
                      SignalCase{"question_QUIT", Stage::question, SIGQUIT, killedBy(SIGQUIT)},
                      SignalCase{"question_PIPE", Stage::question, SIGPIPE, killedBy(SIGPIPE)}),
    [](const auto& p) { return std::string(p.param.name); });

// ---- stop and continue --------------------------------------------------------------

// ctrl+z typed is a key (raw mode raises no signal); SIGTSTP puts the
// terminal back and stops; after "fg" the mode, the alternate screen and
// the whole screen are back, and "j" acts.
TEST(StopAndContinue, RestoresWhileStoppedAndTakesTheTerminalBack) {
  Options o = seededApp();
  o.jobControl = true;
  Session s(o);
  ASSERT_TRUE(waitStarted(s));
  s.send("\x1a");  // ctrl+z
  ASSERT_TRUE(stillTakesKeys(s)) << "ctrl+z typed stops nothing";
  s.send("k");
  ASSERT_TRUE(s.waitFor("the first row selected again", [](const Screen& sc) { return markedRow(sc) == 5; }));

  s.signal(SIGTSTP);
  ASSERT_TRUE(s.waitForStop());
  EXPECT_TRUE(s.waitFor("the terminal restored while stopped", [&s](const Screen& sc) {
    return !sc.altScreen() && sc.cursorVisible() && test_support::sameMode(s.currentMode(), s.modeBefore());
  })) << test_support::describeMode(s.currentMode());

  s.resumeJob();
  ASSERT_TRUE(s.waitFor("the list back on the alternate screen", [&s](const Screen& sc) {
    return sc.altScreen() && !sc.cursorVisible() && browsingAtStart(sc) &&
           !test_support::sameMode(s.currentMode(), s.modeBefore());
  }));
  EXPECT_TRUE(stillTakesKeys(s));
  s.send("q");
  ASSERT_TRUE(s.waitForExit());
  EXPECT_EQ(*s.exitStatus(), kQuit) << s.exitStatus()->describe();
  EXPECT_TRUE(s.terminalRestored());
}

// ---- a hang-up ends the run -----------------------------------------------------------

struct HangUpCase {
  const char* name;
  std::vector<int> ignored;
};

void PrintTo(const HangUpCase& c, std::ostream* os) { *os << c.name; }

class HangUp : public ::testing::TestWithParam<HangUpCase> {};

// The window closes: with SIGHUP caught, or ignored (nohup) so that only
// the end of the terminal's input tells, the run ends.
TEST_P(HangUp, EndsTheRun) {
  Options o = seededApp();
  o.ignoredSignals = GetParam().ignored;
  Session s(o);
  ASSERT_TRUE(waitStarted(s));
  const auto start = Clock::now();
  s.hangUp();
  ASSERT_TRUE(s.waitForExit(30s));
  const double seconds = secondsSince(start);
  EXPECT_EQ(*s.exitStatus(), kQuit) << s.exitStatus()->describe();
  std::cout << GetParam().name << ": ended " << seconds << " s after the hang-up\n";
  RecordProperty("end_ms", static_cast<int>(seconds * 1000));
}

INSTANTIATE_TEST_SUITE_P(Dispositions, HangUp,
                         ::testing::Values(HangUpCase{"caught", {}}, HangUpCase{"ignored", {SIGHUP}}),
                         [](const auto& p) { return std::string(p.param.name); });

// ---- a character split by a slow link -----------------------------------------------------

TEST(SlowLink, ACharacterSplitByTwoHundredMillisecondsIsTypedWhole) {
  Session s(seededApp());
  ASSERT_TRUE(waitStarted(s));
  s.send("/");
  ASSERT_TRUE(s.waitForText("Filter:"));
  s.send("\xc3");
  std::this_thread::sleep_for(200ms);  // the link's delay between the two bytes
  s.send("\xa9");
  EXPECT_TRUE(s.waitForText("Filter: é"));
  EXPECT_FALSE(s.exitStatus().has_value());
  s.send("\x1b");
  ASSERT_TRUE(s.waitForNoText("Filter:"));
  s.send("q");
  ASSERT_TRUE(s.waitForExit());
  EXPECT_EQ(*s.exitStatus(), kQuit) << s.exitStatus()->describe();
}

// ---- one paste at a time ----------------------------------------------------------------

// The pids of the commands a slow stand-in noted as it started.
std::vector<pid_t> startedCommands(const std::string& log) {
  std::ifstream in(log);
  std::vector<pid_t> pids;
  for (pid_t pid = 0; in >> pid;) pids.push_back(pid);
  return pids;
}

// 20 ctrl+v while the first paste's command still runs start no other; the
// one running is ended when the program quits.
TEST(Paste, OneCommandAtATimeAndNoneLeftAfterQuitting) {
  StandIns standIns;
  const std::string log = standIns.path() + "/started";
  standIns.pasteCommand("echo $$ >> '" + log + "'\nexec sleep 30");
  Options o = seededApp(standIns.environment());
  Session s(o);
  ASSERT_TRUE(waitStarted(s));
  s.send("/");
  ASSERT_TRUE(s.waitForText("Filter:"));
  s.send("\x16");
  ASSERT_TRUE(s.waitFor("the first command started",
                        [&log](const Screen&) { return !startedCommands(log).empty(); }));
  for (int press = 1; press < 20; ++press) s.send("\x16");
  // A key after the presses: once it shows, every press before it was handled.
  s.send("x");
  ASSERT_TRUE(s.waitForText("Filter: x"));
  const std::vector<pid_t> started = startedCommands(log);
  EXPECT_EQ(started.size(), 1U) << "commands started by 20 presses";
  s.send("\x1b");
  ASSERT_TRUE(s.waitForNoText("Filter:"));
  s.send("q");
  ASSERT_TRUE(s.waitForExit());
  EXPECT_EQ(*s.exitStatus(), kQuit) << s.exitStatus()->describe();
  EXPECT_TRUE(s.terminalRestored());
  for (const pid_t pid : started) {
    EXPECT_EQ(::kill(pid, 0), -1) << "command " << pid << " left running";
    EXPECT_EQ(errno, ESRCH);
  }
  std::cout << "20 ctrl+v with a slow clipboard command: " << started.size()
            << " command started, none left after quitting\n";
  RecordProperty("commands", static_cast<int>(started.size()));
}

}  // namespace
}  // namespace vantor::screen
