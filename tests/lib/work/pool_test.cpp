// The bounded worker pool: workers started when needed and never more than
// its size, a queue beyond them, jobs taken back, parallel shares that never
// wait on work nobody takes, and the stop flag.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <mutex>
#include <stdexcept>
#include <thread>
#include <vector>

#include <vantor/work/pool.hpp>

namespace vantor::work {
namespace {

using namespace std::chrono_literals;
constexpr auto kPatience = 20s;  // only a guard against hanging

// A gate jobs wait at until the test opens it.
class Gate {
 public:
  // Notified under the lock: a waiter may end the gate's life as soon as
  // it sees the change.
  void open() {
    const std::lock_guard lock(mutex_);
    open_ = true;
    changed_.notify_all();
  }
  bool pass() {
    std::unique_lock lock(mutex_);
    ++waiting_;
    changed_.notify_all();
    return changed_.wait_for(lock, kPatience, [this] { return open_; });
  }
  // Waits until `n` jobs are at the gate.
  bool waitForWaiting(int n) {
    std::unique_lock lock(mutex_);
    return changed_.wait_for(lock, kPatience, [&] { return waiting_ >= n; });
  }

 private:
  std::mutex mutex_;
  std::condition_variable changed_;
  bool open_ = false;
  int waiting_ = 0;
};

// Counts jobs that ended, and lets a test wait for a number of them.
class Done {
 public:
  void add() {
    const std::lock_guard lock(mutex_);
    ++count_;
    changed_.notify_all();
  }
  bool waitFor(int n) {
    std::unique_lock lock(mutex_);
    return changed_.wait_for(lock, kPatience, [&] { return count_ >= n; });
  }
  int count() {
    const std::lock_guard lock(mutex_);
    return count_;
  }

