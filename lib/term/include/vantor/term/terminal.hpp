#pragma once
/// @file
/// The terminal device: mode, size, foreground group, the input descriptor.
/// Portable POSIX only (macOS and Linux share every code path).

#include <termios.h>
#include <optional>
#include <string>
#include <string_view>

namespace vantor::term {

/// Failures are values: an empty message means success.
struct Error {
  std::string message;                                         ///< The message; empty for success.
  explicit operator bool() const { return !message.empty(); }  ///< Whether it is a failure.
};

/// A window's size.
struct Size {
  int columns = 0;  ///< Columns.
  int rows = 0;     ///< Rows.
  friend bool operator==(const Size&, const Size&) = default;
};

/// The largest window anything is drawn for: a size the terminal reports
/// beyond it is taken as this bound, so the work and the memory a frame takes
/// stay bounded whatever the terminal says (65535 x 65535 cells would be four
/// billion). Far larger than a screen shows at any legible font.
inline constexpr Size kLargestSize{.columns = 4096, .rows = 2048};

/// Whether `fd` is a terminal.
bool isTerminal(int fd);
/// Writes all of `bytes` (in one write() unless the descriptor takes them in
/// parts), retrying on interruption and waiting in select() while a
/// non-blocking descriptor is full. False when the descriptor fails.
bool writeAll(int fd, std::string_view bytes);
/// The window's size, each side at most kLargestSize's; nullopt with `error`
/// filled ("reading the terminal size: <reason>") when it cannot be read.
std::optional<Size> size(int fd, Error* error = nullptr);
/// A descriptor of its own for writing to the terminal `fd` is open on, with
/// writes that never wait (O_NONBLOCK): set on `fd` itself, the flag would
/// change the open file that the shell and every other process of the
/// terminal share, and stay changed if the program died. -1 when `fd` is no
/// terminal or its device cannot be opened again. The caller closes it.
int openWriter(int fd);
/// The calling process belongs to the terminal's foreground process group.
bool inForegroundGroup(int fd);

/// The descriptor keys are read from: standard input when it is a terminal,
/// otherwise "/dev/tty" opened for reading and writing (and closed with the
/// object). When "/dev/tty" cannot be opened, fd() is -1 and `error` reads
/// "could not open a new TTY: open /dev/tty: <reason>".
class Input {
 public:
  /// Standard input when it is a terminal, else /dev/tty opened (see the class).
  static Input open(Error& error);
  Input(Input&& other) noexcept;             ///< Moved.
  Input& operator=(Input&& other) noexcept;  ///< Moved.
  Input(const Input&) = delete;
  Input& operator=(const Input&) = delete;
  ~Input();
  [[nodiscard]] int fd() const { return fd_; }  ///< The descriptor; -1 when none could be opened.
  /// Wraps a descriptor the caller keeps (tests, pseudo-terminals).
  static Input borrow(int fd);

 private:
  Input(int fd, bool owned) : fd_(fd), owned_(owned) {}
  int fd_ = -1;
  bool owned_ = false;
};

/// Raw mode: no echo, no canonical input, no signal keys, no CR translation,
/// no flow control, output processing kept. The mode found is restored by
/// restore() or the destructor, whichever comes first; later calls do nothing.
/// enable() fails with "could not enter raw mode: <reason>" (for instance when
/// `fd` is not a terminal).
///
/// Before changing anything, enable() records the mode found (and the one it
/// applies) where the handlers of a TerminalRestore find it (signals.hpp), so
/// a signal at any moment of the change puts the terminal back. Only the
/// outermost of changes that nest is recorded: its saved mode is the one the
/// terminal had before the program touched it.
class RawMode {
 public:
  /// Raw mode on `fd` (see the class).
  static std::optional<RawMode> enable(int fd, Error& error);
  /// The same with any mode made from the one found (the colour questions
  /// switch only echo and line editing off).
  static std::optional<RawMode> enable(int fd, termios (*make)(termios), Error& error);
  RawMode(RawMode&& other) noexcept;  ///< Moved: the moved-from instance restores nothing.
  RawMode& operator=(RawMode&&) = delete;
  RawMode(const RawMode&) = delete;
  RawMode& operator=(const RawMode&) = delete;
  ~RawMode();
  void restore();  ///< Puts the mode found back (once).
  /// The terminal and the mode found there, to put back.
  [[nodiscard]] int fd() const { return fd_; }
  [[nodiscard]] const termios& saved() const { return saved_; }  ///< The mode found.

 private:
  RawMode(int fd, const termios& saved, bool recorded) : fd_(fd), saved_(saved), recorded_(recorded) {}
  int fd_ = -1;  ///< -1 once restored or moved from
  termios saved_{};
  bool recorded_ = false;  ///< this change is the one the signal handlers put back
};

/// Applies raw-mode flags to a termios value (pure; exposed for tests): clears
/// ECHO, ICANON, ISIG and IEXTEN, ICRNL and IXON; keeps OPOST and every other
/// flag; VMIN 1, VTIME 0.
termios rawAttributes(termios base);

}  // namespace vantor::term
