/*
 * Lets a test play the terminal's side of a conversation, run code in a fresh session and hold a
 * pipe. The fake terminal's thread and the test share the received bytes without a lock, so they
 * may be read only after the join in finish(). The session helper forks, lets the parent's
 * callback run, then reads the child's text to end of file and reaps the child.
 */
#include "term_test_support.hpp"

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

FakeTerminal::FakeTerminal(Pty& pty, std::vector<Exchange> exchanges) : pty_(pty) {
  thread_ = std::thread([this, exchanges = std::move(exchanges)] {
    // Requests written together are answered one by one, in order.
    std::size_t answered = 0;
    for (const Exchange& exchange : exchanges) {
      // One read may already have brought in later requests, so the master is read again only when
      // nothing past the last answered request matches.
      if (received_.find(exchange.request, answered) == std::string::npos) {
        received_ += pty_.readUntil(exchange.request);
      }
      const std::size_t at = received_.find(exchange.request, answered);
      if (at == std::string::npos) return;  // the program never asked
      answered = at + exchange.request.size();
      if (!exchange.reply.empty()) pty_.send(exchange.reply);
    }
  });
}

FakeTerminal::~FakeTerminal() {
  if (thread_.joinable()) thread_.join();
}

std::string FakeTerminal::finish() {
  if (thread_.joinable()) thread_.join();
  return received_;
}

std::string inNewSession(const std::function<std::string()>& body,
                         const std::function<void()>& whileRunning) {
  int ends[2];
  if (::pipe(ends) != 0) return "pipe failed";
  const pid_t child = ::fork();
  if (child < 0) return "fork failed";
  // The child must not return into the test runner: it hands its text to the pipe and leaves by
  // _exit, which runs no exit handlers and flushes no inherited stdio buffers.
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
  // End of file comes when the last write end closes, so the parent had to close its own copy
  // first or this loop would never finish.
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
  ASSERT_EQ(::write(ends[1], bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
}

// The -1 makes a second call harmless: the destructor cannot close a number that has since been
// given to another descriptor.
void Pipe::closeRead() {
  if (ends[0] >= 0) ::close(ends[0]);
  ends[0] = -1;
}

void Pipe::closeWrite() {
  if (ends[1] >= 0) ::close(ends[1]);
  ends[1] = -1;
}

}  // namespace vantor::term::testing
