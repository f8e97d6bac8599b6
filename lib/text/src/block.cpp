#include "vantor/text/block.hpp"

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

void Block::appendBelow(const Block& other) {
  newLine();
  appendAfter(other);
}

void Block::appendAfter(const Block& other) {
  const std::size_t base = text_.size();
  text_ += other.text_;
  Extent& e = last();
  e.size += other.first_.size;
  e.width += other.first_.width;
  noteWidth(e.width);
  more_.reserve(more_.size() + other.more_.size());
  for (const Extent& o : other.more_) {
    more_.push_back({base + o.begin, o.size, o.width});
    noteWidth(o.width);
  }
}

}  // namespace vantor::text
