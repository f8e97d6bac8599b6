#pragma once
// Grocery-like titles of 5 to 25 bytes for the matching benchmarks, the same
// for a given count and seed on every platform (own generator, no standard
// distributions, whose results differ between standard libraries).

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace vantor::bench {

inline constexpr std::size_t kMinTitleBytes = 5;
inline constexpr std::size_t kMaxTitleBytes = 25;

class TitleGenerator {
 public:
  explicit TitleGenerator(std::uint64_t seed = 1) : state_(seed) {}
  // Appends the next title (without a newline).
  void appendNext(std::string& out);
  std::string next();

 private:
  std::uint64_t random();
  std::size_t below(std::size_t n) { return static_cast<std::size_t>((random() >> 11U) % n); }
  std::uint64_t state_;
};

std::vector<std::string> groceryTitles(std::size_t count, std::uint64_t seed = 1);

}  // namespace vantor::bench
