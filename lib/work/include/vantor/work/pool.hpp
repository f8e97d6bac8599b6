#pragma once
/// @file
/// A bounded pool of worker threads with a queue. The stop flag a long job
/// checks to end early is stop_token.hpp's.
///
/// The pool has a fixed most number of workers, started one at a time as
/// jobs need them and kept afterwards; jobs beyond them wait in the queue in
/// the order they came. A queued job can be taken back; a running one is
/// asked to stop through a StopToken it checks itself.

#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <utility>
#include <vector>

#include <vantor/work/stop_token.hpp>

namespace vantor::work {

/// A fixed number of worker threads (the hardware's concurrency, at least 2), started one at a time as jobs
/// need them, and a queue beyond them.
class Pool {
 public:
  using Job = std::function<void()>;  ///< must not throw
  using JobId = std::uint64_t;        ///< Names a job submitted, for cancel().

  /// At most `workers` threads; 0: the hardware's concurrency, at least 2.
  explicit Pool(std::size_t workers = 0);
  /// Drops the jobs still queued and waits for the running ones.
  ~Pool();
  Pool(const Pool&) = delete;
  Pool& operator=(const Pool&) = delete;
  Pool(Pool&&) = delete;
  Pool& operator=(Pool&&) = delete;

  /// The process's own pool of the default size. It lives until the process
  /// ends; at exit its idle workers are joined, and jobs still running are
  /// left to end on their own.
  static Pool& shared();
  /// The pool whose worker is calling, else the shared one: work split from
  /// inside a job stays on that job's pool.
  static Pool& current();

  /// Queues a job; a worker is started when every started one is busy and
  /// the pool is not full. Returns 0, the job dropped, when the pool is
  /// shutting down or has no worker and none can be started.
  JobId submit(Job job);
  /// Takes a job off the queue: true when it was waiting and now never runs;
  /// false when it has started, has ended, or never was.
  bool cancel(JobId id);

  /// Runs fn(0) .. fn(count - 1) and returns when all have run. The calling
  /// thread takes shares itself and waits only for shares a worker has
  /// already begun, so calling this from a job of the same pool never waits
  /// on work that no thread will take. The first exception a share threw is
  /// rethrown once all have ended.
  void parallelFor(std::size_t count, const std::function<void(std::size_t)>& fn);

  /// The most workers.
  [[nodiscard]] std::size_t size() const { return size_; }
  /// Workers started so far (they never end before the pool does).
  [[nodiscard]] std::size_t threads() const;
  /// Jobs waiting for a worker, and jobs running.
  [[nodiscard]] std::size_t queued() const;
  [[nodiscard]] std::size_t running() const;  ///< The jobs running now.

 private:
  struct Queued {
    JobId id = 0;
    Job job;
  };
  /// At exit, for the shared pool: nothing more is queued, idle workers end
  /// and are joined, busy ones are let go.
  void quiesce();

  struct Worker {
    std::thread thread;
    bool busy = false;
  };

  void work(Worker& self);

  const std::size_t size_;
  mutable std::mutex mutex_;
  std::condition_variable wake_;
  std::deque<Queued> queue_;
  std::deque<Worker> workers_;  ///< a deque: a worker's entry never moves
  std::size_t busy_ = 0;        ///< workers running a job
  JobId lastId_ = 0;
  bool stopping_ = false;
};

}  // namespace vantor::work
