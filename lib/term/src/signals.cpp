#include <vantor/term/signals.hpp>
#include <vantor/term/wait.hpp>

#include <unistd.h>
#include <algorithm>
#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <string>
#include <utility>

#include "fd_util.hpp"

namespace vantor::term {

namespace {

constexpr int kSignals[] = {SIGINT, SIGTERM, SIGWINCH};
constexpr int kSignalCount = 3;

// Written before the handlers go in and read by them; the previous actions
// are only replaced while no handler of ours is installed.
struct sigaction previousActions[kSignalCount];
std::atomic<int> pipeWriteFd{-1};
std::atomic<bool> live{false};
static_assert(std::atomic<int>::is_always_lock_free, "the signal handler needs a lock-free descriptor");

int slotOf(int signo) {
  for (int i = 0; i < kSignalCount; ++i) {
    if (kSignals[i] == signo) return i;
  }
  return -1;
}

char byteOf(int signo) {
  switch (signo) {
    case SIGINT:
      return static_cast<char>(Signal::interrupt);
    case SIGTERM:
      return static_cast<char>(Signal::terminate);
    default:
      return static_cast<char>(Signal::windowChange);
  }
}

// Only async-signal-safe calls in here: write() and the previous handler.
extern "C" void onSignal(int signo, siginfo_t* info, void* context) {
  const int savedErrno = errno;
  const int fd = pipeWriteFd.load(std::memory_order_relaxed);
  if (fd >= 0) {
    const char byte = byteOf(signo);
    ssize_t n = 0;
    do {
      n = ::write(fd, &byte, 1);
    } while (n == -1 && errno == EINTR);
    // A full pipe drops the byte: the reader is far behind anyway.
  }
  const int slot = slotOf(signo);
  if (slot >= 0) {
    const struct sigaction& previous = previousActions[slot];
    if ((previous.sa_flags & SA_SIGINFO) != 0) {
      if (previous.sa_sigaction != nullptr) previous.sa_sigaction(signo, info, context);
    } else if (previous.sa_handler != SIG_DFL && previous.sa_handler != SIG_IGN &&
               previous.sa_handler != nullptr) {
      previous.sa_handler(signo);
    }
  }
  errno = savedErrno;
}

using detail::reason;

void closeAll(std::initializer_list<int> fds) {
  for (int fd : fds) {
    if (fd >= 0) ::close(fd);
  }
}

}  // namespace

std::optional<SignalPipe> SignalPipe::install(Error& error) {
  bool expected = false;
  if (!live.compare_exchange_strong(expected, true)) {
    error.message = "signal handlers are already installed";
    return std::nullopt;
  }
  int signalEnds[2] = {-1, -1};
  int wakeEnds[2] = {-1, -1};
  if (!detail::makePipe(signalEnds)) {
    error.message = "create pipe: " + reason(errno);
    live.store(false);
    return std::nullopt;
  }
  if (!detail::makePipe(wakeEnds)) {
    error.message = "create pipe: " + reason(errno);
    closeAll({signalEnds[0], signalEnds[1]});
    live.store(false);
    return std::nullopt;
  }
  if (!selectable(std::max(signalEnds[0], wakeEnds[0]), error)) {
    closeAll({signalEnds[0], signalEnds[1], wakeEnds[0], wakeEnds[1]});
    live.store(false);
    return std::nullopt;
  }
  pipeWriteFd.store(signalEnds[1]);

  struct sigaction ours {};
  ours.sa_sigaction = onSignal;
  ours.sa_flags = SA_SIGINFO | SA_RESTART;
  sigemptyset(&ours.sa_mask);
  for (int i = 0; i < kSignalCount; ++i) {
    // Read the previous action before ours is in place, so the handler never
    // sees a half-written one.
    if (::sigaction(kSignals[i], nullptr, &previousActions[i]) != 0 ||
        ::sigaction(kSignals[i], &ours, nullptr) != 0) {
      error.message = "sigaction: " + reason(errno);
      for (int j = 0; j < i; ++j) ::sigaction(kSignals[j], &previousActions[j], nullptr);
      pipeWriteFd.store(-1);
      closeAll({signalEnds[0], signalEnds[1], wakeEnds[0], wakeEnds[1]});
      live.store(false);
      return std::nullopt;
    }
  }
  return SignalPipe(signalEnds[0], signalEnds[1], wakeEnds[0], wakeEnds[1]);
}

SignalPipe::SignalPipe(SignalPipe&& other) noexcept
    : readFd_(std::exchange(other.readFd_, -1)),
      writeFd_(std::exchange(other.writeFd_, -1)),
      wakeRead_(std::exchange(other.wakeRead_, -1)),
      wakeWrite_(std::exchange(other.wakeWrite_, -1)) {}

SignalPipe::~SignalPipe() {
  if (readFd_ < 0) return;  // moved from
  for (int i = 0; i < kSignalCount; ++i) ::sigaction(kSignals[i], &previousActions[i], nullptr);
  pipeWriteFd.store(-1);
  closeAll({readFd_, writeFd_, wakeRead_, wakeWrite_});
  live.store(false);
}

void SignalPipe::wake() {
  const int saved = errno;
  if (wakeWrite_ >= 0) {
    const char byte = 'x';
    ssize_t n = 0;
    do {
      n = ::write(wakeWrite_, &byte, 1);
    } while (n == -1 && errno == EINTR);
  }
  errno = saved;
}

std::optional<Signal> SignalPipe::take() {
  if (readFd_ < 0) return std::nullopt;
  char byte = 0;
  ssize_t n = 0;
  do {
    n = ::read(readFd_, &byte, 1);
  } while (n == -1 && errno == EINTR);
  if (n == 1) return static_cast<Signal>(byte);
  return std::nullopt;  // nothing pending (the pipe does not block)
}

std::optional<Signal> SignalPipe::wait() {
  if (readFd_ < 0) return std::nullopt;
  const int fds[] = {readFd_, wakeRead_};
  for (;;) {
    if (const std::optional<Signal> signal = take()) return signal;
    const WaitResult ready = waitReadable(fds, std::nullopt);
    if (ready.interrupted || ready.isReady(0)) continue;  // read it at the top
    if (ready.error || ready.isReady(1))
      return std::nullopt;  // a wake stays in the pipe: later waits end too
  }
}

}  // namespace vantor::term

