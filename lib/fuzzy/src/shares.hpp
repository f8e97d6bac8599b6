#pragma once
// A ranking's work cut into shares and run on a pool, the caller taking
// shares too, with the question whether to stop asked between chunks: one
// piece of code for both matchers.

#include <algorithm>
#include <atomic>
#include <cstddef>
#include <functional>
#include <vector>

#include <vantor/fuzzy/fuzzy.hpp>
#include <vantor/work/pool.hpp>

namespace vantor::fuzzy::detail {

// Work is cut into up to this many shares per thread, each at least a chunk,
// and every thread takes the next share as it finishes one: a thread that
// another program holds up delays one small share, not a thread's part.
inline constexpr std::size_t kSharesPerThread = 4;

// The threads a ranking of `count` texts uses, the caller's included: one
// unless every thread gets at least `perThread` texts; `threads` of 0 is the
// pool's size; never more than kMaxThreads.
inline std::size_t threadsFor(std::size_t count, unsigned threads, std::size_t perThread,
                              const work::Pool& pool) {
  perThread = std::max<std::size_t>(perThread, 1);
  if (count / perThread < 2 || threads == 1) return 1;
  const std::size_t most = std::min<std::size_t>(threads == 0 ? pool.size() : threads, kMaxThreads);
  return std::clamp<std::size_t>(count / perThread, 1, most);
}

// How many shares `count` texts are cut into on `threads` threads: one for
// one thread, else a few per thread, each at least `chunk` texts where there
// are enough of them.
inline std::size_t shareCountFor(std::size_t count, std::size_t threads, std::size_t chunk) {
  return threads == 1 ? 1 : std::min(threads * kSharesPerThread, std::max(threads, count / chunk));
}

// Cuts `count` texts into `shares`, in order and as even as can be: each
// share's begin and end.
template <class Share>
void cutIntoShares(std::vector<Share>& shares, std::size_t count) {
  const std::size_t n = shares.size();
  for (std::size_t s = 0; s < n; ++s) {
    shares[s].begin = count * s / n;
    shares[s].end = count * (s + 1) / n;
  }
}

// Runs fn(0) .. fn(count - 1) on at most `threads` threads of `pool`, the
// caller's among them, each taking the next index as it is done with one.
template <class Fn>
void shareOut(work::Pool& pool, std::size_t threads, std::size_t count, const Fn& fn) {
  if (threads <= 1 || count <= 1) {
    for (std::size_t i = 0; i < count; ++i) fn(i);
    return;
  }
  std::atomic<std::size_t> next{0};
  pool.parallelFor(std::min(threads, count), [&](std::size_t) {
    for (std::size_t i = next.fetch_add(1, std::memory_order_relaxed); i < count;
         i = next.fetch_add(1, std::memory_order_relaxed)) {
      fn(i);
    }
  });
}

// Whether a ranking was asked to stop: asked once per chunk, remembered once
// true, so every share ends at its next chunk.
class StopCheck {
 public:
  explicit StopCheck(const std::function<bool()>& asked) : asked_(asked) {}
  bool operator()() {
    if (stopped_.load(std::memory_order_relaxed)) return true;
    if (!asked_ || !asked_()) return false;
    stopped_.store(true, std::memory_order_relaxed);
    return true;
  }
  [[nodiscard]] bool stopped() const { return stopped_.load(std::memory_order_relaxed); }

 private:
  const std::function<bool()>& asked_;
  std::atomic<bool> stopped_{false};
};

}  // namespace vantor::fuzzy::detail
