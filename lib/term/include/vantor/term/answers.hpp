#pragma once
/// @file
/// Answers a terminal still owes.
///
/// A question given up at its time-out (a slow link, a terminal that answers
/// after seconds) leaves its answers on their way. They arrive among the keys,
/// where the key decoder drops a colour answer as the string it is, and takes
/// a position report for the answer while one is owed rather than for the
/// function key of the same form (loop::InputDecoder).

#include <atomic>

namespace vantor::term {

/// Counts of the answers owed: colour answers (OSC 10 and OSC 11) and cursor
/// position reports of questions given up before they came. Thread-safe.
class OwedAnswers {
 public:
  void owe(int colours, int positions);  ///< Adds answers owed: colours and position reports.
  /// One arrived; never below zero.
  void colourArrived();
  void positionArrived();  ///< A position report arrived; never below zero.
  /// Colour answers owed.
  [[nodiscard]] int colours() const { return colours_.load(std::memory_order_acquire); }
  /// Position reports owed.
  [[nodiscard]] int positions() const { return positions_.load(std::memory_order_acquire); }
  [[nodiscard]] bool any() const { return colours() > 0 || positions() > 0; }  ///< Whether anything is owed.

 private:
  static void takeOne(std::atomic<int>& count);
  std::atomic<int> colours_{0};
  std::atomic<int> positions_{0};
};

}  // namespace vantor::term
