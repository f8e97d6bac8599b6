#pragma once
/// @file
/// Text formatting the command line's messages are made of.

#include <string>
#include <string_view>

namespace vantor::cli {

/// A text between double quotes, with backslash escapes for double quotes,
/// backslashes, characters that cannot be printed and bytes that are not
/// UTF-8 (`\xNN`).
std::string quoteText(std::string_view text);
/// One byte as the character of that code point between single quotes,
/// escaped the same way.
std::string quoteByte(unsigned char byte);

/// The text as it is, except what a terminal would act on rather than show:
/// control characters (C0 but tab, DEL, C1) and bytes that are not UTF-8 are
/// written as the escapes quoteText uses. For words from outside (arguments, the
/// environment) echoed in a message, so they cannot move the cursor, set a
/// title or answer back through the terminal.
std::string escapeControls(std::string_view text);
}  // namespace vantor::cli
