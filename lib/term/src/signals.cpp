#include <vantor/term/signals.hpp>

#include <sys/select.h>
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

std::string reason(int code) { return std::strerror(code); }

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
  if (signalEnds[0] >= FD_SETSIZE || wakeEnds[0] >= FD_SETSIZE) {
    error.message = "cannot select on file descriptor " +
                    std::to_string(std::max(signalEnds[0], wakeEnds[0])) + " which is larger than 1024";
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

std::optional<Signal> SignalPipe::wait() {
  if (readFd_ < 0) return std::nullopt;
  for (;;) {
    char byte = 0;
    ssize_t n = 0;
    do {
      n = ::read(readFd_, &byte, 1);
    } while (n == -1 && errno == EINTR);
    if (n == 1) return static_cast<Signal>(byte);

    fd_set readable;
    FD_ZERO(&readable);
    FD_SET(readFd_, &readable);
    FD_SET(wakeRead_, &readable);
    const int ready = ::select(std::max(readFd_, wakeRead_) + 1, &readable, nullptr, nullptr, nullptr);
    if (ready == -1) {
      if (errno == EINTR) continue;
      return std::nullopt;
    }
    if (FD_ISSET(readFd_, &readable)) continue;               // read it at the top
    if (FD_ISSET(wakeRead_, &readable)) return std::nullopt;  // left in the pipe: later waits end too
  }
}

}  // namespace vantor::term
