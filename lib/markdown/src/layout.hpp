#pragma once
// Line work on rendered text (characters mixed with escape sequences):
// wrapping, and the margin layout that indents and pads each line.
// Widths are display widths: control sequences take no columns, a grapheme
// cluster is one character.

#include <cstddef>
#include <cstdint>
#include <deque>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace vantor::markdown::detail {

// The text's words wrapped to `limit` columns (text::wordWrap), and what is
// still too wide broken between characters (text::hardWrap).
std::string wrapText(std::string_view text, int limit);
// The same in place, the text left as it is when it fits.
void wrapTextInPlace(std::string& text, int limit);

// Line breaks (outside escape sequences) turned into spaces.
std::string unwrapLines(std::string_view text);
// The same in place (a space for a line break, so nothing moves).
void unwrapLinesInPlace(std::string& text);

// Visible content other than white space.
bool hasContent(std::string_view text);

// Whether characters follow the last line break (escape sequences aside):
// a block's last line, which the margin layout would leave unpadded.
bool endsOpen(std::string_view text);

// Runs of cells made for the layouts of one rendering, which mostly share
// their margins and padding, each made once.
class CellRuns {
 public:
  // `count` cells, the token's characters in turn, each a run opened by
  // `opener` (plain when empty); valid as long as this is.
  std::string_view get(std::string_view opener, int count, std::string_view token);

 private:
  struct Run {
    std::string opener;
    std::string token;
    int count;
    std::string cells;
  };
  std::deque<Run> runs_;  // a few; they stay where they are
};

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
  // Where the cells are made and kept, when given; else by the layout.
  CellRuns* cellRuns = nullptr;
};

// The margin layout. The cells of a line go in when its first character
// arrives (a line break included), so a line holding only escape sequences
// gets none; escape sequences at the start of a line wait until after the
// cells. Where a line starts or ends inside styled text, the cells are kept
// out of its styling by a reset and the styling renewed after them. Text
// after the last line break is not padded.
std::string layOut(std::string_view text, const LayoutOptions& options);

// What laying a line out needs to know of it: where its parts are, its
// widths and what its SGR sequences do. Offsets are into the text the line
// is part of.
enum class LineEnd : std::uint8_t { nothing, asciiCharacter, otherCharacter, control };
struct LineFacts {
  std::size_t begin = 0;
  std::size_t leadEnd = 0;                    // past the escape sequences before the first character
  std::size_t end = std::string::npos;        // the line break; npos when the text ends first
  std::size_t lastReset = std::string::npos;  // past the last SGR reset after leadEnd
  bool leadSgrOnly = true;                    // the sequences before the first character are all SGR
  bool simple = true;                         // no tab or other control character
  bool stringSequence = false;                // reading stopped at one (it may hold a line break)
  bool endsInSpace = false;                   // the last character is a breaking space
  LineEnd last = LineEnd::nothing;            // the last unit before the line break
  int width = 0;                              // display width
  int wrapWidth = 0;                          // the wrapper's measure: a breaking space at least 1
  friend bool operator==(const LineFacts&, const LineFacts&) = default;
};

// The facts of the line that starts at `at`, read.
LineFacts readLine(std::string_view text, std::size_t at);

// layOut(wrapText(text, limit), options), or layOut alone for a limit below 1,
// written onto the end of `out`. `known` holds facts of lines of `text`
// (ascending), taken in place of reading those lines; the facts of the lines
// written go onto `written` (offsets into `out`) when it is given, so laying
// the result out again need not read them.
void layOutOnto(std::string& out, std::vector<LineFacts>* written, std::string_view text,
                std::span<const LineFacts> known, int limit, const LayoutOptions& options);

class Layout;

// The margin layout of a text that arrives piece by piece (a block whose
// lines are laid out as the blocks in it end): what feed gives it and finish
// gives it, one after the other, laid out as layOutOnto lays out the whole,
// each call writing onto the end of its `out` (the facts of the lines on
// `written`, when given).
class LayoutStream {
 public:
  LayoutStream(LayoutOptions options, int limit);
  ~LayoutStream();
  LayoutStream(const LayoutStream&) = delete;
  LayoutStream& operator=(const LayoutStream&) = delete;
  LayoutStream(LayoutStream&&) = delete;
  LayoutStream& operator=(LayoutStream&&) = delete;

  // Takes the complete lines at the front of `text` (facts of its lines in
  // `known`), until one that holds a string sequence, after which nothing is
  // taken; returns the bytes taken, which the next text must not hold again.
  std::size_t feed(std::string& out, std::vector<LineFacts>* written, std::string_view text,
                   std::span<const LineFacts> known);
  // The rest of the text, its end included.
  void finish(std::string& out, std::vector<LineFacts>* written, std::string_view text,
              std::span<const LineFacts> known);

 private:
  LayoutOptions options_;
  std::unique_ptr<Layout> layout_;
};

// Whether the attributes are all off after the whole text, taking SGR
// sequences in order.
bool endsReset(std::string_view text);

}  // namespace vantor::markdown::detail
