#pragma once
/// @file
/// Block: a text held as its lines, each with its display width, so that what
/// is drawn is measured once, where it is made, and never again on its way to
/// the screen: styling, joining and padding add what they know the width of,
/// and the frame writer cuts only the lines wider than the terminal. A frame
/// is one block, the surface its sections draw their styled runs onto.
///
/// A block is a text: its bytes are the lines joined by "\n", exactly the
/// string the same drawing would give, and it has at least one line (the
/// empty text is one empty line).

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace vantor::text {

/// A text held as its lines, each with its display width: see the file's description.
class Block {
 public:
  /// One empty line.
  Block();
  /// The lines of `text`, each measured here (displayWidth).
  explicit Block(std::string_view text);
  /// One line whose width the caller knows; it must hold no "\n".
  static Block line(std::string text, int width);

  [[nodiscard]] std::size_t height() const {
    return 1 + more_.size();
  }  ///< The number of lines (at least 1).
  /// The widest line.
  [[nodiscard]] int width() const { return widest_; }
  /// Line `i` (< height()), without its "\n".
  [[nodiscard]] std::string_view line(std::size_t i) const {
    const Extent& e = extent(i);
    return std::string_view(text_).substr(e.begin, e.size);
  }
  /// The width of line `i`, as measured where it was made.
  [[nodiscard]] int lineWidth(std::size_t i) const { return extent(i).width; }
  /// The lines joined by "\n".
  [[nodiscard]] const std::string& text() const& { return text_; }
  /// The lines joined by "\n", taken out of a block about to go.
  [[nodiscard]] std::string text() && { return std::move(text_); }
  [[nodiscard]] bool empty() const { return text_.empty(); }  ///< Whether the text is empty (one empty line).

  /// Building, at the end of the last line.
  void reserve(std::size_t bytes, std::size_t lines);
  /// Bytes without "\n", `width` columns wide. Where they begin with a
  /// character that joins the one before it into one cluster (a combining
  /// mark, an emoji presentation selector), the line is measured again.
  void append(std::string_view bytes, int width) {
    if (!bytes.empty() && static_cast<unsigned char>(bytes[0]) >= 0x80U && last().size > 0) {
      appendJoining(bytes, width);
      return;
    }
    text_.append(bytes);
    grow(bytes.size(), width);
  }
  /// `open`, `bytes` and `close` in turn, the two around taking no room (a
  /// styled run: its sequences around its text).
  void appendAround(std::string_view open, std::string_view bytes, std::string_view close, int width) {
    if (!bytes.empty() && static_cast<unsigned char>(bytes[0]) >= 0x80U &&
        (last().size > 0 || !open.empty())) {
      append(open, 0);
      append(bytes, width);
      append(close, 0);
      return;
    }
    text_.reserve(text_.size() + open.size() + bytes.size() + close.size());
    text_.append(open);
    text_.append(bytes);
    text_.append(close);
    grow(open.size() + bytes.size() + close.size(), width);
  }
  /// Appends `count` blanks to the last line.
  void appendSpaces(int count) {
    if (count <= 0) return;
    text_.append(static_cast<std::size_t>(count), ' ');
    grow(static_cast<std::size_t>(count), count);
  }
  /// Starts the next line.
  void newLine() {
    text_ += '\n';
    more_.push_back({text_.size(), 0, 0});
  }
  /// The lines of `other` below this block's (the first of them on a line of
  /// its own), as joining the two texts with "\n" would.
  void appendBelow(const Block& other);
  /// `other`'s first line continues this block's last; its other lines follow.
  void appendAfter(const Block& other);
  /// Blanks around a block: columns before and after every line, lines
  /// above and below.
  struct Margins {
    int top = 0;     ///< Blank lines above.
    int right = 0;   ///< Blank columns after each line.
    int bottom = 0;  ///< Blank lines below.
    int left = 0;    ///< Blank columns before each line.
  };
  /// Every line filled with spaces after it to the widest, with `margins`
  /// blanks around (lines of them above and below), in one pass: what
  /// stacking blocks of lines gives, and a style's plain padding around
  /// them, made once a surface holds all of its lines.
  [[nodiscard]] Block filled(Margins margins) const;
  /// Every line filled with spaces to the widest, without margins.
  [[nodiscard]] Block filled() const { return filled(Margins{}); }

  friend bool operator==(const Block& a, const Block& b) { return a.text_ == b.text_; }

 private:
  struct Extent {
    std::size_t begin = 0;
    std::size_t size = 0;
    int width = 0;
  };
  void noteWidth(int width) { widest_ = width > widest_ ? width : widest_; }
  void appendJoining(std::string_view bytes, int width);
  [[nodiscard]] const Extent& extent(std::size_t i) const { return i == 0 ? first_ : more_[i - 1]; }
  Extent& last() { return more_.empty() ? first_ : more_.back(); }
  void grow(std::size_t bytes, int width) {
    Extent& e = last();
    e.size += bytes;
    e.width += width;
    noteWidth(e.width);
  }

  std::string text_;
  /// Most blocks are one line: the first is held here, so they allocate no
  /// list of lines.
  Extent first_;
  std::vector<Extent> more_;
  int widest_ = 0;
};

}  // namespace vantor::text
