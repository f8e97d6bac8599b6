#pragma once
// Interrupt, termination and window-change signals delivered as bytes on a
// self-pipe. Handlers chain to the ones installed before; the previous
// handlers are put back when the object goes.

#include <optional>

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

}  // namespace vantor::term
