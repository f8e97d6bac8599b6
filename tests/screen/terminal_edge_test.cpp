// The real programs at their edge with the terminal, in a pseudo-terminal:
// answers that are malformed, too long, late or in pieces never become
// keys; keys split across reads are typed whole, and strings, cancelled
// sequences and focus reports between keys are no keys; every signal that
// ends the process, at start-up too, leaves the terminal restored; a stop
// restores it and a continue takes it back; a hang-up ends the run, and so
// does a signal while the terminal reads nothing; a character split by a
// slow link is typed whole; one paste at a time; an output that cannot be
// written, and a window far too large. vantor and, where the case is the
// terminal's and not the grocery list's, vantor-pick. Each test prints its
// figure for docs/RELIABILITY.md; none asserts a time beyond the bounds an
// issue names.

#include <sys/resource.h>
#include <sys/time.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <fstream>
#include <iostream>
#include <optional>
#include <random>
#include <string>
#include <thread>
#include <tuple>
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

// Each piece its own read (the gap is the link's, not a wait for anything).
void sendInPieces(Session& s, const std::vector<std::string>& pieces, std::chrono::milliseconds gap = 20ms) {
  for (const std::string& piece : pieces) {
    s.send(piece);
    std::this_thread::sleep_for(gap);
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
  std::chrono::milliseconds gap = 20ms;  // between the late pieces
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
  sendInPieces(s, c.late, c.gap);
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
                      AnswerCase{"lateByteByByte", Replies::silent, {}, bytesOf(kLateAnswer + kLateAnswer)},
                      // Late, in two reads 100 ms apart: far longer than a key's
                      // sequence waits, but a string is read to its end.
                      AnswerCase{"lateInTwoReads",
                                 Replies::silent,
                                 {},
                                 {"\x1b]11;rgb:aaaa/aa", "aa/aaaa\x1b\\\x1b[24;80R"},
                                 100ms},
                      // Far past every bound, in the question's own time.
                      AnswerCase{"seventyThousandBytes",
                                 Replies::answer,
                                 lastColourAnswer("\x1b]11;rgb:" + std::string(70'000, 'a') + "\x1b\\"),
                                 {}}),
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

// ---- both programs -----------------------------------------------------------------------

enum class Program { vantor, pick };

std::string nameOf(Program p) { return p == Program::vantor ? "vantor" : "pick"; }

// The programs a case of the terminal's runs in: the picker where it is built.
std::vector<Program> programs() {
#ifdef VANTOR_PICK
  return {Program::vantor, Program::pick};
#else
  return {Program::vantor};
#endif
}

constexpr int kPickLines = 100;

Options optionsFor(Program p) {
  if (p == Program::vantor) return seededApp();
  Options o;
#ifdef VANTOR_PICK
  o.program = VANTOR_PICK;
#endif
  o.pipeStdin = true;
  o.captureStdout = true;
  return o;
}

// The picker's lines: "line 000" to "line 099".
std::string pickLines() {
  std::string lines;
  for (int i = 0; i < kPickLines; ++i) {
    const std::string number = std::to_string(i);
    lines += "line " + std::string(3 - number.size(), '0') + number + "\n";
  }
  return lines;
}

// The index of the selected item: the grocery's in the start items, the
// picker's line number; -1 when none shows.
int selectedIndex(const Screen& s, Program p) {
  if (p == Program::vantor) {
    const int row = markedRow(s);
    if (row < 0) return -1;
    const std::string line = s.line(row);
    const std::size_t bar = line.find("\u2502 ");
    if (bar == std::string::npos) return -1;
    const std::string title = line.substr(bar + std::string("\u2502 ").size());
    for (std::size_t i = 0; i < kStartItems.size(); ++i) {
      if (kStartItems[i].title == title) return static_cast<int>(i);
    }
    return -1;
  }
  for (int r = 0; r < s.rows(); ++r) {
    const std::string line = s.line(r);
    if (line.starts_with("\u2502 line ")) return std::stoi(line.substr(line.size() - 3));
  }
  return -1;
}

// The filter text as the filter line shows it.
std::string filterText(const Screen& s, Program p) {
  const std::string prompt = p == Program::vantor ? "    Filter:" : "  Filter:";
  const std::string line = s.line(p == Program::vantor ? 1 : 0);
  if (!line.starts_with(prompt)) return "(no filter line: " + line + ")";
  // The screen line ends at its last character: an empty filter leaves no blank.
  return line.size() > prompt.size() ? line.substr(prompt.size() + 1) : "";
}

// Started and showing its items, the first selected.
::testing::AssertionResult start(Session& s, Program p, std::chrono::milliseconds limit = 60s) {
  if (p == Program::vantor) return waitStarted(s, limit);
  s.writeStdin(pickLines());
  s.closeStdin();
  return s.waitFor(
      "the lines, the first selected",
      [](const Screen& sc) { return sc.line(2) == "  100 lines" && selectedIndex(sc, Program::pick) == 0; },
      limit);
}

// Leaves with ctrl+c and checks the way out.
void leave(Session& s, Program p) {
  s.send("\x03");
  ASSERT_TRUE(s.waitForExit());
  const ExitStatus expected = p == Program::vantor ? ExitStatus{true, 0, 0} : ExitStatus{true, 130, 0};
  EXPECT_EQ(*s.exitStatus(), expected) << s.exitStatus()->describe();
  EXPECT_TRUE(s.terminalRestored());
}

// ---- keys split across reads ------------------------------------------------------------------

struct Piece {
  std::string bytes;
  std::chrono::microseconds gapAfter{0};  // before the next piece
};

struct SplitCase {
  const char* name;
  std::vector<Piece> pieces;
  int downs = 0;  // what the pieces hold, in order: downs, then ups
  int ups = 0;
};

void PrintTo(const SplitCase& c, std::ostream* os) { *os << c.name; }

// 30 down-arrows and 10 up-arrows in random pieces of 1 to 16 bytes, 2 ms
// apart, cut anywhere, after an ESC too.
std::vector<Piece> arrowsInRandomPieces() {
  std::string arrows;
  for (int i = 0; i < 30; ++i) arrows += "\x1b[B";
  for (int i = 0; i < 10; ++i) arrows += "\x1b[A";
  std::mt19937 random(23);
  std::vector<Piece> pieces;
  for (std::size_t at = 0; at < arrows.size();) {
    const std::size_t length = std::uniform_int_distribution<std::size_t>(1, 16)(random);
    pieces.push_back({arrows.substr(at, length), 2ms});
    at += length;
  }
  return pieces;
}

// Well within the 25 ms a sequence waits for its rest; a gap the test could
// not keep (a loaded machine) says nothing, and the case runs again.
constexpr auto kLongestGap = 22ms;

class SplitSequences : public ::testing::TestWithParam<std::tuple<Program, SplitCase>> {};

// The pieces arrive as the reads of a slow link or a key held down; the
// selection moves as the arrows say, and the program keeps running.
TEST_P(SplitSequences, MoveTheSelection) {
  // Named, not bound: a lambda cannot capture a structured binding here.
  const Program program = std::get<0>(GetParam());
  const SplitCase& c = std::get<1>(GetParam());
  const int last = program == Program::vantor ? static_cast<int>(kStartItems.size()) - 1 : kPickLines - 1;
  const int expected = std::min(c.downs, last) - c.ups;
  for (int attempt = 0; attempt < 3; ++attempt) {
    Session s(optionsFor(program));
    ASSERT_TRUE(start(s, program));
    auto widest = Clock::duration::zero();
    for (const Piece& piece : c.pieces) {
      const auto sent = Clock::now();
      s.send(piece.bytes);
      // The gap kept by watching the clock, not by sleeping past it.
      while (Clock::now() - sent < piece.gapAfter) std::this_thread::yield();
      widest = std::max(widest, Clock::now() - sent);
    }
    if (widest > kLongestGap) {
      std::cout << c.name << ": a gap of " << std::chrono::duration<double, std::milli>(widest).count()
                << " ms kept badly, again\n";
      continue;
    }
    EXPECT_TRUE(s.waitFor("item " + std::to_string(expected) + " selected",
                          [&](const Screen& sc) { return selectedIndex(sc, program) == expected; }));
    EXPECT_FALSE(s.exitStatus().has_value()) << "the program ended: " << s.exitStatus()->describe();
    leave(s, program);
    return;
  }
  GTEST_SKIP() << "the machine kept no gap below " << kLongestGap.count() << " ms in 3 attempts";
}

INSTANTIATE_TEST_SUITE_P(
    Reads, SplitSequences,
    ::testing::Combine(::testing::ValuesIn(programs()),
                       ::testing::Values(SplitCase{"escThenTheRestAfter1ms", {{"\x1b", 1ms}, {"[B"}}, 1, 0},
                                         SplitCase{"escThenTheRestAfter5ms", {{"\x1b", 5ms}, {"[B"}}, 1, 0},
                                         SplitCase{"escThenTheRestAfter20ms", {{"\x1b", 20ms}, {"[B"}}, 1, 0},
                                         SplitCase{"ss3InTwoWrites", {{"\x1bO"}, {"B"}}, 1, 0},
                                         SplitCase{"fortyArrowsInRandomPieces", arrowsInRandomPieces(), 30,
                                                   10})),
    [](const auto& p) { return nameOf(std::get<0>(p.param)) + "_" + std::get<1>(p.param).name; });

// ---- alt on one character -------------------------------------------------------------------

// ESC and one character in one write is alt on that character alone: in
// vantor alt+x does nothing and the three "j" move three rows; in the picker
// alt+b goes a word back, so "bad" is typed before "hello".
TEST(AltOnOneCharacter, TheRestOfTheWriteIsKeys) {
  for (const Program program : programs()) {
    SCOPED_TRACE(nameOf(program));
    Session s(optionsFor(program));
    ASSERT_TRUE(start(s, program));
    if (program == Program::vantor) {
      s.send("\x1bxjjj");
      EXPECT_TRUE(s.waitFor("the fourth item selected",
                            [](const Screen& sc) { return selectedIndex(sc, Program::vantor) == 3; }));
    } else {
      s.send(
          "hello\x1b"
          "bbad");
      EXPECT_TRUE(s.waitFor("the filter \"badhello\"",
                            [](const Screen& sc) { return filterText(sc, Program::pick) == "badhello"; }));
    }
    leave(s, program);
  }
}

// ---- strings, cancelled sequences and focus reports between keys ------------------------------

struct BetweenCase {
  const char* name;
  std::string input;
  std::string typed;  // the filter it leaves
};

void PrintTo(const BetweenCase& c, std::ostream* os) { *os << c.name; }

class BetweenKeys : public ::testing::TestWithParam<std::tuple<Program, BetweenCase>> {};

TEST_P(BetweenKeys, LeaveExactlyTheTypedFilter) {
  const Program program = std::get<0>(GetParam());
  const BetweenCase& c = std::get<1>(GetParam());
  Session s(optionsFor(program));
  ASSERT_TRUE(start(s, program));
  if (program == Program::vantor) {
    s.send("/");
    ASSERT_TRUE(s.waitFor("the filter open",
                          [](const Screen& sc) { return filterText(sc, Program::vantor).empty(); }));
  }
  s.send(c.input);
  // A key after them: once it shows, everything before it was handled.
  s.send("z");
  EXPECT_TRUE(s.waitFor("the filter \"" + c.typed + "z\"",
                        [&](const Screen& sc) { return filterText(sc, program) == c.typed + "z"; }));
  leave(s, program);
}

INSTANTIATE_TEST_SUITE_P(
    Inputs, BetweenKeys,
    ::testing::Combine(::testing::ValuesIn(programs()),
                       ::testing::Values(BetweenCase{"osc", "ab\x1b]0;x\acdefgh", "abcdefgh"},
                                         BetweenCase{"dcs", "ab\x1bP1$r0m\x1b\\cd", "abcd"},
                                         BetweenCase{"apc", "ab\x1b_Gi=31;OK\x1b\\cd", "abcd"},
                                         BetweenCase{"can",
                                                     "ab\x1b[1\x18"
                                                     "cd",
                                                     "abcd"},
                                         BetweenCase{"focus", "ab\x1b[Icd\x1b[Oef", "abcdef"})),
    [](const auto& p) { return nameOf(std::get<0>(p.param)) + "_" + std::get<1>(p.param).name; });

// ---- every signal that ends the process -------------------------------------------------------

enum class Where { vantorRunning, vantorQuestion, pickRunning };

std::string nameOf(Where w) {
  switch (w) {
    case Where::vantorRunning:
      return "vantor";
    case Where::vantorQuestion:
      return "vantorQuestion";
    case Where::pickRunning:
      return "pick";
  }
  return "?";
}

struct NamedSignal {
  const char* name;
  int signal;
};

void PrintTo(const NamedSignal& c, std::ostream* os) { *os << c.name; }

// The signals beyond INT, TERM, HUP, QUIT and PIPE whose default action
// ends the process, as this system has them.
std::vector<NamedSignal> endingSignals() {
  std::vector<NamedSignal> out = {{"USR1", SIGUSR1},     {"USR2", SIGUSR2}, {"ALRM", SIGALRM},
                                  {"VTALRM", SIGVTALRM}, {"PROF", SIGPROF}, {"XCPU", SIGXCPU},
                                  {"XFSZ", SIGXFSZ},     {"SYS", SIGSYS},   {"TRAP", SIGTRAP}};
#if defined(__linux__)
  out.insert(out.end(), {{"IO", SIGIO}, {"PWR", SIGPWR}, {"STKFLT", SIGSTKFLT}});
#endif
#if defined(SIGRTMIN) && defined(SIGRTMAX)
  out.insert(out.end(), {{"RTMIN", SIGRTMIN}, {"RTMAX", SIGRTMAX}});
#endif
  return out;
}

std::vector<Where> signalStages() {
  std::vector<Where> out = {Where::vantorRunning, Where::vantorQuestion};
#ifdef VANTOR_PICK
  out.push_back(Where::pickRunning);
#endif
  return out;
}

class EndingSignals : public ::testing::TestWithParam<std::tuple<Where, NamedSignal>> {};

// Running, or asking its start-up question of a terminal that never
// answers: the mode, the screen and the cursor are put back, and the
// process ends by that very signal.
TEST_P(EndingSignals, RestoreTheTerminalAndEndTheProcessByThem) {
  const Where where = std::get<0>(GetParam());
  const NamedSignal& named = std::get<1>(GetParam());
  const rlimit noCore{0, 0};
  ASSERT_EQ(::setrlimit(RLIMIT_CORE, &noCore), 0);  // inherited: no core file
  const Program program = where == Where::pickRunning ? Program::pick : Program::vantor;
  Options o = optionsFor(program);
  if (where == Where::vantorQuestion) o.replies = Replies::silent;
  Session s(o);
  if (where == Where::vantorQuestion) {
    ASSERT_TRUE(s.waitFor("the first question", [&s](const Screen&) { return !s.queries().empty(); }));
  } else {
    ASSERT_TRUE(start(s, program));
  }
  s.signal(named.signal);
  ASSERT_TRUE(s.waitForExit(30s));
  EXPECT_EQ(*s.exitStatus(), killedBy(named.signal)) << s.exitStatus()->describe();
  EXPECT_TRUE(s.terminalRestored());
}

INSTANTIATE_TEST_SUITE_P(Each, EndingSignals,
                         ::testing::Combine(::testing::ValuesIn(signalStages()),
                                            ::testing::ValuesIn(endingSignals())),
                         [](const auto& p) {
                           return nameOf(std::get<0>(p.param)) + "_" + std::get<1>(p.param).name;
                         });

// ---- a terminal that stops reading ----------------------------------------------------------

// The terminal reads nothing (a frozen client): the program's output fills
// what the terminal holds and its writes would wait. SIGTERM still ends the
// run, within a second, with the mode put back.
TEST(StoppedTerminal, SigtermEndsTheRunWithinASecond) {
  for (const Program program : programs()) {
    SCOPED_TRACE(nameOf(program));
    Options o = optionsFor(program);
    o.rows = 60;
    o.cols = 200;
    Session s(o);
    if (program == Program::vantor) {
      ASSERT_TRUE(s.waitFor("the start screen", [](const Screen& sc) { return status(sc) == "24 items"; }));
    } else {
      s.writeStdin(pickLines());
      s.closeStdin();
      ASSERT_TRUE(s.waitForText("100 lines"));
    }
    // Keys that redraw most lines, until what the terminal holds stops
    // growing: the program's writes no longer go anywhere.
    const std::vector<std::string> redraw = program == Program::vantor
                                                ? std::vector<std::string>{"T"}
                                                : std::vector<std::string>{"\x1b[6~", "\x1b[5~"};
    std::size_t before = s.unread();
    int still = 0;
    for (std::size_t key = 0; key < 2000 && still < 5; ++key) {
      s.send(redraw[key % redraw.size()]);
      const auto sent = Clock::now();
      while (s.unread() == before && Clock::now() - sent < 50ms) std::this_thread::yield();
      still = s.unread() == before ? still + 1 : 0;
      before = s.unread();
    }
    ASSERT_EQ(still, 5) << "the output never stopped: " << before << " bytes unread";
    const auto signalled = Clock::now();
    s.signal(SIGTERM);
    ASSERT_TRUE(s.waitForExitUnread(10s));
    const double seconds = secondsSince(signalled);
    EXPECT_LT(seconds, 1.0);
    const ExitStatus expected =
        program == Program::vantor ? ExitStatus{true, 0, 0} : ExitStatus{true, 130, 0};
    EXPECT_EQ(*s.exitStatus(), expected) << s.exitStatus()->describe();
    EXPECT_TRUE(test_support::sameMode(s.currentMode(), s.modeBefore()))
        << test_support::describeMode(s.currentMode());
    std::cout << nameOf(program) << ": " << before << " bytes left unread; SIGTERM ended the run after "
              << seconds << " s\n";
    RecordProperty(nameOf(program) + "_end_ms", static_cast<int>(seconds * 1000));
  }
}

// ---- an output that cannot be written ------------------------------------------------------------

// Standard output on a device that takes nothing: the run ends at once with
// the error, status 1, instead of running blind; the error line, which
// cannot go to standard output, comes on standard error.
TEST(OutputError, OnDevFullTheRunEndsWithStatus1AndTheError) {
  if (::access("/dev/full", W_OK) != 0) GTEST_SKIP() << "no /dev/full here";
  Options o = seededApp();
  const std::string program = o.program;
  o.program = "/bin/sh";
  o.args = {"-c", "exec \"$0\" >/dev/full", program};
  Session s(o);
  ASSERT_TRUE(s.waitForExit(30s));
  EXPECT_EQ(*s.exitStatus(), (ExitStatus{true, 1, 0})) << s.exitStatus()->describe();
  EXPECT_TRUE(s.waitForText("Error running program: write: No space left on device"));
  EXPECT_TRUE(test_support::sameMode(s.currentMode(), s.modeBefore()));
}

// ---- a window far too large -------------------------------------------------------------------

// The largest resident size of the children reaped so far, in MiB.
double largestChildMib() {
  rusage usage{};
  ::getrusage(RUSAGE_CHILDREN, &usage);
#if defined(__APPLE__)
  return static_cast<double>(usage.ru_maxrss) / (1024.0 * 1024.0);  // bytes
#else
  return static_cast<double>(usage.ru_maxrss) / 1024.0;  // KiB
#endif
}

// 65535 x 65535 cells is taken as the largest window drawn for: the frame
// is bounded, the memory stays small, and esc still ends the run.
TEST(HugeWindow, IsBoundedAndEscStillEndsTheRun) {
  for (const Program program : programs()) {
    SCOPED_TRACE(nameOf(program));
    Session s(optionsFor(program));
    ASSERT_TRUE(start(s, program));
    const std::size_t drawn = s.output().size();
    s.setWindowSize(65535, 65535);
    // The whole screen drawn again for the new size, line by line.
    ASSERT_TRUE(s.waitFor(
        "the repaint for the new size",
        [&](const Screen& sc) {
          const std::string_view since = std::string_view(sc.output()).substr(drawn);
          std::size_t lines = 0;
          for (std::size_t at = since.find("\x1b[2K"); at != std::string_view::npos;
               at = since.find("\x1b[2K", at + 1)) {
            ++lines;
          }
          return lines >= 24;
        },
        60s));
    s.send("\x1b");
    ASSERT_TRUE(s.waitForExit(30s));
    const ExitStatus expected =
        program == Program::vantor ? ExitStatus{true, 0, 0} : ExitStatus{true, 130, 0};
    EXPECT_EQ(*s.exitStatus(), expected) << s.exitStatus()->describe();
    const double mib = largestChildMib();
    EXPECT_LT(mib, 512.0);
    std::cout << nameOf(program) << " at 65535x65535: largest resident size so far " << mib << " MiB\n";
    RecordProperty(nameOf(program) + "_mib", static_cast<int>(mib));
  }
}

}  // namespace
}  // namespace vantor::screen
