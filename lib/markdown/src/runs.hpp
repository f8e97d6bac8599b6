#pragma once
// A style worked out once for the many runs written in it: its SGR codes and
// the case it gives the letters.

#include <cstdint>
#include <string>
#include <string_view>

#include <vantor/markdown/style.hpp>

namespace vantor::markdown::detail {

enum class LetterCase : std::uint8_t { asWritten, upper, lower, title };

struct RunStyle {
  std::string codes;   // sgrParameters of the style
  std::string opener;  // ESC "[" codes "m", or nothing without codes
  LetterCase letters = LetterCase::asWritten;
};

RunStyle runStyle(const ElementStyle& style);

// What appendRun writes for the style the run style was worked out from.
void appendRun(std::string& out, std::string_view text, const RunStyle& style);

}  // namespace vantor::markdown::detail
