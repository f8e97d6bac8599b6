// Rendering: the named steps of Style::render over blocks of lines that
// carry their widths, so a text is measured once, when it comes in as a
// string, and every step adds what it knows the width of. Joins likewise.

#include <algorithm>
#include <tuple>
#include <type_traits>
#include <unordered_set>

#include <vantor/style/style.hpp>
#include <vantor/text/text.hpp>

#include "props.hpp"

namespace vantor::style {

namespace {

using detail::Sequences;
using detail::sideBottom;
using detail::sideLeft;
using detail::sideRight;
using detail::sideTop;
using detail::StyleProps;
using text::Block;

constexpr std::string_view reset = "\x1b[0m";

// The share of `missing` that goes before (or above) for a join position.
int roundedShare(int missing, double position) {
  return static_cast<int>(std::lround(static_cast<double>(missing) * detail::clampPosition(position)));
}

// The share before (or above) for an alignment: rounded down, so centre puts
// the smaller half first.
int flooredShare(int missing, double position) {
  return static_cast<int>(std::floor(static_cast<double>(missing) * detail::clampPosition(position)));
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

// The same for a string, which keeps no widths.
void appendStyled(std::string& out, std::string_view open, std::string_view piece, int /*width*/) {
  appendStyled(out, open, piece);
}

void appendStyled(Block& out, std::string_view open, std::string_view piece, int width) {
  if (open.empty()) {
    out.append(piece, width);
    return;
  }
  out.appendAround(open, piece, reset, width);
}

void appendStyledSpaces(std::string& out, std::string_view open, int n) {
  if (n <= 0) return;
  if (!open.empty()) out += open;
  out.append(static_cast<std::size_t>(n), ' ');
  if (!open.empty()) out += reset;
}

void appendStyledSpaces(Block& out, std::string_view open, int n) {
  if (n <= 0) return;
  if (!open.empty()) out.append(open, 0);
  out.appendSpaces(n);
  if (!open.empty()) out.append(reset, 0);
}

// The width of the line being built.
int lastWidth(const Block& b) { return b.lineWidth(b.height() - 1); }

// A line that begins with a character joining whatever is put before it (a
// combining mark with no base of its own) comes out narrower than its parts
// added up, as the block measures it. The shortfall is made up with spaces
// after it, so a block whose lines were alike stays so.
void makeUp(Block& out, std::string_view open, int expected) {
  appendStyledSpaces(out, open, expected - lastWidth(out));
}

// The characters of a text (code points; a byte that is not valid UTF-8 is
// a piece of its own), as styleByIndex counts them.
std::vector<std::string_view> characters(std::string_view s) {
  std::vector<std::string_view> out;
  for (std::size_t at = 0; at < s.size();) {
    const auto n = static_cast<std::size_t>(std::max(text::decodeRune(s.substr(at)).length, 1));
    out.push_back(s.substr(at, n));
    at += n;
  }
  return out;
}

// A border glyph's characters, cycled through line by line: the number of
// them, and the k-th with its width.
std::size_t unitCount(std::string_view glyph) {
  std::size_t n = 0;
  for (std::string_view rest = glyph; !rest.empty(); ++n)
    rest.remove_prefix(text::nextDisplayUnit(rest).length);
  return n;
}

std::pair<std::string_view, int> unitAt(std::string_view glyph, std::size_t k) {
  for (;;) {
    const text::DisplayUnit unit = text::nextDisplayUnit(glyph);
    if (k-- == 0) return {glyph.substr(0, unit.length), unit.width};
    glyph.remove_prefix(unit.length);
  }
}

// Whether a line ends inside a control sequence left open, which would take
// in what is appended to it: its width must be measured again then.
bool endsOpen(std::string_view line) {
  // Only the last sequence can be open: any other ends before the next ESC.
  // Lines drawn onto a surface are not filled yet and mostly end in a
  // styled run's reset, closed, or else the walk back is short.
  if (line.ends_with(reset)) return false;
  const std::size_t last = line.rfind('\x1b');
  if (last == std::string_view::npos) return false;
  const std::string_view tail = line.substr(last);
  if (text::controlSequenceLength(tail) < tail.size()) return false;
  if (tail.size() < 2) return true;
  const auto lastByte = static_cast<unsigned char>(tail.back());
  if (tail[1] == '[') return tail.size() < 3 || lastByte < 0x40 || lastByte > 0x7E;
  if (tail[1] == ']' || tail[1] == 'P' || tail[1] == 'X' || tail[1] == '^' || tail[1] == '_')
    return lastByte != 0x07;
  return lastByte < 0x30 || lastByte > 0x7E;
}

// Step 2, text: inline drops the newlines; a width wraps words, then hard.
// Only a wrap measures again, the lines it made.
Block shapeText(const StyleProps& p, Block content) {
  if (p.inlined.value_or(false)) {
    if (content.height() == 1) return content;
    Block out;
    for (std::size_t i = 0; i < content.height(); ++i) out.append(content.line(i), content.lineWidth(i));
    return out;
  }
  const int width = p.width.value_or(0);
  if (width > 0) {
    const int limit = width - p.paddingOf(sideLeft) - p.paddingOf(sideRight);
    if (limit > 0) return Block(text::hardWrap(text::wordWrap(content.text(), limit), limit));
  }
  return content;
}

// One line of a "characters" style: each character (a cluster) by itself,
// white space in the space sequence, control sequences as they are.
template <class Out>
void charactersTo(Out& out, const Sequences& seq, std::string_view line) {
  for (std::string_view rest = line; !rest.empty();) {
    const text::DisplayUnit unit = text::nextDisplayUnit(rest);
    const std::string_view piece = rest.substr(0, unit.length);
    if (unit.control) {
      appendStyled(out, {}, piece, 0);
    } else {
      const text::DecodedRune r = text::decodeRune(piece);
      const bool white =
          r.valid && static_cast<std::size_t>(r.length) == piece.size() && text::isWhiteSpace(r.rune);
      appendStyled(out, white ? seq.space : seq.attributes, piece, unit.width);
    }
    rest.remove_prefix(unit.length);
  }
}

// Step 3, lines: each line styled on its own, or each character by itself
// (white space with the space sequence) when spaces are underlined or struck.
Block styleLines(const StyleProps& p, const Sequences& seq, Block in) {
  const bool eachCharacter = p.underlineSpaces.value_or(p.underline.value_or(false)) ||
                             p.strikethroughSpaces.value_or(p.strikethrough.value_or(false));
  if (!eachCharacter && seq.attributes.empty()) return in;
  Block out;
  out.reserve(in.text().size() * 2, in.height());
  for (std::size_t i = 0; i < in.height(); ++i) {
    if (i > 0) out.newLine();
    const std::string_view line = in.line(i);
    if (eachCharacter) {
      charactersTo(out, seq, line);
    } else {
      appendStyled(out, seq.attributes, line, in.lineWidth(i));
    }
  }
  return out;
}

// Step 4, block: padding, then the height, then every line filled to the
// block's width. Right padding only follows a text that is not empty. The
// widths are known, so the block is built once.
Block shapeBlock(const StyleProps& p, const Sequences& seq, bool contentEmpty, Block in) {
  const bool inlined = p.inlined.value_or(false);
  const int padLeft = inlined ? 0 : p.paddingOf(sideLeft);
  const int padRight = inlined || contentEmpty ? 0 : p.paddingOf(sideRight);
  const int padTop = inlined ? 0 : std::max(p.paddingOf(sideTop), 0);
  const int padBottom = inlined ? 0 : std::max(p.paddingOf(sideBottom), 0);
  int lines = padTop + static_cast<int>(in.height()) + padBottom;
  const int height = p.height.value_or(0);
  int above = 0;
  int below = 0;
  if (height > 0 && lines < height) {
    const int missing = height - lines;
    above = flooredShare(missing, p.alignVertical.value_or(top));
    below = missing - above;
    lines = height;
  }
  const int width = p.width.value_or(0);
  const bool fill = lines > 1 || width > 0;
  const bool sides = padLeft > 0 || padRight > 0;
  if (!fill && !sides) return in;

  // Each content line as padded, and its width then: the padding after a
  // line that ends in an open sequence is taken into it, so that one is
  // measured as the terminal will read it.
  std::vector<std::string> reread;  // made only for such a line
  std::vector<int> widths(in.height());
  int target = width;
  for (std::size_t i = 0; i < in.height(); ++i) {
    widths[i] = padLeft + in.lineWidth(i) + padRight;
    if (padRight > 0 && endsOpen(in.line(i))) {
      reread.resize(in.height());
      appendStyledSpaces(reread[i], seq.whitespace, padLeft);
      reread[i] += in.line(i);
      appendStyledSpaces(reread[i], seq.whitespace, padRight);
      widths[i] = text::displayWidth(reread[i]);
    }
    target = std::max(target, widths[i]);
  }
  if (!fill) target = 0;  // no filling: each line as padded
  const double align = p.alignHorizontal.value_or(left);
  const std::size_t perFill = 2 * (seq.whitespace.size() + reset.size());
  Block out;
  out.reserve(in.text().size() +
                  static_cast<std::size_t>(lines) * (static_cast<std::size_t>(std::max(target, 0)) + perFill),
              static_cast<std::size_t>(lines));
  bool first = true;
  const auto filled = [&](int lineWidth, const auto& body) {
    if (!first) out.newLine();
    first = false;
    const int missing = target - lineWidth;
    const int before = missing > 0 && align > 0 ? flooredShare(missing, align) : 0;
    appendStyledSpaces(out, seq.whitespace, before);
    body();
    makeUp(out, seq.whitespace, std::max(target, before + lineWidth));
  };
  // Without a whitespace sequence the right padding and the fill after it
  // are the same plain spaces, written at once.
  const bool plain = seq.whitespace.empty();
  for (int k = 0; k < above + padTop; ++k) filled(0, [] {});
  for (std::size_t i = 0; i < in.height(); ++i) {
    if (plain && align <= 0 && (reread.empty() || reread[i].empty())) {
      // Plain spaces all: the padding and the fill after the line at once.
      if (!first) out.newLine();
      first = false;
      out.appendSpaces(padLeft);
      out.append(in.line(i), in.lineWidth(i));
      makeUp(out, {}, padLeft + in.lineWidth(i));
      out.appendSpaces(padRight + std::max(target - widths[i], 0));
      continue;
    }
    filled(widths[i], [&] {
      if (!reread.empty() && !reread[i].empty()) {
        out.append(reread[i], widths[i]);
        return;
      }
      appendStyledSpaces(out, seq.whitespace, padLeft);
      out.append(in.line(i), in.lineWidth(i));
      appendStyledSpaces(out, seq.whitespace, padRight);
    });
  }
  for (int k = 0; k < padBottom + below; ++k) filled(0, [] {});
  return out;
}

// A glyph that must be drawn, with a space standing in for an empty one.
std::string_view orSpace(std::string_view glyph) { return glyph.empty() ? std::string_view(" ") : glyph; }

// The first character of a glyph (a cluster), or nothing.
std::string_view firstCharacter(std::string_view glyph) {
  return glyph.substr(0, text::nextDisplayUnit(glyph).length);
}

// A top or bottom edge: the left corner, then the edge glyph's characters
// repeated until the edge so far covers `width` cells, then the right corner.
// The left corner counts, so a corner narrower than its column is made up by
// the glyph and the edge stays as wide as the lines below it.
void horizontalEdge(Block& out, std::string_view open, std::string_view leftCorner, std::string_view glyph,
                    std::string_view rightCorner, int width) {
  std::string edge(leftCorner);
  int covered = text::displayWidth(leftCorner);
  std::vector<std::string_view> pieces;
  std::vector<int> widths;
  for (std::string_view rest = glyph; !rest.empty();) {
    const text::DisplayUnit unit = text::nextDisplayUnit(rest);
    pieces.push_back(rest.substr(0, unit.length));
    widths.push_back(unit.width);
    rest.remove_prefix(unit.length);
  }
  for (std::size_t i = 0; covered < width; i = (i + 1) % pieces.size()) {
    edge += pieces[i];
    covered += widths[i];
  }
  edge += rightCorner;
  appendStyled(out, open, edge, covered + text::displayWidth(rightCorner));
}

// Step 5, box: the border around the block, each edge and side character in
// that side's colours only.
Block drawBorder(const StyleProps& p, const Sequences& seq, Block in) {
  const auto on = p.borderSides();
  if (!p.border || !(on[sideTop] || on[sideRight] || on[sideBottom] || on[sideLeft])) return in;
  const Border& b = *p.border;
  const auto corner = [&](detail::Side a, detail::Side c, const std::string& glyph) {
    return on[a] && on[c] ? orSpace(firstCharacter(glyph)) : std::string_view();
  };
  const std::string_view topLeft = corner(sideTop, sideLeft, b.topLeft);
  const std::string_view topRight = corner(sideTop, sideRight, b.topRight);
  const std::string_view bottomLeft = corner(sideBottom, sideLeft, b.bottomLeft);
  const std::string_view bottomRight = corner(sideBottom, sideRight, b.bottomRight);
  const auto edgeGlyph = [](const std::string& g) {
    return text::displayWidth(g) > 0 ? std::string_view(g) : std::string_view(" ");
  };
  const std::string_view leftGlyph = orSpace(b.left);
  const std::string_view rightGlyph = orSpace(b.right);
  // The edges reach over the content and the left column, which is as wide
  // as the widest of the left glyph (as drawn) and its corners.
  const int edgeWidth =
      in.width() + (on[sideLeft]
                        ? std::max({detail::widestCharacter(leftGlyph), detail::widestCharacter(b.topLeft),
                                    detail::widestCharacter(b.bottomLeft)})
                        : 0);
  const std::size_t leftCycle = unitCount(leftGlyph);
  const std::size_t rightCycle = unitCount(rightGlyph);
  Block out;
  out.reserve(in.text().size() + in.height() * 32, in.height() + 2);
  bool first = true;
  const auto nextLine = [&] {
    if (!first) out.newLine();
    first = false;
  };
  if (on[sideTop]) {
    nextLine();
    horizontalEdge(out, seq.border[sideTop], topLeft, edgeGlyph(b.top), topRight, edgeWidth);
  }
  // Offsets of each glyph's characters, walked in turn line by line.
  for (std::size_t i = 0; i < in.height(); ++i) {
    nextLine();
    if (on[sideLeft]) {
      const auto [piece, width] = unitAt(leftGlyph, i % leftCycle);
      appendStyled(out, seq.border[sideLeft], piece, width);
    }
    const int expected = lastWidth(out) + in.lineWidth(i);
    out.append(in.line(i), in.lineWidth(i));
    makeUp(out, seq.whitespace, expected);
    if (on[sideRight]) {
      const auto [piece, width] = unitAt(rightGlyph, i % rightCycle);
      appendStyled(out, seq.border[sideRight], piece, width);
    }
  }
  if (on[sideBottom]) {
    nextLine();
    horizontalEdge(out, seq.border[sideBottom], bottomLeft, edgeGlyph(b.bottom), bottomRight, edgeWidth);
  }
  return out;
}

// Step 6, margins: spaces around the box in the margin background alone.
Block addMargins(const StyleProps& p, const Sequences& seq, Block in) {
  const int mTop = std::max(p.marginOf(sideTop), 0);
  const int mRight = std::max(p.marginOf(sideRight), 0);
  const int mBottom = std::max(p.marginOf(sideBottom), 0);
  const int mLeft = std::max(p.marginOf(sideLeft), 0);
  if (mTop == 0 && mRight == 0 && mBottom == 0 && mLeft == 0) return in;
  const int blank = in.width() + mLeft + mRight;
  Block out;
  out.reserve(in.text().size() + (in.height() + static_cast<std::size_t>(mTop + mBottom)) *
                                     (static_cast<std::size_t>(mLeft + mRight) + 2 * seq.margin.size() + 8),
              in.height() + static_cast<std::size_t>(mTop + mBottom));
  bool first = true;
  const auto nextLine = [&] {
    if (!first) out.newLine();
    first = false;
  };
  for (int i = 0; i < mTop; ++i) {
    nextLine();
    appendStyledSpaces(out, seq.margin, blank);
  }
  for (std::size_t i = 0; i < in.height(); ++i) {
    nextLine();
    appendStyledSpaces(out, seq.margin, mLeft);
    out.append(in.line(i), in.lineWidth(i));
    makeUp(out, seq.margin, mLeft + in.lineWidth(i));
    appendStyledSpaces(out, seq.margin, mRight);
  }
  for (int i = 0; i < mBottom; ++i) {
    nextLine();
    appendStyledSpaces(out, seq.margin, blank);
  }
  return out;
}

// Step 7, limits: lines wider than the maximum width cut to it, the block cut
// to the maximum height.
Block limitLines(const StyleProps& p, Block in) {
  const int maxWidth = p.maxWidth.value_or(0);
  const int maxHeight = p.maxHeight.value_or(0);
  const bool cut = maxWidth > 0 && in.width() > maxWidth;
  const bool shorten = maxHeight > 0 && static_cast<int>(in.height()) > maxHeight;
  if (!cut && !shorten) return in;
  const std::size_t keep = shorten ? static_cast<std::size_t>(maxHeight) : in.height();
  Block out;
  for (std::size_t i = 0; i < keep; ++i) {
    if (i > 0) out.newLine();
    if (cut && in.lineWidth(i) > maxWidth) {
      const text::Line fitted = text::fitLine(in.line(i), maxWidth);
      out.append(fitted.text, fitted.width);
    } else {
      out.append(in.line(i), in.lineWidth(i));
    }
  }
  return out;
}

// The short paths, and which of them a style takes, worked out once per
// style (StyleImpl::shape):
//   line        one line with the attributes, side padding and left or
//               right borders (a key in the help, a dot of the pagination,
//               a row's title, the selected row's border);
//   block       lines with the attributes and padding on every side (a
//               section of the list, the margin around a screen), filled
//               to the widest as render fills them;
//   characters  one line styled character by character (underlined or
//               struck-through spaces) and nothing else (a row's matched
//               characters).
// Each draws what the named steps would, straight onto the block or string
// being built, without building lines of its own.
using detail::kBlock;
using detail::kCharacters;
using detail::kLine;

bool eachCharacter(const StyleProps& p) {
  return p.underlineSpaces.value_or(p.underline.value_or(false)) ||
         p.strikethroughSpaces.value_or(p.strikethrough.value_or(false));
}

int shapeOfProps(const StyleProps& p) {
  if (p.text && !p.text->empty()) return 0;
  if (p.width.value_or(0) > 0 || p.height.value_or(0) > 0 || p.maxWidth.value_or(0) > 0) return 0;
  const bool inlined = p.inlined.value_or(false);
  const auto on = p.borderSides();
  const bool border = p.border && (on[sideTop] || on[sideRight] || on[sideBottom] || on[sideLeft]);
  const bool margins = p.marginOf(sideTop) > 0 || p.marginOf(sideRight) > 0 || p.marginOf(sideBottom) > 0 ||
                       p.marginOf(sideLeft) > 0;
  const bool vertical = p.paddingOf(sideTop) > 0 || p.paddingOf(sideBottom) > 0;
  if (eachCharacter(p)) {
    const bool bare = !inlined && !border && !margins && !vertical && p.paddingOf(sideLeft) <= 0 &&
                      p.paddingOf(sideRight) <= 0;
    return bare ? kCharacters : 0;
  }
  if (inlined) return kLine;
  int shape = 0;
  if (!margins && !vertical && !(border && (on[sideTop] || on[sideBottom]))) shape |= kLine;
  if (!margins && !border && p.alignHorizontal.value_or(left) <= 0 && p.maxHeight.value_or(0) <= 0)
    shape |= kBlock;
  return shape;
}

// The line of a "line" style around its content, appended to a string or
// to the last line of a block, the content `width` columns wide. A side
// border's glyph on a line is the side's first character (a space for an
// empty glyph); on a block, after a left border the line is made up to its
// width, as the border step makes up a line whose first character joined
// the glyph.
template <class Out, class Content>
void lineTo(Out& out, const detail::StyleImpl& impl, const Sequences& seq, bool empty, int width,
            Content&& content) {
  constexpr bool kOntoBlock = std::is_same_v<Out, Block>;
  const StyleProps& p = impl.props;
  const detail::StyleImpl::Derived& d = impl.derived;
  if (p.inlined.value_or(false)) {
    content();
    return;
  }
  [[maybe_unused]] int afterGlyph = 0;
  if (d.leftBorder) {
    appendStyled(out, seq.border[sideLeft], d.leftGlyph, d.leftGlyphWidth);
    if constexpr (kOntoBlock) afterGlyph = lastWidth(out);
  }
  const int padLeft = p.paddingOf(sideLeft);
  const int padRight = empty ? 0 : p.paddingOf(sideRight);
  appendStyledSpaces(out, seq.whitespace, padLeft);
  content();
  appendStyledSpaces(out, seq.whitespace, padRight);
  if constexpr (kOntoBlock) {
    if (d.leftBorder) makeUp(out, seq.whitespace, afterGlyph + padLeft + width + padRight);
  }
  if (d.rightBorder) appendStyled(out, seq.border[sideRight], d.rightGlyph, d.rightGlyphWidth);
}

// The lines of a "block" style around `in`, the first continuing the last
// line of `out`: the padding, each line in the attributes, and every line
// filled to the widest when there are several. False, with nothing drawn,
// when a line ends inside a sequence the right padding would go into (the
// named steps measure such a line again).
bool blockTo(Block& out, const StyleProps& p, const Sequences& seq, const Block& in) {
  const int padLeft = p.paddingOf(sideLeft);
  const int padRight = in.empty() ? 0 : p.paddingOf(sideRight);
  const int padTop = std::max(p.paddingOf(sideTop), 0);
  const int padBottom = std::max(p.paddingOf(sideBottom), 0);
  const bool fill = padTop + static_cast<int>(in.height()) + padBottom > 1;
  int target = 0;
  for (std::size_t i = 0; i < in.height(); ++i) {
    if (padRight > 0 && seq.attributes.empty() && endsOpen(in.line(i))) return false;
    if (fill) target = std::max(target, padLeft + in.lineWidth(i) + padRight);
  }
  bool first = true;
  int lineStart = 0;  // the width the line being drawn began at
  const auto startLine = [&] {
    if (first) {
      lineStart = lastWidth(out);
      first = false;
    } else {
      out.newLine();
      lineStart = 0;
    }
  };
  const auto fillTo = [&](int columns) {
    appendStyledSpaces(out, seq.whitespace, columns - (lastWidth(out) - lineStart));
  };
  for (int k = 0; k < padTop; ++k) {
    startLine();
    fillTo(target);
  }
  for (std::size_t i = 0; i < in.height(); ++i) {
    startLine();
    appendStyledSpaces(out, seq.whitespace, padLeft);
    appendStyled(out, seq.attributes, in.line(i), in.lineWidth(i));
    appendStyledSpaces(out, seq.whitespace, padRight);
    fillTo(std::max(target, padLeft + in.lineWidth(i) + padRight));
  }
  for (int k = 0; k < padBottom; ++k) {
    startLine();
    fillTo(target);
  }
  return true;
}

// Whether the style puts a text of its own before what it renders.
bool prefixes(const detail::StyleImpl* impl) {
  return impl && impl->props.text && !impl->props.text->empty();
}

// The runs of a line's characters, as styleByIndex makes them, found from
// the byte offsets of the marked characters: `each(run, marked)` for every
// run, in order. An offset inside a character (a continuation byte) or past
// the end marks nothing.
template <class Each>
void runsOf(std::string_view line, std::span<const std::uint32_t> marked, Each&& each) {
  std::size_t at = 0;  // the first byte not yet in a run
  std::size_t k = 0;
  const auto startsCharacter = [&](std::size_t offset) {
    return offset >= at && offset < line.size() &&
           (static_cast<unsigned char>(line[offset]) & 0xC0U) != 0x80U;
  };
  while (k < marked.size()) {
    if (!startsCharacter(marked[k])) {
      ++k;
      continue;
    }
    const std::size_t begin = marked[k];
    std::size_t end = begin;
    while (k < marked.size() && marked[k] == end && end < line.size()) {
      end += static_cast<std::size_t>(std::max(text::decodeRune(line.substr(end)).length, 1));
      ++k;
    }
    if (begin > at) each(line.substr(at, begin - at), false);
    each(line.substr(begin, end - begin), true);
    at = end;
  }
  if (at < line.size()) each(line.substr(at), false);
}

}  // namespace

void detail::derive(detail::StyleImpl& impl) {
  const StyleProps& p = impl.props;
  detail::StyleImpl::Derived& d = impl.derived;
  d = {};
  d.shape = shapeOfProps(p);
  if (p.border) {
    const auto on = p.borderSides();
    d.leftBorder = on[sideLeft];
    d.rightBorder = on[sideRight];
    std::tie(d.leftGlyph, d.leftGlyphWidth) = unitAt(orSpace(p.border->left), 0);
    std::tie(d.rightGlyph, d.rightGlyphWidth) = unitAt(orSpace(p.border->right), 0);
  }
  d.bareLine = (d.shape & kLine) != 0 && !p.inlined.value_or(false) && p.paddingOf(sideLeft) <= 0 &&
               p.paddingOf(sideRight) <= 0 && !d.leftBorder && !d.rightBorder;
}

void Style::renderRun(std::string& out, const Output& output, std::string_view run) const {
  if (!impl_) {
    out += run;
    return;
  }
  const int shape = detail::shapeOf(*impl_);
  if ((shape & (kLine | kCharacters)) != 0 && run.find('\n') == std::string_view::npos) {
    const Sequences& seq = detail::sequencesFor(*impl_, output);
    if ((shape & kCharacters) != 0) {
      charactersTo(out, seq, run);
    } else {
      lineTo(out, *impl_, seq, run.empty(), 0, [&] { appendStyled(out, seq.attributes, run); });
    }
    return;
  }
  renderTo(out, output, run);
}

void renderRuns(std::string& out, const Output& output, std::string_view line,
                std::span<const std::uint32_t> marked, const Style& matched, const Style& other) {
  runsOf(line, marked, [&](std::string_view run, bool isMatched) {
    (isMatched ? matched : other).renderRun(out, output, run);
  });
}

void Style::renderTo(std::string& out, const Output& output, std::string_view text) const {
  if (prefixes(impl_.get())) {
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
  if (prefixes(impl_.get())) {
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
  if ((detail::shapeOf(*impl_) & kLine) != 0 && text.find('\n') == std::string_view::npos) {
    const Sequences& seq = detail::sequencesFor(*impl_, output);
    lineTo(out, *impl_, seq, text.empty(), 0, [&] { appendStyled(out, seq.attributes, text); });
    return;
  }
  out += renderBlock(output, Block(text)).text();
}

text::Block Style::render(const Output& output, const text::Block& content) const {
  if (!impl_) return content;
  if (!prefixes(impl_.get())) {
    Block out;
    renderTo(out, output, content);
    return out;
  }
  return render(output, Block(content));
}

text::Block Style::render(const Output& output, text::Block&& content) const {
  if (!impl_) return std::move(content);
  if (prefixes(impl_.get())) {
    Block joined = Block::line(*impl_->props.text + ' ', text::displayWidth(*impl_->props.text) + 1);
    joined.appendAfter(content);
    return renderBlock(output, std::move(joined));
  }
  return renderBlock(output, std::move(content));
}

void Style::renderTo(text::Block& out, const Output& output, std::string_view line, int width) const {
  if (!impl_) {
    out.append(line, width);
    return;
  }
  if (impl_->derived.bareLine) {
    appendStyled(out, detail::sequencesFor(*impl_, output).attributes, line, width);
    return;
  }
  if ((detail::shapeOf(*impl_) & kLine) != 0) {
    const Sequences& seq = detail::sequencesFor(*impl_, output);
    lineTo(out, *impl_, seq, line.empty(), width, [&] { appendStyled(out, seq.attributes, line, width); });
    return;
  }
  out.appendAfter(render(output, Block::line(std::string(line), width)));
}

void Style::renderTo(text::Block& out, const Output& output, const text::Block& content) const {
  if (!impl_) {
    out.appendAfter(content);
    return;
  }
  const int shape = detail::shapeOf(*impl_);
  if ((shape & kLine) != 0 && content.height() == 1) {
    renderTo(out, output, content.line(0), content.lineWidth(0));
    return;
  }
  if ((shape & kBlock) != 0 && blockTo(out, impl_->props, detail::sequencesFor(*impl_, output), content))
    return;
  out.appendAfter(render(output, Block(content)));
}

void Style::renderRunsTo(text::Block& out, const Output& output, std::string_view line, int width,
                         std::span<const std::uint32_t> marked, const Style& matched,
                         const Style& other) const {
  // Most rows are drawn every frame: their runs go into one buffer kept for
  // the thread, not a string of their own.
  thread_local std::string runs;
  runs.clear();
  renderRuns(runs, output, line, marked, matched, other);
  renderTo(out, output, runs, width);
}

text::Block Style::renderBlock(const Output& output, text::Block content) const {
  const StyleProps& p = impl_->props;
  const Sequences& seq = detail::sequencesFor(*impl_, output);
  const int shape = detail::shapeOf(*impl_);
  if ((shape & kLine) != 0 && content.height() == 1) {
    Block out;
    lineTo(out, *impl_, seq, content.empty(), content.lineWidth(0),
           [&] { appendStyled(out, seq.attributes, content.line(0), content.lineWidth(0)); });
    return out;
  }
  if ((shape & kBlock) != 0) {
    if (seq.attributes.empty() && seq.whitespace.empty()) {
      // Blanks alone around the lines (a screen's margin): one pass.
      const int padRight = content.empty() ? 0 : p.paddingOf(sideRight);
      bool open = false;
      for (std::size_t i = 0; i < content.height() && padRight > 0 && !open; ++i)
        open = endsOpen(content.line(i));
      if (!open) {
        return content.filled({.top = p.paddingOf(sideTop),
                               .right = padRight,
                               .bottom = p.paddingOf(sideBottom),
                               .left = p.paddingOf(sideLeft)});
      }
    }
    Block out;
    out.reserve(content.text().size() + 16 * content.height(), content.height() + 2);
    if (blockTo(out, p, seq, content)) return out;
  }
  Block shaped = shapeText(p, std::move(content));
  const bool empty = shaped.empty();
  Block lines = shapeBlock(p, seq, empty, styleLines(p, seq, std::move(shaped)));
  if (!p.inlined.value_or(false)) lines = addMargins(p, seq, drawBorder(p, seq, std::move(lines)));
  return limitLines(p, std::move(lines));
}

text::Block joinStacked(double position, const std::vector<text::Block>& blocks) {
  if (blocks.empty()) return {};
  if (blocks.size() == 1) return blocks.front();
  int target = 0;
  std::size_t size = 0;
  std::size_t lines = 0;
  for (const Block& block : blocks) {
    target = std::max(target, block.width());
    size += block.text().size() + 1;
    lines += block.height();
  }
  Block out;
  out.reserve(size + lines * static_cast<std::size_t>(target), lines);
  bool first = true;
  for (const Block& block : blocks) {
    for (std::size_t i = 0; i < block.height(); ++i) {
      if (!first) out.newLine();
      first = false;
      const int missing = target - block.lineWidth(i);
      const int before = missing > 0 ? roundedShare(missing, position) : 0;
      out.appendSpaces(before);
      out.append(block.line(i), block.lineWidth(i));
      // Up to the target as the line now measures: a line beginning with a
      // mark that joined the fill before it came out narrower.
      makeUp(out, {}, target);
    }
  }
  return out;
}

text::Block joinSideBySide(double position, const std::vector<text::Block>& blocks) {
  if (blocks.empty()) return {};
  if (blocks.size() == 1) return blocks.front();
  std::size_t tallest = 0;
  for (const Block& block : blocks) tallest = std::max(tallest, block.height());
  std::vector<std::size_t> above;
  above.reserve(blocks.size());
  for (const Block& block : blocks) {
    above.push_back(
        static_cast<std::size_t>(roundedShare(static_cast<int>(tallest - block.height()), position)));
  }
  Block out;
  for (std::size_t r = 0; r < tallest; ++r) {
    if (r > 0) out.newLine();
    // Each column ends where the widths so far add up to, as the line
    // measures: a line beginning with a mark that joined the column before
    // it came out narrower.
    int end = 0;
    for (std::size_t c = 0; c < blocks.size(); ++c) {
      const Block& column = blocks[c];
      if (r >= above[c] && r - above[c] < column.height()) {
        out.append(column.line(r - above[c]), column.lineWidth(r - above[c]));
      }
      end += column.width();
      makeUp(out, {}, end);
    }
  }
  return out;
}

namespace {

std::vector<Block> measured(const std::vector<std::string>& texts) {
  std::vector<Block> blocks;
  blocks.reserve(texts.size());
  for (const auto& t : texts) blocks.emplace_back(t);
  return blocks;
}

}  // namespace

std::string joinStacked(double position, const std::vector<std::string>& blocks) {
  if (blocks.size() == 1) return blocks.front();
  return joinStacked(position, measured(blocks)).text();
}

std::string joinSideBySide(double position, const std::vector<std::string>& blocks) {
  if (blocks.size() == 1) return blocks.front();
  return joinSideBySide(position, measured(blocks)).text();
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
      (runMatched ? matched : other).renderTo(out, output, run);
      run.clear();
    }
    runMatched = isMatched;
    run += c;
  }
  if (!run.empty()) (runMatched ? matched : other).renderTo(out, output, run);
  return out;
}

}  // namespace vantor::style
