#pragma once
// Text formatting the command line's messages are made of.

#include <string>
#include <string_view>

namespace vantor::cli {

// A text between double quotes, with backslash escapes for double quotes,
// backslashes, characters that cannot be printed and bytes that are not
// UTF-8 (\xNN).
std::string quoteText(std::string_view text);
// One byte as the character of that code point between single quotes,
// escaped the same way.
std::string quoteByte(unsigned char byte);

// Without the white space at the end (ASCII and the other Unicode white-space
// characters). An escape sequence is no white space and stops the removal.
std::string trimTrailingSpace(std::string_view text);

}  // namespace vantor::cli
