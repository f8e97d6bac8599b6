/*
 * Keeps two lock-free tallies of answers still owed, raised in bulk and lowered one per arrival.
 */
#include <vantor/term/answers.hpp>

#include <algorithm>

namespace vantor::term {

void OwedAnswers::owe(int colours, int positions) {
  colours_.fetch_add(std::max(colours, 0), std::memory_order_acq_rel);
  positions_.fetch_add(std::max(positions, 0), std::memory_order_acq_rel);
}

void OwedAnswers::takeOne(std::atomic<int>& count) {
  int now = count.load(std::memory_order_acquire);
  // A failed exchange reloads `now`, so racing arrivals each take one and zero never goes
  // negative.
  while (now > 0 && !count.compare_exchange_weak(now, now - 1, std::memory_order_acq_rel)) {
  }
}

void OwedAnswers::colourArrived() { takeOne(colours_); }
void OwedAnswers::positionArrived() { takeOne(positions_); }

}  // namespace vantor::term
