#include <vantor/style/style.hpp>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstddef>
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

int characterWidth(std::string_view character) { return text::lineWidth(character); }

// Unicode white space, the no-break spaces included.
bool isWhiteSpace(std::string_view character) {
  const char32_t c = text::decodeRune(character).rune;
  return (c >= 0x09 && c <= 0x0D) || c == 0x20 || c == 0x85 || c == 0xA0 || c == 0x1680 ||
         (c >= 0x2000 && c <= 0x200A) || c == 0x2028 || c == 0x2029 || c == 0x202F || c == 0x205F ||
         c == 0x3000;
}

// The widest character of a glyph text, in cells.
int widestCharacter(std::string_view glyph) {
  int widest = 0;
  for (auto c : characters(glyph)) widest = std::max(widest, characterWidth(c));
  return widest;
}

std::string join(const std::vector<std::string>& parts, std::string_view separator) {
  std::string out;
  for (std::size_t i = 0; i < parts.size(); ++i) {
    if (i > 0) out += separator;
    out += parts[i];
  }
  return out;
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

std::string styled(colour::Profile profile, std::string_view seq, std::string_view piece) {
  if (profile == colour::Profile::none || seq.empty()) return std::string(piece);
  std::string out;
  out.reserve(seq.size() + piece.size() + 8);
  out += "\x1b[";
  out += seq;
  out += 'm';
  out += piece;
  out += reset;
  return out;
}

std::string spaces(int n) { return std::string(static_cast<std::size_t>(std::max(n, 0)), ' '); }

std::vector<std::string> toLines(std::string_view s) {
  std::vector<std::string> out;
  for (auto line : text::splitLines(s)) out.emplace_back(line);
  return out;
}

int widest(const std::vector<std::string>& lines) {
  int w = 0;
  for (const auto& line : lines) w = std::max(w, text::lineWidth(line));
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

Output& standardOutput() {
  static Output output;
  return output;
}

namespace {
thread_local bool measuring = false;

// What renders without an explicit output draw on.
const Output& currentOutput() {
  static const Output plain{.profile = colour::Profile::none, .hasDarkBackground = [] { return true; }};
  return measuring ? plain : standardOutput();
}
}  // namespace

MeasuringScope::MeasuringScope() : previous_(measuring) { measuring = true; }
MeasuringScope::~MeasuringScope() { measuring = previous_; }

std::string Colour::resolve(const Output& output) const {
  if (const auto* value = std::get_if<std::string>(&value_)) return *value;
  const auto& pair = std::get<ColourPair>(value_);
  const bool dark = output.hasDarkBackground ? output.hasDarkBackground() : true;
  return dark ? pair.dark : pair.light;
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

struct Style::Props {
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

struct Style::Impl {
  Props props;
};

std::pair<Style, Style::Props*> Style::changed() const {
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

std::string colourCode(const std::optional<Colour>& c, const Output& output, colour::Layer layer) {
  // Without colour output a pair need not be resolved, which would ask the
  // terminal for its background.
  if (!c || output.profile == colour::Profile::none) return {};
  return colour::code(c->resolve(output), output.profile, layer);
}

// A glyph that must be drawn, with a space standing in for an empty one.
std::string orSpace(std::string glyph) { return glyph.empty() ? std::string(" ") : glyph; }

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
  int covered = text::lineWidth(leftCorner);
  for (std::size_t i = 0; covered < width; i = (i + 1) % chars.size()) {
    out += chars[i];
    covered += characterWidth(chars[i]);
  }
  out += rightCorner;
  return out;
}

}  // namespace

std::string Style::render(std::string_view text) const { return render(currentOutput(), text); }

std::string Style::render(const std::vector<std::string>& texts) const {
  return render(currentOutput(), texts);
}

std::string Style::render(std::initializer_list<std::string_view> texts) const {
  return render(currentOutput(), std::vector<std::string>(texts.begin(), texts.end()));
}

std::string Style::render(const Output& output, std::string_view text) const {
  if (impl_ && impl_->props.text && !impl_->props.text->empty()) {
    return renderJoined(output, *impl_->props.text + " " + std::string(text));
  }
  return renderJoined(output, std::string(text));
}

std::string Style::render(const Output& output, const std::vector<std::string>& texts) const {
  if (impl_ && impl_->props.text && !impl_->props.text->empty()) {
    std::vector<std::string> all{*impl_->props.text};
    all.insert(all.end(), texts.begin(), texts.end());
    return renderJoined(output, join(all, " "));
  }
  return renderJoined(output, join(texts, " "));
}

std::string Style::renderJoined(const Output& output, std::string str) const {
  if (!impl_) return str;
  const Props& p = impl_->props;
  const colour::Profile profile = output.profile;

  // Sequences.
  const bool bold = p.bold.value_or(false);
  const bool italic = p.italic.value_or(false);
  const bool underline = p.underline.value_or(false);
  const bool strikethrough = p.strikethrough.value_or(false);
  const bool reverse = p.reverse.value_or(false);
  const bool blink = p.blink.value_or(false);
  const bool faint = p.faint.value_or(false);
  const bool underlineSpaces = p.underlineSpaces.value_or(underline);
  const bool strikethroughSpaces = p.strikethroughSpaces.value_or(strikethrough);
  const bool colourWhitespace = p.colourWhitespace.value_or(true);
  const bool inlined = p.inlined.value_or(false);
  const std::string fg = colourCode(p.foreground, output, colour::Layer::foreground);
  const std::string bg = colourCode(p.background, output, colour::Layer::background);

  const std::string attributes =
      sequence({bold ? "1" : "", italic ? "3" : "", underline ? "4" : "", reverse ? "7" : "",
                blink ? "5" : "", faint ? "2" : "", fg, bg, strikethrough ? "9" : ""});
  const std::string whitespace = sequence({reverse ? "7" : "", reverse ? std::string_view(fg) : "",
                                           colourWhitespace ? std::string_view(bg) : ""});
  const bool styleEachCharacter = underlineSpaces || strikethroughSpaces;
  const std::string spaceSeq = sequence({fg, bg, underlineSpaces ? "4" : "", strikethroughSpaces ? "9" : ""});
  const auto filler = [&](int n) { return n > 0 ? styled(profile, whitespace, spaces(n)) : std::string(); };

  if (inlined) std::erase(str, '\n');

  const int width = p.width.value_or(0);
  const int padTop = p.paddingOf(sideTop);
  const int padRight = p.paddingOf(sideRight);
  const int padBottom = p.paddingOf(sideBottom);
  const int padLeft = p.paddingOf(sideLeft);
  if (!inlined && width > 0) {
    const int limit = width - padLeft - padRight;
    if (limit > 0) str = text::hardWrap(text::wordWrap(str, limit), limit);
  }
  const bool contentEmpty = str.empty();

  // Each line styled on its own.
  std::vector<std::string> lines;
  for (auto line : text::splitLines(str)) {
    if (!styleEachCharacter) {
      lines.push_back(styled(profile, attributes, line));
      continue;
    }
    std::string out;
    for (auto c : characters(line)) out += styled(profile, isWhiteSpace(c) ? spaceSeq : attributes, c);
    lines.push_back(std::move(out));
  }

  if (!inlined) {
    const std::string before = filler(padLeft);
    const std::string after = contentEmpty ? std::string() : filler(padRight);
    for (auto& line : lines) line = before + line + after;
    lines.insert(lines.begin(), static_cast<std::size_t>(padTop), std::string());
    lines.insert(lines.end(), static_cast<std::size_t>(padBottom), std::string());
  }

  const int height = p.height.value_or(0);
  if (height > 0 && static_cast<int>(lines.size()) < height) {
    const int missing = height - static_cast<int>(lines.size());
    const int above = flooredShare(missing, p.alignVertical.value_or(top));
    lines.insert(lines.begin(), static_cast<std::size_t>(above), std::string());
    lines.insert(lines.end(), static_cast<std::size_t>(missing - above), std::string());
  }

  if (lines.size() > 1 || width > 0) {
    const int target = std::max(width, widest(lines));
    const double align = p.alignHorizontal.value_or(left);
    for (auto& line : lines) {
      const int missing = target - text::lineWidth(line);
      if (missing <= 0) continue;
      const int before = flooredShare(missing, align);
      line = filler(before) + line + filler(missing - before);
    }
  }

  if (!inlined) {
    const auto on = p.borderSides();
    if (p.border && (on[sideTop] || on[sideRight] || on[sideBottom] || on[sideLeft])) {
      const Border& b = *p.border;
      std::array<std::string, 4> seq;
      for (std::size_t i = 0; i < 4; ++i) {
        seq[i] = sequence({colourCode(p.borderForeground[i], output, colour::Layer::foreground),
                           colourCode(p.borderBackground[i], output, colour::Layer::background)});
      }
      const auto corner = [&](Side a, Side c, const std::string& glyph) {
        return on[a] && on[c] ? orSpace(firstCharacter(glyph)) : std::string();
      };
      const std::string topLeft = corner(sideTop, sideLeft, b.topLeft);
      const std::string topRight = corner(sideTop, sideRight, b.topRight);
      const std::string bottomLeft = corner(sideBottom, sideLeft, b.bottomLeft);
      const std::string bottomRight = corner(sideBottom, sideRight, b.bottomRight);
      const auto edgeGlyph = [](const std::string& g) {
        return text::lineWidth(g) > 0 ? g : std::string(" ");
      };
      const std::string leftGlyph = orSpace(b.left);
      // The edges reach over the content and the left column, which is as
      // wide as the widest of the left glyph (as drawn) and its corners.
      const int edgeWidth =
          widest(lines) + (on[sideLeft] ? std::max({widestCharacter(leftGlyph), widestCharacter(b.topLeft),
                                                    widestCharacter(b.bottomLeft)})
                                        : 0);
      const std::string rightGlyph = orSpace(b.right);
      const auto leftCycle = characters(leftGlyph);
      const auto rightCycle = characters(rightGlyph);
      for (std::size_t i = 0; i < lines.size(); ++i) {
        std::string line;
        if (on[sideLeft]) line += styled(profile, seq[sideLeft], leftCycle[i % leftCycle.size()]);
        line += lines[i];
        if (on[sideRight]) line += styled(profile, seq[sideRight], rightCycle[i % rightCycle.size()]);
        lines[i] = std::move(line);
      }
      if (on[sideTop]) {
        lines.insert(lines.begin(), styled(profile, seq[sideTop],
                                           horizontalEdge(topLeft, edgeGlyph(b.top), topRight, edgeWidth)));
      }
      if (on[sideBottom]) {
        lines.push_back(styled(profile, seq[sideBottom],
                               horizontalEdge(bottomLeft, edgeGlyph(b.bottom), bottomRight, edgeWidth)));
      }
    }

    const int mTop = p.marginOf(sideTop);
    const int mRight = p.marginOf(sideRight);
    const int mBottom = p.marginOf(sideBottom);
    const int mLeft = p.marginOf(sideLeft);
    if (mTop > 0 || mRight > 0 || mBottom > 0 || mLeft > 0) {
      const std::string marginSeq = colourCode(p.marginBackground, output, colour::Layer::background);
      const auto marginSpaces = [&](int n) {
        return n > 0 ? styled(profile, marginSeq, spaces(n)) : std::string();
      };
      const std::string before = marginSpaces(mLeft);
      const std::string after = marginSpaces(mRight);
      for (auto& line : lines) line = before + line + after;
      const std::string blank = marginSpaces(widest(lines));
      lines.insert(lines.begin(), static_cast<std::size_t>(std::max(mTop, 0)), blank);
      lines.insert(lines.end(), static_cast<std::size_t>(std::max(mBottom, 0)), blank);
    }
  }

  if (const int maxWidth = p.maxWidth.value_or(0); maxWidth > 0) {
    for (auto& line : lines) line = text::cutLine(line, maxWidth);
  }
  if (const int maxHeight = p.maxHeight.value_or(0);
      maxHeight > 0 && static_cast<int>(lines.size()) > maxHeight) {
    lines.resize(static_cast<std::size_t>(maxHeight));
  }
  return join(lines, "\n");
}

std::string joinStacked(double position, const std::vector<std::string>& blocks) {
  if (blocks.empty()) return {};
  if (blocks.size() == 1) return blocks.front();
  std::vector<std::string> lines;
  for (const auto& block : blocks) {
    for (auto line : text::splitLines(block)) lines.emplace_back(line);
  }
  const int target = widest(lines);
  for (auto& line : lines) {
    const int missing = target - text::lineWidth(line);
    if (missing <= 0) continue;
    const int before = roundedShare(missing, position);
    line = spaces(before) + line + spaces(missing - before);
  }
  return join(lines, "\n");
}

std::string joinSideBySide(double position, const std::vector<std::string>& blocks) {
  if (blocks.empty()) return {};
  if (blocks.size() == 1) return blocks.front();
  std::vector<std::vector<std::string>> columns;
  std::size_t tallest = 0;
  for (const auto& block : blocks) {
    columns.push_back(toLines(block));
    tallest = std::max(tallest, columns.back().size());
  }
  for (auto& column : columns) {
    const int missing = static_cast<int>(tallest - column.size());
    const int above = roundedShare(missing, position);
    const int columnWidth = widest(column);
    column.insert(column.begin(), static_cast<std::size_t>(above), std::string());
    column.insert(column.end(), static_cast<std::size_t>(missing - above), std::string());
    for (auto& line : column) line += spaces(columnWidth - text::lineWidth(line));
  }
  std::vector<std::string> rows(tallest);
  for (const auto& column : columns) {
    for (std::size_t r = 0; r < tallest; ++r) rows[r] += column[r];
  }
  return join(rows, "\n");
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

std::string styleByIndex(std::string_view text, const std::vector<int>& positions, const Style& matched,
                         const Style& other) {
  return styleByIndex(currentOutput(), text, positions, matched, other);
}

}  // namespace vantor::style
