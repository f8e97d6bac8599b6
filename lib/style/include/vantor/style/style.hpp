#pragma once
/// @file
/// Style: a value holding optional text properties that renders text into
/// styled terminal text. Every setter returns a changed copy.

#include <cstdint>
#include <initializer_list>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

#include <vantor/colour/colour.hpp>
#include <vantor/text/block.hpp>

namespace vantor::style {

/// The output everything is drawn on: its colour profile, and whether its
/// background is dark (which picks the value of a ColourPair). A plain value
/// that the application decides once at start and hands to every render;
/// styling itself never asks a terminal anything. The default draws no colour
/// and takes the dark values.
struct Output {
  /// The colour profile: which colours the terminal shows (none draws no colour).
  colour::Profile profile = colour::Profile::none;
  bool darkBackground = true;  ///< Whether the background is dark: a ColourPair gives its dark value then.
  friend bool operator==(const Output&, const Output&) = default;
};

/// A colour for each kind of background; the output picks one (Output::darkBackground).
struct ColourPair {
  std::string light;  ///< The colour on a light background.
  std::string dark;   ///< The colour on a dark background.
};

/// A colour property: a value ("#25A065", "212", "") or a light/dark pair.
class Colour {
 public:
  Colour() = default;
  /// A colour value: "#rrggbb", "#rgb", a palette number "0" to "255", or "" for none.
  Colour(std::string value) : value_(std::move(value)) {}  // NOLINT(google-explicit-constructor)
  /// The same from a C string.
  Colour(const char* value) : value_(std::string(value)) {}  // NOLINT(google-explicit-constructor)
  /// A colour for each background.
  Colour(ColourPair pair) : value_(std::move(pair)) {}  // NOLINT(google-explicit-constructor)
  /// The colour value in force on `output` (a pair picks light or dark).
  [[nodiscard]] std::string resolve(const Output& output) const;

 private:
  std::variant<std::string, ColourPair> value_;
};

/// Top, for alignVertical() and joins: positions run from 0 to 1.
inline constexpr double top = 0.0;
inline constexpr double left = 0.0;    ///< Left, for alignHorizontal() and joins.
inline constexpr double centre = 0.5;  ///< The middle, either way.
inline constexpr double bottom = 1.0;  ///< Bottom, for alignVertical() and joins.
inline constexpr double right = 1.0;   ///< Right, for alignHorizontal() and joins.

/// The glyphs of a border: its four sides and four corners, each one character (or empty).
struct Border {
  std::string top;          ///< The top side, repeated.
  std::string bottom;       ///< The bottom side, repeated.
  std::string left;         ///< The left side, on every line.
  std::string right;        ///< The right side, on every line.
  std::string topLeft;      ///< The top left corner.
  std::string topRight;     ///< The top right corner.
  std::string bottomRight;  ///< The bottom right corner.
  std::string bottomLeft;   ///< The bottom left corner.
};
/// The border of plain box-drawing lines: ┌─┐ │ └─┘.
Border normalBorder();

namespace detail {
struct StyleProps;
struct StyleImpl;
}  // namespace detail

/// A set of optional text properties that renders text into styled terminal text: a value, each setter
/// returning a changed copy and leaving this one as it is, so styles are built from one another and shared
/// freely. A property not set has no effect.
class Style {
 public:
  Style() = default;

