#pragma once
// A reader that waits in select() on the input and on a self-pipe, so another
// thread can cancel a blocked read: a WakePipe and waitReadable() put together
// for a program that reads on a thread of its own. macOS cannot poll() a terminal device, so
// select() is used everywhere (no kqueue, no epoll: one code path).
//
// One thread reads; cancel() may come from any thread or a signal handler.

#include <cstddef>
#include <span>
#include <utility>

#include <vantor/term/terminal.hpp>
#include <vantor/term/wait.hpp>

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
  ~CancelReader() = default;

  enum class Status { data, endOfInput, cancelled, failed };
  struct Result {
    Status status = Status::failed;
    std::size_t count = 0;
    Error error;  // "select: ...", "read: ..."
  };
  // Waits for input and reads up to buffer.size() bytes. A cancel that is
  // pending wins over pending input. Interrupted calls are retried; a read of
  // nothing is endOfInput.
  Result read(std::span<char> buffer);
  // Safe from any thread, any number of times, and async-signal-safe; the
  // read blocked now and every later read return cancelled.
  void cancel();

 private:
  CancelReader(int fd, WakePipe cancel) : fd_(fd), cancel_(std::move(cancel)) {}
  int fd_ = -1;
  WakePipe cancel_;
  bool cancelled_ = false;  // touched by the reading thread only
};

}  // namespace vantor::term
