#pragma once
// What the matcher needs to know of one character.

namespace vantor::fuzzy::detail {

struct CharClass {
  char32_t fold = 0;   // simple case folding
  bool lower = false;  // a lower-case letter (general category Ll)
  bool upper = false;  // an upper-case letter (general category Lu)
};

constexpr CharClass classifyAscii(char32_t rune) {
  const bool upper = rune >= U'A' && rune <= U'Z';
  const bool lower = rune >= U'a' && rune <= U'z';
  return {upper ? rune + (U'a' - U'A') : rune, lower, upper};
}

CharClass classify(char32_t rune);

}  // namespace vantor::fuzzy::detail
