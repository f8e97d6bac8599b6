/*
 * Waits for input on a descriptor in a way another thread can end. read() selects on a wake pipe
 * and the input together, without a time limit, and touches the input only once it is ready.
 * cancel() just wakes the pipe; read() turns that into a flag nothing clears, so a cancel is
 * final.
 */
#include <vantor/term/reader.hpp>

#include <cerrno>
#include <utility>

#include "fd_util.hpp"

namespace vantor::term {

std::optional<CancelReader> CancelReader::create(int fd, Error& error) {
  if (!selectable(fd, error)) return std::nullopt;
  // waitReadable() skips negative entries, so a reader on one would wait for a cancel alone.
  if (fd < 0) {
    error.message = "select: " + detail::reason(EBADF);
    return std::nullopt;
  }
  std::optional<WakePipe> pipe = WakePipe::create(error);
  if (!pipe) return std::nullopt;
  return CancelReader(fd, std::move(*pipe));
}

// The source is left with fd_ at -1, so its read() fails at once instead of waiting.
CancelReader::CancelReader(CancelReader&& other) noexcept
    : fd_(std::exchange(other.fd_, -1)), cancel_(std::move(other.cancel_)), cancelled_(other.cancelled_) {}

void CancelReader::cancel() { cancel_.wake(); }

CancelReader::Result CancelReader::read(std::span<char> buffer) {
  Result result;
  if (fd_ < 0 || cancel_.fd() < 0) {
    result.error.message = "unknown error";
    return result;
  }
  const int fds[] = {cancel_.fd(), fd_};
  for (;;) {
    if (cancelled_) {
      result.status = Status::cancelled;
      return result;
    }
    WaitResult ready = waitReadable(fds, std::nullopt);
    if (ready.interrupted) continue;
    if (ready.error) {
      result.error = std::move(ready.error);
      return result;
    }
    // A pending cancel wins over pending input, and every later read sees it.
    if (ready.isReady(0)) {
      cancelled_ = true;
      continue;
    }
    if (!ready.isReady(1)) continue;
    // A read of zero bytes returns 0, just like end of input, so an empty buffer reports data
    // without reading.
    if (buffer.empty()) {
      result.status = Status::data;
      return result;
    }
    ReadResult got = readSome(fd_, buffer);
    switch (got.status) {
      case ReadResult::Status::data:
        result.status = Status::data;
        result.count = got.count;
        return result;
      case ReadResult::Status::endOfInput:
        result.status = Status::endOfInput;
        return result;
      case ReadResult::Status::wouldBlock:
        continue;  // a non-blocking descriptor that another reader emptied first
      case ReadResult::Status::failed:
        result.error = std::move(got.error);
        return result;
    }
  }
}

}  // namespace vantor::term
