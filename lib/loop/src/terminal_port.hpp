#pragma once
// The port of a real terminal: the input descriptor, the output (written
// through a descriptor of its own that never blocks, where it is a
// terminal), the signal pipe, the handlers that put the terminal back, and
// raw mode.

#include <memory>
#include <optional>
#include <string>

#include <vantor/loop/event_loop.hpp>
#include <vantor/loop/port.hpp>
#include <vantor/term/signals.hpp>
#include <vantor/term/terminal.hpp>

namespace vantor::loop::detail {

class DevicePort final : public TerminalPort {
 public:
  // Everything in place, the handlers before the mode changes (a signal at
  // any moment finds the terminal's state recorded); nullptr with `error`
  // filled when the run cannot start.
  static std::unique_ptr<DevicePort> open(const Options& options, std::string& error);
  ~DevicePort() override;
  DevicePort(const DevicePort&) = delete;
  DevicePort& operator=(const DevicePort&) = delete;
  DevicePort(DevicePort&&) = delete;
  DevicePort& operator=(DevicePort&&) = delete;

  Clock::time_point now() override { return Clock::now(); }
  PortReady wait(bool input, bool output, int wakeFd, std::optional<Clock::duration> timeout) override;
  PortRead read(std::span<char> buffer) override;
  std::optional<PortSignal> takeSignal() override;
  PortWrite write(std::string_view bytes) override;
  void frameUnfinished(bool unfinished) override;
  std::optional<WindowSizeEvent> size(std::string& error) override;
  [[nodiscard]] bool inputIsTerminal() const override { return inputIsTerminal_; }
  [[nodiscard]] bool outputIsTerminal() const override { return outputIsTerminal_; }
  void screenChanged(bool cursorHidden, bool altScreen) override;
  void restoreMode() override;

 private:
  DevicePort() = default;

  term::Input input_ = term::Input::borrow(-1);
  int out_ = -1;
  // Where the bytes go: a descriptor of the output's terminal of our own,
  // non-blocking; or out_ itself, whose writes may block (a file, a pipe).
  int writer_ = -1;
  bool ownWriter_ = false;
  bool inputIsTerminal_ = false;
  bool outputIsTerminal_ = false;
  std::optional<term::TerminalRestore> restore_;
  std::optional<term::SignalPipe> signals_;
  std::optional<term::RawMode> rawMode_;
};

}  // namespace vantor::loop::detail
