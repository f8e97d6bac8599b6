#pragma once
// Eight bytes at a time: the lanes of a 64-bit word, for the scans of both
// matchers.

#include <bit>
#include <cstdint>
#include <cstring>
#include <string_view>

namespace vantor::fuzzy::detail {

inline constexpr std::uint64_t kLanes = 0x0101010101010101ULL;
inline constexpr std::uint64_t kHigh = 0x8080808080808080ULL;
inline constexpr std::uint64_t kLow7 = 0x7F7F7F7F7F7F7F7FULL;

// The high bit of every zero byte of x, exact per byte (no borrow reaches a
// neighbour).
constexpr std::uint64_t zeroBytes(std::uint64_t x) { return ~(((x & kLow7) + kLow7) | x | kLow7); }

// Eight bytes with the first in the lowest lane.
inline std::uint64_t loadLanes(const char* p) {
  std::uint64_t word = 0;
  std::memcpy(&word, p, sizeof word);
  if constexpr (std::endian::native == std::endian::big) word = __builtin_bswap64(word);
  return word;
}

// No byte of `s` is past ASCII.
inline bool isAscii(std::string_view s) {
  std::uint64_t seen = 0;
  std::size_t i = 0;
  for (; i + 8 <= s.size(); i += 8) seen |= loadLanes(s.data() + i);
  for (; i < s.size(); ++i) seen |= static_cast<unsigned char>(s[i]);
  return (seen & kHigh) == 0;
}

}  // namespace vantor::fuzzy::detail
