#include <vantor/style/style.hpp>

#include <algorithm>
#include <array>
#include <atomic>
#include <cmath>
#include <cstddef>
#include <memory>
#include <unordered_set>

#include <vantor/text/text.hpp>

namespace vantor::style {

namespace {

enum Side : std::size_t { sideTop, sideRight, sideBottom, sideLeft };

constexpr std::string_view reset = "\x1b[0m";

// The characters of a text, each as its own piece of UTF-8 (a byte that is
// not valid UTF-8 is a piece of its own).
std::vector<std::string_view> characters(std::string_view s) {
  std::vector<std::string_view> out;
  for (std::size_t at = 0; at < s.size();) {
    const auto n = static_cast<std::size_t>(std::max(text::decodeRune(s.substr(at)).length, 1));
    out.push_back(s.substr(at, n));
    at += n;
  }
  return out;
}

int characterWidth(std::string_view character) { return text::displayWidth(character); }

// The widest character of a glyph text, in cells.
int widestCharacter(std::string_view glyph) {
  int widest = 0;
  for (auto c : characters(glyph)) widest = std::max(widest, characterWidth(c));
  return widest;
}

// SGR parameters, empty ones left out, joined by ";".
std::string sequence(std::initializer_list<std::string_view> codes) {
  std::string out;
  for (auto code : codes) {
    if (code.empty()) continue;
    if (!out.empty()) out += ';';
    out += code;
  }
  return out;
}

std::string spaces(int n) { return std::string(static_cast<std::size_t>(std::max(n, 0)), ' '); }

int widest(const std::vector<std::string>& lines) {
  int w = 0;
  for (const auto& line : lines) w = std::max(w, text::displayWidth(line));
  return w;
}

double clampPosition(double p) { return std::clamp(p, 0.0, 1.0); }

// The share of `missing` that goes before (or above) for a join position.
int roundedShare(int missing, double position) {
  return static_cast<int>(std::lround(static_cast<double>(missing) * clampPosition(position)));
}

// The share before (or above) for an alignment: rounded down, so centre puts
// the smaller half first.
int flooredShare(int missing, double position) {
  return static_cast<int>(std::floor(static_cast<double>(missing) * clampPosition(position)));
}

}  // namespace

std::string Colour::resolve(const Output& output) const {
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

struct detail::StyleProps {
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

namespace detail {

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

}  // namespace detail

namespace {

std::size_t slotOf(const Output& output) {
  return (static_cast<std::size_t>(output.profile) - 1) * 2 + (output.darkBackground ? 1 : 0);
}

}  // namespace

struct detail::StyleImpl {
  StyleProps props;
  // Worked out on the first render on each colour output; a style is shared
  // between copies and may be rendered on several threads, so a slot is
  // filled once, by whichever render gets there first.
  mutable std::array<std::atomic<const Sequences*>, kColourOutputs> sequences{};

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

std::pair<Style, detail::StyleProps*> Style::changed() const {
  auto next = impl_ ? std::make_shared<Impl>(*impl_) : std::make_shared<Impl>();
  Props* props = &next->props;
  Style out;
  out.impl_ = std::move(next);
  return {std::move(out), props};
}

namespace {

// Spreads one to four CSS-style values over top, right, bottom, left.
std::optional<std::array<int, 4>> sides(std::initializer_list<int> values) {
  const auto* v = values.begin();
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
    return out;                                     \
  }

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
  for (std::size_t i = 0; i < 4; ++i) p->padding[i] = std::max((*all)[i], 0);
  return out;
}

Style Style::margin(std::initializer_list<int> values) const {
  const auto all = sides(values);
  if (!all) return *this;
  auto [out, p] = changed();
  for (std::size_t i = 0; i < 4; ++i) p->margin[i] = (*all)[i];
  return out;
}

Style Style::inheritFrom(const Style& other) const {
  if (!other.impl_) return *this;
  const Props& from = other.impl_->props;
  auto [out, p] = changed();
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
    const auto band = [](std::string_view edge, std::string_view cornerA, std::string_view cornerB) {
      return std::max({widestCharacter(edge), widestCharacter(cornerA), widestCharacter(cornerB)});
    };
    if (on[sideLeft]) horizontal += band(b.left, b.topLeft, b.bottomLeft);
    if (on[sideRight]) horizontal += band(b.right, b.topRight, b.bottomRight);
    if (on[sideTop]) vertical += band(b.top, b.topLeft, b.topRight);
    if (on[sideBottom]) vertical += band(b.bottom, b.bottomLeft, b.bottomRight);
  }
  return {horizontal, vertical};
}

namespace {

using detail::Sequences;

std::string colourCode(const std::optional<Colour>& c, const Output& output, colour::Layer layer) {
  if (!c || output.profile == colour::Profile::none) return {};
  return colour::code(c->resolve(output), output.profile, layer);
}

// ESC "[" codes "m" for the non-empty codes, joined by ";"; empty when every
// code is.
std::string sgr(std::initializer_list<std::string_view> codes) {
  const std::string joined = sequence(codes);
  if (joined.empty()) return {};
  std::string out;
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
  const bool underlineSpaces = p.underlineSpaces.value_or(underline);
  const bool strikethroughSpaces = p.strikethroughSpaces.value_or(strikethrough);
  const std::string fg = colourCode(p.foreground, output, colour::Layer::foreground);
  const std::string bg = colourCode(p.background, output, colour::Layer::background);
  Sequences s;
  s.attributes = sgr({p.bold.value_or(false) ? "1" : "", p.italic.value_or(false) ? "3" : "",
                      underline ? "4" : "", reverse ? "7" : "", p.blink.value_or(false) ? "5" : "",
                      p.faint.value_or(false) ? "2" : "", fg, bg, strikethrough ? "9" : ""});
  s.whitespace = sgr({reverse ? "7" : "", reverse ? std::string_view(fg) : "",
                      p.colourWhitespace.value_or(true) ? std::string_view(bg) : ""});
  s.space = sgr({fg, bg, underlineSpaces ? "4" : "", strikethroughSpaces ? "9" : ""});
  for (std::size_t i = 0; i < 4; ++i) {
    s.border[i] = sgr({colourCode(p.borderForeground[i], output, colour::Layer::foreground),
                       colourCode(p.borderBackground[i], output, colour::Layer::background)});
  }
  s.margin = sgr({colourCode(p.marginBackground, output, colour::Layer::background)});
  return s;
}

// Appends `piece` wrapped in an opening sequence and the reset; the piece
// alone when there is no sequence (which is always so without colour).
void appendStyled(std::string& out, std::string_view open, std::string_view piece) {
  if (open.empty()) {
    out += piece;
    return;
  }
  out.reserve(out.size() + open.size() + piece.size() + reset.size());
  out += open;
  out += piece;
  out += reset;
}

std::string styledText(std::string_view open, std::string_view piece) {
  std::string out;
  appendStyled(out, open, piece);
  return out;
}

// `n` spaces in a sequence; nothing for n <= 0.
std::string styledSpaces(std::string_view open, int n) {
  return n > 0 ? styledText(open, spaces(n)) : std::string();
}

// A glyph that must be drawn, with a space standing in for an empty one.
std::string orSpace(const std::string& glyph) { return glyph.empty() ? std::string(" ") : glyph; }

std::string firstCharacter(std::string_view glyph) {
  if (glyph.empty()) return {};
  return std::string(characters(glyph).front());
}

// A top or bottom edge: the left corner, then the edge glyph's characters
// repeated until the edge so far covers `width` cells, then the right corner.
// The left corner counts, so a corner narrower than its column is made up by
// the glyph and the edge stays as wide as the lines below it.
std::string horizontalEdge(std::string_view leftCorner, std::string_view glyph, std::string_view rightCorner,
                           int width) {
  std::string out(leftCorner);
  const auto chars = characters(glyph);
  int covered = text::displayWidth(leftCorner);
  for (std::size_t i = 0; covered < width; i = (i + 1) % chars.size()) {
    out += chars[i];
    covered += characterWidth(chars[i]);
  }
  out += rightCorner;
  return out;
}

using Lines = std::vector<std::string>;

// Step 2, text: inline drops the newlines; a width wraps words, then hard.
std::string_view shapeText(const detail::StyleProps& p, std::string_view text, std::string& storage) {
  if (p.inlined.value_or(false)) {
    if (text.find('\n') == std::string_view::npos) return text;
    storage.assign(text);
    std::erase(storage, '\n');
    return storage;
  }
  const int width = p.width.value_or(0);
  if (width > 0) {
    const int limit = width - p.paddingOf(sideLeft) - p.paddingOf(sideRight);
    if (limit > 0) {
      storage = text::hardWrap(text::wordWrap(text, limit), limit);
      return storage;
    }
  }
  return text;
}

// Step 3, lines: each line styled on its own, or each character by itself
// (white space with the space sequence) when spaces are underlined or struck.
Lines styleLines(const detail::StyleProps& p, const Sequences& seq, std::string_view text) {
  const bool eachCharacter = p.underlineSpaces.value_or(p.underline.value_or(false)) ||
                             p.strikethroughSpaces.value_or(p.strikethrough.value_or(false));
  Lines lines;
  for (const auto line : text::splitLines(text)) {
    std::string out;
    if (eachCharacter) {
      for (const auto c : characters(line)) {
        appendStyled(out, text::isWhiteSpace(text::decodeRune(c).rune) ? seq.space : seq.attributes, c);
      }
    } else {
      appendStyled(out, seq.attributes, line);
    }
    lines.push_back(std::move(out));
  }
  return lines;
}

// `line` with `before` in front and `after` behind, built once.
void surround(std::string& line, std::string_view before, std::string_view after) {
  std::string out;
  out.reserve(before.size() + line.size() + after.size());
  out += before;
  out += line;
  out += after;
  line = std::move(out);
}

// The letters that end an escape sequence, for measuring.
bool isEscapeFinal(char c) { return (c >= '@' && c <= 'Z') || (c >= 'a' && c <= 'z'); }

// Whether a width measured for `piece` still holds with anything appended:
// not when it ends inside an escape sequence, which would take in what
// follows.
bool endsOutsideEscape(std::string_view piece) {
  const std::size_t esc = piece.rfind('\x1b');
  return esc == std::string_view::npos ||
         esc + text::controlSequenceLength(piece.substr(esc)) < piece.size() || isEscapeFinal(piece.back());
}

// Step 4, block: padding, then the height, then every line filled to the
// block's width. Right padding only follows a text that is not empty. Each
// line is measured once and built once.
void shapeBlock(const detail::StyleProps& p, const Sequences& seq, bool contentEmpty, Lines& lines) {
  const bool inlined = p.inlined.value_or(false);
  const int padLeft = inlined ? 0 : p.paddingOf(sideLeft);
  const int padRight = inlined || contentEmpty ? 0 : p.paddingOf(sideRight);
  const std::string before = styledSpaces(seq.whitespace, padLeft);
  const std::string after = styledSpaces(seq.whitespace, padRight);
  if (!inlined) {
    lines.insert(lines.begin(), static_cast<std::size_t>(std::max(p.paddingOf(sideTop), 0)), std::string());
    lines.insert(lines.end(), static_cast<std::size_t>(std::max(p.paddingOf(sideBottom), 0)), std::string());
  }
  // The padding lines just added take no side padding.
  const std::size_t firstContent = inlined ? 0 : static_cast<std::size_t>(std::max(p.paddingOf(sideTop), 0));
  const std::size_t endContent =
      lines.size() - (inlined ? 0 : static_cast<std::size_t>(std::max(p.paddingOf(sideBottom), 0)));

  const int height = p.height.value_or(0);
  std::size_t above = 0;
  if (height > 0 && static_cast<int>(lines.size()) < height) {
    const int missing = height - static_cast<int>(lines.size());
    above = static_cast<std::size_t>(flooredShare(missing, p.alignVertical.value_or(top)));
    lines.insert(lines.begin(), above, std::string());
    lines.insert(lines.end(), static_cast<std::size_t>(missing) - above, std::string());
  }

  const int width = p.width.value_or(0);
  const bool fill = lines.size() > 1 || width > 0;
  const bool sides = !before.empty() || !after.empty();
  if (!fill && !sides) return;
  std::vector<int> widths(lines.size(), 0);
  for (std::size_t i = 0; i < lines.size(); ++i) {
    std::string& line = lines[i];
    const bool content = i >= above + firstContent && i < above + endContent;
    if (content && sides) {
      if (!fill) {
        surround(line, before, after);
        continue;
      }
      if (endsOutsideEscape(line)) {
        widths[i] = padLeft + text::displayWidth(line) + padRight;
        surround(line, before, after);
        continue;
      }
      surround(line, before, after);
    }
    if (fill) widths[i] = text::displayWidth(line);
  }
  if (!fill) return;
  const int target = std::max(width, *std::max_element(widths.begin(), widths.end()));
  const double align = p.alignHorizontal.value_or(left);
  for (std::size_t i = 0; i < lines.size(); ++i) {
    const int missing = target - widths[i];
    if (missing <= 0) continue;
    const int first = flooredShare(missing, align);
    std::string filled;
    filled.reserve(lines[i].size() + static_cast<std::size_t>(missing) +
                   2 * (seq.whitespace.size() + reset.size()));
    if (first > 0) appendStyled(filled, seq.whitespace, spaces(first));
    filled += lines[i];
    if (missing - first > 0) appendStyled(filled, seq.whitespace, spaces(missing - first));
    lines[i] = std::move(filled);
  }
}

// Step 5, box: the border around the block, each edge and side character in
// that side's colours only.
void drawBorder(const detail::StyleProps& p, const Sequences& seq, Lines& lines) {
  const auto on = p.borderSides();
  if (!p.border || !(on[sideTop] || on[sideRight] || on[sideBottom] || on[sideLeft])) return;
  const Border& b = *p.border;
  const auto corner = [&](Side a, Side c, const std::string& glyph) {
    return on[a] && on[c] ? orSpace(firstCharacter(glyph)) : std::string();
  };
  const std::string topLeft = corner(sideTop, sideLeft, b.topLeft);
  const std::string topRight = corner(sideTop, sideRight, b.topRight);
  const std::string bottomLeft = corner(sideBottom, sideLeft, b.bottomLeft);
  const std::string bottomRight = corner(sideBottom, sideRight, b.bottomRight);
  const auto edgeGlyph = [](const std::string& g) { return text::displayWidth(g) > 0 ? g : std::string(" "); };
  const std::string leftGlyph = orSpace(b.left);
  const std::string rightGlyph = orSpace(b.right);
  const bool edges = on[sideTop] || on[sideBottom];
  // The edges reach over the content and the left column, which is as wide
  // as the widest of the left glyph (as drawn) and its corners.
  const int edgeWidth =
      edges
          ? widest(lines) + (on[sideLeft] ? std::max({widestCharacter(leftGlyph), widestCharacter(b.topLeft),
                                                      widestCharacter(b.bottomLeft)})
                                          : 0)
          : 0;
  const auto leftCycle = characters(leftGlyph);
  const auto rightCycle = characters(rightGlyph);
  for (std::size_t i = 0; i < lines.size(); ++i) {
    std::string line;
    if (on[sideLeft]) appendStyled(line, seq.border[sideLeft], leftCycle[i % leftCycle.size()]);
    line += lines[i];
    if (on[sideRight]) appendStyled(line, seq.border[sideRight], rightCycle[i % rightCycle.size()]);
    lines[i] = std::move(line);
  }
  if (on[sideTop]) {
    lines.insert(lines.begin(), styledText(seq.border[sideTop],
                                           horizontalEdge(topLeft, edgeGlyph(b.top), topRight, edgeWidth)));
  }
  if (on[sideBottom]) {
    lines.push_back(styledText(seq.border[sideBottom],
                               horizontalEdge(bottomLeft, edgeGlyph(b.bottom), bottomRight, edgeWidth)));
  }
}

// Step 6, margins: spaces around the box in the margin background alone.
void addMargins(const detail::StyleProps& p, const Sequences& seq, Lines& lines) {
  const int mTop = p.marginOf(sideTop);
  const int mRight = p.marginOf(sideRight);
  const int mBottom = p.marginOf(sideBottom);
  const int mLeft = p.marginOf(sideLeft);
  if (mTop <= 0 && mRight <= 0 && mBottom <= 0 && mLeft <= 0) return;
  const std::string before = styledSpaces(seq.margin, mLeft);
  const std::string after = styledSpaces(seq.margin, mRight);
  for (auto& line : lines) surround(line, before, after);
  const std::string blank = styledSpaces(seq.margin, widest(lines));
  lines.insert(lines.begin(), static_cast<std::size_t>(std::max(mTop, 0)), blank);
  lines.insert(lines.end(), static_cast<std::size_t>(std::max(mBottom, 0)), blank);
}

// Step 7, limits: lines cut to the maximum width, the block to the maximum
// height.
void limitLines(const detail::StyleProps& p, Lines& lines) {
  if (const int maxWidth = p.maxWidth.value_or(0); maxWidth > 0) {
    for (auto& line : lines) line = text::cutLine(line, maxWidth);
  }
  if (const int maxHeight = p.maxHeight.value_or(0);
      maxHeight > 0 && static_cast<int>(lines.size()) > maxHeight) {
    lines.resize(static_cast<std::size_t>(maxHeight));
  }
}

// Step 8, join: the lines again as one text.
void joinLines(std::string& out, const Lines& lines) {
  std::size_t size = out.size() + lines.size();
  for (const auto& line : lines) size += line.size();
  out.reserve(size);
  for (std::size_t i = 0; i < lines.size(); ++i) {
    if (i > 0) out += '\n';
    out += lines[i];
  }
}

// One line that only takes the attribute sequence and side padding: the
// common case (a key in the help, a dot of the pagination, a row's title),
// drawn without building any lines.
bool isSimpleLine(const detail::StyleProps& p, std::string_view text) {
  if (text.find('\n') != std::string_view::npos) return false;
  if (p.underlineSpaces.value_or(p.underline.value_or(false)) ||
      p.strikethroughSpaces.value_or(p.strikethrough.value_or(false))) {
    return false;
  }
  if (p.width.value_or(0) > 0 || p.height.value_or(0) > 0 || p.maxWidth.value_or(0) > 0) return false;
  if (p.inlined.value_or(false)) return true;
  const auto on = p.borderSides();
  const bool border = p.border && (on[sideTop] || on[sideRight] || on[sideBottom] || on[sideLeft]);
  return !border && p.paddingOf(sideTop) <= 0 && p.paddingOf(sideBottom) <= 0 && p.marginOf(sideTop) <= 0 &&
         p.marginOf(sideRight) <= 0 && p.marginOf(sideBottom) <= 0 && p.marginOf(sideLeft) <= 0;
}

const Sequences& noSequences() {
  static const Sequences none;
  return none;
}

}  // namespace

void Style::renderTo(std::string& out, const Output& output, std::string_view text) const {
  if (impl_ && impl_->props.text && !impl_->props.text->empty()) {
    std::string joined = *impl_->props.text;
    joined += ' ';
    joined += text;
    renderJoined(out, output, joined);
    return;
  }
  renderJoined(out, output, text);
}

std::string Style::render(const Output& output, std::string_view text) const {
  std::string out;
  renderTo(out, output, text);
  return out;
}

std::string Style::render(const Output& output, const std::vector<std::string>& texts) const {
  std::string out;
  if (impl_ && impl_->props.text && !impl_->props.text->empty()) {
    std::vector<std::string> all{*impl_->props.text};
    all.insert(all.end(), texts.begin(), texts.end());
    renderJoined(out, output, text::join(all, " "));
  } else {
    renderJoined(out, output, text::join(texts, " "));
  }
  return out;
}

std::string Style::render(const Output& output, std::initializer_list<std::string_view> texts) const {
  return render(output, std::vector<std::string>(texts.begin(), texts.end()));
}

void Style::renderJoined(std::string& out, const Output& output, std::string_view text) const {
  if (!impl_) {
    out += text;
    return;
  }
  const Props& p = impl_->props;
  const Sequences& seq = [&]() -> const Sequences& {
    if (output.profile == colour::Profile::none) return noSequences();
    auto& slot = impl_->sequences[slotOf(output)];
    if (const Sequences* known = slot.load(std::memory_order_acquire)) return *known;
    auto made = std::make_unique<const Sequences>(makeSequences(p, output));
    const Sequences* expected = nullptr;
    if (slot.compare_exchange_strong(expected, made.get(), std::memory_order_acq_rel,
                                     std::memory_order_acquire)) {
      return *made.release();
    }
    return *expected;  // another render got there first, with the same codes
  }();

  if (isSimpleLine(p, text)) {
    if (p.inlined.value_or(false)) {
      appendStyled(out, seq.attributes, text);
      return;
    }
    if (const int before = p.paddingOf(sideLeft); before > 0)
      appendStyled(out, seq.whitespace, spaces(before));
    appendStyled(out, seq.attributes, text);
    if (const int after = p.paddingOf(sideRight); after > 0 && !text.empty()) {
      appendStyled(out, seq.whitespace, spaces(after));
    }
    return;
  }

  std::string storage;
  const std::string_view shaped = shapeText(p, text, storage);
  Lines lines = styleLines(p, seq, shaped);
  shapeBlock(p, seq, shaped.empty(), lines);
  if (!p.inlined.value_or(false)) {
    drawBorder(p, seq, lines);
    addMargins(p, seq, lines);
  }
  limitLines(p, lines);
  joinLines(out, lines);
}

std::string joinStacked(double position, const std::vector<std::string>& blocks) {
  if (blocks.empty()) return {};
  if (blocks.size() == 1) return blocks.front();
  std::vector<std::string_view> lines;
  std::vector<int> widths;
  std::size_t size = 0;
  for (const auto& block : blocks) {
    for (const auto line : text::splitLines(block)) {
      lines.push_back(line);
      widths.push_back(text::displayWidth(line));
      size += line.size() + 1;
    }
  }
  const int target = *std::max_element(widths.begin(), widths.end());
  std::string out;
  out.reserve(size + lines.size() * static_cast<std::size_t>(target));
  for (std::size_t i = 0; i < lines.size(); ++i) {
    if (i > 0) out += '\n';
    const int missing = target - widths[i];
    const int before = missing > 0 ? roundedShare(missing, position) : 0;
    out.append(static_cast<std::size_t>(before), ' ');
    out += lines[i];
    if (missing > 0) out.append(static_cast<std::size_t>(missing - before), ' ');
  }
  return out;
}

std::string joinSideBySide(double position, const std::vector<std::string>& blocks) {
  if (blocks.empty()) return {};
  if (blocks.size() == 1) return blocks.front();
  struct Column {
    std::vector<std::string_view> lines;
    std::vector<int> widths;
    int width = 0;
    std::size_t above = 0;
  };
  std::vector<Column> columns(blocks.size());
  std::size_t tallest = 0;
  for (std::size_t c = 0; c < blocks.size(); ++c) {
    Column& column = columns[c];
    column.lines = text::splitLines(blocks[c]);
    for (const auto line : column.lines) {
      column.widths.push_back(text::displayWidth(line));
      column.width = std::max(column.width, column.widths.back());
    }
    tallest = std::max(tallest, column.lines.size());
  }
  for (auto& column : columns) {
    const int missing = static_cast<int>(tallest - column.lines.size());
    column.above = static_cast<std::size_t>(roundedShare(missing, position));
  }
  std::string out;
  for (std::size_t r = 0; r < tallest; ++r) {
    if (r > 0) out += '\n';
    for (const auto& column : columns) {
      const bool inside = r >= column.above && r - column.above < column.lines.size();
      const std::size_t k = inside ? r - column.above : 0;
      if (inside) out += column.lines[k];
      out.append(static_cast<std::size_t>(std::max(column.width - (inside ? column.widths[k] : 0), 0)), ' ');
    }
  }
  return out;
}

std::string styleByIndex(const Output& output, std::string_view text, const std::vector<int>& positions,
                         const Style& matched, const Style& other) {
  const std::unordered_set<int> marked(positions.begin(), positions.end());
  std::string out;
  std::string run;
  bool runMatched = false;
  int index = 0;
  for (auto c : characters(text)) {
    const bool isMatched = marked.contains(index++);
    if (!run.empty() && isMatched != runMatched) {
      out += (runMatched ? matched : other).render(output, run);
      run.clear();
    }
    runMatched = isMatched;
    run += c;
  }
  if (!run.empty()) out += (runMatched ? matched : other).render(output, run);
  return out;
}

}  // namespace vantor::style
