#pragma once
// UTF-8 text measured and shaped in terminal cells. Escape sequences (ESC up
// to and including the first letter A-Z or a-z) take no room anywhere here.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace vantor::text {

// Decodes UTF-8; nullopt when the bytes are not valid UTF-8.
std::optional<std::u32string> decodeUtf8(std::string_view bytes);
void appendUtf8(std::string& out, char32_t rune);
std::string encodeUtf8(std::u32string_view runes);

// East Asian width: ambiguous-width characters count 2 while it is in effect.
// The process-wide setting is decided on first use from the environment
// (VANTOR_EAST_ASIAN_WIDTH, else LC_ALL / LC_CTYPE / LANG) and can be
// overridden, which tests do.
bool eastAsianWidth();
void setEastAsianWidth(bool on);
// The decision itself, for given values of the switch and the locale
// variables (empty meaning unset).
bool eastAsianWidthFor(std::string_view switchValue, std::string_view lcAll, std::string_view lcCtype,
                       std::string_view lang);

// Cells taken by one character (0, 1 or 2) under the current setting.
int runeWidth(char32_t rune);
// Cells taken by one line (newlines count as zero-width controls).
int lineWidth(std::string_view line);
// Widest line of a text, and its number of lines (newline count plus one).
int textWidth(std::string_view text);
int textHeight(std::string_view text);

// Splits at "\n"; an empty text is one empty line.
std::vector<std::string_view> splitLines(std::string_view text);

// Keeps what fits in `cells` (characters and escape sequences alike) and
// drops the rest; adds ESC[0m when something was dropped while an attribute
// sequence the kept part switched on was still in effect.
std::string cutLine(std::string_view line, int cells);

// Shortens a line to at most `width` cells ending in `tail` ("…"): a
// negative width keeps everything, 0 gives the tail alone, a line of at most
// width - 1 cells stays whole. A colour still in effect at the cut is reset
// after the tail.
std::string truncate(std::string_view line, int width, std::string_view tail = "\u2026");

// Word wrap and hard wrap to `limit` cells, aware of escape sequences.
std::string wordWrap(std::string_view text, int limit);
std::string hardWrap(std::string_view text, int limit);

}  // namespace vantor::text