 private:
  std::mutex mutex_;
  std::condition_variable changed_;
  int count_ = 0;
};

TEST(Pool, StartsWorkersOnlyWhenNeededAndNeverMoreThanItsSize) {
  Pool pool(2);
  EXPECT_EQ(pool.threads(), 0U) << "no thread before the first job";
  Gate gate;
  Done done;
  for (int i = 0; i < 10; ++i) {
    pool.submit([&] {
      gate.pass();
      done.add();
    });
  }
  ASSERT_TRUE(gate.waitForWaiting(2));
  EXPECT_EQ(pool.threads(), 2U);
  EXPECT_EQ(pool.queued(), 8U) << "jobs beyond the workers wait";
  gate.open();
  ASSERT_TRUE(done.waitFor(10));
  EXPECT_EQ(pool.threads(), 2U);
}

// The next job comes only once the last one has ended and its worker is
// free again.
TEST(Pool, OneJobAtATimeKeepsOneWorker) {
  Pool pool(4);
  for (int i = 0; i < 20; ++i) {
    Done done;
    pool.submit([&] { done.add(); });
    ASSERT_TRUE(done.waitFor(1));
    const auto deadline = std::chrono::steady_clock::now() + kPatience;
    while (pool.running() > 0 && std::chrono::steady_clock::now() < deadline) std::this_thread::yield();
  }
  EXPECT_EQ(pool.threads(), 1U) << "the idle worker is reused";
}

TEST(Pool, QueuedJobsRunInOrderAndCanBeTakenBack) {
  Pool pool(1);
  Gate gate;
  std::mutex mutex;
  std::vector<int> order;
  Done done;
  const Pool::JobId first = pool.submit([&] {
    gate.pass();
    done.add();
  });
  ASSERT_TRUE(gate.waitForWaiting(1));
  std::vector<Pool::JobId> ids;
  for (int i = 0; i < 5; ++i) {
    ids.push_back(pool.submit([&, i] {
      {
        const std::lock_guard lock(mutex);
        order.push_back(i);
      }
      done.add();
    }));
  }
  EXPECT_FALSE(pool.cancel(first)) << "a running job is not taken back";
  EXPECT_TRUE(pool.cancel(ids[1]));
  EXPECT_TRUE(pool.cancel(ids[3]));
  EXPECT_FALSE(pool.cancel(ids[3])) << "only once";
  EXPECT_FALSE(pool.cancel(12345)) << "no such job";
  gate.open();
  ASSERT_TRUE(done.waitFor(4));
  const std::lock_guard lock(mutex);
  EXPECT_EQ(order, (std::vector<int>{0, 2, 4}));
}

TEST(Pool, ParallelForRunsEveryShareOnce) {
  Pool pool(3);
  for (const std::size_t count : {0U, 1U, 2U, 7U, 100U}) {
    std::vector<std::atomic<int>> runs(count);
    pool.parallelFor(count, [&](std::size_t i) { runs[i].fetch_add(1); });
    for (std::size_t i = 0; i < count; ++i) EXPECT_EQ(runs[i].load(), 1) << count << " shares, share " << i;
  }
  EXPECT_LE(pool.threads(), 3U);
}

// Every worker busy with a job of its own that itself runs shares on the
// same pool: each caller takes its shares itself rather than wait for a
// worker, so nothing waits forever.
TEST(Pool, ParallelForFromInsideEveryWorkerNeverWaitsForever) {
  Pool pool(2);
  Done done;
  std::atomic<int> shares{0};
  for (int job = 0; job < 4; ++job) {
    pool.submit([&] {
      pool.parallelFor(16,
                       [&](std::size_t) { pool.parallelFor(3, [&](std::size_t) { shares.fetch_add(1); }); });
      done.add();
    });
  }
  ASSERT_TRUE(done.waitFor(4));
  EXPECT_EQ(shares.load(), 4 * 16 * 3);
  EXPECT_EQ(pool.threads(), 2U);
}

// With every worker held by another job, the caller does all the shares.
TEST(Pool, ParallelForWithNoWorkerFreeRunsOnTheCaller) {
  Pool pool(1);
  Gate gate;
  Done done;
  pool.submit([&] {
    gate.pass();
    done.add();
  });
  ASSERT_TRUE(gate.waitForWaiting(1));
  std::atomic<int> shares{0};
  pool.parallelFor(5, [&](std::size_t) { shares.fetch_add(1); });
  EXPECT_EQ(shares.load(), 5);
  EXPECT_EQ(pool.queued(), 0U) << "the helper it queued was taken back";
  gate.open();
  ASSERT_TRUE(done.waitFor(1));
}

TEST(Pool, ParallelForRethrowsAShareFailureAfterAllEnded) {
  Pool pool(2);
  std::atomic<int> ran{0};
  EXPECT_THROW(pool.parallelFor(6,
                                [&](std::size_t i) {
                                  ran.fetch_add(1);
                                  if (i == 3) throw std::runtime_error("share 3");
                                }),
               std::runtime_error);
  EXPECT_EQ(ran.load(), 6) << "the other shares still ran";
}

TEST(Pool, DestroyingDropsQueuedJobsAndWaitsForRunningOnes) {
  Gate gate;
  std::atomic<int> ran{0};
  {
    Pool pool(1);
    pool.submit([&] {
      gate.pass();
      ran.fetch_add(1);
    });
    ASSERT_TRUE(gate.waitForWaiting(1));
    for (int i = 0; i < 3; ++i) pool.submit([&] { ran.fetch_add(10); });
    gate.open();
  }
  EXPECT_EQ(ran.load() % 10, 1) << "the running job ended before the pool";
}

TEST(Pool, SharedPoolIsOneWithTheDefaultSize) {
  Pool& shared = Pool::shared();
  EXPECT_EQ(&shared, &Pool::shared());
  EXPECT_GE(shared.size(), 2U);
  Done done;
  shared.submit([&] { done.add(); });
  EXPECT_TRUE(done.waitFor(1));
}

// Work split from inside a job stays on that job's pool.
TEST(Pool, CurrentIsThePoolOfTheJobElseTheSharedOne) {
  EXPECT_EQ(&Pool::current(), &Pool::shared()) << "not on a worker";
  Pool pool(1);
  std::atomic<Pool*> seen{nullptr};
  Done done;
  pool.submit([&] {
    seen.store(&Pool::current());
    done.add();
  });
  ASSERT_TRUE(done.waitFor(1));
  EXPECT_EQ(seen.load(), &pool);
}

TEST(Stop, TokensShareTheirSourcesFlag) {
  EXPECT_FALSE(StopToken().stopRequested()) << "a default token never stops";
  const StopSource source;
  const StopToken token = source.token();
  const StopToken copy = token;  // NOLINT(performance-unnecessary-copy-initialization): a copy on purpose
  EXPECT_FALSE(token.stopRequested());
  source.request();
  EXPECT_TRUE(source.requested());
  EXPECT_TRUE(token.stopRequested());
  EXPECT_TRUE(copy.stopRequested());
  EXPECT_FALSE(StopSource().token().stopRequested()) << "each source its own flag";
}

}  // namespace
}  // namespace vantor::work
