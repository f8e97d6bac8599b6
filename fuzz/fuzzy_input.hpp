#pragma once
// What the two matchers' targets make of an input: byte 0 gives the
// pattern's length in bytes (modulo a bound), the pattern follows, and the
// rest is texts separated by newlines; and those texts packed into pieces,
// as a chunked list holds them.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include <vantor/fuzzy/fuzzy.hpp>

namespace vantor::fuzz {

struct PatternAndTexts {
  std::string_view pattern;
  std::vector<std::string> texts;
};

// `input` is not empty.
inline PatternAndTexts patternAndTexts(std::string_view input, std::size_t bound) {
  PatternAndTexts out;
  const std::size_t patternBytes =
      std::min<std::size_t>(static_cast<std::uint8_t>(input[0]) % bound, input.size() - 1);
  out.pattern = input.substr(1, patternBytes);
  std::string_view rest = input.substr(1 + patternBytes);
  while (true) {
    const std::size_t newline = rest.find('\n');
    out.texts.emplace_back(rest.substr(0, newline));
    if (newline == std::string_view::npos) break;
    rest.remove_prefix(newline + 1);
  }
  return out;
}

// The texts in pieces of one to three (by the pattern's first byte), each
// piece a buffer of its own.
struct Pieces {
  std::vector<std::string> buffers;
  std::vector<std::vector<std::uint32_t>> ends;
  std::vector<fuzzy::PackedTexts> pieces;
};

inline Pieces inPieces(const std::vector<std::string>& texts, std::string_view pattern) {
  Pieces out;
  const std::size_t perPiece = 1 + (pattern.empty() ? 0U : static_cast<std::uint8_t>(pattern[0]) % 3U);
  for (std::size_t i = 0; i < texts.size(); ++i) {
    if (i % perPiece == 0) {
      out.buffers.emplace_back();
      out.ends.emplace_back();
    }
    out.buffers.back() += texts[i];
    out.ends.back().push_back(static_cast<std::uint32_t>(out.buffers.back().size()));
  }
  for (std::size_t p = 0; p < out.buffers.size(); ++p) out.pieces.push_back({out.buffers[p], out.ends[p]});
  return out;
}

}  // namespace vantor::fuzz
