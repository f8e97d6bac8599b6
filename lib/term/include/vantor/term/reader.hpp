#pragma once
// A reader that waits in select() on the input and on a self-pipe, so another
// thread can cancel a blocked read. macOS cannot poll() a terminal device, so
// select() is used everywhere (no kqueue, no epoll: one code path).
//
// One thread reads; cancel() may come from any thread or a signal handler.

#include <cstddef>
#include <span>

#include <vantor/term/terminal.hpp>

namespace vantor::term {

class CancelReader {
 public:
  // Fails with "cannot select on file descriptor N which is larger than
  // 1024" or "create pipe: <reason>". The descriptor stays the caller's.
  static std::optional<CancelReader> create(int fd, Error& error);
  CancelReader(CancelReader&& other) noexcept;
  CancelReader& operator=(CancelReader&&) = delete;
  CancelReader(const CancelReader&) = delete;
  CancelReader& operator=(const CancelReader&) = delete;
  ~CancelReader();

  enum class Status { data, endOfInput, cancelled, failed };
  struct Result {
    Status status = Status::failed;
    std::size_t count = 0;
    Error error;  // "select: ...", "read: ...", "reading cancel signal: ...",
                  // "select returned without setting a file descriptor"
  };
  // Waits for input and reads up to buffer.size() bytes. A cancel that is
  // pending wins over pending input. Interrupted calls are retried; a read of
  // nothing is endOfInput.
  Result read(std::span<char> buffer);
  // Safe from any thread, any number of times, and async-signal-safe; the
  // read blocked now and every later read return cancelled.
  void cancel();

 private:
  CancelReader(int fd, int readEnd, int writeEnd) : fd_(fd), pipeRead_(readEnd), pipeWrite_(writeEnd) {}
  int fd_ = -1;
  int pipeRead_ = -1;
  int pipeWrite_ = -1;
  bool cancelled_ = false;  // touched by the reading thread only
};

}  // namespace vantor::term
