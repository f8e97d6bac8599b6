/*
 * Gives terminal tests a pseudo-terminal to run against: the test, or a scripted thread, works the
 * master side while the code under test uses the slave. Pty keeps both ends open until it is
 * destroyed, so the slave's mode can still be read after its user is done. FakeTerminal borrows a
 * Pty for its thread, so the Pty must outlive it. Separately, inNewSession runs a body in a forked
 * child and carries its string back over a pipe.
 */
#include "pty.hpp"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/ioctl.h>
#include <sys/select.h>
#include <sys/wait.h>
#include <unistd.h>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <stdexcept>

namespace vantor::term::testing {

namespace {
// Reads errno, so call it straight after the failing call, before another call can overwrite it.
[[noreturn]] void fail(const char* what) {
  throw std::runtime_error(std::string(what) + ": " + std::strerror(errno));
}
}  // namespace

Pty::Pty() {
  master_ = ::posix_openpt(O_RDWR | O_NOCTTY);
  if (master_ < 0) fail("posix_openpt");
  // The slave cannot be opened until the master has been granted and unlocked.
  if (::grantpt(master_) != 0 || ::unlockpt(master_) != 0) fail("grantpt/unlockpt");
  const char* name = ::ptsname(master_);
  if (name == nullptr) fail("ptsname");
  // ptsname may return a static buffer that a later call overwrites, so the name is copied.
  slaveName_ = name;
  slave_ = ::open(slaveName_.c_str(), O_RDWR | O_NOCTTY);
  if (slave_ < 0) fail("open slave");
  ::fcntl(master_, F_SETFD, FD_CLOEXEC);
  ::fcntl(slave_, F_SETFD, FD_CLOEXEC);
}

Pty::~Pty() {
  if (slave_ >= 0) ::close(slave_);
  if (master_ >= 0) ::close(master_);
}

std::string Pty::readUntil(std::string_view needle, std::chrono::milliseconds limit) {
  using Clock = std::chrono::steady_clock;
  // One deadline for the whole call: retries and partial reads use up the same limit instead of
  // restarting it.
  const auto deadline = Clock::now() + limit;
  std::string got;
  // Searches everything gathered so far, so a needle split across two reads is still found. An
  // empty needle matches at once and nothing is read.
  while (got.find(needle) == std::string::npos) {
    const auto left = std::chrono::duration_cast<std::chrono::microseconds>(deadline - Clock::now());
    if (left.count() <= 0) break;
    timeval timeout{};
    // tv_usec must stay below one million, so 1500000 microseconds become 1 s and 500000 us.
    timeout.tv_sec = static_cast<decltype(timeout.tv_sec)>(left.count() / 1000000);
    timeout.tv_usec = static_cast<decltype(timeout.tv_usec)>(left.count() % 1000000);
    fd_set readable;
    FD_ZERO(&readable);
    FD_SET(master_, &readable);
    const int ready = ::select(master_ + 1, &readable, nullptr, nullptr, &timeout);
    if (ready < 0 && errno == EINTR) continue;
    if (ready <= 0) break;
    char buffer[256];
    const ssize_t n = ::read(master_, buffer, sizeof buffer);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    got.append(buffer, static_cast<std::size_t>(n));
  }
  // May hold bytes after the needle, or lack it after a timeout, so callers must check.
  return got;
}

std::string Pty::pending() {
  std::string got;
  for (;;) {
    // A zero timeout makes select poll, so this drains what has arrived and never waits for more.
    timeval timeout{};
    fd_set readable;
    FD_ZERO(&readable);
    FD_SET(master_, &readable);
    if (::select(master_ + 1, &readable, nullptr, nullptr, &timeout) <= 0) return got;
    char buffer[256];
    const ssize_t n = ::read(master_, buffer, sizeof buffer);
    if (n <= 0) return got;
    got.append(buffer, static_cast<std::size_t>(n));
  }
}

void Pty::send(std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t n = ::write(master_, bytes.data(), bytes.size());
    if (n < 0) {
      if (errno == EINTR) continue;
      fail("write to master");
    }
    // A write may take only part of the bytes; the loop goes on with the rest.
    bytes.remove_prefix(static_cast<std::size_t>(n));
  }
}

