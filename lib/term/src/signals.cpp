#include <vantor/term/signals.hpp>
#include <vantor/term/wait.hpp>

#include <pthread.h>
#include <sys/select.h>
#include <unistd.h>
#include <algorithm>
#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstddef>
#include <cstring>
#include <ctime>
#include <memory>
#include <mutex>
#include <string>
#include <utility>

#include "fd_util.hpp"
#include "restore_state.hpp"

namespace vantor::term {

namespace {

using detail::reason;

// ---- the signals and the dispositions found before ours --------------------

// The signals by slot: the named ones first, then every other signal whose
// default action ends the process, as this system has them.
enum Slot : std::uint32_t {
  kInt,
  kTerm,
  kHup,
  kQuit,
  kPipe,
  kWinch,
  kTstp,
  kCont,
  kSegv,
  kBus,
  kFpe,
  kIll,
  kAbrt,
  kNamed,
};
constexpr std::uint32_t kMaxSlots = 64;
using Slots = std::uint64_t;
constexpr Slots bitOf(std::uint32_t slot) { return Slots{1} << slot; }

struct SignalTable {
  int signal[kMaxSlots] = {};
  std::uint32_t count = 0;
  Slots ending = 0;  // the slots after the named ones
  // Every signal but the faults: blocked while a frame is written.
  sigset_t blockable{};
};

// Built once, before any handler of ours can run (install() asks first), and
// only read afterwards: the handlers look signals up here.
const SignalTable& signalTable() {
  static const SignalTable table = [] {
    SignalTable out;
    for (const int signo : {SIGINT, SIGTERM, SIGHUP, SIGQUIT, SIGPIPE, SIGWINCH, SIGTSTP, SIGCONT, SIGSEGV,
                            SIGBUS, SIGFPE, SIGILL, SIGABRT}) {
      out.signal[out.count++] = signo;
    }
    const auto addEnding = [&out](int signo) {
      if (out.count >= kMaxSlots) return;
      for (std::uint32_t i = 0; i < out.count; ++i) {
        if (out.signal[i] == signo) return;
      }
      out.ending |= bitOf(out.count);
      out.signal[out.count++] = signo;
    };
    for (const int signo :
         {SIGUSR1, SIGUSR2, SIGALRM, SIGVTALRM, SIGPROF, SIGXCPU, SIGXFSZ, SIGSYS, SIGTRAP}) {
      addEnding(signo);
    }
#if defined(__linux__)
    // Linux ends the process on these by default; elsewhere SIGIO is ignored.
    addEnding(SIGIO);
    addEnding(SIGPWR);
    addEnding(SIGSTKFLT);
#endif
#if defined(SIGEMT)
    addEnding(SIGEMT);
#endif
#if defined(SIGLOST)
    addEnding(SIGLOST);
#endif
#if defined(SIGRTMIN) && defined(SIGRTMAX)
    // The real-time signals the C library leaves to programs.
    for (int signo = SIGRTMIN; signo <= SIGRTMAX; ++signo) addEnding(signo);
#endif
    sigemptyset(&out.blockable);
    for (std::uint32_t slot = 0; slot < out.count; ++slot) {
      const int signo = out.signal[slot];
      if (signo != SIGSEGV && signo != SIGBUS && signo != SIGFPE && signo != SIGILL && signo != SIGABRT) {
        sigaddset(&out.blockable, signo);
      }
    }
    return out;
  }();
  return table;
}

constexpr Slots kPipeSignals = bitOf(kInt) | bitOf(kTerm) | bitOf(kHup) | bitOf(kWinch) | bitOf(kCont);
// Taken by the pipe even when ignored: the run reacts to them whatever the
// program was started with.
constexpr Slots kPipeForced = bitOf(kInt) | bitOf(kTerm) | bitOf(kWinch) | bitOf(kCont);
constexpr Slots kNamedRestore = bitOf(kInt) | bitOf(kTerm) | bitOf(kHup) | bitOf(kQuit) | bitOf(kPipe) |
                                bitOf(kTstp) | bitOf(kCont) | bitOf(kSegv) | bitOf(kBus) | bitOf(kFpe) |
                                bitOf(kIll) | bitOf(kAbrt);
// Faults: always taken, never chained (a sanitizer's handler would report
// and exit instead of dying of the signal).
constexpr Slots kCrashSignals = bitOf(kSegv) | bitOf(kBus) | bitOf(kFpe) | bitOf(kIll) | bitOf(kAbrt);
// Signals that end the process and that nothing of the program reacts to:
// taken only at their default action, so a handler someone else put there
// decides what they do, and an ignored one stays ignored.
Slots endingSignals() { return bitOf(kQuit) | bitOf(kPipe) | signalTable().ending; }
Slots restoreSignals() { return kNamedRestore | signalTable().ending; }

// Process-wide by necessity: the handlers reach nothing else. `found[i]` is
// written only while no handler of ours is in place for that signal, under
// `installMutex`; `users` is touched under it only.
struct Dispositions {
  struct sigaction found[kMaxSlots] = {};
  int users[kMaxSlots] = {};
};
Dispositions dispositions;  // NOLINT(cppcoreguidelines-avoid-non-const-global-variables)
std::mutex installMutex;    // NOLINT(cppcoreguidelines-avoid-non-const-global-variables)

int slotOf(int signo) {
  const SignalTable& table = signalTable();
  for (std::uint32_t i = 0; i < table.count; ++i) {
    if (table.signal[i] == signo) return static_cast<int>(i);
  }
  return -1;
}

bool isFunction(const struct sigaction& action) {
  if ((action.sa_flags & SA_SIGINFO) != 0) return action.sa_sigaction != nullptr;
  return action.sa_handler != SIG_DFL && action.sa_handler != SIG_IGN && action.sa_handler != nullptr;
}

bool isIgnored(const struct sigaction& action) {
  return (action.sa_flags & SA_SIGINFO) == 0 && action.sa_handler == SIG_IGN;
}

void chain(int slot, int signo, siginfo_t* info, void* context) {
  const struct sigaction& found = dispositions.found[slot];
  if ((found.sa_flags & SA_SIGINFO) != 0) {
    if (found.sa_sigaction != nullptr) found.sa_sigaction(signo, info, context);
  } else if (isFunction(found)) {
    found.sa_handler(signo);
  }
}

// ---- what the handlers put back -----------------------------------------------

static_assert(std::atomic<int>::is_always_lock_free, "the signal handlers need lock-free descriptors");
static_assert(std::atomic<bool>::is_always_lock_free, "the signal handlers need lock-free flags");

// The mode: termios values written only while `fd` is -1 (under the mutex),
// read by the handlers once `fd` says they are there.
struct ModeRecord {
  std::mutex mutex;
  termios saved{};
  termios applied{};
  std::atomic<int> fd{-1};
};
ModeRecord modeRecord;  // NOLINT(cppcoreguidelines-avoid-non-const-global-variables)

// The screen: the bytes are written only while `fd` is -1, by the claim.
constexpr std::size_t kScreenBytes = 64;
struct ScreenRecord {
  struct Text {
    char bytes[kScreenBytes] = {};
    std::size_t size = 0;
  };
  Text hide, show, enter, leave;
  std::atomic<int> fd{-1};
  std::atomic<bool> claimed{false};
  std::atomic<bool> cursorHidden{false};
  std::atomic<bool> altScreen{false};
  // A frame's bytes are being written (ScreenWrite), and what was written
  // ends inside a frame whose rest is still to come.
  std::atomic<bool> writing{false};
  std::atomic<bool> midFrame{false};
};
ScreenRecord screenRecord;  // NOLINT(cppcoreguidelines-avoid-non-const-global-variables)

// The pipe's write end while a SignalPipe lives.
std::atomic<int> pipeWriteFd{-1};  // NOLINT(cppcoreguidelines-avoid-non-const-global-variables)
// A stop through SIGTSTP is under way: its handler takes the terminal back
// itself, and SIGCONT leaves it alone.
std::atomic<bool> suspending{false};  // NOLINT(cppcoreguidelines-avoid-non-const-global-variables)
// A fault while restoring (or on another thread) just dies.
std::atomic<bool> crashing{false};  // NOLINT(cppcoreguidelines-avoid-non-const-global-variables)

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

// How long a handler waits for the terminal to take its bytes, and for a
// frame being written on another thread to be written.
constexpr int kScreenWaitMs = 200;

// Writes on the screen from a handler: a terminal that takes nothing for
// kScreenWaitMs is given up on, so a signal never holds the process on a
// terminal that stopped reading.
void writeScreen(int fd, const char* bytes, std::size_t count) {
  while (count > 0) {
    const ssize_t n = ::write(fd, bytes, count);
    if (n > 0) {
      bytes += n;
      count -= static_cast<std::size_t>(n);
      continue;
    }
    if (n == -1 && errno == EINTR) continue;
    if (n == -1 && (errno == EAGAIN || errno == EWOULDBLOCK) && fd < FD_SETSIZE) {
      fd_set writable;
      FD_ZERO(&writable);
      FD_SET(fd, &writable);
      timeval limit{.tv_sec = 0, .tv_usec = static_cast<suseconds_t>(kScreenWaitMs) * 1000};
      if (::select(fd + 1, nullptr, &writable, nullptr, &limit) > 0) continue;
    }
    return;  // nothing more can be done from here
  }
}

void writeText(int fd, const ScreenRecord::Text& text) { writeScreen(fd, text.bytes, text.size); }

// A frame being written on another thread is let finish first (this
// thread's own writes have these signals blocked), so the bytes below never
// land inside it; and one the terminal stopped taking halfway is ended with
// CAN, which cancels any sequence the terminal was reading.
void beforeScreenBytes(int out) {
  for (int waited = 0; screenRecord.writing.load() && waited < kScreenWaitMs; ++waited) {
    const timespec step{.tv_sec = 0, .tv_nsec = 1'000'000};
    ::nanosleep(&step, nullptr);
  }
  if (screenRecord.midFrame.load()) writeScreen(out, "\x18", 1);
}

void setMode(int fd, const termios& mode) {
  while (::tcsetattr(fd, TCSANOW, &mode) != 0 && errno == EINTR) {
  }
}

// Async-signal-safe: write, select, nanosleep, tcsetattr.
void putBack() {
  const int out = screenRecord.fd.load(std::memory_order_acquire);
  if (out >= 0 && (screenRecord.cursorHidden.load() || screenRecord.altScreen.load())) {
    beforeScreenBytes(out);
    if (screenRecord.cursorHidden.load()) writeText(out, screenRecord.show);
    if (screenRecord.altScreen.load()) writeText(out, screenRecord.leave);
  }
  const int fd = modeRecord.fd.load(std::memory_order_acquire);
  if (fd >= 0) setMode(fd, modeRecord.saved);
}

// The mode first: a process continued in the background is stopped again by
// it (SIGTTOU) before it writes anything on the terminal of the foreground.
void takeBack() {
  const int fd = modeRecord.fd.load(std::memory_order_acquire);
  if (fd >= 0) setMode(fd, modeRecord.applied);
  const int out = screenRecord.fd.load(std::memory_order_acquire);
  if (out >= 0 && (screenRecord.cursorHidden.load() || screenRecord.altScreen.load())) {
    beforeScreenBytes(out);
    if (screenRecord.altScreen.load()) writeText(out, screenRecord.enter);
    if (screenRecord.cursorHidden.load()) writeText(out, screenRecord.hide);
  }
}

void report(Signal signal) {
  const int fd = pipeWriteFd.load(std::memory_order_acquire);
  if (fd < 0) return;
  const char byte = static_cast<char>(signal);
  // A full pipe drops the byte: the reader is far behind anyway.
  writeFully(fd, &byte, 1);
}

void raiseWithDefault(int signo) {
  struct sigaction fallback {};
  fallback.sa_handler = SIG_DFL;
  sigemptyset(&fallback.sa_mask);
  ::sigaction(signo, &fallback, nullptr);
  // Blocked while the handler runs: delivered, with the default action, as
  // it returns. A fault the hardware raised is raised again by the
  // instruction itself.
  (void)::raise(signo);
}

// The signal ends the process: the terminal first.
void end(int slot, int signo, siginfo_t* info, void* context) {
  putBack();
  const struct sigaction& found = dispositions.found[slot];
  if (isFunction(found)) {
    chain(slot, signo, info, context);
  } else if (!isIgnored(found)) {
    raiseWithDefault(signo);
  }
}

void crash(int signo) {
  if (!crashing.exchange(true)) putBack();
  raiseWithDefault(signo);
}

// Puts the terminal back and stops, as SIGTSTP's default action would; once
// continued, takes it back and asks for a repaint.
void suspend() {
  suspending.store(true);
  putBack();
  struct sigaction fallback {};
  fallback.sa_handler = SIG_DFL;
  sigemptyset(&fallback.sa_mask);
  struct sigaction ours {};
  ::sigaction(SIGTSTP, &fallback, &ours);
  sigset_t only;
  sigemptyset(&only);
  sigaddset(&only, SIGTSTP);
  sigset_t before;
  ::pthread_sigmask(SIG_UNBLOCK, &only, &before);
  (void)::raise(SIGTSTP);  // the process stops here until SIGCONT
  ::pthread_sigmask(SIG_SETMASK, &before, nullptr);
  ::sigaction(SIGTSTP, &ours, nullptr);
  takeBack();
  suspending.store(false);
  report(Signal::continued);
}

// Only async-signal-safe calls from here on: write, tcsetattr, sigaction,
// pthread_sigmask, raise, and the handler found before.
extern "C" void onSignal(int signo, siginfo_t* info, void* context) {
  const int savedErrno = errno;
  const int slot = slotOf(signo);
  const bool piped = pipeWriteFd.load(std::memory_order_acquire) >= 0;
  switch (slot) {
    case kInt:
    case kTerm:
    case kHup:
      if (piped) {
        report(slot == kInt ? Signal::interrupt : slot == kTerm ? Signal::terminate : Signal::hangUp);
        chain(slot, signo, info, context);
      } else {
        end(slot, signo, info, context);
      }
      break;
    case kQuit:
    case kPipe:
      end(slot, signo, info, context);
      break;
    case kWinch:
      report(Signal::windowChange);
      chain(slot, signo, info, context);
      break;
    case kTstp:
      suspend();
      break;
    case kCont:
      if (!suspending.load()) {
        // Stopped some other way (SIGSTOP): whoever had the terminal since
        // may have changed its mode.
        const int fd = modeRecord.fd.load(std::memory_order_acquire);
        if (fd >= 0) setMode(fd, modeRecord.applied);
        report(Signal::continued);
      }
      chain(slot, signo, info, context);
      break;
    case kSegv:
    case kBus:
    case kFpe:
    case kIll:
    case kAbrt:
      crash(signo);
      break;
    default:
      if (slot >= 0 && (signalTable().ending & bitOf(static_cast<std::uint32_t>(slot))) != 0) {
        end(slot, signo, info, context);
      }
      break;
  }
  errno = savedErrno;
}

// Installs ours for every signal of `wanted`: those of `skipIgnored` only
// when not ignored before, those of `onlyDefault` only when found at their
// default action. Returns the ones it holds, or nullopt with `error` filled
// and nothing changed.
std::optional<Slots> acquire(Slots wanted, Slots skipIgnored, Slots onlyDefault, Error& error) {
  const SignalTable& table = signalTable();
  const std::lock_guard lock(installMutex);
  struct sigaction ours {};
  ours.sa_sigaction = onSignal;
  // On the alternate signal stack where the thread has one, so that a stack
  // overflow can still be handled; the others wait while one runs.
  ours.sa_flags = SA_SIGINFO | SA_RESTART | SA_ONSTACK;
  sigemptyset(&ours.sa_mask);
  for (const int signo : {SIGINT, SIGTERM, SIGHUP, SIGQUIT, SIGPIPE, SIGWINCH, SIGTSTP, SIGCONT}) {
    sigaddset(&ours.sa_mask, signo);
  }
  const auto skipped = [&](std::uint32_t slot, const struct sigaction& found) {
    if ((skipIgnored & bitOf(slot)) != 0 && isIgnored(found)) return true;
    return (onlyDefault & bitOf(slot)) != 0 && (isIgnored(found) || isFunction(found));
  };
  Slots held = 0;
  for (std::uint32_t slot = 0; slot < table.count; ++slot) {
    if ((wanted & bitOf(slot)) == 0) continue;
    const int signo = table.signal[slot];
    bool ok = true;
    if (dispositions.users[slot] == 0) {
      struct sigaction found {};
      ok = ::sigaction(signo, nullptr, &found) == 0;
      if (ok && skipped(slot, found)) continue;
      if (ok) {
        // Read before ours is in place, so a handler never sees a half-written one.
        dispositions.found[slot] = found;
        ok = ::sigaction(signo, &ours, nullptr) == 0;
      }
    } else if (skipped(slot, dispositions.found[slot])) {
      continue;
    }
    if (!ok) {
      error.message = "sigaction: " + reason(errno);
      for (std::uint32_t undo = 0; undo < slot; ++undo) {
        if ((held & bitOf(undo)) == 0) continue;
        if (--dispositions.users[undo] == 0)
          ::sigaction(table.signal[undo], &dispositions.found[undo], nullptr);
      }
      return std::nullopt;
    }
    ++dispositions.users[slot];
    held |= bitOf(slot);
  }
  return held;
}

void release(Slots held) {
  const SignalTable& table = signalTable();
  const std::lock_guard lock(installMutex);
  for (std::uint32_t slot = 0; slot < table.count; ++slot) {
    if ((held & bitOf(slot)) == 0) continue;
    if (--dispositions.users[slot] == 0) ::sigaction(table.signal[slot], &dispositions.found[slot], nullptr);
  }
}

void closeAll(std::initializer_list<int> fds) {
  for (int fd : fds) {
    if (fd >= 0) ::close(fd);
  }
}

// An alternate signal stack for the thread that installs the handlers,
// unless it has one already (a sanitizer's, the program's own). Disabled and
// freed when the thread ends.
class AlternateStack {
 public:
  AlternateStack() {
    stack_t current{};
    if (::sigaltstack(nullptr, &current) == 0 && (current.ss_flags & SS_DISABLE) == 0) return;
    const std::size_t size =
        std::max<std::size_t>(static_cast<std::size_t>(SIGSTKSZ), std::size_t{64} << 10U);
    memory_ = std::make_unique<char[]>(size);  // NOLINT(cppcoreguidelines-avoid-c-arrays): raw stack memory
    stack_t ours{};
    ours.ss_sp = memory_.get();
    ours.ss_size = size;
    ours.ss_flags = 0;
    if (::sigaltstack(&ours, nullptr) != 0) memory_.reset();
  }
  ~AlternateStack() {
    if (!memory_) return;
    stack_t off{};
    off.ss_flags = SS_DISABLE;
    ::sigaltstack(&off, nullptr);
  }
  AlternateStack(const AlternateStack&) = delete;
  AlternateStack& operator=(const AlternateStack&) = delete;

