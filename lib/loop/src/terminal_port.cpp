/*
 * Drives a terminal, or files and pipes in its place, for the loop: opening it sets up
 * descriptors, handlers and raw mode, and tearing it down undoes them. One wait covers input,
 * signals, wake-ups and room for output; its flags tell the caller which of the read, signal and
 * write calls to make next. How output behaves hangs on whether a separate writer descriptor could
 * be opened, since only then can a write stop short. Signal handling and raw mode are optional and
 * may be absent.
 */
#include "terminal_port.hpp"

#include <unistd.h>
#include <array>
#include <cerrno>
#include <string_view>
#include <utility>

#include <vantor/term/wait.hpp>

#include "screen_bytes.hpp"

namespace vantor::loop::detail {

std::unique_ptr<DevicePort> DevicePort::open(const Options& options, std::string& error) {
  std::unique_ptr<DevicePort> port(new DevicePort());
  term::Error failure;
  port->input_ = options.inputFd >= 0 ? term::Input::borrow(options.inputFd) : term::Input::open(failure);
  if (failure) {
    error = failure.message;
    return nullptr;
  }
  // wait() depends on this descriptor being selectable, so one that is not is refused before any
  // handler or mode is touched.
  if (!term::selectable(port->input_.fd(), failure)) {
    error = failure.message;
    return nullptr;
  }
  port->out_ = options.outputFd >= 0 ? options.outputFd : port->input_.fd();
  port->outputIsTerminal_ = term::isTerminal(port->out_);
  port->writer_ = term::openWriter(port->out_);
  port->ownWriter_ = port->writer_ >= 0;
  // The fallback shares out_, which the destructor must not close; ownWriter_ keeps the two cases
  // apart.
  if (!port->ownWriter_) port->writer_ = port->out_;
  if (options.handleSignals) {
    // Best effort: without it the run still works, only an abrupt end
    // leaves the terminal as it was then.
    if (std::optional<term::TerminalRestore> restore = term::TerminalRestore::install(failure)) {
      port->restore_.emplace(std::move(*restore));
      port->restore_->claimScreen(port->writer_, {.hideCursor = kHideCursor,
                                                  .showCursor = kShowCursor,
                                                  .enterAltScreen = kEnterAltScreen,
                                                  .leaveAltScreen = kLeaveAltScreen});
    }
    // A failed restore install is tolerated, so its message must not be left to pass for the
    // signal pipe's.
    failure = {};
    std::optional<term::SignalPipe> pipe = term::SignalPipe::install(failure);
    if (!pipe) {
      error = failure.message.empty() ? "unknown error" : failure.message;
      return nullptr;
    }
    port->signals_.emplace(std::move(*pipe));
  }
  port->inputIsTerminal_ = term::isTerminal(port->input_.fd());
  if (port->inputIsTerminal_) {
    std::optional<term::RawMode> raw = term::RawMode::enable(port->input_.fd(), failure);
    if (!raw) {
      error = failure.message.empty() ? "unknown error" : failure.message;
      return nullptr;
    }
    port->rawMode_.emplace(std::move(*raw));
  }
  return port;
}

// The writer closes last: restore_ was given its descriptor and must be gone before the number can
// be reused.
DevicePort::~DevicePort() {
  restoreMode();
  if (ownWriter_) ::close(writer_);
}

PortReady DevicePort::wait(bool input, bool output, int wakeFd, std::optional<Clock::duration> timeout) {
  PortReady ready;
  // Writes that may block are never waited for: they take what they are given.
  if (output && !ownWriter_) {
    ready.output = true;
    // Output already counts as ready, so the other descriptors are only polled; a longer timeout
    // would hold up the write.
    timeout = Clock::duration::zero();
  }
  // The positions are what isReady() is asked for below: 0 input, 1 signals, 2 wake. An unused one
  // holds -1 so that the others keep their place.
  const std::array<int, 3> fds{input ? input_.fd() : -1, signals_ ? signals_->fd() : -1, wakeFd};
  const term::WaitResult result = term::waitReady(fds, output && ownWriter_ ? writer_ : -1, timeout);
  if (result.error) {
    ready.error = result.error.message;
    return ready;
  }
  ready.input = result.isReady(0);
  // After an interruption the handler's byte may not be in the pipe yet
  // (sanitizers deliver signals late): looking costs one read.
  ready.signal = signals_ && (result.isReady(1) || result.interrupted);
  ready.wake = result.isReady(2);
  ready.output = ready.output || result.writable;
  return ready;
}

PortRead DevicePort::read(std::span<char> buffer) {
  const term::ReadResult result = term::readSome(input_.fd(), buffer);
  PortRead out;
  switch (result.status) {
    case term::ReadResult::Status::data:
      out.status = PortRead::Status::data;
      out.count = result.count;
      break;
    case term::ReadResult::Status::wouldBlock:
      out.status = PortRead::Status::nothing;
      break;
    case term::ReadResult::Status::endOfInput:
      out.status = PortRead::Status::end;
      break;
    case term::ReadResult::Status::failed:
      out.status = PortRead::Status::failed;
      // EIO from a terminal is how a hang-up shows; from a file or pipe it stays an ordinary
      // failure. The status is failed either way.
      out.hungUp = inputIsTerminal_ && result.code == EIO;
      out.error = result.error.message;
      break;
  }
  return out;
}

std::optional<PortSignal> DevicePort::takeSignal() {
  if (!signals_) return std::nullopt;
  const std::optional<term::Signal> signal = signals_->take();
  if (!signal) return std::nullopt;
  switch (*signal) {
    case term::Signal::interrupt:
      return PortSignal::interrupt;
    case term::Signal::terminate:
      return PortSignal::terminate;
    case term::Signal::hangUp:
      return PortSignal::hangUp;
    case term::Signal::windowChange:
      return PortSignal::windowChange;
    case term::Signal::continued:
      return PortSignal::continued;
  }
  return std::nullopt;
}

// With the fallback writer it loops until all is taken or an error comes: if 4 of 10 bytes go
// first, the next try starts at byte 4. On an error, taken still counts what went out before it.
PortWrite DevicePort::write(std::string_view bytes) {
  PortWrite out;
  const term::ScreenWrite writing;  // no restore bytes land inside these
  if (!ownWriter_) {
    // A file or a pipe: the write takes everything, as long as that takes.
    while (out.taken < bytes.size()) {
      const term::WriteResult result = term::writeSome(writer_, bytes.substr(out.taken));
      if (result.error) {
        out.error = result.error.message;
        return out;
      }
      // Full though it should block (someone made it non-blocking): wait.
      if (result.count == 0) (void)term::waitReady({}, writer_, std::nullopt);
      out.taken += result.count;
    }
    return out;
  }
  // One attempt only: taken may be less than the size given, and the rest is the caller's to offer
  // again once wait() reports output.
  const term::WriteResult result = term::writeSome(writer_, bytes);
  out.taken = result.count;
  out.error = result.error.message;
  return out;
}

void DevicePort::frameUnfinished(bool unfinished) { term::setScreenMidFrame(unfinished); }

std::optional<WindowSizeEvent> DevicePort::size(std::string& error) {
  term::Error failure;
  if (const std::optional<term::Size> size = term::size(out_, &failure)) {
    return WindowSizeEvent{size->columns, size->rows};
  }
  // term's text already says what was being read and why it failed.
  error = failure ? failure.message : std::string("the terminal size cannot be read");
  return std::nullopt;
}

void DevicePort::screenChanged(bool cursorHidden, bool altScreen) {
  // Empty when signals are not handled, when the install failed, or after restoreMode().
  if (!restore_) return;
  restore_->setCursorHidden(cursorHidden);
  restore_->setAltScreen(altScreen);
}

void DevicePort::restoreMode() {
  // The mode while the handlers still cover it; then the handlers.
  if (rawMode_) rawMode_->restore();
  // Emptying all three makes a second call harmless, such as the destructor's after an explicit
  // one.
  rawMode_.reset();
  signals_.reset();
  restore_.reset();
}

}  // namespace vantor::loop::detail
