// Measuring text the way a terminal shows it: control sequences of every kind
// take no columns and a grapheme cluster is one character. Kept apart from the
// older measures, whose escape rule (ESC up to the first letter) the list's
// rows rely on.

#include <utf8proc.h>

#include <algorithm>

#include "vantor/text/text.hpp"

namespace vantor::text {

namespace {

constexpr char kEsc = '\x1b';
constexpr char kBel = '\x07';
constexpr char32_t kEmojiPresentation = 0xFE0F;

unsigned char byteAt(std::string_view s, std::size_t i) { return static_cast<unsigned char>(s[i]); }

// ESC "]", "P", "X", "^" and "_" open a string that runs to BEL or ESC "\".
bool opensString(char c) { return c == ']' || c == 'P' || c == 'X' || c == '^' || c == '_'; }

std::size_t stringSequenceEnd(std::string_view s) {
  for (std::size_t i = 2; i < s.size(); ++i) {
    if (s[i] == kBel) {
      return i + 1;
    }
    if (s[i] == kEsc) {
      // ESC "\" is the terminator; any other ESC ends the string before it,
      // so a broken sequence cannot swallow the one after it.
      return i + 1 < s.size() && s[i + 1] == '\\' ? i + 2 : i;
    }
  }
  return s.size();
}

std::size_t csiEnd(std::string_view s) {
  for (std::size_t i = 2; i < s.size(); ++i) {
    const unsigned char b = byteAt(s, i);
    if (b >= 0x40 && b <= 0x7E) {
      return i + 1;
    }
    if (b < 0x20 || b > 0x3F) {
      return i;  // not a parameter or intermediate byte: the sequence is broken here
    }
  }
  return s.size();
}

bool isRegionalIndicator(char32_t r) { return r >= 0x1F1E6 && r <= 0x1F1FF; }

}  // namespace

std::size_t controlSequenceLength(std::string_view bytes) {
  if (bytes.empty() || bytes[0] != kEsc) {
    return 0;
  }
  if (bytes.size() == 1) {
    return 1;
  }
  if (bytes[1] == '[') {
    return csiEnd(bytes);
  }
  if (opensString(bytes[1])) {
    return stringSequenceEnd(bytes);
  }
  // ESC, intermediates (space to "/"), one final byte ("0" to "~").
  std::size_t i = 1;
  while (i < bytes.size() && byteAt(bytes, i) >= 0x20 && byteAt(bytes, i) <= 0x2F) {
    ++i;
  }
  if (i < bytes.size() && byteAt(bytes, i) >= 0x30 && byteAt(bytes, i) <= 0x7E) {
    return i + 1;
  }
  return i;
}

DisplayUnit nextDisplayUnit(std::string_view bytes) {
  if (bytes.empty()) {
    return {};
  }
  if (bytes[0] == kEsc) {
    return {controlSequenceLength(bytes), 0, true};
  }
  const unsigned char b0 = byteAt(bytes, 0);
  // ASCII followed by ASCII (or nothing) is a cluster of its own, except CR LF.
  if (b0 < 0x80 && (bytes.size() == 1 || (byteAt(bytes, 1) < 0x80 && !(b0 == '\r' && bytes[1] == '\n')))) {
    return {1, (b0 >= 0x20 && b0 != 0x7F) ? 1 : 0, false};
  }
  const DecodedRune first = decodeRune(bytes);
  if (!first.valid) {
    return {1, 1, false};
  }
  const bool eastAsian = eastAsianWidth();
  auto length = static_cast<std::size_t>(first.length);
  int width = runeWidth(first.rune, eastAsian);
  int regionalIndicators = isRegionalIndicator(first.rune) ? 1 : 0;
  bool emojiPresentation = false;
  utf8proc_int32_t state = 0;
  char32_t previous = first.rune;
  while (length < bytes.size() && bytes[length] != kEsc) {
    const DecodedRune next = decodeRune(bytes.substr(length));
    if (!next.valid || utf8proc_grapheme_break_stateful(static_cast<utf8proc_int32_t>(previous),
                                                        static_cast<utf8proc_int32_t>(next.rune), &state)) {
      break;
    }
    width = std::max(width, runeWidth(next.rune, eastAsian));
    regionalIndicators += isRegionalIndicator(next.rune) ? 1 : 0;
    emojiPresentation = emojiPresentation || next.rune == kEmojiPresentation;
    previous = next.rune;
    length += static_cast<std::size_t>(next.length);
  }
  if (emojiPresentation || regionalIndicators >= 2) {
    width = 2;
  }
  return {length, width, false};
}

int displayWidth(std::string_view line) {
  int width = 0;
  while (!line.empty()) {
    const DisplayUnit unit = nextDisplayUnit(line);
    width += unit.width;
    line.remove_prefix(unit.length);
  }
  return width;
}

}  // namespace vantor::text
