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
  // At most one live instance per process.
  static std::optional<SignalPipe> install(Error& error);
  SignalPipe(SignalPipe&& other) noexcept;
  SignalPipe& operator=(SignalPipe&&) = delete;
  SignalPipe(const SignalPipe&) = delete;
  SignalPipe& operator=(const SignalPipe&) = delete;
  ~SignalPipe();

  // Readable when a signal arrived; each byte read is a Signal.
  [[nodiscard]] int fd() const { return readFd_; }
  // Blocks until a signal arrives or wake() is called; nullopt on wake.
  std::optional<Signal> wait();
  void wake();

 private:
  SignalPipe(int readFd) : readFd_(readFd) {}
  int readFd_ = -1;
};

}  // namespace vantor::term
