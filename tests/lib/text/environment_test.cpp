// Run once per environment (see CMakeLists.txt): the first use decides the
// East Asian setting from the environment, once, whichever thread asks.
#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include "vantor/text/text.hpp"

namespace vantor::text {
namespace {

std::string env(const char* name) {
  const char* v = std::getenv(name);  // NOLINT(concurrency-mt-unsafe): read before any thread starts
  return v != nullptr ? v : "";
}

TEST(Environment, DecidedOnceFromEnvironment) {
  const std::string expected = env("EXPECT_EAST_ASIAN");
  ASSERT_TRUE(expected == "0" || expected == "1") << "run through ctest, which sets EXPECT_EAST_ASIAN";
  const bool on = expected == "1";
  const std::string override = env("OVERRIDE_FIRST");
  if (!override.empty()) setEastAsianWidth(override == "1");

  // Many threads ask at once; all get the same answer.
  std::atomic<int> agreeing{0};
  std::vector<std::thread> threads;
  threads.reserve(8);
  for (int t = 0; t < 8; ++t) {
    threads.emplace_back([&] {
      if (eastAsianWidth() == on && displayWidth("\xE2\x80\xA6") == (on ? 2 : 1)) ++agreeing;
    });
  }
  for (auto& t : threads) t.join();
  EXPECT_EQ(agreeing.load(), 8);

  // The environment is not read again, and the override takes over.
  setEastAsianWidth(!on);
  EXPECT_EQ(eastAsianWidth(), !on);
  EXPECT_EQ(runeWidth(0xA1), on ? 1 : 2);
  setEastAsianWidth(on);
  EXPECT_EQ(runeWidth(0xA1), on ? 2 : 1);
}

}  // namespace
}  // namespace vantor::text
