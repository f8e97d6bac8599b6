#pragma once
/// @file
/// UTF-8 text measured and shaped in terminal cells, by one rule: what a
/// terminal shows. Control sequences of every kind (CSI, OSC and the other
/// strings, ESC with intermediates) take no room, and a grapheme cluster (a
/// character with its combining marks, an emoji sequence joined by U+200D) is
/// one character. Bytes that are not valid UTF-8 are measured, cut and wrapped
/// one byte at a time, each as U+FFFD (one cell), and copied through unchanged.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace vantor::text {

/// One character decoded from the front of some bytes. For invalid input
/// (overlong form, surrogate, above U+10FFFF, stray continuation byte,
/// truncated sequence, empty input) `valid` is false, `rune` is U+FFFD and
/// `length` is 1 (0 for empty input).
struct DecodedRune {
  char32_t rune = 0;   ///< The code point (U+FFFD for an invalid sequence).
  int length = 0;      ///< Bytes it takes (at least 1 for a non-empty input).
  bool valid = false;  ///< Whether the bytes are a valid UTF-8 sequence.
};
/// The first character of `bytes`: its code point, its length and whether it is valid UTF-8 (never longer
/// than the bytes).
DecodedRune decodeRune(std::string_view bytes);
/// Whether `bytes` begin one valid character but stop before its end (more
/// input could finish it), as a read cut in the middle of a character leaves.
bool isUnfinishedRune(std::string_view bytes);

/// Decodes UTF-8; nullopt when the bytes are not valid UTF-8.
std::optional<std::u32string> decodeUtf8(std::string_view bytes);
/// Appends the UTF-8 form of a character; surrogates and values above
/// U+10FFFF are written as U+FFFD.
void appendUtf8(std::string& out, char32_t rune);
/// Code points as UTF-8.
std::string encodeUtf8(std::u32string_view runes);

/// Unicode white space: the 25 characters of the White_Space property,
/// newlines and the no-break spaces included. What editing takes for the blank
/// between words.
bool isWhiteSpace(char32_t rune);
/// White space where a line may break: isWhiteSpace without the no-break
/// spaces U+00A0, U+2007 and U+202F, which hold their neighbours together.
bool isSpace(char32_t rune);

/// East Asian width: ambiguous-width characters count 2 while it is in effect.
/// The process-wide setting is decided on first use from the environment
/// (VANTOR_EAST_ASIAN_WIDTH, else LC_ALL / LC_CTYPE / LANG) and can be
/// overridden at any time from any thread, which tests do.
bool eastAsianWidth();
/// Whether characters of ambiguous East Asian width take two cells for this process (VANTOR_EAST_ASIAN_WIDTH,
/// else the locale, decides it at start).
void setEastAsianWidth(bool on);
/// The decision itself, for given values of the switch and the locale
/// variables (empty meaning unset).
bool eastAsianWidthFor(std::string_view switchValue, std::string_view lcAll, std::string_view lcCtype,
                       std::string_view lang);

/// Cells taken by one character (0, 1 or 2) under the current setting, or
/// under the given one.
int runeWidth(char32_t rune);
/// The cells one code point takes on its own (0, 1 or 2), with ambiguous characters as wide as `eastAsian`
/// says.
int runeWidth(char32_t rune, bool eastAsian);

// ---- Control sequences ----

/// Length in bytes of the control sequence at the front of `bytes`, 0 when it
/// does not start with ESC: a CSI (ESC "[", parameters, a final byte from "@"
/// to "~"), a string sequence (ESC "]" for OSC, or "P", "X", "^", "_") up to
/// and including BEL or ESC "\", or ESC with intermediates and one final
/// byte. A CSI stops before a byte that cannot belong to it; a sequence left
/// unterminated runs to the end.
std::size_t controlSequenceLength(std::string_view bytes);

/// What an SGR sequence (ESC "[" digits, ";" and ":" only, then "m") does:
/// switch every attribute off (ESC "[m", ESC "[0m", ESC "[0;0m"), or set some.
/// Anything else is no SGR.
enum class Sgr { none, reset, set };
/// What an SGR sequence ("ESC [ ... m") does to the attributes in effect.
Sgr classifySgr(std::string_view sequence);

// ---- Measuring ----

/// The unit at the front of some bytes: a control sequence (no columns), a
/// grapheme cluster (the columns of its widest character, 2 with an emoji
/// presentation selector or for a regional-indicator flag), or one byte that
/// is not valid UTF-8 (1 column, as U+FFFD). `length` is 0 for empty input.
struct DisplayUnit {
  std::size_t length = 0;  ///< Bytes the unit takes.
  int width = 0;           ///< Cells it takes.
  bool control = false;    ///< Whether it is a control sequence or a control character (no cells).
};
/// The first unit of `bytes` as a terminal shows it: a control sequence, or one grapheme cluster.
DisplayUnit nextDisplayUnit(std::string_view bytes);

/// Columns one line takes; newlines and other control characters take none.
int displayWidth(std::string_view line);
/// Widest line of a text, and its number of lines (newline count plus one).
int textWidth(std::string_view text);
/// The number of lines of a text: one more than its "\n".
int textHeight(std::string_view text);

/// Splits at "\n"; an empty text is one empty line. The views point into `text`.
std::vector<std::string_view> splitLines(std::string_view text);

/// The parts with `separator` between them.
std::string join(const std::vector<std::string>& parts, std::string_view separator);

// ---- Cutting ----

/// A line with its display width.
struct Line {
  std::string text;  ///< The text shown.
  int width = 0;     ///< Its width in cells.
};

