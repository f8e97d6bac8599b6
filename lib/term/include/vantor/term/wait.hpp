#pragma once
/// @file
/// Waiting on several descriptors at once, with a time limit, and a self-pipe
/// that other threads (or signal handlers) use to end such a wait. select()
/// everywhere: macOS cannot poll() a terminal device.

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string_view>

#include <vantor/term/terminal.hpp>

namespace vantor::term {

/// A pipe whose read end becomes readable when wake() is called.
class WakePipe {
 public:
  /// Fails with "create pipe: <reason>", or "cannot select on file descriptor
  /// N which is larger than 1024".
  static std::optional<WakePipe> create(Error& error);
  WakePipe(WakePipe&& other) noexcept;  ///< Moved.
  WakePipe& operator=(WakePipe&&) = delete;
  WakePipe(const WakePipe&) = delete;
  WakePipe& operator=(const WakePipe&) = delete;
  ~WakePipe();

  /// The end to wait on.
  [[nodiscard]] int fd() const { return readFd_; }
  /// Any thread, and async-signal-safe. A full pipe is as good as a write.
  void wake() const;
  /// Takes every pending wake-up, so fd() is no longer readable.
  void drain() const;

 private:
  WakePipe(int readFd, int writeFd) : readFd_(readFd), writeFd_(writeFd) {}
  int readFd_ = -1;
  int writeFd_ = -1;
};

/// What a wait found.
struct WaitResult {
  /// Bit i set: fds[i] is readable (or at its end, or failed: a read tells).
  std::uint32_t ready = 0;
  /// The descriptor waited on for writing takes bytes (or failed: a write tells).
  bool writable = false;
  /// A signal arrived before anything was ready; nothing is set.
  bool interrupted = false;
  Error error;  ///< "select: <reason>"
  /// Whether fds[index] is ready.
  [[nodiscard]] bool isReady(std::size_t index) const { return (ready >> index & 1U) != 0; }
};
/// Waits until one of `fds` (at most 32; negative entries are skipped) is
/// readable, or `timeout` has passed (nullopt: no limit; zero: only looks).
/// Descriptors must be below FD_SETSIZE (see selectable()).
WaitResult waitReadable(std::span<const int> fds, std::optional<std::chrono::nanoseconds> timeout);
/// The same, and until `writeFd` (when not negative) takes bytes.
WaitResult waitReady(std::span<const int> fds, int writeFd, std::optional<std::chrono::nanoseconds> timeout);

/// Whether select() can hold `fd`; otherwise `error` reads "cannot select on
/// file descriptor N which is larger than 1024".
bool selectable(int fd, Error& error);

/// What a read got.
struct ReadResult {
  /// Bytes, the end, nothing now (non-blocking), or a failure.
  enum class Status { data, endOfInput, wouldBlock, failed };
  Status status = Status::failed;  ///< What it got.
  std::size_t count = 0;           ///< Bytes read.
  Error error;                     ///< "read: <reason>"
  int code = 0;                    ///< errno, when failed (EIO: a terminal that hung up, on some systems)
};
/// One read() of at most buffer.size() bytes, retried when interrupted.
ReadResult readSome(int fd, std::span<char> buffer);

/// What a write took.
struct WriteResult {
  std::size_t count = 0;  ///< bytes taken; 0 with no error: the descriptor is full
  Error error;            ///< "write: <reason>"
};
/// One write() of `bytes`, retried when interrupted; on a non-blocking
/// descriptor that is full it takes nothing and that is no error.
WriteResult writeSome(int fd, std::string_view bytes);

}  // namespace vantor::term
