// Signals delivered as bytes on a self-pipe, chained to earlier handlers, and
// the terminal put back on every signal that ends or stops the process.

#include <vantor/term/signals.hpp>
#include <vantor/term/wait.hpp>

#include <gtest/gtest.h>

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <csignal>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "term_test_support.hpp"

namespace vantor::term {
namespace {

constexpr int kHandled[] = {SIGINT, SIGTERM, SIGHUP, SIGWINCH, SIGCONT};

// The next signal on the pipe, waiting for it as the event loop does (a
// sanitizer may deliver a raised signal late); nullopt after 20 s.
std::optional<Signal> nextSignal(SignalPipe& pipe) {
  const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  const int fds[] = {pipe.fd()};
  while (std::chrono::steady_clock::now() < limit) {
    if (const std::optional<Signal> signal = pipe.take()) return signal;
    (void)waitReadable(fds, std::chrono::milliseconds(100));
  }
  return std::nullopt;
}

volatile std::sig_atomic_t plainCalls = 0;
volatile std::sig_atomic_t plainLast = 0;
volatile std::sig_atomic_t infoCalls = 0;
volatile std::sig_atomic_t infoSigno = 0;

extern "C" void countPlain(int signo) {
  plainCalls = plainCalls + 1;
  plainLast = signo;
}
extern "C" void countInfo(int signo, siginfo_t* info, void*) {
  infoCalls = infoCalls + 1;
  infoSigno = info != nullptr ? info->si_signo : -signo;
}

struct sigaction current(int signo) {
  struct sigaction action {};
  ::sigaction(signo, nullptr, &action);
  return action;
}

void setPlain(int signo, void (*handler)(int)) {
  struct sigaction action {};
  action.sa_handler = handler;
  sigemptyset(&action.sa_mask);
  ASSERT_EQ(::sigaction(signo, &action, nullptr), 0);
}

// Every test leaves the dispositions as it found them.
class SignalPipeTest : public ::testing::Test {
 protected:
  void SetUp() override {
    for (int i = 0; i < 5; ++i) ::sigaction(kHandled[i], nullptr, &saved_[i]);
    plainCalls = 0;
    plainLast = 0;
    infoCalls = 0;
    infoSigno = 0;
  }
  void TearDown() override {
    for (int i = 0; i < 5; ++i) ::sigaction(kHandled[i], &saved_[i], nullptr);
  }
  static SignalPipe install() {
    Error error;
    auto pipe = SignalPipe::install(error);
    if (!pipe) throw std::runtime_error(error.message);
    return std::move(*pipe);
  }

