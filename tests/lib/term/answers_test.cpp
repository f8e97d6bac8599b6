// The count of the answers a terminal still owes (the key decoder takes the
// late answers themselves out of the input: tests/lib/loop/key_test.cpp).

#include <vantor/term/answers.hpp>

#include <gtest/gtest.h>

namespace vantor::term {
namespace {

TEST(OwedAnswers, NeverBelowZero) {
  OwedAnswers owed;
  owed.colourArrived();
  owed.positionArrived();
  owed.owe(-3, 2);
  EXPECT_EQ(owed.colours(), 0);
  EXPECT_EQ(owed.positions(), 2);
  EXPECT_TRUE(owed.any());
}

}  // namespace
}  // namespace vantor::term
