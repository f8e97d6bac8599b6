#pragma once
// The event loop's effect runtime: the inbox that worker threads post into,
// the reused worker threads that run task effects, and the deadline queue
// that serves timer effects without any thread.

#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <vector>

#include <vantor/loop/message.hpp>
#include <vantor/term/wait.hpp>

namespace vantor::loop::detail {

using Clock = std::chrono::steady_clock;

// Messages posted from other threads, and the pipe that wakes the update
// thread's select() for them. Shared by the loop and every job that may
// still post, so a job that ends after the run posts into an inbox that is
// closed, never into freed memory, and the pipe is closed only once the last
// owner lets go.
class Inbox {
 public:
  static std::shared_ptr<Inbox> create(term::Error& error);
  explicit Inbox(term::WakePipe pipe) : pipe_(std::move(pipe)) {}

  [[nodiscard]] int fd() const { return pipe_.fd(); }
  // Any thread. Dropped once the inbox is closed.
  void post(Message message);
  // Update thread: everything posted so far, in order.
  std::deque<Message> take();
  // Later posts are dropped; what is queued is let go.
  void close();

 private:
  term::WakePipe pipe_;
  std::mutex mutex_;
  std::deque<Message> items_;
  bool wakePending_ = false;  // a wake byte is in the pipe for items_
  bool closed_ = false;
};

// Threads that run jobs, reused from one job to the next. A job never waits
// for another: when no worker is idle a new one starts, and workers beyond
// `keepIdle` idle ones end. shutdown() drops jobs not yet started, joins
// every worker that is idle and lets the busy ones finish their job alone:
// they touch nothing but the state they share with the pool, and end.
class WorkerPool {
 public:
  using Job = std::function<void()>;  // must not throw
  explicit WorkerPool(std::size_t keepIdle = 4);
  ~WorkerPool();
  WorkerPool(const WorkerPool&) = delete;
  WorkerPool& operator=(const WorkerPool&) = delete;

  void submit(Job job);
  void shutdown();
  // Live worker threads (tests and measurements).
  [[nodiscard]] std::size_t threads() const;

  struct Shared;  // what the workers share with the pool

 private:
  std::shared_ptr<Shared> shared_;
};

// Timer effects waiting for their deadline; used by the update thread only.
class TimerQueue {
 public:
  void add(Clock::time_point due, Message message, TimerHandle handle);
  // The earliest deadline of a timer not cancelled.
  [[nodiscard]] std::optional<Clock::time_point> next();
  // Takes the messages of the timers due at `now`, in deadline order, then
  // the order they were added; cancelled timers are dropped.
  std::vector<Message> takeDue(Clock::time_point now);
  // Cancels every timer still waiting (the run is over).
  void cancelAll();
  [[nodiscard]] std::size_t size() const { return heap_.size(); }

 private:
  struct Entry {
    Clock::time_point due;
    std::uint64_t order = 0;
    Message message;
    TimerHandle handle;
  };
  struct Later {
    bool operator()(const Entry& a, const Entry& b) const {
      return a.due != b.due ? a.due > b.due : a.order > b.order;
    }
  };
  void dropCancelled();
  std::vector<Entry> heap_;  // a heap ordered by Later: the earliest at the front
  std::uint64_t added_ = 0;
};

}  // namespace vantor::loop::detail
