// Signals delivered as bytes on a self-pipe, chained to earlier handlers.

#include <vantor/term/signals.hpp>

#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <csignal>
#include <string>
#include <thread>

#include "term_test_support.hpp"

namespace vantor::term {
namespace {

constexpr int kHandled[] = {SIGINT, SIGTERM, SIGWINCH};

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

// Every test leaves the three dispositions as it found them.
class SignalPipeTest : public ::testing::Test {
 protected:
  void SetUp() override {
    for (int i = 0; i < 3; ++i) ::sigaction(kHandled[i], nullptr, &saved_[i]);
    plainCalls = 0;
    plainLast = 0;
    infoCalls = 0;
    infoSigno = 0;
  }
  void TearDown() override {
    for (int i = 0; i < 3; ++i) ::sigaction(kHandled[i], &saved_[i], nullptr);
  }
  static SignalPipe install() {
    Error error;
    auto pipe = SignalPipe::install(error);
    if (!pipe) throw std::runtime_error(error.message);
    return std::move(*pipe);
  }

 private:
  struct sigaction saved_[3]{};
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
    EXPECT_EQ(pipe.wait(), c.expected);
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
    EXPECT_EQ(pipe.wait(), Signal::windowChange);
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
    EXPECT_EQ(pipe.wait(), Signal::interrupt);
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
  EXPECT_EQ(pipe.wait(), Signal::windowChange);
  EXPECT_EQ(pipe.wait(), Signal::terminate);
  EXPECT_EQ(pipe.wait(), Signal::interrupt);
}

TEST_F(SignalPipeTest, WakeEndsTheWaitForGood) {
  SignalPipe pipe = install();
  std::atomic<bool> waiting{false};
  std::thread waker([&] {
    while (!waiting.load()) std::this_thread::yield();
    std::this_thread::sleep_for(std::chrono::milliseconds(50));  // let wait() block; it ends either way
    pipe.wake();
  });
  waiting.store(true);
  EXPECT_EQ(pipe.wait(), std::nullopt);
  waker.join();
  EXPECT_EQ(pipe.wait(), std::nullopt);
}

TEST_F(SignalPipeTest, ASignalBeforeTheWakeIsStillReported) {
  SignalPipe pipe = install();
  ASSERT_EQ(::raise(SIGWINCH), 0);
  pipe.wake();
  EXPECT_EQ(pipe.wait(), Signal::windowChange);
  EXPECT_EQ(pipe.wait(), std::nullopt);
}

TEST_F(SignalPipeTest, OneLiveInstanceAtATime) {
  {
    SignalPipe first = install();
    Error error;
    EXPECT_FALSE(SignalPipe::install(error).has_value());
    EXPECT_EQ(error.message, "signal handlers are already installed");
    // The failed attempt must not have disturbed the live one.
    ASSERT_EQ(::raise(SIGWINCH), 0);
    EXPECT_EQ(first.wait(), Signal::windowChange);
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
  EXPECT_EQ(second.wait(), Signal::windowChange);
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

// ---- crash signals ----

struct CrashCase {
  const char* name;
  int signo;
  bool altScreen;
};

void PrintTo(const CrashCase& c, std::ostream* os) { *os << c.name; }

class CrashSignal : public ::testing::TestWithParam<CrashCase> {};

// In a child: raw mode on a pseudo-terminal, the crash handlers in place,
// then the signal sent to the process. The child must die of that very
// signal, having written the prepared bytes and put the mode back.
TEST_P(CrashSignal, RestoresTheTerminalAndDiesOfTheSignal) {
  const CrashCase& c = GetParam();
  testing::Pty pty;
  testing::Pipe output;
  const termios before = pty.mode();
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    output.closeRead();
    Error error;
    std::optional<RawMode> raw = RawMode::enable(pty.slave(), error);
    if (!raw) ::_exit(10);
    std::optional<CrashRestore> restore = CrashRestore::install({.outputFd = output.write(),
                                                                 .bytes = "show",
                                                                 .altScreenBytes = "+leave",
                                                                 .modeFd = raw->fd(),
                                                                 .mode = raw->saved()},
                                                                error);
    if (!restore) ::_exit(11);
    restore->setAltScreen(c.altScreen);
    ::kill(::getpid(), c.signo);
    for (;;) ::pause();  // the signal ends it, here or as soon as it is delivered
  }
  output.closeWrite();
  std::string written;
  char buffer[64];
  for (ssize_t n = 0; (n = ::read(output.read(), buffer, sizeof buffer)) > 0;) {
    written.append(buffer, static_cast<std::size_t>(n));
  }
  int status = 0;
  while (::waitpid(child, &status, 0) < 0 && errno == EINTR) {
  }
  ASSERT_TRUE(WIFSIGNALED(status)) << "exit status " << (WIFEXITED(status) ? WEXITSTATUS(status) : -1);
  EXPECT_EQ(WTERMSIG(status), c.signo);
  EXPECT_EQ(written, c.altScreen ? "show+leave" : "show");
  EXPECT_TRUE(testing::sameMode(pty.mode(), before)) << testing::describeMode(pty.mode());
}

INSTANTIATE_TEST_SUITE_P(Signals, CrashSignal,
                         ::testing::Values(CrashCase{"segv", SIGSEGV, true}, CrashCase{"bus", SIGBUS, true},
                                           CrashCase{"fpe", SIGFPE, false}, CrashCase{"ill", SIGILL, true},
                                           CrashCase{"abrt", SIGABRT, false}),
                         [](const auto& param) { return std::string(param.param.name); });

TEST(CrashRestore, OneLiveInstanceAndThePreviousHandlersComeBack) {
  struct sigaction saved {};
  ::sigaction(SIGSEGV, nullptr, &saved);
  {
    Error error;
    std::optional<CrashRestore> first = CrashRestore::install({}, error);
    ASSERT_TRUE(first.has_value()) << error.message;
    EXPECT_NE(current(SIGSEGV).sa_handler, saved.sa_handler);
    EXPECT_FALSE(CrashRestore::install({}, error).has_value());
    EXPECT_EQ(error.message, "crash handlers are already installed");
    const CrashRestore moved(std::move(*first));
    first.reset();
    EXPECT_NE(current(SIGSEGV).sa_handler, saved.sa_handler) << "a moved-from object leaves them";
  }
  EXPECT_EQ(current(SIGSEGV).sa_handler, saved.sa_handler);
  Error error;
  EXPECT_TRUE(CrashRestore::install({}, error).has_value()) << error.message;
}

}  // namespace
}  // namespace vantor::term
