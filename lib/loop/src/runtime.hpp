#pragma once
// The shell's inbox: what tasks post from worker threads, and the pipe that
// wakes the update thread's select() for it.

#include <deque>
#include <memory>
#include <mutex>

#include <vantor/loop/core.hpp>
#include <vantor/term/wait.hpp>

namespace vantor::loop::detail {

// Shared by the loop and every job that may still post, so a job that ends
// after the run posts into an inbox that is closed, never into freed memory,
// and the pipe is closed only once the last owner lets go.
class Inbox {
 public:
  static std::shared_ptr<Inbox> create(term::Error& error);
  explicit Inbox(term::WakePipe pipe) : pipe_(std::move(pipe)) {}

  [[nodiscard]] int fd() const { return pipe_.fd(); }
  // Any thread. Dropped once the inbox is closed.
  void post(Event event);
  // Update thread: everything posted so far, in order.
  std::deque<Event> take();
  // Later posts are dropped; what is queued is let go.
  void close();

 private:
  term::WakePipe pipe_;
  std::mutex mutex_;
  std::deque<Event> items_;
  bool wakePending_ = false;  // a wake byte is in the pipe for items_
  bool closed_ = false;
};

}  // namespace vantor::loop::detail
