#include <vantor/cli/format.hpp>

#include <utf8proc.h>

#include <array>
#include <cstdio>

#include "internal.hpp"

namespace vantor::cli {

namespace detail {

Rune decodeAt(std::string_view text, std::size_t pos) {
  const auto lead = static_cast<unsigned char>(text[pos]);
  if (lead < 0x80) {
    return {lead, 1};
  }
  std::size_t length = 0;
  char32_t value = 0;
  char32_t minimum = 0;
  if ((lead & 0xE0U) == 0xC0U) {
    length = 2, value = lead & 0x1FU, minimum = 0x80;
  } else if ((lead & 0xF0U) == 0xE0U) {
    length = 3, value = lead & 0x0FU, minimum = 0x800;
  } else if ((lead & 0xF8U) == 0xF0U) {
    length = 4, value = lead & 0x07U, minimum = 0x10000;
  } else {
    return {};
  }
  if (pos + length > text.size()) {
    return {};
  }
  for (std::size_t k = 1; k < length; ++k) {
    const auto next = static_cast<unsigned char>(text[pos + k]);
    if ((next & 0xC0U) != 0x80U) {
      return {};
    }
    value = (value << 6U) | (next & 0x3FU);
  }
  if (value < minimum || value > 0x10FFFF || (value >= 0xD800 && value <= 0xDFFF)) {
    return {};
  }
  return {value, length};
}

bool isUnicodeSpace(char32_t c) {
  switch (c) {
    case U' ':
    case U'\t':
    case U'\n':
    case U'\v':
    case U'\f':
    case U'\r':
    case 0x85:
    case 0xA0:
    case 0x1680:
    case 0x2028:
    case 0x2029:
    case 0x202F:
    case 0x205F:
    case 0x3000:
      return true;
    default:
      return c >= 0x2000 && c <= 0x200A;
  }
}

std::string_view trimSpace(std::string_view text) {
  // Leading white space first, one whole character at a time.
  std::size_t begin = 0;
  while (begin < text.size()) {
    const Rune rune = decodeAt(text, begin);
    if (rune.length == 0 || !isUnicodeSpace(rune.value)) {
      break;
    }
    begin += rune.length;
  }
  text.remove_prefix(begin);
  return {text.data(), trimTrailingSpace(text).size()};
}

}  // namespace detail

namespace {

using detail::decodeAt;
using detail::Rune;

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

void appendUtf8(std::string& out, char32_t c) {
  if (c < 0x80) {
    out += static_cast<char>(c);
  } else if (c < 0x800) {
    out += static_cast<char>(0xC0U | (c >> 6U));
    out += static_cast<char>(0x80U | (c & 0x3FU));
  } else if (c < 0x10000) {
    out += static_cast<char>(0xE0U | (c >> 12U));
    out += static_cast<char>(0x80U | ((c >> 6U) & 0x3FU));
    out += static_cast<char>(0x80U | (c & 0x3FU));
  } else {
    out += static_cast<char>(0xF0U | (c >> 18U));
    out += static_cast<char>(0x80U | ((c >> 12U) & 0x3FU));
    out += static_cast<char>(0x80U | ((c >> 6U) & 0x3FU));
    out += static_cast<char>(0x80U | (c & 0x3FU));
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
    appendUtf8(out, c);
  } else {
    appendEscape(out, c);
  }
}

}  // namespace

std::string quoteText(std::string_view text) {
  std::string out = "\"";
  for (std::size_t pos = 0; pos < text.size();) {
    const Rune rune = decodeAt(text, pos);
    if (rune.length == 0) {
      out += "\\x" + hex(static_cast<unsigned char>(text[pos]), 2);
      ++pos;
      continue;
    }
    appendQuoted(out, rune.value, '"');
    pos += rune.length;
  }
  out += '"';
  return out;
}

std::string escapeControls(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t pos = 0; pos < text.size();) {
    const Rune rune = decodeAt(text, pos);
    if (rune.length == 0) {
      out += "\\x" + hex(static_cast<unsigned char>(text[pos]), 2);
      ++pos;
      continue;
    }
    if ((rune.value < 0x20 && rune.value != U'\t') || (rune.value >= 0x7F && rune.value <= 0x9F)) {
      appendEscape(out, rune.value);
    } else {
      out.append(text.substr(pos, rune.length));
    }
    pos += rune.length;
  }
  return out;
}

std::string quoteByte(unsigned char byte) {
  std::string out = "'";
  appendQuoted(out, byte, '\'');
  out += '\'';
  return out;
}

std::string trimTrailingSpace(std::string_view text) {
  std::size_t end = text.size();
  while (end > 0) {
    // The start of the last character before `end`.
    std::size_t start = end - 1;
    while (start > 0 && end - start < 4 && (static_cast<unsigned char>(text[start]) & 0xC0U) == 0x80U) {
      --start;
    }
    const Rune rune = decodeAt(text, start);
    if (rune.length != end - start || !detail::isUnicodeSpace(rune.value)) {
      break;
    }
    end = start;
  }
  return std::string(text.substr(0, end));
}

}  // namespace vantor::cli
