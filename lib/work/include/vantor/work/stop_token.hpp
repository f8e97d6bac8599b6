#pragma once
/// @file
/// The flag a long job checks to end early (StopToken), and the side that
/// raises it (StopSource): apart from the pool that runs jobs, so that what
/// only hands a token on (an effect, a matcher) needs no threads.

#include <atomic>
#include <memory>
#include <utility>

namespace vantor::work {

/// Tells a job whether it was asked to stop. Copies share one flag. A
/// default token is never stopped.
class StopToken {
 public:
  StopToken() = default;
  [[nodiscard]] bool stopRequested() const {  ///< Whether a stop was asked for.
    return flag_ != nullptr && flag_->load(std::memory_order_acquire);
  }

 private:
  friend class StopSource;
  explicit StopToken(std::shared_ptr<const std::atomic<bool>> flag) : flag_(std::move(flag)) {}
  std::shared_ptr<const std::atomic<bool>> flag_;
};

/// The side that asks: request() from any thread, any number of times.
class StopSource {
 public:
  StopSource() : flag_(std::make_shared<std::atomic<bool>>(false)) {}
  /// Asks every token of this source to stop; any thread.
  void request() const { flag_->store(true, std::memory_order_release); }
  /// Whether a stop was asked for.
  [[nodiscard]] bool requested() const { return flag_->load(std::memory_order_acquire); }
  /// A token that sees this source's request.
  [[nodiscard]] StopToken token() const { return StopToken(flag_); }

 private:
  std::shared_ptr<std::atomic<bool>> flag_;
};

}  // namespace vantor::work
