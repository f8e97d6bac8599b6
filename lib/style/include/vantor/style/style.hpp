#pragma once
// Style: a value holding optional text properties that renders text into
// styled terminal text. Every setter returns a changed copy.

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

// The output everything is drawn on: its colour profile, and whether its
// background is dark (which picks the value of a ColourPair). A plain value
// that the application decides once at start and hands to every render;
// styling itself never asks a terminal anything. The default draws no colour
// and takes the dark values.
struct Output {
  colour::Profile profile = colour::Profile::none;
  bool darkBackground = true;
  friend bool operator==(const Output&, const Output&) = default;
};

struct ColourPair {
  std::string light;
  std::string dark;
};

// A colour property: a value ("#25A065", "212", "") or a light/dark pair.
class Colour {
 public:
  Colour() = default;
  Colour(std::string value) : value_(std::move(value)) {}    // NOLINT(google-explicit-constructor)
  Colour(const char* value) : value_(std::string(value)) {}  // NOLINT(google-explicit-constructor)
  Colour(ColourPair pair) : value_(std::move(pair)) {}       // NOLINT(google-explicit-constructor)
  // The colour value in force on `output` (a pair picks light or dark).
  [[nodiscard]] std::string resolve(const Output& output) const;

 private:
  std::variant<std::string, ColourPair> value_;
};

// Alignment and join positions, 0..1.
inline constexpr double top = 0.0;
inline constexpr double left = 0.0;
inline constexpr double centre = 0.5;
inline constexpr double bottom = 1.0;
inline constexpr double right = 1.0;

struct Border {
  std::string top, bottom, left, right, topLeft, topRight, bottomRight, bottomLeft;
};
Border normalBorder();

namespace detail {
struct StyleProps;
struct StyleImpl;
}  // namespace detail

class Style {
 public:
  Style() = default;

  [[nodiscard]] Style bold(bool on) const;
  [[nodiscard]] Style italic(bool on) const;
  [[nodiscard]] Style underline(bool on) const;
  [[nodiscard]] Style strikethrough(bool on) const;
  [[nodiscard]] Style reverse(bool on) const;
  [[nodiscard]] Style blink(bool on) const;
  [[nodiscard]] Style faint(bool on) const;
  [[nodiscard]] Style foreground(Colour c) const;
  [[nodiscard]] Style background(Colour c) const;
  [[nodiscard]] Style width(int cells) const;
  [[nodiscard]] Style height(int lines) const;
  [[nodiscard]] Style alignHorizontal(double position) const;
  [[nodiscard]] Style alignVertical(double position) const;
  // One to four values, as CSS: all; vertical, horizontal; top, horizontal,
  // bottom; top, right, bottom, left. Any other count changes nothing.
  [[nodiscard]] Style padding(std::initializer_list<int> sides) const;
  [[nodiscard]] Style paddingTop(int n) const;
  [[nodiscard]] Style paddingRight(int n) const;
  [[nodiscard]] Style paddingBottom(int n) const;
  [[nodiscard]] Style paddingLeft(int n) const;
  [[nodiscard]] Style colourWhitespace(bool on) const;
  [[nodiscard]] Style margin(std::initializer_list<int> sides) const;
  [[nodiscard]] Style marginTop(int n) const;
  [[nodiscard]] Style marginRight(int n) const;
  [[nodiscard]] Style marginBottom(int n) const;
  [[nodiscard]] Style marginLeft(int n) const;
  [[nodiscard]] Style marginBackground(Colour c) const;
  [[nodiscard]] Style border(Border glyphs) const;
  [[nodiscard]] Style borderTop(bool on) const;
  [[nodiscard]] Style borderRight(bool on) const;
  [[nodiscard]] Style borderBottom(bool on) const;
  [[nodiscard]] Style borderLeft(bool on) const;
  [[nodiscard]] Style borderForeground(Colour c) const;  // all four sides
  [[nodiscard]] Style borderBackground(Colour c) const;  // all four sides
  [[nodiscard]] Style borderTopForeground(Colour c) const;
  [[nodiscard]] Style borderRightForeground(Colour c) const;
  [[nodiscard]] Style borderBottomForeground(Colour c) const;
  [[nodiscard]] Style borderLeftForeground(Colour c) const;
  [[nodiscard]] Style borderTopBackground(Colour c) const;
  [[nodiscard]] Style borderRightBackground(Colour c) const;
  [[nodiscard]] Style borderBottomBackground(Colour c) const;
  [[nodiscard]] Style borderLeftBackground(Colour c) const;
  [[nodiscard]] Style inlined(bool on) const;
  [[nodiscard]] Style maxWidth(int cells) const;
  [[nodiscard]] Style maxHeight(int lines) const;
  [[nodiscard]] Style underlineSpaces(bool on) const;
  [[nodiscard]] Style strikethroughSpaces(bool on) const;
  [[nodiscard]] Style text(std::string value) const;

