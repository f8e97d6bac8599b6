/*
 * Opens a pseudo-terminal and gives a test both of its ends. The constructor prepares the master,
 * sets the window size and then opens the slave by name; after that the test writes to and reads
 * from the master as a terminal would. An end that has been closed is marked -1, so closing it
 * again does nothing. Setup, send, setSize and mode throw with the errno text on failure, while
 * readUntil and pending just return what they have.
 */
#include "pty.hpp"

#include <fcntl.h>
#include <sys/ioctl.h>
#include <sys/select.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <stdexcept>

namespace vantor::test_support {

namespace {

[[noreturn]] void fail(const std::string& what) {
  throw std::runtime_error("pseudo-terminal: " + what + ": " + std::strerror(errno));
}

void closeOnExec(int fd) {
  const int flags = ::fcntl(fd, F_GETFD);
  if (flags < 0 || ::fcntl(fd, F_SETFD, flags | FD_CLOEXEC) < 0) fail("fcntl FD_CLOEXEC");
}

// Waits at most `limit` for the master to be readable; false on time-out or
// error.
bool readable(int fd, std::chrono::microseconds limit) {
  for (;;) {
    // Built anew on each turn, because select overwrites the set and may change the timeout.
    timeval timeout{};
    timeout.tv_sec = static_cast<decltype(timeout.tv_sec)>(limit.count() / 1000000);
    timeout.tv_usec = static_cast<decltype(timeout.tv_usec)>(limit.count() % 1000000);
    fd_set set;
    FD_ZERO(&set);
    FD_SET(fd, &set);
    const int ready = ::select(fd + 1, &set, nullptr, nullptr, &timeout);
    if (ready < 0 && errno == EINTR) continue;
    return ready > 0;
  }
}

}  // namespace

// posix_openpt rather than openpty, whose header differs between systems.
PseudoTerminal::PseudoTerminal(PseudoTerminalOptions options) : master_(::posix_openpt(O_RDWR | O_NOCTTY)) {
  if (master_ < 0) fail("posix_openpt");
  closeOnExec(master_);
  // The slave can be opened only after grantpt and unlockpt have prepared it.
  if (::grantpt(master_) != 0 || ::unlockpt(master_) != 0) fail("grantpt/unlockpt");
  const char* name = ::ptsname(master_);
  if (name == nullptr) fail("ptsname");
  // Copied at once, as ptsname returns a buffer that a later call may overwrite.
  slaveName_ = name;
  setSize(options.columns, options.rows);
  // O_NOCTTY keeps this terminal from becoming the controlling terminal of the test process
  // itself.
  slave_ = ::open(slaveName_.c_str(), O_RDWR | O_NOCTTY);
  if (slave_ < 0) fail("open " + slaveName_);
  closeOnExec(slave_);
  if (!options.outputProcessing) {
    termios m = mode();
    m.c_oflag &= ~static_cast<tcflag_t>(OPOST);
    if (::tcsetattr(slave_, TCSANOW, &m) != 0) fail("tcsetattr");
  }
}

PseudoTerminal::~PseudoTerminal() {
  closeSlave();
  if (master_ >= 0) ::close(master_);
}

void PseudoTerminal::closeSlave() {
  if (slave_ >= 0) ::close(slave_);
  slave_ = -1;
}

void PseudoTerminal::closeMaster() {
  if (master_ >= 0) ::close(master_);
  master_ = -1;
}

void PseudoTerminal::send(std::string_view bytes) const {
  while (!bytes.empty()) {
    // A write may take only part of the bytes; the rest goes out on the next turn. EAGAIN is not
    // retried here but throws, so this expects a blocking master.
    const ssize_t n = ::write(master_, bytes.data(), bytes.size());
    if (n < 0) {
      if (errno == EINTR) continue;
      fail("write to master");
    }
    bytes.remove_prefix(static_cast<std::size_t>(n));
  }
}

std::string PseudoTerminal::readUntil(std::string_view needle, std::chrono::milliseconds limit) const {
  using Clock = std::chrono::steady_clock;
  const auto deadline = Clock::now() + limit;
  std::string got;
  // Searches everything read so far, since the needle may be split between two reads. The result
  // can run on past the needle, and after a time-out it lacks it, so the caller has to check.
  while (got.find(needle) == std::string::npos) {
    const auto left = std::chrono::duration_cast<std::chrono::microseconds>(deadline - Clock::now());
    if (left.count() <= 0 || !readable(master_, left)) break;
    char buffer[256];
    const ssize_t n = ::read(master_, buffer, sizeof buffer);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    got.append(buffer, static_cast<std::size_t>(n));
  }
  return got;
}

std::string PseudoTerminal::pending() const {
  std::string got;
  while (readable(master_, std::chrono::microseconds(0))) {
    char buffer[256];
    const ssize_t n = ::read(master_, buffer, sizeof buffer);
    if (n <= 0) break;
    got.append(buffer, static_cast<std::size_t>(n));
  }
  return got;
}

void PseudoTerminal::setSize(int columns, int rows) const {
  winsize ws{};
  ws.ws_col = static_cast<unsigned short>(columns);
  ws.ws_row = static_cast<unsigned short>(rows);
  if (::ioctl(master_, TIOCSWINSZ, &ws) != 0) fail("TIOCSWINSZ");
}

termios PseudoTerminal::mode() const {
  termios m{};
  // Falls back to the master once closeSlave has run.
  if (::tcgetattr(slave_ >= 0 ? slave_ : master_, &m) != 0) fail("tcgetattr");
  return m;
}

// Compares the four flag words and every control character; line speeds are left out.
bool sameMode(const termios& a, const termios& b) {
  if (a.c_iflag != b.c_iflag || a.c_oflag != b.c_oflag || a.c_cflag != b.c_cflag || a.c_lflag != b.c_lflag) {
    return false;
  }
  for (std::size_t i = 0; i < NCCS; ++i) {
    if (a.c_cc[i] != b.c_cc[i]) return false;
  }
  return true;
}

std::string describeMode(const termios& mode) {
  char text[160];
  (void)std::snprintf(text, sizeof text, "iflag=%#lx oflag=%#lx cflag=%#lx lflag=%#lx vmin=%d vtime=%d",
                      static_cast<unsigned long>(mode.c_iflag), static_cast<unsigned long>(mode.c_oflag),
                      static_cast<unsigned long>(mode.c_cflag), static_cast<unsigned long>(mode.c_lflag),
                      int(mode.c_cc[VMIN]), int(mode.c_cc[VTIME]));
  return text;
}

}  // namespace vantor::test_support
