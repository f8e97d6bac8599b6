#pragma once
// Sets the process-wide East Asian width for one test and restores it.

#include "vantor/text/text.hpp"

namespace vantor::text::testing_support {

class EastAsianGuard {
 public:
  explicit EastAsianGuard(bool on) : previous_(eastAsianWidth()) { setEastAsianWidth(on); }
  ~EastAsianGuard() { setEastAsianWidth(previous_); }
  EastAsianGuard(const EastAsianGuard&) = delete;
  EastAsianGuard& operator=(const EastAsianGuard&) = delete;

 private:
  bool previous_;
};

}  // namespace vantor::text::testing_support
