#include <vantor/work/pool.hpp>

#include <algorithm>
#include <cstdlib>
#include <exception>
#include <system_error>

namespace vantor::work {

namespace {

std::size_t defaultSize() { return std::max(2U, std::thread::hardware_concurrency()); }

// The pool of the worker running on this thread, if any.
thread_local Pool* workingFor = nullptr;

}  // namespace

Pool::Pool(std::size_t workers) : size_(workers == 0 ? defaultSize() : workers) {}

Pool::~Pool() {
  std::deque<Queued> dropped;
  {
    const std::lock_guard lock(mutex_);
    stopping_ = true;
    dropped.swap(queue_);
  }
  wake_.notify_all();
  for (Worker& worker : workers_) {
    if (worker.thread.joinable()) worker.thread.join();
  }
}

Pool& Pool::shared() {
  // Never destroyed: a job still running at exit may reach it, so it must
  // outlive every static destructor.
  static Pool* const pool = [] {
    auto* made = new Pool();  // NOLINT(cppcoreguidelines-owning-memory): lives as long as the process
    // Idle workers are joined at exit, so no thread of ours is left blocked
    // when the process ends normally.
    // Without it (the handlers are full) idle workers are left blocked at
    // exit, which is harmless.
    (void)std::atexit([] { shared().quiesce(); });
    return made;
  }();
  return *pool;
}

Pool& Pool::current() { return workingFor != nullptr ? *workingFor : shared(); }

Pool::JobId Pool::submit(Job job) {
  JobId id = 0;
  Job dropped;  // let go outside the lock: it may hold anything
  {
    const std::lock_guard lock(mutex_);
    if (stopping_) return 0;
    id = ++lastId_;
    queue_.push_back({id, std::move(job)});
    const std::size_t idle = workers_.size() - busy_;
    if (queue_.size() > idle && workers_.size() < size_) {
      Worker& worker = workers_.emplace_back();
      try {
        worker.thread = std::thread([this, &worker] { work(worker); });
      } catch (const std::system_error&) {
        // No thread to be had (a process limit): a busy worker takes the job
        // when it is free; with none at all nothing ever would.
        workers_.pop_back();
        if (workers_.empty()) {
          dropped = std::move(queue_.back().job);
          queue_.pop_back();
          return 0;
        }
      }
    }
  }
  wake_.notify_one();
  return id;
}

bool Pool::cancel(JobId id) {
  Job taken;  // let go outside the lock: it may hold anything
  const std::lock_guard lock(mutex_);
  const auto found = std::find_if(queue_.begin(), queue_.end(), [id](const Queued& q) { return q.id == id; });
  if (found == queue_.end()) return false;
  taken = std::move(found->job);
  queue_.erase(found);
  return true;
}

std::size_t Pool::threads() const {
  const std::lock_guard lock(mutex_);
  return workers_.size();
}

std::size_t Pool::queued() const {
  const std::lock_guard lock(mutex_);
  return queue_.size();
}

std::size_t Pool::running() const {
  const std::lock_guard lock(mutex_);
  return busy_;
}

void Pool::work(Worker& self) {
  workingFor = this;
  std::unique_lock lock(mutex_);
  for (;;) {
    wake_.wait(lock, [this] { return stopping_ || !queue_.empty(); });
    if (stopping_) return;
    Job job = std::move(queue_.front().job);
    queue_.pop_front();
    self.busy = true;
    ++busy_;
    lock.unlock();
    try {
      job();
    } catch (...) {  // jobs handle their own faults; nothing may end a worker early
    }
    job = nullptr;  // what the job holds goes before the lock is taken
    lock.lock();
    self.busy = false;
    --busy_;
  }
}

void Pool::quiesce() {
  std::vector<std::thread> idle;
  std::deque<Queued> dropped;
  {
    const std::lock_guard lock(mutex_);
    if (stopping_) return;
    stopping_ = true;
    dropped.swap(queue_);
    for (Worker& worker : workers_) {
      if (!worker.thread.joinable()) continue;
      // A busy worker ends after its job (the pool itself is never
      // destroyed); one that called exit cannot join itself.
      if (worker.busy || worker.thread.get_id() == std::this_thread::get_id()) {
        worker.thread.detach();
      } else {
        idle.push_back(std::move(worker.thread));
      }
    }
  }
  wake_.notify_all();
  for (std::thread& thread : idle) thread.join();
}

namespace {

// One call of parallelFor: the shares are taken by index from `next`, by the
// caller and by helper jobs alike. Helpers that start after every share was
// taken end at once, without touching `fn`.
struct Batch {
  explicit Batch(std::size_t n, const std::function<void(std::size_t)>& f) : count(n), fn(&f), failures(n) {}
  const std::size_t count;
  const std::function<void(std::size_t)>* fn;
  std::atomic<std::size_t> next{0};
  std::mutex mutex;
  std::condition_variable finished;
  std::size_t done = 0;  // shares ended, guarded by mutex
  std::vector<std::exception_ptr> failures;

  void take() {
    for (;;) {
      const std::size_t share = next.fetch_add(1, std::memory_order_relaxed);
      if (share >= count) return;
      try {
        (*fn)(share);
      } catch (...) {
        failures[share] = std::current_exception();
      }
      bool last = false;
      {
        const std::lock_guard lock(mutex);
        last = ++done == count;
      }
      if (last) finished.notify_all();
    }
  }
};

}  // namespace

void Pool::parallelFor(std::size_t count, const std::function<void(std::size_t)>& fn) {
  if (count == 0) return;
  if (count == 1) {
    fn(0);
    return;
  }
  auto batch = std::make_shared<Batch>(count, fn);
  std::vector<JobId> helpers;
  const std::size_t wanted = std::min(count - 1, size_);
  helpers.reserve(wanted);
  for (std::size_t i = 0; i < wanted; ++i) {
    const JobId id = submit([batch] { batch->take(); });
    if (id == 0) break;  // shutting down: the caller does it all
    helpers.push_back(id);
  }
  batch->take();
  // Helpers still queued would find nothing left.
  for (const JobId id : helpers) cancel(id);
  {
    std::unique_lock lock(batch->mutex);
    batch->finished.wait(lock, [&] { return batch->done == count; });
  }
  for (const std::exception_ptr& failure : batch->failures) {
    if (failure) std::rethrow_exception(failure);
  }
}

}  // namespace vantor::work