  [[nodiscard]] Style bold(bool on) const;           ///< Bold text.
  [[nodiscard]] Style italic(bool on) const;         ///< Italic text.
  [[nodiscard]] Style underline(bool on) const;      ///< Underlined text.
  [[nodiscard]] Style strikethrough(bool on) const;  ///< Struck-through text.
  [[nodiscard]] Style reverse(bool on) const;        ///< Foreground and background swapped.
  [[nodiscard]] Style blink(bool on) const;          ///< Blinking text.
  [[nodiscard]] Style faint(bool on) const;          ///< Faint (dim) text.
  [[nodiscard]] Style foreground(Colour c) const;    ///< The text's colour.
  [[nodiscard]] Style background(Colour c) const;    ///< The background colour, of the text and its padding.
  /// The width in cells the content is padded (and wrapped) to, padding included.
  [[nodiscard]] Style width(int cells) const;
  [[nodiscard]] Style height(int lines) const;  ///< The least number of lines, padding included.
  /// Where the lines sit within the width: left (0) to right (1).
  [[nodiscard]] Style alignHorizontal(double position) const;
  /// Where the content sits within the height: top (0) to bottom (1).
  [[nodiscard]] Style alignVertical(double position) const;
  /// One to four values, as CSS: all; vertical, horizontal; top, horizontal,
  /// bottom; top, right, bottom, left. Any other count changes nothing.
  [[nodiscard]] Style padding(std::initializer_list<int> sides) const;
  [[nodiscard]] Style paddingTop(int n) const;     ///< Blank lines above the content.
  [[nodiscard]] Style paddingRight(int n) const;   ///< Blank columns right of the content.
  [[nodiscard]] Style paddingBottom(int n) const;  ///< Blank lines below the content.
  [[nodiscard]] Style paddingLeft(int n) const;    ///< Blank columns left of the content.
  /// Whether padding and spaces added take the background colour (on by default).
  [[nodiscard]] Style colourWhitespace(bool on) const;
  /// Blank cells outside the border, one to four values as padding() takes them.
  [[nodiscard]] Style margin(std::initializer_list<int> sides) const;
  [[nodiscard]] Style marginTop(int n) const;            ///< Blank lines above, outside the border.
  [[nodiscard]] Style marginRight(int n) const;          ///< Blank columns right, outside the border.
  [[nodiscard]] Style marginBottom(int n) const;         ///< Blank lines below, outside the border.
  [[nodiscard]] Style marginLeft(int n) const;           ///< Blank columns left, outside the border.
  [[nodiscard]] Style marginBackground(Colour c) const;  ///< The colour of the margins.
  /// A border of these glyphs on every side (each side can be switched off).
  [[nodiscard]] Style border(Border glyphs) const;
  [[nodiscard]] Style borderTop(bool on) const;                ///< The top side of the border, on or off.
  [[nodiscard]] Style borderRight(bool on) const;              ///< The right side of the border, on or off.
  [[nodiscard]] Style borderBottom(bool on) const;             ///< The bottom side of the border, on or off.
  [[nodiscard]] Style borderLeft(bool on) const;               ///< The left side of the border, on or off.
  [[nodiscard]] Style borderForeground(Colour c) const;        ///< all four sides
  [[nodiscard]] Style borderBackground(Colour c) const;        ///< all four sides
  [[nodiscard]] Style borderTopForeground(Colour c) const;     ///< The top side's colour.
  [[nodiscard]] Style borderRightForeground(Colour c) const;   ///< The right side's colour.
  [[nodiscard]] Style borderBottomForeground(Colour c) const;  ///< The bottom side's colour.
  [[nodiscard]] Style borderLeftForeground(Colour c) const;    ///< The left side's colour.
  [[nodiscard]] Style borderTopBackground(Colour c) const;     ///< The top side's background.
  [[nodiscard]] Style borderRightBackground(Colour c) const;   ///< The right side's background.
  [[nodiscard]] Style borderBottomBackground(Colour c) const;  ///< The bottom side's background.
  [[nodiscard]] Style borderLeftBackground(Colour c) const;    ///< The left side's background.
  /// Renders on one line: line breaks dropped, no padding, border or margins.
  [[nodiscard]] Style inlined(bool on) const;
  /// Lines cut to at most this many cells, after everything else.
  [[nodiscard]] Style maxWidth(int cells) const;
  [[nodiscard]] Style maxHeight(int lines) const;  ///< At most this many lines, after everything else.
  /// Underlining spans the spaces too (on by default while underlined).
  [[nodiscard]] Style underlineSpaces(bool on) const;
  /// Striking through spans the spaces too (on by default while struck through).
  [[nodiscard]] Style strikethroughSpaces(bool on) const;
  /// A text of the style's own, rendered before the texts given.
  [[nodiscard]] Style text(std::string value) const;

  /// Properties not set here are taken from `other`, except padding and
  /// margins; other's background becomes the margin background when neither
  /// has one.
  [[nodiscard]] Style inheritFrom(const Style& other) const;

