#pragma once
/// @file
/// The terminal as the event loop's shell meets it: the shell reads, waits,
/// writes and asks the size through this one interface and nothing else, so
/// a test drives it with a fake (deadlines, hang-ups, a continue after a
/// stop, a terminal that stops reading) and no pseudo-terminal. EventLoop
/// runs on the real terminal's port unless it is handed one.

#include <chrono>
#include <cstddef>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include <vantor/loop/core.hpp>

namespace vantor::loop {

/// What the shell is told of a signal.
enum class PortSignal {
  interrupt,     ///< SIGINT
  terminate,     ///< SIGTERM
  hangUp,        ///< SIGHUP
  windowChange,  ///< SIGWINCH: ask the size again
  /// The process was stopped and has been continued: the terminal is back in
  /// the program's mode and on its screen, whose contents are gone.
  continued,
};

/// What a wait found.
struct PortReady {
  bool input = false;   ///< a read will not wait (bytes, the end, or a failure)
  bool output = false;  ///< the output takes bytes again
  bool signal = false;  ///< takeSignal() has something
  bool wake = false;    ///< the wake descriptor is readable
  std::string error;    ///< the wait itself failed; nothing else is set
};

/// What a read got.
struct PortRead {
  /// Bytes, the end of the input, nothing yet, or a failure.
  enum class Status { data, end, nothing, failed };
  Status status = Status::nothing;  ///< What it got.
  std::size_t count = 0;            ///< bytes read, for data
  bool hungUp = false;              ///< failed because the terminal hung up (EIO on some systems)
  std::string error;                ///< for failed: "read: <reason>"
};

/// What a write took.
struct PortWrite {
  std::size_t taken = 0;  ///< how many of the bytes the output took now (maybe none)
  std::string error;      ///< the output failed: "write: <reason>"
};

/// The terminal as the event loop's shell meets it: see the file's description.
class TerminalPort {
 public:
  TerminalPort() = default;
  TerminalPort(const TerminalPort&) = delete;
  TerminalPort& operator=(const TerminalPort&) = delete;
  TerminalPort(TerminalPort&&) = delete;
  TerminalPort& operator=(TerminalPort&&) = delete;
  virtual ~TerminalPort() = default;

  /// The time the shell feeds the core and measures its deadlines in.
  virtual Clock::time_point now() = 0;
  /// Waits until input can be read (when `input`), the output takes bytes
  /// (when `output`), a signal arrived, `wakeFd` is readable (when it is not
  /// -1: the loop's inbox), or `timeout` has passed (nullopt: no limit; zero:
  /// only looks). Several may be set at once.
  virtual PortReady wait(bool input, bool output, int wakeFd, std::optional<Clock::duration> timeout) = 0;
  /// One read of what the input holds, at most `buffer.size()` bytes.
  virtual PortRead read(std::span<char> buffer) = 0;
  /// The next signal that arrived, without waiting.
  virtual std::optional<PortSignal> takeSignal() = 0;
  /// Writes what the output takes of `bytes` now, without waiting for the
  /// rest; `frameUnfinished` says that the bytes left over (if any) finish a
  /// frame, so a signal that ends the process can end the sequence the
  /// terminal is left inside.
  virtual PortWrite write(std::string_view bytes) = 0;
  /// Says whether the bytes still to write finish a frame (see write()).
  virtual void frameUnfinished(bool unfinished) = 0;
  /// The window's size; nullopt with `error` filled when it cannot be read.
  /// Only asked when outputIsTerminal().
  virtual std::optional<WindowSizeEvent> size(std::string& error) = 0;
  [[nodiscard]] virtual bool inputIsTerminal() const = 0;   ///< Whether keys come from a terminal.
  [[nodiscard]] virtual bool outputIsTerminal() const = 0;  ///< Whether frames go to a terminal.
  /// What is in force on the screen, for a signal that ends the process to
  /// undo: said before the bytes that make a change are written, and after
  /// those that undo it.
  virtual void screenChanged(bool cursorHidden, bool altScreen) = 0;
  /// The run is over: the terminal's mode is put back (the bytes that undo
  /// the screen went out before, as far as the terminal took them).
  virtual void restoreMode() = 0;
};

}  // namespace vantor::loop
