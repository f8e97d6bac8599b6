#include <cstdint>

#include <utf8proc.h>

#include "char_class.hpp"
#include "vantor/fuzzy/fuzzy.hpp"

namespace vantor::fuzzy {

namespace detail {

namespace {

// utf8proc keeps the full folding (which may give several characters). Where
// it gives one character, that is also the simple folding. Where it gives
// several, the simple folding, if any, is the lower-case mapping: "ẞ" to "ß",
// the Greek capitals with prosgegrammeni to their small forms; "İ" alone has
// no simple folding, only the Turkic one.
char32_t simpleFold(char32_t rune, const utf8proc_property_t& property) {
  if (property.casefold_seqindex == UINT16_MAX) return rune;
  const auto code = static_cast<utf8proc_int32_t>(rune);
  utf8proc_int32_t folded[4] = {};
  int boundary = 0;
  if (utf8proc_decompose_char(code, folded, 4, UTF8PROC_CASEFOLD, &boundary) == 1) {
    return static_cast<char32_t>(folded[0]);
  }
  if (rune == U'\u0130') return rune;
  return static_cast<char32_t>(utf8proc_tolower(code));
}

}  // namespace

CharClass classify(char32_t rune) {
  if (rune < 0x80) return classifyAscii(rune);
  if (rune > 0x10FFFF) return {rune, false, false};
  const utf8proc_property_t& property = *utf8proc_get_property(static_cast<utf8proc_int32_t>(rune));
  return {simpleFold(rune, property), property.category == UTF8PROC_CATEGORY_LL,
          property.category == UTF8PROC_CATEGORY_LU};
}

}  // namespace detail

char32_t foldCase(char32_t rune) { return detail::classify(rune).fold; }

bool equalFold(char32_t a, char32_t b) { return a == b || foldCase(a) == foldCase(b); }

}  // namespace vantor::fuzzy
