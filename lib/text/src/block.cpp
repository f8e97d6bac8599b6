#include "vantor/text/block.hpp"

#include <utf8proc.h>

#include "clusters.hpp"
#include "vantor/text/text.hpp"

namespace vantor::text {

Block::Block() = default;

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
  b.first_ = {0, text.size(), width};
  b.text_ = std::move(text);
  b.widest_ = width;
  return b;
}

void Block::reserve(std::size_t bytes, std::size_t lines) {
  text_.reserve(bytes);
  if (lines > 1) more_.reserve(lines - 1);
}

void Block::appendJoining(std::string_view bytes, int width) {
  Extent& e = last();
  const std::string_view line = std::string_view(text_).substr(e.begin, e.size);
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

void Block::appendBelow(const Block& other) {
  newLine();
  appendAfter(other);
}

void Block::appendAfter(const Block& other) {
  const std::size_t base = text_.size();
  append(other.line(0), other.first_.width);
  text_.append(std::string_view(other.text_).substr(other.first_.size));
  more_.reserve(more_.size() + other.more_.size());
  for (const Extent& o : other.more_) {
    more_.push_back({base + o.begin, o.size, o.width});
    noteWidth(o.width);
  }
}

Block Block::filled() const {
  Block out;
  out.reserve(text_.size() + height() * static_cast<std::size_t>(widest_), height());
  for (std::size_t i = 0; i < height(); ++i) {
    if (i > 0) out.newLine();
    out.append(line(i), lineWidth(i));
    out.appendSpaces(widest_ - out.last().width);
  }
  return out;
}

}  // namespace vantor::text
