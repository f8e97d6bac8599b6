#pragma once
// The terminal device: mode, size, foreground group, the input descriptor.
// Portable POSIX only (macOS and Linux share every code path).

#include <optional>
#include <string>
#include <termios.h>

namespace vantor::term {

// Failures are values: an empty message means success.
struct Error {
  std::string message;
  explicit operator bool() const { return !message.empty(); }
};

struct Size {
  int columns = 0;
  int rows = 0;
  friend bool operator==(const Size&, const Size&) = default;
};

bool isTerminal(int fd);
// nullopt with `error` filled when the size cannot be read.
std::optional<Size> size(int fd, Error* error = nullptr);
// The calling process belongs to the terminal's foreground process group.
bool inForegroundGroup(int fd);

// The descriptor keys are read from: standard input when it is a terminal,
// otherwise "/dev/tty" opened for reading and writing (and closed with the
// object).
class Input {
 public:
  static Input open(Error& error);
  Input(Input&& other) noexcept;
  Input& operator=(Input&& other) noexcept;
  Input(const Input&) = delete;
  Input& operator=(const Input&) = delete;
  ~Input();
  [[nodiscard]] int fd() const { return fd_; }
  // Wraps a descriptor the caller keeps (tests, pseudo-terminals).
  static Input borrow(int fd);

 private:
  Input(int fd, bool owned) : fd_(fd), owned_(owned) {}
  int fd_ = -1;
  bool owned_ = false;
};

// Raw mode: no echo, no canonical input, no signal keys, no CR translation,
// no flow control, output processing kept. The mode found is restored by
// restore() or the destructor, whichever comes first.
class RawMode {
 public:
  static std::optional<RawMode> enable(int fd, Error& error);
  RawMode(RawMode&& other) noexcept;
  RawMode& operator=(RawMode&&) = delete;
  RawMode(const RawMode&) = delete;
  RawMode& operator=(const RawMode&) = delete;
  ~RawMode();
  void restore();

 private:
  RawMode(int fd, const termios& saved) : fd_(fd), saved_(saved) {}
  int fd_ = -1;
  termios saved_{};
};

// Applies raw-mode flags to a termios value (pure; exposed for tests).
termios rawAttributes(termios base);

}  // namespace vantor::term