  /// Renders the style's own text (when not empty) and the given texts, joined
  /// by single spaces, on the given output. The codes a style gives on an
  /// output are worked out on its first render there and kept with the style,
  /// so a style rendered every frame reduces no colour twice.
  [[nodiscard]] std::string render(const Output& output, std::string_view text) const;
  /// Renders the texts joined by single spaces.
  [[nodiscard]] std::string render(const Output& output, const std::vector<std::string>& texts) const;
  /// Without it, render(out, {"a", "b"}) would build one string_view from two
  /// unrelated pointers.
  [[nodiscard]] std::string render(const Output& output, std::initializer_list<std::string_view> texts) const;
  /// Appends what render(output, text) gives to `out`.
  void renderTo(std::string& out, const Output& output, std::string_view text) const;
  /// Renders a text whose lines' widths are known and keeps them known: the
  /// block that comes back holds the bytes render(output, content.text())
  /// gives, and no line of it is measured again.
  [[nodiscard]] text::Block render(const Output& output, const text::Block& content) const;
  /// The same for a block handed over, which moves through the steps without being copied.
  [[nodiscard]] text::Block render(const Output& output, text::Block&& content) const;
  /// Appends what rendering one line of `width` columns gives to the last
  /// line of `out` (lines after it, when the style makes more).
  void renderTo(text::Block& out, const Output& output, std::string_view line, int width) const;
  /// Appends what render(output, content) gives, its first line continuing
  /// the last line of `out`: how a section is drawn onto a frame being built
  /// (a frame surface) without a block of its own.
  void renderTo(text::Block& out, const Output& output, const text::Block& content) const;
  /// A line of this style whose text, `width` columns wide, is drawn in runs
  /// (renderRuns): what renderTo gives for the runs as one text.
  void renderRunsTo(text::Block& out, const Output& output, std::string_view line, int width,
                    std::span<const std::uint32_t> marked, const Style& matched, const Style& other) const;

  /// Cells added around the content: (horizontal, vertical).
  [[nodiscard]] std::pair<int, int> frameSize() const;
  /// The size, (columns, lines), that a content of `contentWidth` columns and
  /// `contentLines` lines (not empty) takes once rendered, from the properties
  /// alone, for layout that must not render: exact unless a width makes the
  /// content wrap.
  [[nodiscard]] std::pair<int, int> renderedSize(int contentWidth, int contentLines) const;
  [[nodiscard]] int paddingLeftValue() const;   ///< The left padding set (0 when none).
  [[nodiscard]] int paddingRightValue() const;  ///< The right padding set (0 when none).

 private:
  using Props = detail::StyleProps;  ///< defined in the implementation; held by value
  using Impl = detail::StyleImpl;
  /// A copy of this style's properties (none set yet for a fresh style), to be
  /// changed once and then held by the returned style only.
  [[nodiscard]] std::pair<Style, Props*> changed() const;
  /// Works out what follows from the properties of a style changed().
  void derive();
  friend void renderRuns(std::string& out, const Output& output, std::string_view line,
                         std::span<const std::uint32_t> marked, const Style& matched, const Style& other);
  /// Appends what render(output, run) gives, for one run of a line.
  void renderRun(std::string& out, const Output& output, std::string_view run) const;
  /// Appends `text`, already joined with the style's own text, rendered.
  void renderJoined(std::string& out, const Output& output, std::string_view text) const;
  /// The same for a block, on a style with properties.
  [[nodiscard]] text::Block renderBlock(const Output& output, text::Block content) const;
  std::shared_ptr<const Impl> impl_;  ///< copy on write: setters copy, then change; null: nothing set
};

/// Block layout of rendered texts: each line filled with spaces to the widest
/// (stacked) or each block's lines to its widest (side by side). The texts are
/// measured once; blocks come with their widths.
std::string joinSideBySide(double position, const std::vector<std::string>& blocks);
/// Blocks one above the other, each line filled to the widest; `position` aligns the lines (left 0 to right
/// 1).
std::string joinStacked(double position, const std::vector<std::string>& blocks);
/// The same for blocks whose lines know their widths.
text::Block joinSideBySide(double position, const std::vector<text::Block>& blocks);
/// The same for blocks whose lines know their widths.
text::Block joinStacked(double position, const std::vector<text::Block>& blocks);

/// Renders runs of characters (positions count characters from 0) with
/// `matched` when their position is in `positions`, else with `other`.
std::string styleByIndex(const Output& output, std::string_view text, const std::vector<int>& positions,
                         const Style& matched, const Style& other);
/// Appends `line` drawn in runs: the characters that begin at the byte
/// offsets in `marked` (ascending; one inside a character or past the end
/// marks nothing) with `matched`, the others with `other`, each run as
/// render draws it. The bytes styleByIndex gives for those characters, found
/// from the offsets a matcher gives, without counting characters.
void renderRuns(std::string& out, const Output& output, std::string_view line,
                std::span<const std::uint32_t> marked, const Style& matched, const Style& other);

}  // namespace vantor::style
