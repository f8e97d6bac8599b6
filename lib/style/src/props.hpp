#pragma once
// What a Style holds, shared by the setters and the rendering: the
// properties, and the SGR sequences they give on each colour output.

#include <algorithm>
#include <array>
#include <atomic>
#include <cmath>
#include <cstddef>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include <vantor/style/style.hpp>

namespace vantor::style::detail {

enum Side : std::size_t { sideTop, sideRight, sideBottom, sideLeft };

inline double clampPosition(double p) { return std::clamp(p, 0.0, 1.0); }

struct StyleProps {
  std::optional<bool> bold, italic, underline, strikethrough, reverse, blink, faint;
  std::optional<Colour> foreground, background;
  std::optional<int> width, height;
  std::optional<double> alignHorizontal, alignVertical;
  std::array<std::optional<int>, 4> padding;
  std::optional<bool> colourWhitespace;
  std::array<std::optional<int>, 4> margin;
  std::optional<Colour> marginBackground;
  std::optional<Border> border;
  std::array<std::optional<bool>, 4> borderSide;
  std::array<std::optional<Colour>, 4> borderForeground, borderBackground;
  std::optional<bool> inlined;
  std::optional<int> maxWidth, maxHeight;
  std::optional<bool> underlineSpaces, strikethroughSpaces;
  std::optional<std::string> text;

  [[nodiscard]] int paddingOf(Side side) const { return padding[side].value_or(0); }
  [[nodiscard]] int marginOf(Side side) const { return margin[side].value_or(0); }

  // Which sides get a border: all four when glyphs are set and no side flag
  // is; else exactly the sides switched on; none without glyphs.
  [[nodiscard]] std::array<bool, 4> borderSides() const {
    std::array<bool, 4> on{};
    if (!border) return on;
    const bool anyFlag =
        std::any_of(borderSide.begin(), borderSide.end(), [](auto f) { return f.has_value(); });
    for (std::size_t i = 0; i < 4; ++i) on[i] = anyFlag ? borderSide[i].value_or(false) : true;
    return on;
  }
};

// The SGR sequences of one style on one output, each written out whole
// (ESC "[" codes "m"), or empty where the style sets nothing.
struct Sequences {
  std::string attributes;             // the text
  std::string whitespace;             // spaces added by padding and alignment
  std::string space;                  // white space, when each character is styled by itself
  std::array<std::string, 4> border;  // each side's glyphs
  std::string margin;                 // margin spaces
};

// Colour outputs: three profiles, each on a dark or a light background.
constexpr std::size_t kColourOutputs = 6;

struct StyleImpl {
  StyleProps props;
  // Worked out on the first render on each colour output; a style is shared
  // between copies and may be rendered on several threads, so a slot is
  // filled once, by whichever render gets there first.
  mutable std::array<std::atomic<const Sequences*>, kColourOutputs> sequences{};

  // What every render asks of the properties, worked out once when they are
  // set (derive()): the short paths they take (Shape bits) and the side
  // borders' glyphs on a line.
  struct Derived {
    int shape = 0;
    // A line with nothing around its text but the attributes (a help key,
    // a row's run of characters): its sequences and the text, no more.
    bool bareLine = false;
    bool leftBorder = false;
    bool rightBorder = false;
    std::string_view leftGlyph, rightGlyph;  // into props.border
    int leftGlyphWidth = 0;
    int rightGlyphWidth = 0;
  };
  Derived derived;

  StyleImpl() = default;
  // A changed copy has its own properties, so none of the codes worked out
  // for the original hold for it.
  StyleImpl(const StyleImpl& other) : props(other.props) {}
  StyleImpl(StyleImpl&&) = delete;
  StyleImpl& operator=(const StyleImpl&) = delete;
  StyleImpl& operator=(StyleImpl&&) = delete;
  ~StyleImpl() {
    for (auto& slot : sequences)
      std::unique_ptr<const Sequences>(slot.load(std::memory_order_acquire)).reset();
  }
};

// The short paths of rendering (render.cpp says what each draws), as bits
// of StyleImpl::Derived::shape.
enum Shape : int { kLine = 1, kBlock = 2, kCharacters = 4 };
inline int shapeOf(const StyleImpl& impl) { return impl.derived.shape; }
// Works out impl.derived from impl.props, once they are set.
void derive(StyleImpl& impl);

// The sequences of `impl` on `output`: none without colour, else worked out
// on the first render there.
const Sequences& sequencesFor(const StyleImpl& impl, const Output& output);

// The widest character of a border glyph text, in cells.
int widestCharacter(std::string_view glyph);

}  // namespace vantor::style::detail
