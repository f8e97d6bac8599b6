#include "vantor/text/block.hpp"

#include <algorithm>

#include <utf8proc.h>

#include "clusters.hpp"
#include "vantor/text/text.hpp"

namespace vantor::text {

Block::Block() = default;

// "ab\nc" gives the extents {0, 2, 2} and {3, 1, 1}. A "\n" at the end leaves an empty last line,
// since the loop stops only when no newline is found.
Block::Block(std::string_view text) : text_(text) {
  std::size_t start = 0;
  bool firstLine = true;
  while (true) {
    const std::size_t nl = text.find('\n', start);
    const std::size_t end = nl == std::string_view::npos ? text.size() : nl;
    const int width = displayWidth(text.substr(start, end - start));
    if (firstLine) {
      first_ = {start, end - start, width};
      firstLine = false;
    } else {
      more_.push_back({start, end - start, width});
    }
    noteWidth(width);
    if (nl == std::string_view::npos) break;
    start = nl + 1;
  }
}

Block Block::line(std::string text, int width) {
  Block b;
  // The size is taken before the text is moved away.
  b.first_ = {0, text.size(), width};
  b.text_ = std::move(text);
  b.widest_ = width;
  return b;
}

void Block::reserve(std::size_t bytes, std::size_t lines) {
  text_.reserve(bytes);
  // The first line is held outside more_, so the list needs one place less.
  if (lines > 1) more_.reserve(lines - 1);
}

void Block::appendJoining(std::string_view bytes, int width) {
  Extent& e = last();
  const std::string_view line = std::string_view(text_).substr(e.begin, e.size);
  // After ASCII (the end of a sequence, a blank, a letter) only a mark or
  // a joiner continues the character: most pieces (box drawing, bullets,
  // arrows, ideographs) start one of their own, told by one lookup.
  if (static_cast<unsigned char>(line.back()) < 0x80U) {
    const DecodedRune after = decodeRune(bytes);
    const auto boundclass =
        after.valid ? utf8proc_get_property(static_cast<utf8proc_int32_t>(after.rune))->boundclass : 0;
    if (!after.valid || boundclass == UTF8PROC_BOUNDCLASS_OTHER ||
        boundclass == UTF8PROC_BOUNDCLASS_EXTENDED_PICTOGRAPHIC) {
      text_.append(bytes);
      grow(bytes.size(), width);
      return;
    }
  }
  // The last character of the line: back over continuation bytes.
  std::size_t start = line.size() - 1;
  while (start > 0 && (static_cast<unsigned char>(line[start]) & 0xC0U) == 0x80U) --start;
  const DecodedRune before = decodeRune(line.substr(start));
  const DecodedRune after = decodeRune(bytes);
  // The pair alone decides most breaks; a joiner (an emoji sequence) and
  // regional indicators (flags) depend on what came before the pair, so the
  // line is measured again after those too.
  const bool joins = before.valid && after.valid &&
                     (!utf8proc_grapheme_break(static_cast<utf8proc_int32_t>(before.rune),
                                               static_cast<utf8proc_int32_t>(after.rune)) ||
                      before.rune == detail::kZeroWidthJoiner ||
                      (detail::isRegionalIndicator(before.rune) && detail::isRegionalIndicator(after.rune)));
  text_.append(bytes);
  e.size += bytes.size();
  e.width = joins ? displayWidth(std::string_view(text_).substr(e.begin, e.size)) : e.width + width;
  noteWidth(e.width);
}

// The new line is empty, so the first line of `other` has nothing to join and keeps its width.
void Block::appendBelow(const Block& other) {
  newLine();
  appendAfter(other);
}

void Block::appendAfter(const Block& other) {
  // Taken before appending, as offsets in `other` count from its start: "ab" followed by "c\nde"
  // has base 2, so "de" moves from 2 to 4.
  const std::size_t base = text_.size();
  append(other.line(0), other.first_.width);
  // Begins with the "\n" after the first line, or is empty when `other` has one line.
  text_.append(std::string_view(other.text_).substr(other.first_.size));
  more_.reserve(more_.size() + other.more_.size());
  for (const Extent& o : other.more_) {
    more_.push_back({base + o.begin, o.size, o.width});
    noteWidth(o.width);
  }
}

Block Block::filled(Margins margins) const {
  const int left = std::max(margins.left, 0);
  const int total = left + widest_ + std::max(margins.right, 0);
  const int top = std::max(margins.top, 0);
  const int bottom = std::max(margins.bottom, 0);
  const std::size_t lines = height() + static_cast<std::size_t>(top + bottom);
  Block out;
  std::size_t size = text_.size() + lines;
  for (std::size_t i = 0; i < height(); ++i)
    size += static_cast<std::size_t>(std::max(total - lineWidth(i), 0));
  size += static_cast<std::size_t>(top + bottom) * static_cast<std::size_t>(total);
  out.reserve(size, lines);
  // Built straight into the text and the extents: every line is blanks, the
  // line and blanks again, and only a line that begins with a character
  // that may join the blank before it goes through append().
  bool first = true;
  const auto next = [&] {
    if (!first) out.newLine();
    first = false;
  };
  const auto blanks = [&](int count) {
    next();
    out.text_.append(static_cast<std::size_t>(count), ' ');
    out.last() = {out.last().begin, static_cast<std::size_t>(count), count};
  };
  for (int k = 0; k < top; ++k) blanks(total);
  for (std::size_t i = 0; i < height(); ++i) {
    next();
    const std::string_view bytes = line(i);
    Extent& e = out.last();
    out.text_.append(static_cast<std::size_t>(left), ' ');
    e.size = static_cast<std::size_t>(left);
    e.width = left;
    if (left > 0 && !bytes.empty() && static_cast<unsigned char>(bytes[0]) >= 0x80U) {
      out.append(bytes, lineWidth(i));
    } else {
      out.text_.append(bytes);
      e.size += bytes.size();
      e.width += lineWidth(i);
    }
    // To the width as the line now measures: one beginning with a mark that
    // joined the blank before it came out narrower.
    Extent& line = out.last();
    const int fill = std::max(total - line.width, 0);
    out.text_.append(static_cast<std::size_t>(fill), ' ');
    line.size += static_cast<std::size_t>(fill);
    line.width += fill;
  }
  for (int k = 0; k < bottom; ++k) blanks(total);
  out.widest_ = total;  // every line is filled to it
  return out;
}

}  // namespace vantor::text
