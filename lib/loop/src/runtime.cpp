#include "runtime.hpp"

#include <algorithm>
#include <map>
#include <system_error>
#include <thread>
#include <utility>

namespace vantor::loop::detail {

// ---- inbox ------------------------------------------------------------------

std::shared_ptr<Inbox> Inbox::create(term::Error& error) {
  std::optional<term::WakePipe> pipe = term::WakePipe::create(error);
  if (!pipe) return nullptr;
  return std::make_shared<Inbox>(std::move(*pipe));
}

void Inbox::post(Message message) {
  const std::lock_guard lock(mutex_);
  if (closed_) return;
  items_.push_back(std::move(message));
  // One byte per batch of posts: the reader takes them all at once.
  if (!wakePending_) {
    wakePending_ = true;
    pipe_.wake();
  }
}

std::deque<Message> Inbox::take() {
  // The pipe first: a post after the swap below writes a new byte, one
  // before it is taken by the swap.
  pipe_.drain();
  std::deque<Message> taken;
  const std::lock_guard lock(mutex_);
  taken.swap(items_);
  wakePending_ = false;
  return taken;
}

void Inbox::close() {
  std::deque<Message> dropped;
  const std::lock_guard lock(mutex_);
  closed_ = true;
  dropped.swap(items_);
}

// ---- worker pool --------------------------------------------------------------

struct WorkerPool::Shared {
  struct Worker {
    std::thread thread;
    bool busy = false;
  };
  explicit Shared(std::size_t keep) : keepIdle(keep) {}

  std::mutex mutex;
  std::condition_variable work;
  std::deque<Job> jobs;
  std::map<std::uint64_t, Worker> workers;
  std::vector<std::thread> retired;  // ended on their own, to be joined
  std::size_t idle = 0;
  std::size_t keepIdle;
  std::uint64_t nextId = 0;
  bool stopping = false;
};

namespace {

void runWorker(const std::shared_ptr<WorkerPool::Shared>& shared, std::uint64_t id);

}  // namespace

WorkerPool::WorkerPool(std::size_t keepIdle) : shared_(std::make_shared<Shared>(keepIdle)) {}

WorkerPool::~WorkerPool() { shutdown(); }

void WorkerPool::submit(Job job) {
  std::vector<std::thread> finished;
  Job dropped;  // let go outside the lock
  {
    const std::lock_guard lock(shared_->mutex);
    if (shared_->stopping) return;
    shared_->jobs.push_back(std::move(job));
    // Every waiting job has an idle worker of its own, or gets a new one, so
    // a slow job never holds back another.
    if (shared_->jobs.size() > shared_->idle) {
      const std::uint64_t id = shared_->nextId++;
      try {
        shared_->workers[id].thread = std::thread(runWorker, shared_, id);
      } catch (const std::system_error&) {
        // No thread to be had (a process limit): a busy worker takes the job
        // when it is free; with none at all the job is dropped, which its
        // owner sees as a task that yielded nothing, never as a fault.
        shared_->workers.erase(id);
        if (shared_->workers.empty()) {
          dropped = std::move(shared_->jobs.back());
          shared_->jobs.pop_back();
        }
      }
    }
    finished.swap(shared_->retired);
  }
  shared_->work.notify_one();
  for (std::thread& thread : finished) thread.join();
}

void WorkerPool::shutdown() {
  std::vector<std::thread> toJoin;
  std::vector<std::thread> toDetach;
  std::deque<Job> dropped;
  {
    const std::lock_guard lock(shared_->mutex);
    if (shared_->stopping) return;
    shared_->stopping = true;
    dropped.swap(shared_->jobs);
    for (auto& [id, worker] : shared_->workers) {
      (worker.busy ? toDetach : toJoin).push_back(std::move(worker.thread));
    }
    shared_->workers.clear();
    for (std::thread& thread : shared_->retired) toJoin.push_back(std::move(thread));
    shared_->retired.clear();
  }
  shared_->work.notify_all();
  for (std::thread& thread : toJoin) thread.join();
  // Busy workers hold the shared state; after their job they see `stopping`
  // and end without touching anything else.
  for (std::thread& thread : toDetach) thread.detach();
}

std::size_t WorkerPool::threads() const {
  const std::lock_guard lock(shared_->mutex);
  return shared_->workers.size();
}

namespace {

void runWorker(const std::shared_ptr<WorkerPool::Shared>& shared, std::uint64_t id) {
  std::unique_lock lock(shared->mutex);
  for (;;) {
    ++shared->idle;
    shared->work.wait(lock, [&] { return shared->stopping || !shared->jobs.empty(); });
    --shared->idle;
    if (shared->stopping) return;  // shutdown has taken this thread's handle
    WorkerPool::Job job = std::move(shared->jobs.front());
    shared->jobs.pop_front();
    shared->workers[id].busy = true;
    lock.unlock();
    try {
      job();
    } catch (...) {  // jobs catch their own faults; nothing may end the thread early
    }
    job = nullptr;  // what the job holds goes before the lock is taken
    lock.lock();
    if (shared->stopping) return;
    auto self = shared->workers.find(id);
    self->second.busy = false;
    if (shared->idle >= shared->keepIdle && shared->jobs.empty()) {
      // Enough workers wait already: end, and leave the handle to be joined.
      shared->retired.push_back(std::move(self->second.thread));
      shared->workers.erase(self);
      return;
    }
  }
}

}  // namespace

// ---- timers -----------------------------------------------------------------------

void TimerQueue::add(Clock::time_point due, Message message, TimerHandle handle) {
  heap_.push_back(Entry{due, added_++, std::move(message), std::move(handle)});
  std::push_heap(heap_.begin(), heap_.end(), Later{});
}

void TimerQueue::dropCancelled() {
  while (!heap_.empty() && heap_.front().handle.cancelled()) {
    std::pop_heap(heap_.begin(), heap_.end(), Later{});
    heap_.pop_back();
  }
}

std::optional<Clock::time_point> TimerQueue::next() {
  dropCancelled();
  if (heap_.empty()) return std::nullopt;
  return heap_.front().due;
}

std::vector<Message> TimerQueue::takeDue(Clock::time_point now) {
  std::vector<Message> due;
  for (dropCancelled(); !heap_.empty() && heap_.front().due <= now; dropCancelled()) {
    std::pop_heap(heap_.begin(), heap_.end(), Later{});
    Entry entry = std::move(heap_.back());
    heap_.pop_back();
    due.push_back(std::move(entry.message));
  }
  return due;
}

void TimerQueue::cancelAll() {
  for (const Entry& entry : heap_) entry.handle.cancel();
  heap_.clear();
}

}  // namespace vantor::loop::detail
