#include "vantor/text/block.hpp"

#include "vantor/text/text.hpp"

namespace vantor::text {

Block::Block() : lines_(1) {}

Block::Block(std::string_view text) : text_(text) {
  std::size_t start = 0;
  while (true) {
    const std::size_t nl = text.find('\n', start);
    const std::size_t end = nl == std::string_view::npos ? text.size() : nl;
    const int width = displayWidth(text.substr(start, end - start));
    lines_.push_back({start, end - start, width});
    noteWidth(width);
    if (nl == std::string_view::npos) break;
    start = nl + 1;
  }
}

Block Block::line(std::string text, int width) {
  Block b;
  b.lines_.front() = {0, text.size(), width};
  b.text_ = std::move(text);
  b.widest_ = width;
  return b;
}

void Block::reserve(std::size_t bytes, std::size_t lines) {
  text_.reserve(bytes);
  lines_.reserve(lines);
}

void Block::append(std::string_view bytes, int width) {
  text_.append(bytes);
  Extent& last = lines_.back();
  last.size += bytes.size();
  last.width += width;
  noteWidth(last.width);
}

void Block::appendSpaces(int count) {
  if (count <= 0) return;
  text_.append(static_cast<std::size_t>(count), ' ');
  Extent& last = lines_.back();
  last.size += static_cast<std::size_t>(count);
  last.width += count;
  noteWidth(last.width);
}

void Block::newLine() {
  text_ += '\n';
  lines_.push_back({text_.size(), 0, 0});
}

void Block::appendBelow(const Block& other) {
  newLine();
  appendAfter(other);
}

void Block::appendAfter(const Block& other) {
  const std::size_t base = text_.size();
  text_ += other.text_;
  Extent& last = lines_.back();
  last.size += other.lines_.front().size;
  last.width += other.lines_.front().width;
  noteWidth(last.width);
  lines_.reserve(lines_.size() + other.lines_.size() - 1);
  for (std::size_t i = 1; i < other.lines_.size(); ++i) {
    const Extent& e = other.lines_[i];
    lines_.push_back({base + e.begin, e.size, e.width});
    noteWidth(e.width);
  }
}

}  // namespace vantor::text