 private:
  struct sigaction saved_[5]{};
};

struct SignalCase {
  const char* name;
  int signo;
  Signal expected;
};

class EachSignal : public SignalPipeTest, public ::testing::WithParamInterface<SignalCase> {};

TEST_P(EachSignal, ArrivesOnThePipeIsChainedAndTheOldHandlerComesBack) {
  const SignalCase& c = GetParam();
  setPlain(c.signo, countPlain);
  {
    SignalPipe pipe = install();
    ASSERT_EQ(::raise(c.signo), 0);
    EXPECT_EQ(nextSignal(pipe), c.expected);
    EXPECT_EQ(plainCalls, 1) << "the earlier handler must run too";
    EXPECT_EQ(plainLast, c.signo);
  }
  EXPECT_EQ(current(c.signo).sa_handler, &countPlain);
  ASSERT_EQ(::raise(c.signo), 0);
  EXPECT_EQ(plainCalls, 2);
}

INSTANTIATE_TEST_SUITE_P(Signals, EachSignal,
                         ::testing::Values(SignalCase{"interrupt", SIGINT, Signal::interrupt},
                                           SignalCase{"terminate", SIGTERM, Signal::terminate},
                                           SignalCase{"hangUp", SIGHUP, Signal::hangUp},
                                           SignalCase{"windowChange", SIGWINCH, Signal::windowChange}),
                         [](const auto& param) { return std::string(param.param.name); });

TEST_F(SignalPipeTest, ChainsToAnInfoHandlerWithItsInformation) {
  struct sigaction action {};
  action.sa_sigaction = countInfo;
  action.sa_flags = SA_SIGINFO;
  sigemptyset(&action.sa_mask);
  ASSERT_EQ(::sigaction(SIGWINCH, &action, nullptr), 0);
  {
    SignalPipe pipe = install();
    ASSERT_EQ(::raise(SIGWINCH), 0);
    EXPECT_EQ(nextSignal(pipe), Signal::windowChange);
    EXPECT_EQ(infoCalls, 1);
    EXPECT_EQ(infoSigno, SIGWINCH);
  }
  const auto back = current(SIGWINCH);
  EXPECT_NE(back.sa_flags & SA_SIGINFO, 0);
  EXPECT_EQ(back.sa_sigaction, &countInfo);
}

TEST_F(SignalPipeTest, IgnoredSignalIsDeliveredButStaysIgnoredAfterwards) {
  setPlain(SIGINT, SIG_IGN);
  {
    SignalPipe pipe = install();
    ASSERT_EQ(::raise(SIGINT), 0);  // the process survives: SIG_IGN is not "called"
    EXPECT_EQ(nextSignal(pipe), Signal::interrupt);
  }
  EXPECT_EQ(current(SIGINT).sa_handler, SIG_IGN);
}

TEST_F(SignalPipeTest, SignalsQueueInOrder) {
  setPlain(SIGINT, countPlain);
  setPlain(SIGTERM, countPlain);
  SignalPipe pipe = install();
  ASSERT_EQ(::raise(SIGWINCH), 0);
  ASSERT_EQ(::raise(SIGTERM), 0);
  ASSERT_EQ(::raise(SIGINT), 0);
  EXPECT_EQ(nextSignal(pipe), Signal::windowChange);
  EXPECT_EQ(nextSignal(pipe), Signal::terminate);
  EXPECT_EQ(nextSignal(pipe), Signal::interrupt);
}

TEST_F(SignalPipeTest, OneLiveInstanceAtATime) {
  {
    SignalPipe first = install();
    Error error;
    EXPECT_FALSE(SignalPipe::install(error).has_value());
    EXPECT_EQ(error.message, "signal handlers are already installed");
    // The failed attempt must not have disturbed the live one.
    ASSERT_EQ(::raise(SIGWINCH), 0);
    EXPECT_EQ(nextSignal(first), Signal::windowChange);
  }
  Error error;
  EXPECT_TRUE(SignalPipe::install(error).has_value()) << error.message;
}

TEST_F(SignalPipeTest, MovedFromPipeLeavesTheHandlersInPlace) {
  setPlain(SIGWINCH, countPlain);
  std::optional<SignalPipe> first(install());
  SignalPipe second(std::move(*first));
  first.reset();
  EXPECT_NE(current(SIGWINCH).sa_handler, &countPlain) << "still ours";
  ASSERT_EQ(::raise(SIGWINCH), 0);
  EXPECT_EQ(nextSignal(second), Signal::windowChange);
  EXPECT_GE(second.fd(), 0);
}

TEST_F(SignalPipeTest, TakeReadsWhatArrivedWithoutWaiting) {
  SignalPipe pipe = install();
  EXPECT_EQ(pipe.take(), std::nullopt) << "nothing yet, and no wait";
  ASSERT_EQ(::raise(SIGWINCH), 0);
  ASSERT_EQ(::raise(SIGTERM), 0);
  EXPECT_EQ(pipe.take(), Signal::windowChange);
  EXPECT_EQ(pipe.take(), Signal::terminate);
  EXPECT_EQ(pipe.take(), std::nullopt);
}

// ---- the terminal put back ----

constexpr ScreenBytes kTestBytes{
    .hideCursor = "<hide>", .showCursor = "<show>", .enterAltScreen = "<enter>", .leaveAltScreen = "<leave>"};

// In a child: the restore handlers, a screen whose bytes go to `output`
// with the cursor hidden and the alternate screen on, raw mode on the
// pseudo-terminal; then `body`, whose return value is the exit status.
[[noreturn]] void runChild(testing::Pty& pty, testing::Pipe& output, const std::function<int()>& body) {
  output.closeRead();
  Error error;
  std::optional<TerminalRestore> restore = TerminalRestore::install(error);
  if (!restore || !restore->claimScreen(output.write(), kTestBytes)) ::_exit(10);
  restore->setCursorHidden(true);
  restore->setAltScreen(true);
  std::optional<RawMode> raw = RawMode::enable(pty.slave(), error);
  if (!raw) ::_exit(11);
  ::_exit(body());
}

pid_t startChild(testing::Pty& pty, testing::Pipe& output, const std::function<int()>& body) {
  const pid_t child = ::fork();
  if (child == 0) runChild(pty, output, body);
  output.closeWrite();
  return child;
}

// startChild's child run as a job-control shell runs a job: under a leader
// of a new session, in a process group of its own. The system discards a
// stop sent to an orphaned group (one with no parent in its session outside
// it), which the test's own group is under a batch runner, so only such a
// job can be stopped for sure. The leader writes 's' on `events` at every
// stop of the job and ends with its exit status. Returns the leader; `job`
// is the child's pid.
pid_t startJob(testing::Pty& pty, testing::Pipe& output, testing::Pipe& events,
               const std::function<int()>& body, pid_t& job) {
  testing::Pipe ids;
  const pid_t leader = ::fork();
  if (leader != 0) {
    ids.closeWrite();
    events.closeWrite();
    output.closeWrite();
    if (::read(ids.read(), &job, sizeof job) != static_cast<ssize_t>(sizeof job)) job = -1;
    return leader;
  }
  ::setsid();
  const pid_t child = ::fork();
  if (child == 0) {
    ::setpgid(0, 0);
    runChild(pty, output, body);
  }
  ::setpgid(child, child);
  output.closeWrite();
  (void)!::write(ids.write(), &child, sizeof child);
  for (;;) {
    int status = 0;
    if (::waitpid(child, &status, WUNTRACED) < 0) {
      if (errno == EINTR) continue;
      ::_exit(101);
    }
    if (WIFSTOPPED(status)) {
      (void)!::write(events.write(), "s", 1);
      continue;
    }
    ::_exit(WIFEXITED(status) ? WEXITSTATUS(status) : 100);
  }
}

std::string readAll(int fd) {
  std::string out;
  char buffer[64];
  for (ssize_t n = 0; (n = ::read(fd, buffer, sizeof buffer)) > 0;)
    out.append(buffer, static_cast<std::size_t>(n));
  return out;
}

int reap(pid_t child) {
  int status = 0;
  while (::waitpid(child, &status, 0) < 0 && errno == EINTR) {
  }
  return status;
}

struct EndingCase {
  const char* name;
  int signo;
};

void PrintTo(const EndingCase& c, std::ostream* os) { *os << c.name; }

class EndingSignal : public ::testing::TestWithParam<EndingCase> {};

// The child must die of that very signal, having written the bytes that
// undo its screen and put the mode back.
TEST_P(EndingSignal, RestoresTheTerminalAndDiesOfTheSignal) {
  const EndingCase& c = GetParam();
  testing::Pty pty;
  testing::Pipe output;
  const termios before = pty.mode();
  const int signo = c.signo;
  const pid_t child = startChild(pty, output, [signo]() -> int {
    ::kill(::getpid(), signo);
    for (;;) ::pause();  // the signal ends it, here or as soon as it is delivered
  });
  ASSERT_GE(child, 0);
  const std::string written = readAll(output.read());
  const int status = reap(child);
  ASSERT_TRUE(WIFSIGNALED(status)) << "exit status " << (WIFEXITED(status) ? WEXITSTATUS(status) : -1);
  EXPECT_EQ(WTERMSIG(status), c.signo);
  EXPECT_EQ(written, "<show><leave>");
  EXPECT_TRUE(testing::sameMode(pty.mode(), before)) << testing::describeMode(pty.mode());
}

// Every signal whose default action ends the process, as this system has
// them.
std::vector<EndingCase> endingCases() {
  std::vector<EndingCase> cases = {
      {"int", SIGINT},   {"term", SIGTERM}, {"hup", SIGHUP},   {"quit", SIGQUIT},     {"pipe", SIGPIPE},
      {"segv", SIGSEGV}, {"bus", SIGBUS},   {"fpe", SIGFPE},   {"ill", SIGILL},       {"abrt", SIGABRT},
      {"usr1", SIGUSR1}, {"usr2", SIGUSR2}, {"alrm", SIGALRM}, {"vtalrm", SIGVTALRM}, {"prof", SIGPROF},
      {"xcpu", SIGXCPU}, {"xfsz", SIGXFSZ}, {"sys", SIGSYS},   {"trap", SIGTRAP},
  };
#if defined(__linux__)
  cases.insert(cases.end(), {{"io", SIGIO}, {"pwr", SIGPWR}, {"stkflt", SIGSTKFLT}});
#endif
#if defined(SIGEMT)
  cases.push_back({"emt", SIGEMT});
#endif
#if defined(SIGRTMIN) && defined(SIGRTMAX)
  cases.insert(cases.end(), {{"rtmin", SIGRTMIN}, {"rtmin1", SIGRTMIN + 1}, {"rtmax", SIGRTMAX}});
#endif
  return cases;
}

INSTANTIATE_TEST_SUITE_P(Signals, EndingSignal, ::testing::ValuesIn(endingCases()),
                         [](const auto& param) { return std::string(param.param.name); });

// A signal that ends the process by default but has a handler of someone
// else's is theirs: it runs, the process lives on, the terminal untouched.
TEST(TerminalRestore, ASignalWithAHandlerOfItsOwnIsLeftAlone) {
  testing::Pty pty;
  testing::Pipe output;
  setPlain(SIGUSR1, countPlain);  // inherited by the child
  plainCalls = 0;
  const pid_t child = startChild(pty, output, [] {
    ::kill(::getpid(), SIGUSR1);
    return plainCalls == 1 ? 7 : 8;
  });
  (void)::signal(SIGUSR1, SIG_DFL);
  ASSERT_GE(child, 0);
  const std::string written = readAll(output.read());
  const int status = reap(child);
  ASSERT_TRUE(WIFEXITED(status)) << "killed by " << (WIFSIGNALED(status) ? WTERMSIG(status) : 0);
  EXPECT_EQ(WEXITSTATUS(status), 7) << "the handler found ran, once";
  EXPECT_EQ(written, "");
}

// A frame being written on another thread is written whole before the
// restore bytes, and a frame the terminal took only part of is ended with
// CAN first, so the restore bytes are never read as part of a sequence.
TEST(TerminalRestore, RestoreBytesNeverLandInsideAFrame) {
  struct Case {
    const char* name;
    bool midFrame;
    std::string expected;
  };
  for (const Case& c : {Case{"whole", false, "<frame...frame><show><leave>"},
                        Case{"partOfAFrame", true, "<frame...frame>\x18<show><leave>"}}) {
    testing::Pty pty;
    testing::Pipe output;
    const int out = output.write();
    const bool midFrame = c.midFrame;
    const pid_t child = startChild(pty, output, [out, midFrame]() -> int {
      std::atomic<bool> started{false};
      std::thread writer([&] {
        const ScreenWrite writing;
        (void)!::write(out, "<frame...", 9);
        started.store(true);
        // The signal comes now; its handler runs on the other thread, which
        // does not block it, and waits for this write to end.
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        (void)!::write(out, "frame>", 6);
        setScreenMidFrame(midFrame);
      });
      while (!started.load()) std::this_thread::yield();
      ::kill(::getpid(), SIGTERM);
      writer.join();
      for (;;) ::pause();
    });
    ASSERT_GE(child, 0);
    const std::string written = readAll(output.read());
    const int status = reap(child);
    ASSERT_TRUE(WIFSIGNALED(status)) << c.name;
    EXPECT_EQ(WTERMSIG(status), SIGTERM) << c.name;
    EXPECT_EQ(testing::visible(written), testing::visible(c.expected)) << c.name;
  }
}

// Deep enough to overflow any stack, with a frame the compiler keeps.
[[gnu::noinline]] int descend(int depth) {
  volatile char frame[1024];
  frame[0] = static_cast<char>(depth);
  if (depth < 0) return frame[0];  // never: depth only grows
  return descend(depth + 1) + frame[0];
}

// A stack overflow runs the handler on the alternate stack, which install()
// gave the thread: the terminal comes back.
TEST(TerminalRestore, AStackOverflowRestoresToo) {
  testing::Pty pty;
  testing::Pipe output;
  const termios before = pty.mode();
  const pid_t child = startChild(pty, output, [] {
    const rlimit small{1 << 20, 1 << 20};
    ::setrlimit(RLIMIT_STACK, &small);
    return descend(0);
  });
  ASSERT_GE(child, 0);
  const std::string written = readAll(output.read());
  const int status = reap(child);
  ASSERT_TRUE(WIFSIGNALED(status)) << "exit status " << (WIFEXITED(status) ? WEXITSTATUS(status) : -1);
  EXPECT_EQ(WTERMSIG(status), SIGSEGV);
  EXPECT_EQ(written, "<show><leave>");
  EXPECT_TRUE(testing::sameMode(pty.mode(), before)) << testing::describeMode(pty.mode());
}

// A signal ignored when the handlers went in (nohup) stays ignored: the
// process lives on, its terminal untouched.
TEST(TerminalRestore, AnIgnoredSignalStaysIgnored) {
  testing::Pty pty;
  testing::Pipe output;
  (void)::signal(SIGHUP, SIG_IGN);  // inherited by the child
  const pid_t child = startChild(pty, output, [] {
    ::kill(::getpid(), SIGHUP);
    return 7;
  });
  (void)::signal(SIGHUP, SIG_DFL);
  ASSERT_GE(child, 0);
  const std::string written = readAll(output.read());
  const int status = reap(child);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 7);
  EXPECT_EQ(written, "");
}

// SIGTSTP: the terminal as it was while stopped; once continued, the mode
// and the screen back, and the pipe says so (for the repaint).
TEST(TerminalRestore, StopPutsTheTerminalBackAndContinueTakesItAgain) {
  testing::Pty pty;
  testing::Pipe output;
  testing::Pipe events;
  testing::Pipe report;
  const termios before = pty.mode();
  pid_t job = -1;
  const pid_t leader = startJob(
      pty, output, events,
      [&report, &pty] {
        report.closeRead();
        Error error;
        std::optional<SignalPipe> pipe = SignalPipe::install(error);
        if (!pipe) return 12;
        report.put("ready");
        const std::optional<Signal> signal = nextSignal(*pipe);
        const bool rawAgain = (pty.mode().c_lflag & (ECHO | ICANON)) == 0;
        report.put(signal == Signal::continued && rawAgain ? "continued" : "otherwise");
        return 0;
      },
      job);
  ASSERT_GE(leader, 0);
  ASSERT_GT(job, 0);
  char ready[5];
  ASSERT_EQ(::read(report.read(), ready, sizeof ready), 5);
  ASSERT_FALSE(testing::sameMode(pty.mode(), before));

  ASSERT_EQ(::kill(job, SIGTSTP), 0);
  char stopped = 0;
  ASSERT_EQ(::read(events.read(), &stopped, 1), 1) << "the job did not stop";
  EXPECT_TRUE(testing::sameMode(pty.mode(), before))
      << "while stopped: " << testing::describeMode(pty.mode());

  ASSERT_EQ(::kill(job, SIGCONT), 0);
  char continued[9];
  ASSERT_EQ(::read(report.read(), continued, sizeof continued), 9);
  EXPECT_EQ(std::string(continued, sizeof continued), "continued");
  const int status = reap(leader);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0);
  // Undone for the stop, redone after it.
  EXPECT_EQ(readAll(output.read()), "<show><leave><enter><hide>");
}

