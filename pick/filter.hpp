#pragma once
// The picker without a screen: every line read, the matching ones written
// best first, ranked as the screen ranks them.

#include <cstddef>
#include <string>
#include <string_view>

namespace pick {

struct FilterOutcome {
  std::size_t matched = 0;
  std::string inputError;   // why reading stopped early, if it did
  std::string outputError;  // why writing failed, if it did
};

// Reads the lines of `input` to its end, then writes those that match
// `query` (as the filter would hold it once typed) to `output`, each
// followed by a newline, the best first.
FilterOutcome filterLines(int input, int output, std::string_view query);

}  // namespace pick
