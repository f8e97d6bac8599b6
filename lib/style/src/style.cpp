/*
 * Builds immutable text styles, measures the box they fill, and turns them into terminal escape
 * sequences. A style points to a shared block of properties. A setter copies that block through
 * changed(), assigns to the copy and calls derive() before returning the new style, so styles
 * already handed out keep their values. Sizes are worked out from the properties on request.
 * Sequences are built the first time a style meets a kind of output, then kept in the property
 * block's atomic slots for later renders on any thread.
 */
#include <vantor/style/style.hpp>

#include <algorithm>
#include <array>
#include <atomic>
#include <cmath>
#include <cstddef>
#include <memory>

#include <vantor/text/text.hpp>

#include "props.hpp"

namespace vantor::style {

namespace {

using detail::clampPosition;
using detail::sideBottom;
using detail::sideLeft;
using detail::sideRight;
using detail::sideTop;
using detail::widestCharacter;

// SGR parameters, empty ones left out, joined by ";".
std::string sequence(std::initializer_list<std::string_view> codes) {
  // For example, "1", "" and "4" give "1;4".
  std::string out;
  for (auto code : codes) {
    // An empty parameter counts as 0 in SGR, which resets all attributes, so a stray ";" would
    // undo the codes before it.
    if (code.empty()) continue;
    if (!out.empty()) out += ';';
    out += code;
  }
  return out;
}

}  // namespace

std::string Colour::resolve(const Output& output) const {
  // A single string serves every output; only a pair depends on whether the background is dark.
  if (const auto* value = std::get_if<std::string>(&value_)) return *value;
  const auto& pair = std::get<ColourPair>(value_);
  return output.darkBackground ? pair.dark : pair.light;
}

Border normalBorder() {
  return Border{.top = "─",
                .bottom = "─",
                .left = "│",
                .right = "│",
                .topLeft = "┌",
                .topRight = "┐",
                .bottomRight = "┘",
                .bottomLeft = "└"};
}

// Must run after the assignment and before the style is returned, or the derived values would
// still describe the old properties. It needs impl_ to be set, which changed() ensures even for a
// style that had none.
void Style::derive() {
  // A style just changed holds its properties alone (changed()), so they
  // and what follows from them are set here, before anyone else sees them.
  detail::derive(const_cast<Impl&>(*impl_));  // NOLINT(cppcoreguidelines-pro-type-const-cast)
}

// Returns the new style together with a pointer to its properties, still open to writing. The
// pointer leads into the block the style owns, so it is good only while that style or a copy of it
// lives.
std::pair<Style, detail::StyleProps*> Style::changed() const {
  auto next = impl_ ? std::make_shared<Impl>(*impl_) : std::make_shared<Impl>();
  // Taken before next is moved from, since next is null afterwards. The move hands over ownership
  // but leaves the block where it is, so the pointer stays valid.
  Props* props = &next->props;
  Style out;
  out.impl_ = std::move(next);
  return {std::move(out), props};
}

namespace {

// Spreads one to four CSS-style values over top, right, bottom, left.
std::optional<std::array<int, 4>> sides(std::initializer_list<int> values) {
  const auto* v = values.begin();
  // Three values such as 1, 2, 3 give top 1, right 2, bottom 3 and left 2. No values, or more than
  // four, give nullopt, and padding() and margin() then return the style unchanged.
  switch (values.size()) {
    case 1:
      return std::array{v[0], v[0], v[0], v[0]};
    case 2:
      return std::array{v[0], v[1], v[0], v[1]};
    case 3:
      return std::array{v[0], v[1], v[2], v[1]};
    case 4:
      return std::array{v[0], v[1], v[2], v[3]};
    default:
      return std::nullopt;
  }
}

}  // namespace

// One setter per property, each the same three lines around its assignment.
// NOLINTNEXTLINE(cppcoreguidelines-macro-usage)
#define VANTOR_STYLE_SETTER(name, Type, assignment) \
  Style Style::name(Type value) const {             \
    auto [out, p] = changed();                      \
    assignment;                                     \
    out.derive();                                   \
    return out;                                     \
  }

// Setting false is not the same as leaving a property unset: bold(false) stores a value, and
// inheritFrom() will not replace it. Padding is held at zero or more, while margins are stored as
// given.
VANTOR_STYLE_SETTER(bold, bool, p->bold = value)
VANTOR_STYLE_SETTER(italic, bool, p->italic = value)
VANTOR_STYLE_SETTER(underline, bool, p->underline = value)
VANTOR_STYLE_SETTER(strikethrough, bool, p->strikethrough = value)
VANTOR_STYLE_SETTER(reverse, bool, p->reverse = value)
VANTOR_STYLE_SETTER(blink, bool, p->blink = value)
VANTOR_STYLE_SETTER(faint, bool, p->faint = value)
VANTOR_STYLE_SETTER(foreground, Colour, p->foreground = std::move(value))
VANTOR_STYLE_SETTER(background, Colour, p->background = std::move(value))
VANTOR_STYLE_SETTER(width, int, p->width = value)
VANTOR_STYLE_SETTER(height, int, p->height = value)
VANTOR_STYLE_SETTER(alignHorizontal, double, p->alignHorizontal = clampPosition(value))
VANTOR_STYLE_SETTER(alignVertical, double, p->alignVertical = clampPosition(value))
VANTOR_STYLE_SETTER(paddingTop, int, p->padding[sideTop] = std::max(value, 0))
VANTOR_STYLE_SETTER(paddingRight, int, p->padding[sideRight] = std::max(value, 0))
VANTOR_STYLE_SETTER(paddingBottom, int, p->padding[sideBottom] = std::max(value, 0))
VANTOR_STYLE_SETTER(paddingLeft, int, p->padding[sideLeft] = std::max(value, 0))
VANTOR_STYLE_SETTER(colourWhitespace, bool, p->colourWhitespace = value)
VANTOR_STYLE_SETTER(marginTop, int, p->margin[sideTop] = value)
VANTOR_STYLE_SETTER(marginRight, int, p->margin[sideRight] = value)
VANTOR_STYLE_SETTER(marginBottom, int, p->margin[sideBottom] = value)
VANTOR_STYLE_SETTER(marginLeft, int, p->margin[sideLeft] = value)
VANTOR_STYLE_SETTER(marginBackground, Colour, p->marginBackground = std::move(value))
VANTOR_STYLE_SETTER(border, Border, p->border = std::move(value))
VANTOR_STYLE_SETTER(borderTop, bool, p->borderSide[sideTop] = value)
VANTOR_STYLE_SETTER(borderRight, bool, p->borderSide[sideRight] = value)
VANTOR_STYLE_SETTER(borderBottom, bool, p->borderSide[sideBottom] = value)
VANTOR_STYLE_SETTER(borderLeft, bool, p->borderSide[sideLeft] = value)
VANTOR_STYLE_SETTER(borderForeground, Colour, p->borderForeground.fill(value))
VANTOR_STYLE_SETTER(borderBackground, Colour, p->borderBackground.fill(value))
VANTOR_STYLE_SETTER(borderTopForeground, Colour, p->borderForeground[sideTop] = std::move(value))
VANTOR_STYLE_SETTER(borderRightForeground, Colour, p->borderForeground[sideRight] = std::move(value))
VANTOR_STYLE_SETTER(borderBottomForeground, Colour, p->borderForeground[sideBottom] = std::move(value))
VANTOR_STYLE_SETTER(borderLeftForeground, Colour, p->borderForeground[sideLeft] = std::move(value))
VANTOR_STYLE_SETTER(borderTopBackground, Colour, p->borderBackground[sideTop] = std::move(value))
VANTOR_STYLE_SETTER(borderRightBackground, Colour, p->borderBackground[sideRight] = std::move(value))
VANTOR_STYLE_SETTER(borderBottomBackground, Colour, p->borderBackground[sideBottom] = std::move(value))
VANTOR_STYLE_SETTER(borderLeftBackground, Colour, p->borderBackground[sideLeft] = std::move(value))
VANTOR_STYLE_SETTER(inlined, bool, p->inlined = value)
VANTOR_STYLE_SETTER(maxWidth, int, p->maxWidth = value)
VANTOR_STYLE_SETTER(maxHeight, int, p->maxHeight = value)
VANTOR_STYLE_SETTER(underlineSpaces, bool, p->underlineSpaces = value)
VANTOR_STYLE_SETTER(strikethroughSpaces, bool, p->strikethroughSpaces = value)
VANTOR_STYLE_SETTER(text, std::string, p->text = std::move(value))

#undef VANTOR_STYLE_SETTER

Style Style::padding(std::initializer_list<int> values) const {
  const auto all = sides(values);
  if (!all) return *this;
  auto [out, p] = changed();
  // The order of the array from sides() has to match the side indices used by the single setters.
  // Values 2 and -1 end as 2, 0, 2, 0.
  for (std::size_t i = 0; i < 4; ++i) p->padding[i] = std::max((*all)[i], 0);
  out.derive();
  return out;
}

Style Style::margin(std::initializer_list<int> values) const {
  const auto all = sides(values);
  if (!all) return *this;
  auto [out, p] = changed();
  for (std::size_t i = 0; i < 4; ++i) p->margin[i] = (*all)[i];
  out.derive();
  return out;
}

// Fills only the properties this style has not set, so its own values win. Padding and margins are
// not taken over; text is.
Style Style::inheritFrom(const Style& other) const {
  if (!other.impl_) return *this;
  const Props& from = other.impl_->props;
  auto [out, p] = changed();
  // Tests whether a value is present, not what it is, so a stored false or 0 counts as set.
  const auto take = [](auto& mine, const auto& theirs) {
    if (!mine && theirs) mine = theirs;
  };
  take(p->bold, from.bold);
  take(p->italic, from.italic);
  take(p->underline, from.underline);
  take(p->strikethrough, from.strikethrough);
  take(p->reverse, from.reverse);
  take(p->blink, from.blink);
  take(p->faint, from.faint);
  take(p->foreground, from.foreground);
  // The other style's background also colours the margin when neither style names a margin
  // background. This holds even if this style keeps its own background: with blue here and red
  // there, the text area stays blue and the margin becomes red.
  if (from.background && !p->marginBackground && !from.marginBackground)
    p->marginBackground = from.background;
  take(p->background, from.background);
  take(p->width, from.width);
  take(p->height, from.height);
  take(p->alignHorizontal, from.alignHorizontal);
  take(p->alignVertical, from.alignVertical);
  take(p->colourWhitespace, from.colourWhitespace);
  take(p->marginBackground, from.marginBackground);
  take(p->border, from.border);
  // Sides are taken one by one, so a style with only its top colour set still inherits the other
  // three.
  for (std::size_t i = 0; i < 4; ++i) {
    take(p->borderSide[i], from.borderSide[i]);
    take(p->borderForeground[i], from.borderForeground[i]);
    take(p->borderBackground[i], from.borderBackground[i]);
  }
  take(p->inlined, from.inlined);
  take(p->maxWidth, from.maxWidth);
  take(p->maxHeight, from.maxHeight);
  take(p->underlineSpaces, from.underlineSpaces);
  take(p->strikethroughSpaces, from.strikethroughSpaces);
  take(p->text, from.text);
  out.derive();
  return out;
}

int Style::paddingLeftValue() const { return impl_ ? impl_->props.paddingOf(sideLeft) : 0; }
int Style::paddingRightValue() const { return impl_ ? impl_->props.paddingOf(sideRight) : 0; }

std::pair<int, int> Style::frameSize() const {
  if (!impl_) return {0, 0};
  const Props& p = impl_->props;
  const auto on = p.borderSides();
  int horizontal =
      p.marginOf(sideLeft) + p.marginOf(sideRight) + p.paddingOf(sideLeft) + p.paddingOf(sideRight);
  int vertical =
      p.marginOf(sideTop) + p.marginOf(sideBottom) + p.paddingOf(sideTop) + p.paddingOf(sideBottom);
  if (p.border) {
    const Border& b = *p.border;
    // A border column must be wide enough for its widest glyph, corners included. Empty strings
    // count as 0.
    const auto band = [](std::string_view edge, std::string_view cornerA, std::string_view cornerB) {
      return std::max({widestCharacter(edge), widestCharacter(cornerA), widestCharacter(cornerB)});
    };
    // With glyphs one cell wide, both side borders on, padding 1 left and right and no margin,
    // horizontal comes to 4.
    if (on[sideLeft]) horizontal += band(b.left, b.topLeft, b.bottomLeft);
    if (on[sideRight]) horizontal += band(b.right, b.topRight, b.bottomRight);
    if (on[sideTop]) vertical += band(b.top, b.topLeft, b.topRight);
    if (on[sideBottom]) vertical += band(b.bottom, b.bottomLeft, b.bottomRight);
  }
  return {horizontal, vertical};
}

// Works out the size without rendering. The order matters: text and padding come first, then the
// minimum size, then border and margin, and last the upper limits.
std::pair<int, int> Style::renderedSize(int contentWidth, int contentLines) const {
  if (!impl_) return {contentWidth, contentLines};
  const Props& p = impl_->props;
  if (contentLines == 1 && !p.text && !p.border && (detail::shapeOf(*impl_) & detail::kLine) != 0) {
    // One line with attributes and side padding alone.
    return {contentWidth + (p.inlined.value_or(false) ? 0 : p.paddingOf(sideLeft) + p.paddingOf(sideRight)),
            1};
  }
  const bool inlined = p.inlined.value_or(false);
  int w = contentWidth;
  int h = inlined ? 1 : contentLines;
  // The style's own text shares the line with the content, with one more cell counted: text "ab"
  // and content 3 wide give 6.
  if (p.text && !p.text->empty()) w += text::displayWidth(*p.text) + 1;
  if (!inlined) {
    w += p.paddingOf(sideLeft) + p.paddingOf(sideRight);
    h += p.paddingOf(sideTop) + p.paddingOf(sideBottom);
  }
  // Height and width are minimums that include padding but not border or margin, so they are
  // applied between the two.
  h = std::max(h, p.height.value_or(0));
  if (h > 1 || p.width.value_or(0) > 0) w = std::max(w, p.width.value_or(0));
  if (!inlined) {
    // frameSize() counts the padding again, so it is subtracted here. Content 10 by 1 with padding
    // 1 all round, width 20 and a one-cell border on all sides grows to 12 by 3, then 20 by 3,
    // then 22 by 5.
    const auto [horizontal, vertical] = frameSize();
    w += horizontal - p.paddingOf(sideLeft) - p.paddingOf(sideRight);
    h += vertical - p.paddingOf(sideTop) - p.paddingOf(sideBottom);
  }
  // Zero or less means no limit. The limit covers the whole box, border and margin included.
  if (const int most = p.maxWidth.value_or(0); most > 0) w = std::min(w, most);
  if (const int most = p.maxHeight.value_or(0); most > 0) h = std::min(h, most);
  return {w, h};
}

namespace {

using detail::Sequences;

// Each profile has two neighbouring slots, light then dark: a profile of value 2 on a dark
// background gives (2 - 1) * 2 + 1 = 3. Profile none must not get here; sequencesFor() returns
// before that.
std::size_t slotOf(const Output& output) {
  return (static_cast<std::size_t>(output.profile) - 1) * 2 + (output.darkBackground ? 1 : 0);
}

std::string colourCode(const std::optional<Colour>& c, const Output& output, colour::Layer layer) {
  // The empty result is dropped when the codes are joined, so an unset colour adds nothing.
  if (!c || output.profile == colour::Profile::none) return {};
  return colour::code(c->resolve(output), output.profile, layer);
}

// ESC "[" codes "m" for the non-empty codes, joined by ";"; empty when every
// code is.
std::string sgr(std::initializer_list<std::string_view> codes) {
  const std::string joined = sequence(codes);
  if (joined.empty()) return {};
  std::string out;
  // Three extra bytes for ESC, "[" and "m".
  out.reserve(joined.size() + 3);
  out += "\x1b[";
  out += joined;
  out += 'm';
  return out;
}

// Step 1, attributes: the sequences of the properties on one output, in the
// order the codes are written.
Sequences makeSequences(const detail::StyleProps& p, const Output& output) {
  const bool underline = p.underline.value_or(false);
  const bool strikethrough = p.strikethrough.value_or(false);
  const bool reverse = p.reverse.value_or(false);
  // Spaces follow the text's underline and strikethrough unless set on their own.
  const bool underlineSpaces = p.underlineSpaces.value_or(underline);
  const bool strikethroughSpaces = p.strikethroughSpaces.value_or(strikethrough);
  const std::string fg = colourCode(p.foreground, output, colour::Layer::foreground);
  const std::string bg = colourCode(p.background, output, colour::Layer::background);
  Sequences s;
  s.attributes = sgr({p.bold.value_or(false) ? "1" : "", p.italic.value_or(false) ? "3" : "",
                      underline ? "4" : "", reverse ? "7" : "", p.blink.value_or(false) ? "5" : "",
                      p.faint.value_or(false) ? "2" : "", fg, bg, strikethrough ? "9" : ""});
  // Reverse video swaps the two colours, so a blank cell then shows the foreground; without
  // reverse the foreground would not be seen and is left out.
  s.whitespace = sgr({reverse ? "7" : "", reverse ? std::string_view(fg) : "",
                      p.colourWhitespace.value_or(true) ? std::string_view(bg) : ""});
  s.space = sgr({fg, bg, underlineSpaces ? "4" : "", strikethroughSpaces ? "9" : ""});
  for (std::size_t i = 0; i < 4; ++i) {
    // The temporary strings last until the whole statement ends, so the views passed to sgr() stay
    // valid during the call.
    s.border[i] = sgr({colourCode(p.borderForeground[i], output, colour::Layer::foreground),
                       colourCode(p.borderBackground[i], output, colour::Layer::background)});
  }
  s.margin = sgr({colourCode(p.marginBackground, output, colour::Layer::background)});
  return s;
}

}  // namespace

int detail::widestCharacter(std::string_view glyph) {
  int widest = 0;
  while (!glyph.empty()) {
    const text::DisplayUnit unit = text::nextDisplayUnit(glyph);
    widest = std::max(widest, unit.width);
    // The loop ends only because each unit takes at least one byte off the front.
    glyph.remove_prefix(unit.length);
  }
  return widest;
}

// Threads may call this at once on the same style without a lock. A filled slot is never
// overwritten here, so every caller gets the same object.
const detail::Sequences& detail::sequencesFor(const StyleImpl& impl, const Output& output) {
  static const Sequences none;
  // Profile none drops all codes, attributes such as bold included, and has no slot of its own.
  if (output.profile == colour::Profile::none) return none;
  auto& slot = impl.sequences[slotOf(output)];
  // Acquire pairs with the release in the exchange below, so a thread that sees the pointer also
  // sees the finished strings.
  if (const Sequences* known = slot.load(std::memory_order_acquire)) return *known;
  auto made = std::make_unique<const Sequences>(makeSequences(impl.props, output));
  const Sequences* expected = nullptr;
  // Succeeds only while the slot is still null. On failure expected receives the other thread's
  // pointer, and made frees the spare copy on return.
  if (slot.compare_exchange_strong(expected, made.get(), std::memory_order_acq_rel,
                                   std::memory_order_acquire)) {
    // Ownership passes to the slot; without release() the published object would be deleted on
    // return.
    return *made.release();
  }
  return *expected;  // another render got there first, with the same codes
}

}  // namespace vantor::style