termios Pty::mode() const {
  termios mode{};
  if (::tcgetattr(slave_, &mode) != 0) fail("tcgetattr");
  return mode;
}

void Pty::setSize(int columns, int rows) {
  winsize ws{};
  ws.ws_col = static_cast<unsigned short>(columns);
  ws.ws_row = static_cast<unsigned short>(rows);
  if (::ioctl(master_, TIOCSWINSZ, &ws) != 0) fail("TIOCSWINSZ");
}

// Compares field by field because padding bytes in the structs could differ between equal modes.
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
  std::snprintf(text, sizeof text, "iflag=%#lx oflag=%#lx cflag=%#lx lflag=%#lx vmin=%d vtime=%d",
                static_cast<unsigned long>(mode.c_iflag), static_cast<unsigned long>(mode.c_oflag),
                static_cast<unsigned long>(mode.c_cflag), static_cast<unsigned long>(mode.c_lflag),
                int(mode.c_cc[VMIN]), int(mode.c_cc[VTIME]));
  return text;
}

FakeTerminal::FakeTerminal(Pty& pty, std::vector<Exchange> exchanges) : pty_(pty) {
  thread_ = std::thread([this, exchanges = std::move(exchanges)] {
    for (const Exchange& exchange : exchanges) {
      // Each request is sought only in bytes read after the previous match, so it has to arrive
      // after that exchange is done.
      const std::string got = pty_.readUntil(exchange.request);
      received_ += got;
      if (got.find(exchange.request) == std::string::npos) return;  // the program never asked
      if (!exchange.reply.empty()) pty_.send(exchange.reply);
    }
  });
}

FakeTerminal::~FakeTerminal() {
  if (thread_.joinable()) thread_.join();
}

std::string FakeTerminal::finish() {
  // The join is what makes reading received_ correct without a lock. A second call skips it and
  // returns the same text.
  if (thread_.joinable()) thread_.join();
  return received_;
}

std::string inNewSession(const std::function<std::string()>& body,
                         const std::function<void()>& whileRunning) {
  int ends[2];
  if (::pipe(ends) != 0) return "pipe failed";
  const pid_t child = ::fork();
  if (child < 0) return "fork failed";
  // The child leaves through _exit, so it neither runs the test program's exit handlers nor
  // flushes stdio buffers copied by the fork.
  if (child == 0) {
    ::close(ends[0]);
    ::setsid();
    const std::string out = body();
    (void)!::write(ends[1], out.data(), out.size());
    ::_exit(0);
  }
  ::close(ends[1]);
  if (whileRunning) whileRunning();
  std::string out;
  char buffer[512];
  // Ends when the child's exit closes the last write end; had the parent kept its own copy open,
  // read would never return zero.
  for (;;) {
    const ssize_t n = ::read(ends[0], buffer, sizeof buffer);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    out.append(buffer, static_cast<std::size_t>(n));
  }
  ::close(ends[0]);
  int status = 0;
  while (::waitpid(child, &status, 0) < 0 && errno == EINTR) {
  }
  return out;
}

Pipe::Pipe() { EXPECT_EQ(::pipe(ends), 0); }

Pipe::~Pipe() {
  closeRead();
  closeWrite();
}

void Pipe::put(std::string_view bytes) const {
  // A failed ASSERT returns from put only; the calling test carries on.
  ASSERT_EQ(::write(ends[1], bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
}

void Pipe::closeRead() {
  if (ends[0] >= 0) ::close(ends[0]);
  // The -1 makes a second close do nothing, so the destructor cannot close a reused descriptor
  // number.
  ends[0] = -1;
}

void Pipe::closeWrite() {
  if (ends[1] >= 0) ::close(ends[1]);
  ends[1] = -1;
}

}  // namespace vantor::term::testing