 private:
  std::unique_ptr<char[]> memory_;  // NOLINT(cppcoreguidelines-avoid-c-arrays)
};

void ensureAlternateStack() { thread_local const AlternateStack stack; }

}  // namespace

namespace detail {

bool recordMode(int fd, const termios& saved, const termios& applied) {
  const std::lock_guard lock(modeRecord.mutex);
  if (modeRecord.fd.load() >= 0) return false;
  modeRecord.saved = saved;
  modeRecord.applied = applied;
  modeRecord.fd.store(fd, std::memory_order_release);
  return true;
}

void forgetMode() {
  const std::lock_guard lock(modeRecord.mutex);
  modeRecord.fd.store(-1, std::memory_order_release);
}

}  // namespace detail

// ---- the signal pipe ------------------------------------------------------------

namespace {
std::atomic<bool> pipeLive{false};  // NOLINT(cppcoreguidelines-avoid-non-const-global-variables)
}  // namespace

std::optional<SignalPipe> SignalPipe::install(Error& error) {
  bool expected = false;
  if (!pipeLive.compare_exchange_strong(expected, true)) {
    error.message = "signal handlers are already installed";
    return std::nullopt;
  }
  int signalEnds[2] = {-1, -1};
  const auto fail = [&](std::string message) {
    error.message = std::move(message);
    closeAll({signalEnds[0], signalEnds[1]});
    pipeLive.store(false);
    return std::nullopt;
  };
  if (!detail::makePipe(signalEnds)) return fail("create pipe: " + reason(errno));
  if (!selectable(signalEnds[0], error)) return fail(error.message);
  // In place before the handlers, so the first signal already has somewhere to go.
  pipeWriteFd.store(signalEnds[1], std::memory_order_release);
  const std::optional<Slots> held = acquire(kPipeSignals, kPipeSignals & ~kPipeForced, 0, error);
  if (!held) {
    pipeWriteFd.store(-1);
    return fail(error.message);
  }
  return SignalPipe(signalEnds[0], signalEnds[1], *held);
}

SignalPipe::SignalPipe(SignalPipe&& other) noexcept
    : readFd_(std::exchange(other.readFd_, -1)),
      writeFd_(std::exchange(other.writeFd_, -1)),
      held_(std::exchange(other.held_, 0)) {}

SignalPipe::~SignalPipe() {
  if (readFd_ < 0) return;  // moved from
  release(held_);
  pipeWriteFd.store(-1, std::memory_order_release);
  closeAll({readFd_, writeFd_});
  pipeLive.store(false);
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

// ---- the terminal put back ----------------------------------------------------------

ScreenWrite::ScreenWrite() {
  ::pthread_sigmask(SIG_BLOCK, &signalTable().blockable, &previous_);
  screenRecord.writing.store(true);
}

ScreenWrite::~ScreenWrite() {
  screenRecord.writing.store(false);
  ::pthread_sigmask(SIG_SETMASK, &previous_, nullptr);
}

void setScreenMidFrame(bool midFrame) { screenRecord.midFrame.store(midFrame); }

std::optional<TerminalRestore> TerminalRestore::install(Error& error) {
  ensureAlternateStack();
  const std::optional<Slots> held =
      acquire(restoreSignals(), restoreSignals() & ~kCrashSignals, endingSignals(), error);
  if (!held) return std::nullopt;
  crashing.store(false);
  return TerminalRestore(*held);
}

TerminalRestore::TerminalRestore(TerminalRestore&& other) noexcept
    : held_(std::exchange(other.held_, 0)),
      owner_(std::exchange(other.owner_, false)),
      screen_(std::exchange(other.screen_, false)) {}

TerminalRestore::~TerminalRestore() {
  if (!owner_) return;
  if (screen_) {
    screenRecord.fd.store(-1, std::memory_order_release);
    screenRecord.cursorHidden.store(false);
    screenRecord.altScreen.store(false);
    screenRecord.midFrame.store(false);
    screenRecord.claimed.store(false);
  }
  release(held_);
}

bool TerminalRestore::claimScreen(int outputFd, const ScreenBytes& bytes) {
  if (!owner_ || screen_) return false;
  for (const std::string_view text :
       {bytes.hideCursor, bytes.showCursor, bytes.enterAltScreen, bytes.leaveAltScreen}) {
    if (text.size() >= kScreenBytes) return false;
  }
  bool expected = false;
  if (!screenRecord.claimed.compare_exchange_strong(expected, true)) return false;
  const auto copy = [](ScreenRecord::Text& to, std::string_view from) {
    std::copy(from.begin(), from.end(), to.bytes);
    to.size = from.size();
  };
  copy(screenRecord.hide, bytes.hideCursor);
  copy(screenRecord.show, bytes.showCursor);
  copy(screenRecord.enter, bytes.enterAltScreen);
  copy(screenRecord.leave, bytes.leaveAltScreen);
  screenRecord.cursorHidden.store(false);
  screenRecord.altScreen.store(false);
  screenRecord.fd.store(outputFd, std::memory_order_release);
  screen_ = true;
  return true;
}

void TerminalRestore::setCursorHidden(bool hidden) {
  if (screen_) screenRecord.cursorHidden.store(hidden);
}

void TerminalRestore::setAltScreen(bool on) {
  if (screen_) screenRecord.altScreen.store(on);
}

}  // namespace vantor::term
