#include <vantor/cli/format.hpp>

#include <utf8proc.h>

#include <vantor/text/text.hpp>

#include <array>
#include <cstdio>

#include "internal.hpp"

namespace vantor::cli {

namespace {

// Letters, marks, numbers, punctuation, symbols and the ASCII space print;
// controls, format characters, other spaces, private use, surrogates and
// unassigned code points do not.
bool isPrintable(char32_t c) {
  if (c == U' ') {
    return true;
  }
  switch (utf8proc_category(static_cast<utf8proc_int32_t>(c))) {
    case UTF8PROC_CATEGORY_LU:
    case UTF8PROC_CATEGORY_LL:
    case UTF8PROC_CATEGORY_LT:
    case UTF8PROC_CATEGORY_LM:
    case UTF8PROC_CATEGORY_LO:
    case UTF8PROC_CATEGORY_MN:
    case UTF8PROC_CATEGORY_MC:
    case UTF8PROC_CATEGORY_ME:
    case UTF8PROC_CATEGORY_ND:
    case UTF8PROC_CATEGORY_NL:
    case UTF8PROC_CATEGORY_NO:
    case UTF8PROC_CATEGORY_PC:
    case UTF8PROC_CATEGORY_PD:
    case UTF8PROC_CATEGORY_PS:
    case UTF8PROC_CATEGORY_PE:
    case UTF8PROC_CATEGORY_PI:
    case UTF8PROC_CATEGORY_PF:
    case UTF8PROC_CATEGORY_PO:
    case UTF8PROC_CATEGORY_SM:
    case UTF8PROC_CATEGORY_SC:
    case UTF8PROC_CATEGORY_SK:
    case UTF8PROC_CATEGORY_SO:
      return true;
    default:
      return false;
  }
}

std::string hex(unsigned value, int digits) {
  std::array<char, 16> buffer{};
  (void)std::snprintf(buffer.data(), buffer.size(), "%0*x", digits, value);
  return buffer.data();
}

// Appends the escape of a character that does not print.
void appendEscape(std::string& out, char32_t c) {
  switch (c) {
    case U'\a':
      out += "\\a";
      return;
    case U'\b':
      out += "\\b";
      return;
    case U'\f':
      out += "\\f";
      return;
    case U'\n':
      out += "\\n";
      return;
    case U'\r':
      out += "\\r";
      return;
    case U'\t':
      out += "\\t";
      return;
    case U'\v':
      out += "\\v";
      return;
    default:
      break;
  }
  if (c < 0x20 || c == 0x7F) {
    out += "\\x" + hex(static_cast<unsigned>(c), 2);
  } else if (c < 0x10000) {
    out += "\\u" + hex(static_cast<unsigned>(c), 4);
  } else {
    out += "\\U" + hex(static_cast<unsigned>(c), 8);
  }
}

// Appends one character, escaped as needed, inside a quote of `quote`.
void appendQuoted(std::string& out, char32_t c, char quote) {
  if (c == static_cast<char32_t>(quote) || c == U'\\') {
    out += '\\';
    out += static_cast<char>(c);
  } else if (isPrintable(c)) {
    text::appendUtf8(out, c);
  } else {
    appendEscape(out, c);
  }
}

// Walks `text` a character at a time: each valid one goes to `onCharacter`
// with its bytes, each byte that starts no valid character is written to
// `out` as \xNN.
template <typename OnCharacter>
void escapeEach(std::string_view text, std::string& out, OnCharacter onCharacter) {
  for (std::size_t pos = 0; pos < text.size();) {
    const text::DecodedRune rune = text::decodeRune(text.substr(pos));
    if (!rune.valid) {
      out += "\\x" + hex(static_cast<unsigned char>(text[pos]), 2);
      ++pos;
      continue;
    }
    const auto length = static_cast<std::size_t>(rune.length);
    onCharacter(rune.rune, text.substr(pos, length));
    pos += length;
  }
}

}  // namespace

std::string quoteText(std::string_view text) {
  std::string out = "\"";
  escapeEach(text, out, [&out](char32_t c, std::string_view) { appendQuoted(out, c, '"'); });
  out += '"';
  return out;
}

std::string escapeControls(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  escapeEach(text, out, [&out](char32_t c, std::string_view bytes) {
    if ((c < 0x20 && c != U'\t') || (c >= 0x7F && c <= 0x9F)) {
      appendEscape(out, c);
    } else {
      out.append(bytes);
    }
  });
  return out;
}

std::string quoteByte(unsigned char byte) {
  std::string out = "'";
  appendQuoted(out, byte, '\'');
  out += '\'';
  return out;
}

}  // namespace vantor::cli
