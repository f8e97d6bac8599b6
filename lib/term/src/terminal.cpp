/*
 * Measures, opens, writes to and switches the mode of a terminal through its file descriptor.
 * Input supplies the descriptor to read from, either standard input or a newly opened /dev/tty,
 * and closes only one it owns. RawMode saves the current attributes, applies changed ones and puts
 * the saved ones back on restore or destruction. Moving either type leaves -1 in the source, so
 * one object alone does the closing or restoring.
 */
#include <vantor/term/terminal.hpp>

#include <fcntl.h>
#include <sys/ioctl.h>
#include <sys/select.h>
#include <sys/stat.h>
#include <unistd.h>
#include <algorithm>
#include <array>
#include <cerrno>
#include <cstring>
#include <utility>

#include "fd_util.hpp"
#include "restore_state.hpp"

namespace vantor::term {

bool isTerminal(int fd) { return fd >= 0 && ::isatty(fd) == 1; }

bool writeAll(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t n = ::write(fd, bytes.data(), bytes.size());
    if (n < 0) {
      if (errno == EINTR) continue;
      // A non-blocking descriptor that can take no more is waited on without a time limit, then
      // written again. FD_SET is defined only below FD_SETSIZE, so a higher descriptor returns
      // false instead.
      if ((errno == EAGAIN || errno == EWOULDBLOCK) && fd < FD_SETSIZE) {
        fd_set writable;
        FD_ZERO(&writable);
        FD_SET(fd, &writable);
        ::select(fd + 1, nullptr, &writable, nullptr, nullptr);
        continue;
      }
      return false;
    }
    bytes.remove_prefix(static_cast<std::size_t>(n));
  }
  return true;
}

std::optional<Size> size(int fd, Error* error) {
  winsize ws{};
  if (::ioctl(fd, TIOCGWINSZ, &ws) != 0) {
    if (error != nullptr) error->message = std::string("reading the terminal size: ") + detail::reason(errno);
    return std::nullopt;
  }
  return Size{.columns = std::min<int>(ws.ws_col, kLargestSize.columns),
              .rows = std::min<int>(ws.ws_row, kLargestSize.rows)};
}

int openWriter(int fd) {
  if (!isTerminal(fd)) return -1;
  std::array<char, 256> path{};
  if (::ttyname_r(fd, path.data(), path.size()) != 0) return -1;
  int own = -1;
  do {
    // Opening the device by name makes a separate open file description, so O_NONBLOCK applies
    // here and not to whatever shares fd's. O_NOCTTY keeps the terminal from becoming the
    // controlling one.
    own = ::open(path.data(), O_WRONLY | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
  } while (own == -1 && errno == EINTR);
  if (own == -1) return -1;
  // The very device: a name can be taken over by another terminal since.
  struct stat mine {};
  struct stat theirs {};
  if (::fstat(own, &mine) != 0 || ::fstat(fd, &theirs) != 0 || mine.st_rdev != theirs.st_rdev ||
      own >= FD_SETSIZE) {
    ::close(own);
    return -1;
  }
  return own;
}

bool inForegroundGroup(int fd) {
  const pid_t group = ::tcgetpgrp(fd);
  return group != -1 && group == ::getpgrp();
}

Input Input::open(Error& error) {
  if (isTerminal(STDIN_FILENO)) return Input(STDIN_FILENO, false);
  int fd = -1;
  do {
    fd = ::open("/dev/tty", O_RDWR | O_CLOEXEC);
  } while (fd == -1 && errno == EINTR);
  if (fd == -1) {
    error.message = std::string("could not open a new TTY: open /dev/tty: ") + detail::reason(errno);
    return Input(-1, false);
  }
  return Input(fd, true);
}

Input Input::borrow(int fd) { return Input(fd, false); }

Input::Input(Input&& other) noexcept
    : fd_(std::exchange(other.fd_, -1)), owned_(std::exchange(other.owned_, false)) {}

Input& Input::operator=(Input&& other) noexcept {
  if (this != &other) {
    if (owned_ && fd_ >= 0) ::close(fd_);
    fd_ = std::exchange(other.fd_, -1);
    owned_ = std::exchange(other.owned_, false);
  }
  return *this;
}

Input::~Input() {
  if (owned_ && fd_ >= 0) ::close(fd_);
}

termios rawAttributes(termios base) {
  // With ICRNL off, Enter arrives as a carriage return; with ISIG and IXON off, Ctrl-C and Ctrl-S
  // arrive as bytes. Output flags are untouched, so newline translation stays as it was.
  base.c_iflag &= ~static_cast<tcflag_t>(ICRNL | IXON);
  base.c_lflag &= ~static_cast<tcflag_t>(ECHO | ICANON | ISIG | IEXTEN);
  base.c_cc[VMIN] = 1;
  base.c_cc[VTIME] = 0;
  return base;
}

namespace {
int setAttributes(int fd, const termios& mode) {
  int rc = 0;
  do {
    rc = ::tcsetattr(fd, TCSANOW, &mode);
  } while (rc != 0 && errno == EINTR);
  return rc;
}
}  // namespace

std::optional<RawMode> RawMode::enable(int fd, Error& error) { return enable(fd, rawAttributes, error); }

std::optional<RawMode> RawMode::enable(int fd, termios (*make)(termios), Error& error) {
  termios saved{};
  if (::tcgetattr(fd, &saved) != 0) {
    error.message = std::string("could not enter raw mode: ") + detail::reason(errno);
    return std::nullopt;
  }
  const termios wanted = make(saved);
  // Recorded before the change, so the saved mode is already noted once the terminal leaves it; a
  // failure below withdraws the record.
  const bool recorded = detail::recordMode(fd, saved, wanted);
  if (setAttributes(fd, wanted) != 0) {
    error.message = std::string("could not enter raw mode: ") + detail::reason(errno);
    (void)setAttributes(fd, saved);  // a partial change is undone
    if (recorded) detail::forgetMode();
    return std::nullopt;
  }
  return RawMode(fd, saved, recorded);
}

RawMode::RawMode(RawMode&& other) noexcept
    : fd_(std::exchange(other.fd_, -1)),
      saved_(other.saved_),
      recorded_(std::exchange(other.recorded_, false)) {}

RawMode::~RawMode() { restore(); }

void RawMode::restore() {
  // The -1 set below makes a second call, or the destructor after an explicit restore, do nothing.
  if (fd_ < 0) return;
  (void)setAttributes(fd_, saved_);
  if (recorded_) detail::forgetMode();
  recorded_ = false;
  fd_ = -1;
}

}  // namespace vantor::term
