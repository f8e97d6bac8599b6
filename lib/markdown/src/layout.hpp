#pragma once
// Line work on rendered text (characters mixed with escape sequences):
// wrapping, and the margin layout that indents and pads each line.
// Widths are display widths: control sequences take no columns, a grapheme
// cluster is one character.

#include <optional>
#include <string>
#include <string_view>

namespace vantor::markdown::detail {

// The text's words wrapped to `limit` columns (text::wordWrap), and what is
// still too wide broken between characters (text::hardWrap).
std::string wrapText(std::string_view text, int limit);

// Line breaks (outside escape sequences) turned into spaces.
std::string unwrapLines(std::string_view text);

// Visible content other than white space.
bool hasContent(std::string_view text);

// Whether characters follow the last line break (escape sequences aside):
// a block's last line, which the margin layout would leave unpadded.
bool endsOpen(std::string_view text);

struct LayoutOptions {
  // Cells at the start of each line, filled by repeating `token`, each cell a
  // styled run in `cellCodes` (plain when empty).
  int indent = 0;
  std::string token = " ";
  std::string cellCodes;
  // Written in place of the cells on the first line (a list marker); as
  // wide as `indent`.
  std::optional<std::string> firstLine;
  // Lines are padded to `padTo` columns (not counting the cells) with spaces,
  // each its own run in `padCodes`; negative: no padding.
  int padTo = -1;
  std::string padCodes;
};

// The margin layout. The cells of a line go in when its first character
// arrives (a line break included), so a line holding only escape sequences
// gets none; escape sequences at the start of a line wait until after the
// cells. Where a line starts or ends inside styled text, the cells are kept
// out of its styling by a reset and the styling renewed after them. Text
// after the last line break is not padded.
std::string layOut(std::string_view text, const LayoutOptions& options);
// layOut(wrapText(text, limit), options), in one pass where lines fit.
std::string layOutWrapped(std::string_view text, int limit, const LayoutOptions& options);

// Whether the attributes are all off after the whole text, taking SGR
// sequences in order.
bool endsReset(std::string_view text);

}  // namespace vantor::markdown::detail