// Changes that nest: the outermost mode is the one a signal puts back.
TEST(TerminalRestore, TheOutermostModeIsPutBack) {
  testing::Pty pty;
  testing::Pipe output;
  const termios before = pty.mode();
  const pid_t child = startChild(pty, output, [&pty] {
    Error error;
    std::optional<RawMode> inner = RawMode::enable(
        pty.slave(),
        [](termios mode) {
          mode.c_lflag &= ~static_cast<tcflag_t>(ECHO);
          return mode;
        },
        error);
    if (!inner) return 13;
    ::kill(::getpid(), SIGTERM);
    for (;;) ::pause();
    return 0;
  });
  ASSERT_GE(child, 0);
  (void)readAll(output.read());
  const int status = reap(child);
  ASSERT_TRUE(WIFSIGNALED(status));
  EXPECT_TRUE(testing::sameMode(pty.mode(), before)) << testing::describeMode(pty.mode());
}

// Both owners of a signal at once; the disposition found comes back only
// when the last goes.
TEST_F(SignalPipeTest, TheLastOwnerPutsTheOldHandlerBack) {
  setPlain(SIGINT, countPlain);
  Error error;
  std::optional<TerminalRestore> restore = TerminalRestore::install(error);
  ASSERT_TRUE(restore.has_value()) << error.message;
  {
    SignalPipe pipe = install();
    ASSERT_EQ(::raise(SIGINT), 0);
    EXPECT_EQ(nextSignal(pipe), Signal::interrupt) << "the pipe takes it while it lives";
    EXPECT_EQ(plainCalls, 1);
  }
  EXPECT_NE(current(SIGINT).sa_handler, &countPlain) << "the restore still holds it";
  restore.reset();
  EXPECT_EQ(current(SIGINT).sa_handler, &countPlain);
}

TEST(TerminalRestore, OneScreenClaimAtATime) {
  Error error;
  std::optional<TerminalRestore> first = TerminalRestore::install(error);
  std::optional<TerminalRestore> second = TerminalRestore::install(error);
  ASSERT_TRUE(first && second) << error.message;
  EXPECT_TRUE(first->claimScreen(-1, kTestBytes));
  EXPECT_FALSE(second->claimScreen(-1, kTestBytes));
  first.reset();
  EXPECT_TRUE(second->claimScreen(-1, kTestBytes));
  const std::string tooLong(64, 'x');
  second.reset();
  std::optional<TerminalRestore> third = TerminalRestore::install(error);
  ASSERT_TRUE(third);
  EXPECT_FALSE(third->claimScreen(
      -1, {.hideCursor = tooLong, .showCursor = "", .enterAltScreen = "", .leaveAltScreen = ""}));
}

}  // namespace
}  // namespace vantor::term
