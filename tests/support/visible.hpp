#pragma once
// Bytes shown with their escapes visible, for readable failure messages:
// ESC as \x1b, CR and LF as \r and \n, other controls as \xNN.

#include <string>
#include <string_view>

namespace vantor::test_support {

struct VisibleOptions {
  bool breakAfterNewline = false;  // also start a new line after each \n, for screen dumps
};

inline std::string visible(std::string_view bytes, VisibleOptions options = {}) {
  static constexpr char kHex[] = "0123456789abcdef";
  std::string out;
  out.reserve(bytes.size());
  for (const char ch : bytes) {
    const auto c = static_cast<unsigned char>(ch);
    if (c == 0x1b) {
      out += "\\x1b";
    } else if (c == '\n') {
      out += options.breakAfterNewline ? "\\n\n" : "\\n";
    } else if (c == '\r') {
      out += "\\r";
    } else if (c < 0x20 || c == 0x7f) {
      out += "\\x";
      out += kHex[c >> 4U];
      out += kHex[c & 15U];
    } else {
      out += ch;
    }
  }
  return out;
}

}  // namespace vantor::test_support
