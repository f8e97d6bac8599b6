/*
 * Waits with select for descriptors to become ready, and does single reads and writes that keep
 * would-block apart from failure. WakePipe turns a call to wake into a readable descriptor, so a
 * wait that includes its read end returns early; drain must then empty the pipe, or the next such
 * wait returns at once. Reads and writes interrupted by a signal are retried, while an interrupted
 * select is reported to the caller.
 */
#include <vantor/term/wait.hpp>

#include <sys/select.h>
#include <unistd.h>
#include <algorithm>
#include <cerrno>
#include <cstring>
#include <string>
#include <utility>

#include "fd_util.hpp"

namespace vantor::term {

using detail::reason;

bool selectable(int fd, Error& error) {
  if (fd < FD_SETSIZE) return true;
  error.message = "cannot select on file descriptor " + std::to_string(fd) + " which is larger than 1024";
  return false;
}

std::optional<WakePipe> WakePipe::create(Error& error) {
  int ends[2] = {-1, -1};
  if (!detail::makePipe(ends)) {
    error.message = "create pipe: " + reason(errno);
    return std::nullopt;
  }
  if (!selectable(ends[0], error)) {
    ::close(ends[0]);
    ::close(ends[1]);
    return std::nullopt;
  }
  return WakePipe(ends[0], ends[1]);
}

WakePipe::WakePipe(WakePipe&& other) noexcept
    : readFd_(std::exchange(other.readFd_, -1)), writeFd_(std::exchange(other.writeFd_, -1)) {}

WakePipe::~WakePipe() {
  if (readFd_ >= 0) ::close(readFd_);
  if (writeFd_ >= 0) ::close(writeFd_);
}

void WakePipe::wake() const {
  if (writeFd_ < 0) return;
  // errno is put back at the end, so code interrupted by a signal handler that calls this still
  // sees its own value. A failed write is ignored: when the pipe is full, its unread bytes already
  // wake the reader.
  const int saved = errno;
  const char byte = 'w';
  ssize_t n = 0;
  do {
    n = ::write(writeFd_, &byte, 1);
  } while (n == -1 && errno == EINTR);
  errno = saved;
}

void WakePipe::drain() const {
  if (readFd_ < 0) return;
  char bytes[64];
  for (;;) {
    const ssize_t n = ::read(readFd_, bytes, sizeof bytes);
    if (n > 0) continue;
    if (n == -1 && errno == EINTR) continue;
    return;  // empty (EAGAIN): the pipe is non-blocking
  }
}

WaitResult waitReadable(std::span<const int> fds, std::optional<std::chrono::nanoseconds> timeout) {
  return waitReady(fds, -1, timeout);
}

WaitResult waitReady(std::span<const int> fds, int writeFd, std::optional<std::chrono::nanoseconds> timeout) {
  WaitResult result;
  fd_set readable;
  FD_ZERO(&readable);
  fd_set writable;
  FD_ZERO(&writable);
  int highest = -1;
  for (const int fd : fds) {
    // A negative entry is skipped but keeps its index. The others must be below FD_SETSIZE, which
    // selectable checks.
    if (fd < 0) continue;
    FD_SET(fd, &readable);
    highest = std::max(highest, fd);
  }
  if (writeFd >= 0) {
    FD_SET(writeFd, &writable);
    highest = std::max(highest, writeFd);
  }
  timeval limit{};
  timeval* limitPointer = nullptr;
  if (timeout) {
    // Rounded up, since 1 ns cut to 0 microseconds would poll instead of waiting; a negative
    // timeout becomes 0. For 1,500,000,001 ns this gives 1,500,001, so tv_sec is 1 and tv_usec
    // 500,001.
    const auto micros =
        std::max<std::int64_t>(0, std::chrono::ceil<std::chrono::microseconds>(*timeout).count());
    limit.tv_sec = static_cast<decltype(limit.tv_sec)>(micros / 1'000'000);
    limit.tv_usec = static_cast<decltype(limit.tv_usec)>(micros % 1'000'000);
    limitPointer = &limit;
  }
  const int count =
      ::select(highest + 1, &readable, writeFd >= 0 ? &writable : nullptr, nullptr, limitPointer);
  if (count == -1) {
    if (errno == EINTR) {
      result.interrupted = true;
    } else {
      result.error.message = "select: " + reason(errno);
    }
    return result;
  }
  // Bit i stands for position i, not for the descriptor number: with {5, -1, 7} and 7 readable,
  // bit 2 is set, which adds 4.
  for (std::size_t i = 0; i < fds.size() && i < 32; ++i) {
    if (fds[i] >= 0 && FD_ISSET(fds[i], &readable)) result.ready |= 1U << i;
  }
  result.writable = writeFd >= 0 && FD_ISSET(writeFd, &writable);
  return result;
}

ReadResult readSome(int fd, std::span<char> buffer) {
  ReadResult result;
  for (;;) {
    // The buffer must not be empty: a zero-length read returns 0, which would be taken for end of
    // input.
    const ssize_t n = ::read(fd, buffer.data(), buffer.size());
    if (n > 0) {
      result.status = ReadResult::Status::data;
      result.count = static_cast<std::size_t>(n);
      return result;
    }
    if (n == 0) {
      result.status = ReadResult::Status::endOfInput;
      return result;
    }
    if (errno == EINTR) continue;
    if (errno == EAGAIN || errno == EWOULDBLOCK) {
      result.status = ReadResult::Status::wouldBlock;
      return result;
    }
    result.code = errno;
    result.error.message = "read: " + reason(errno);
    return result;
  }
}

WriteResult writeSome(int fd, std::string_view bytes) {
  WriteResult result;
  for (;;) {
    const ssize_t n = ::write(fd, bytes.data(), bytes.size());
    if (n >= 0) {
      result.count = static_cast<std::size_t>(n);
      return result;
    }
    if (errno == EINTR) continue;
    // No message is set, which tells this case from a failure.
    if (errno == EAGAIN || errno == EWOULDBLOCK) return result;
    result.error.message = "write: " + reason(errno);
    return result;
  }
}

}  // namespace vantor::term
