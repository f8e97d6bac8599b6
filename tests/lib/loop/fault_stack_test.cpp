// The stack of a throw is recorded only in a program that links the throw
// hook (vantor::fault_stack) on purpose: this file is built twice, with the
// hook and without it, and a program without it keeps the C++ runtime's own
// __cxa_throw and records nothing.

#include <gtest/gtest.h>

#include <stdexcept>
#include <vector>

#include "fault_stack.hpp"

namespace vantor::loop {

// Outside the anonymous namespace and not inlined, so the function has a
// name in a described stack.
namespace probe {
[[noreturn, gnu::noinline]] void throwIt() { throw std::runtime_error("thrown"); }
}  // namespace probe

namespace {

using probe::throwIt;

std::vector<void*> stackOfACaughtThrow() {
  try {
    throwIt();
  } catch (const std::exception& caught) {
    return detail::currentExceptionStack(&caught);
  }
  return {};
}

TEST(FaultStack, RecordsAThrowOnlyWhereTheProgramLinksTheHook) {
  const std::vector<void*> stack = stackOfACaughtThrow();
#if VANTOR_TEST_WITH_HOOK
  EXPECT_TRUE(detail::throwStacksRecorded());
  ASSERT_FALSE(stack.empty());
  EXPECT_NE(detail::describeStack(stack).find("throwIt"), std::string::npos) << detail::describeStack(stack);
#else
  EXPECT_FALSE(detail::throwStacksRecorded());
  EXPECT_TRUE(stack.empty()) << detail::describeStack(stack);
#endif
}

// A rethrow or a nested throw and catch does not lose the record of the
// exception being handled; without the hook there is none to lose.
TEST(FaultStack, ANestedThrowKeepsTheRecordOfTheOuterOne) {
  try {
    throwIt();
  } catch (const std::exception& outer) {
    try {
      throw std::logic_error("inner");
    } catch (const std::logic_error&) {
    }
    EXPECT_EQ(detail::currentExceptionStack(&outer).empty(), !VANTOR_TEST_WITH_HOOK);
  }
}

}  // namespace
}  // namespace vantor::loop
