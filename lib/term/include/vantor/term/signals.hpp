#pragma once
// Interrupt, termination and window-change signals delivered as bytes on a
// self-pipe. Handlers chain to the ones installed before; the previous
// handlers are put back when the object goes.

#include <termios.h>
#include <optional>
#include <string_view>

#include <vantor/term/terminal.hpp>

namespace vantor::term {

enum class Signal : char { interrupt = 'i', terminate = 't', windowChange = 'w' };

class SignalPipe {
 public:
  // At most one live instance per process: a second install() while one
  // lives fails with "signal handlers are already installed". Other failures:
  // "create pipe: <reason>", "sigaction: <reason>".
  static std::optional<SignalPipe> install(Error& error);
  SignalPipe(SignalPipe&& other) noexcept;
  SignalPipe& operator=(SignalPipe&&) = delete;
  SignalPipe(const SignalPipe&) = delete;
  SignalPipe& operator=(const SignalPipe&) = delete;
  ~SignalPipe();

  // Readable when a signal arrived; each byte read is a Signal.
  [[nodiscard]] int fd() const { return readFd_; }
  // Blocks until a signal arrives or wake() is called; nullopt on wake (and
  // on every later call), or when select() fails. A signal that arrived before
  // the wake is still returned first.
  std::optional<Signal> wait();
  // The next signal that arrived, without waiting; nullopt when none did.
  std::optional<Signal> take();
  // Safe from any thread, any number of times.
  void wake();

 private:
  SignalPipe(int readFd, int writeFd, int wakeRead, int wakeWrite)
      : readFd_(readFd), writeFd_(writeFd), wakeRead_(wakeRead), wakeWrite_(wakeWrite) {}
  int readFd_ = -1;
  int writeFd_ = -1;
  int wakeRead_ = -1;
  int wakeWrite_ = -1;
};

// Puts the terminal back when the process dies of SIGSEGV, SIGBUS, SIGFPE,
// SIGILL or SIGABRT: the handler writes bytes prepared in advance (show the
// cursor, leave the alternate screen) and restores the saved mode, with
// async-signal-safe calls only, then re-raises the signal with its default
// action, so the exit status and any core dump stay true. The previous
// handlers are put back when the object goes.
class CrashRestore {
 public:
  struct Settings {
    int outputFd = -1;
    std::string_view bytes;           // always written (at most 255 bytes)
    std::string_view altScreenBytes;  // written next while setAltScreen(true) (at most 255 bytes)
    int modeFd = -1;                  // -1: no mode to restore
    termios mode{};
  };
  // At most one live instance per process: "crash handlers are already
  // installed". Other failures: "sigaction: <reason>", and texts too long.
  static std::optional<CrashRestore> install(const Settings& settings, Error& error);
  CrashRestore(CrashRestore&& other) noexcept;
  CrashRestore& operator=(CrashRestore&&) = delete;
  CrashRestore(const CrashRestore&) = delete;
  CrashRestore& operator=(const CrashRestore&) = delete;
  ~CrashRestore();

  // Whether a crash also writes altScreenBytes.
  void setAltScreen(bool on);

 private:
  CrashRestore() = default;
  bool owner_ = false;
};

}  // namespace vantor::term