  // Properties not set here are taken from `other`, except padding and
  // margins; other's background becomes the margin background when neither
  // has one.
  [[nodiscard]] Style inheritFrom(const Style& other) const;

  // Renders the style's own text (when not empty) and the given texts, joined
  // by single spaces, on the given output. The codes a style gives on an
  // output are worked out on its first render there and kept with the style,
  // so a style rendered every frame reduces no colour twice.
  [[nodiscard]] std::string render(const Output& output, std::string_view text) const;
  [[nodiscard]] std::string render(const Output& output, const std::vector<std::string>& texts) const;
  // Without it, render(out, {"a", "b"}) would build one string_view from two
  // unrelated pointers.
  [[nodiscard]] std::string render(const Output& output, std::initializer_list<std::string_view> texts) const;
  // Appends what render(output, text) gives to `out`.
  void renderTo(std::string& out, const Output& output, std::string_view text) const;
  // Renders a text whose lines' widths are known and keeps them known: the
  // block that comes back holds the bytes render(output, content.text())
  // gives, and no line of it is measured again.
  [[nodiscard]] text::Block render(const Output& output, const text::Block& content) const;
  [[nodiscard]] text::Block render(const Output& output, text::Block&& content) const;
  // Appends what rendering one line of `width` columns gives to the last
  // line of `out` (lines after it, when the style makes more).
  void renderTo(text::Block& out, const Output& output, std::string_view line, int width) const;
  // Appends what render(output, content) gives, its first line continuing
  // the last line of `out`: how a section is drawn onto a frame being built
  // (a frame surface) without a block of its own.
  void renderTo(text::Block& out, const Output& output, const text::Block& content) const;
  // A line of this style whose text, `width` columns wide, is drawn in runs
  // (renderRuns): what renderTo gives for the runs as one text.
  void renderRunsTo(text::Block& out, const Output& output, std::string_view line, int width,
                    std::span<const std::uint32_t> marked, const Style& matched, const Style& other) const;

  // Cells added around the content: (horizontal, vertical).
  [[nodiscard]] std::pair<int, int> frameSize() const;
  // The size, (columns, lines), that a content of `contentWidth` columns and
  // `contentLines` lines (not empty) takes once rendered, from the properties
  // alone, for layout that must not render: exact unless a width makes the
  // content wrap.
  [[nodiscard]] std::pair<int, int> renderedSize(int contentWidth, int contentLines) const;
  [[nodiscard]] int paddingLeftValue() const;
  [[nodiscard]] int paddingRightValue() const;

 private:
  using Props = detail::StyleProps;  // defined in the implementation; held by value
  using Impl = detail::StyleImpl;
  // A copy of this style's properties (none set yet for a fresh style), to be
  // changed once and then held by the returned style only.
  [[nodiscard]] std::pair<Style, Props*> changed() const;
  // Works out what follows from the properties of a style changed().
  void derive();
  friend void renderRuns(std::string& out, const Output& output, std::string_view line,
                         std::span<const std::uint32_t> marked, const Style& matched, const Style& other);
  // Appends what render(output, run) gives, for one run of a line.
  void renderRun(std::string& out, const Output& output, std::string_view run) const;
  // Appends `text`, already joined with the style's own text, rendered.
  void renderJoined(std::string& out, const Output& output, std::string_view text) const;
  // The same for a block, on a style with properties.
  [[nodiscard]] text::Block renderBlock(const Output& output, text::Block content) const;
  std::shared_ptr<const Impl> impl_;  // copy on write: setters copy, then change; null: nothing set
};

// Block layout of rendered texts: each line filled with spaces to the widest
// (stacked) or each block's lines to its widest (side by side). The texts are
// measured once; blocks come with their widths.
std::string joinSideBySide(double position, const std::vector<std::string>& blocks);
std::string joinStacked(double position, const std::vector<std::string>& blocks);
text::Block joinSideBySide(double position, const std::vector<text::Block>& blocks);
text::Block joinStacked(double position, const std::vector<text::Block>& blocks);

// Renders runs of characters (positions count characters from 0) with
// `matched` when their position is in `positions`, else with `other`.
std::string styleByIndex(const Output& output, std::string_view text, const std::vector<int>& positions,
                         const Style& matched, const Style& other);
// Appends `line` drawn in runs: the characters that begin at the byte
// offsets in `marked` (ascending; one inside a character or past the end
// marks nothing) with `matched`, the others with `other`, each run as
// render draws it. The bytes styleByIndex gives for those characters, found
// from the offsets a matcher gives, without counting characters.
void renderRuns(std::string& out, const Output& output, std::string_view line,
                std::span<const std::uint32_t> marked, const Style& matched, const Style& other);

}  // namespace vantor::style
