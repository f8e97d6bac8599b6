#pragma once
// Pieces shared by the list view's translation units.

#include <array>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <string>
#include <string_view>

namespace vantor::list::detail {

inline constexpr std::array<std::string_view, 4> spinnerFrames{"|", "/", "-", "\\"};

// A one-shot deadline that can be stopped. The effect that waits on it holds
// a shared reference, so stopping reaches a waiter on another thread.
class OneShotTimer {
 public:
  explicit OneShotTimer(std::chrono::steady_clock::time_point deadline) : deadline_(deadline) {}

  void stop() {
    {
      std::lock_guard lock(mutex_);
      stopped_ = true;
    }
    changed_.notify_all();
  }
  // True when the deadline passed, false when the timer was stopped first.
  bool wait() {
    std::unique_lock lock(mutex_);
    return !changed_.wait_until(lock, deadline_, [this] { return stopped_; });
  }

 private:
  std::mutex mutex_;
  std::condition_variable changed_;
  std::chrono::steady_clock::time_point deadline_;
  bool stopped_ = false;
};

// UTF-8 of a rune string (the filter text is held as runes).
std::string toUtf8(std::u32string_view runes);

}  // namespace vantor::list::detail
