#include <vantor/term/reader.hpp>
#include <vantor/term/wait.hpp>

#include <fcntl.h>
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

std::optional<CancelReader> CancelReader::create(int fd, Error& error) {
  if (!selectable(fd, error)) return std::nullopt;
  if (fd < 0) {
    error.message = "select: " + reason(EBADF);
    return std::nullopt;
  }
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
  return CancelReader(fd, ends[0], ends[1]);
}

CancelReader::CancelReader(CancelReader&& other) noexcept
    : fd_(std::exchange(other.fd_, -1)),
      pipeRead_(std::exchange(other.pipeRead_, -1)),
      pipeWrite_(std::exchange(other.pipeWrite_, -1)),
      cancelled_(other.cancelled_) {}

CancelReader::~CancelReader() {
  if (pipeRead_ >= 0) ::close(pipeRead_);
  if (pipeWrite_ >= 0) ::close(pipeWrite_);
}

void CancelReader::cancel() {
  const int saved = errno;
  if (pipeWrite_ >= 0) {
    const char byte = 'c';
    ssize_t n = 0;
    do {
      n = ::write(pipeWrite_, &byte, 1);
    } while (n == -1 && errno == EINTR);
    // EAGAIN: the pipe is full of earlier cancels, which is as good.
  }
  errno = saved;
}

CancelReader::Result CancelReader::read(std::span<char> buffer) {
  Result result;
  if (fd_ < 0 || pipeRead_ < 0) {
    result.error.message = "unknown error";
    return result;
  }
  if (cancelled_) {
    result.status = Status::cancelled;
    return result;
  }
  for (;;) {
    fd_set readable;
    FD_ZERO(&readable);
    FD_SET(fd_, &readable);
    FD_SET(pipeRead_, &readable);
    const int ready = ::select(std::max(fd_, pipeRead_) + 1, &readable, nullptr, nullptr, nullptr);
    if (ready == -1) {
      if (errno == EINTR) continue;
      result.error.message = "select: " + reason(errno);
      return result;
    }
    if (FD_ISSET(pipeRead_, &readable)) {
      char byte = 0;
      ssize_t n = 0;
      do {
        n = ::read(pipeRead_, &byte, 1);
      } while (n == -1 && errno == EINTR);
      if (n == -1 && errno != EAGAIN && errno != EWOULDBLOCK) {
        result.error.message = "reading cancel signal: " + reason(errno);
        return result;
      }
      cancelled_ = true;
      result.status = Status::cancelled;
      return result;
    }
    if (FD_ISSET(fd_, &readable)) {
      if (buffer.empty()) {
        result.status = Status::data;
        return result;
      }
      const ssize_t n = ::read(fd_, buffer.data(), buffer.size());
      if (n == -1) {
        if (errno == EINTR || errno == EAGAIN || errno == EWOULDBLOCK) continue;
        result.error.message = "read: " + reason(errno);
        return result;
      }
      if (n == 0) {
        result.status = Status::endOfInput;
        return result;
      }
      result.status = Status::data;
      result.count = static_cast<std::size_t>(n);
      return result;
    }
    result.error.message = "select returned without setting a file descriptor";
    return result;
  }
}

}  // namespace vantor::term