/// Keeps what fits in `cells` (characters and control sequences alike, up to
/// the first character that would make the width exceed `cells`) and drops
/// the rest; adds ESC[0m when something was dropped while an attribute
/// sequence the kept part switched on was still in effect. A negative count
/// cuts like 0.
std::string cutLine(std::string_view line, int cells);
/// The same, with the width of what it gives.
Line fitLine(std::string_view line, int cells);

/// Shortens a line to at most `width` cells ending in `tail` ("…"): a
/// negative width keeps everything, 0 gives the tail alone, a line of at most
/// width - 1 cells stays whole (so one exactly `width` wide loses its end);
/// otherwise what fits in width minus the tail's width is kept and the tail
/// appended. An attribute sequence still in effect at the cut is reset after
/// the tail, so the tail takes its colour.
std::string truncate(std::string_view line, int width, std::string_view tail = "\u2026");
/// The same, with the width of what it gives.
Line truncateLine(std::string_view line, int width, std::string_view tail = "\u2026");
/// Where truncateLine cuts, without copying: the first `kept` bytes, then the
/// tail when `tailed`, then ESC[0m when `reset`, `width` columns in all. The
/// line is read only as far as that is settled, so a long one costs what
/// its first `width` columns do.
struct Truncation {
  std::size_t kept = 0;  ///< Bytes of the line that are kept.
  int width = 0;         ///< Cells the result takes, the tail included.
  bool tailed = false;   ///< Whether the tail was added (the line was cut).
  bool reset = false;    ///< Whether an SGR reset must follow (the cut left attributes open).
};
/// Where `line` is cut to fit `width` cells, with `tail` standing for what is left out: read only as far as
/// the cut is settled.
Truncation truncation(std::string_view line, int width, std::string_view tail = "\u2026");

// ---- Wrapping ----

/// Word wrap to `limit` cells: white space separates words, a "-" ends the
/// word it follows and stays with it at the end of the line, a word that would
/// make the line longer than the limit starts a new line (the spaces before it
/// dropped, any control sequences among them kept on the line they end)
/// unless the word alone is at least as wide as the limit, existing newlines
/// stay (with the spaces before them while those fit), spaces at the very end
/// are dropped. Control sequences right before a word go with it. A tab counts
/// 4 cells. A limit below 1 returns the text unchanged.
std::string wordWrap(std::string_view text, int limit);
/// Hard wrap to `limit` cells: tabs become four spaces; a line break goes in
/// before every character that would overflow, and the white space that would
/// begin such a forced line is dropped. A limit below 1 returns the text
/// unchanged.
std::string hardWrap(std::string_view text, int limit);

// ---- Outside text ----

/// Whether printable() shows the character as U+FFFD: a control character
/// (C0 but tab, DEL, C1), or a format character that would make the screen
/// show other text than the bytes hold: the bidirectional embeddings,
/// overrides and isolates (U+202A-U+202E, U+2066-U+2069), the line and
/// paragraph separators (U+2028, U+2029), U+200B, U+FEFF and the tag
/// characters (U+E0000-U+E007F). The joiner and the variation selectors
/// stay, for emoji.
bool shownAsReplacement(char32_t rune);

/// Text from outside (a file, a pipe) made fit to show, one character for
/// one: a byte that is not UTF-8 and a character shownAsReplacement() become
/// U+FFFD, a tab a blank, so nothing in it can act on the terminal or reorder
/// what it shows, and the n-th character shown stands for the n-th of `text`
/// (an invalid byte counting as one, as the matcher counts it).
std::string printable(std::string_view text);
/// The same, with byte offsets into `text` (ascending) moved to where the
/// characters they begin stand in the result; an offset inside a character or
/// past the end is dropped.
std::string printable(std::string_view text, std::span<const std::uint32_t> offsets,
                      std::vector<std::uint32_t>& moved);
/// At most this many code points of a character are drawn by showLine(): its base and the first of its
/// combining marks.
inline constexpr std::size_t kClusterShown = 32;
/// At most this many bytes of a line are read for each column showLine() shows.
inline constexpr std::size_t kBytesPerColumn = 64;
/// A line from outside as a row shows it in `width` columns: printable() and
/// truncateLine() in one walk that stops where the row is cut, so a line of
/// any length costs what its first columns do. A character keeps at most
/// kClusterShown code points (its base and the first of its combining marks;
/// the rest are not drawn), and the walk reads at most kBytesPerColumn bytes
/// a column: a line going on past that is cut there, with the tail. Offsets
/// are moved as printable() moves them; those of characters not shown are
/// dropped.
Line showLine(std::string_view text, int width, std::span<const std::uint32_t> offsets,
              std::vector<std::uint32_t>& moved, std::string_view tail = "\u2026");

// ---- Trimming ----

/// Which ends trimSpace() trims.
struct TrimOptions {
  bool leading = true;   ///< Trim white space at the start.
  bool trailing = true;  ///< Trim white space at the end.
  /// Whether the removal goes on past control sequences, which stay (for
  /// styled text), or stops at the first one.
  bool pastControls = false;
};
/// The end only; a control sequence stops the removal, so a styled text keeps
/// its last run whole.
inline constexpr TrimOptions trailingSpace{.leading = false, .trailing = true, .pastControls = false};
/// Without the white space (isWhiteSpace) at the ends.
std::string trimSpace(std::string_view text, TrimOptions options = {});
/// The same in place, with nothing made when there is nothing to trim (most
/// texts); whether anything was.
bool trimSpaceInPlace(std::string& text, TrimOptions options);

}  // namespace vantor::text