// ---- crash signals ----------------------------------------------------------

namespace vantor::term {

namespace {

constexpr int kCrashSignals[] = {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT};
constexpr int kCrashSignalCount = 5;
constexpr std::size_t kCrashBytes = 256;

// Filled before the handlers go in, read by them; nothing here is freed or
// resized while a handler may run.
struct CrashState {
  struct sigaction previous[kCrashSignalCount] = {};
  char bytes[kCrashBytes] = {};
  char altBytes[kCrashBytes] = {};
  std::size_t byteCount = 0;
  std::size_t altByteCount = 0;
  int outputFd = -1;
  int modeFd = -1;
  termios mode{};
};
CrashState crashState;
std::atomic<bool> crashLive{false};
std::atomic<bool> crashAltScreen{false};
std::atomic<bool> crashing{false};
static_assert(std::atomic<bool>::is_always_lock_free, "the crash handler needs lock-free flags");

void writeFully(int fd, const char* bytes, std::size_t count) {
  while (count > 0) {
    const ssize_t n = ::write(fd, bytes, count);
    if (n > 0) {
      bytes += n;
      count -= static_cast<std::size_t>(n);
    } else if (n == -1 && errno == EINTR) {
      continue;
    } else {
      return;  // nothing more can be done from here
    }
  }
}

// Only async-signal-safe calls: write, tcsetattr, sigaction, raise.
extern "C" void onCrash(int signo) {
  // A second fault while restoring (or on another thread) just dies.
  if (!crashing.exchange(true)) {
    if (crashState.outputFd >= 0) {
      writeFully(crashState.outputFd, crashState.bytes, crashState.byteCount);
      if (crashAltScreen.load())
        writeFully(crashState.outputFd, crashState.altBytes, crashState.altByteCount);
    }
    if (crashState.modeFd >= 0) {
      while (::tcsetattr(crashState.modeFd, TCSANOW, &crashState.mode) != 0 && errno == EINTR) {
      }
    }
  }
  struct sigaction fallback {};
  fallback.sa_handler = SIG_DFL;
  sigemptyset(&fallback.sa_mask);
  ::sigaction(signo, &fallback, nullptr);
  // Blocked while this handler runs: delivered, with the default action, as
  // it returns. A fault that the hardware raised is raised again by the
  // instruction itself.
  (void)::raise(signo);
}

}  // namespace

std::optional<CrashRestore> CrashRestore::install(const Settings& settings, Error& error) {
  if (settings.bytes.size() >= kCrashBytes || settings.altScreenBytes.size() >= kCrashBytes) {
    error.message = "crash restore texts are too long";
    return std::nullopt;
  }
  bool expected = false;
  if (!crashLive.compare_exchange_strong(expected, true)) {
    error.message = "crash handlers are already installed";
    return std::nullopt;
  }
  std::copy(settings.bytes.begin(), settings.bytes.end(), crashState.bytes);
  crashState.byteCount = settings.bytes.size();
  std::copy(settings.altScreenBytes.begin(), settings.altScreenBytes.end(), crashState.altBytes);
  crashState.altByteCount = settings.altScreenBytes.size();
  crashState.outputFd = settings.outputFd;
  crashState.modeFd = settings.modeFd;
  crashState.mode = settings.mode;
  crashAltScreen.store(false);
  crashing.store(false);

  struct sigaction ours {};
  ours.sa_handler = onCrash;
  // On the alternate signal stack where a thread has one, so that a stack
  // overflow can still be handled there.
  ours.sa_flags = SA_ONSTACK;
  sigemptyset(&ours.sa_mask);
  for (int i = 0; i < kCrashSignalCount; ++i) {
    if (::sigaction(kCrashSignals[i], nullptr, &crashState.previous[i]) != 0 ||
        ::sigaction(kCrashSignals[i], &ours, nullptr) != 0) {
      error.message = "sigaction: " + reason(errno);
      for (int j = 0; j < i; ++j) ::sigaction(kCrashSignals[j], &crashState.previous[j], nullptr);
      crashLive.store(false);
      return std::nullopt;
    }
  }
  CrashRestore restore;
  restore.owner_ = true;
  return restore;
}

CrashRestore::CrashRestore(CrashRestore&& other) noexcept : owner_(std::exchange(other.owner_, false)) {}

CrashRestore::~CrashRestore() {
  if (!owner_) return;
  for (int i = 0; i < kCrashSignalCount; ++i) ::sigaction(kCrashSignals[i], &crashState.previous[i], nullptr);
  crashLive.store(false);
}

void CrashRestore::setAltScreen(bool on) {
  if (owner_) crashAltScreen.store(on);
}

}  // namespace vantor::term
