// Blocks: a text's lines with their widths, built in pieces or measured
// once from a text, always the same bytes as the text they stand for.

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "east_asian_guard.hpp"
#include "vantor/text/block.hpp"
#include "vantor/text/text.hpp"
#include "visible.hpp"

namespace vantor::text {
namespace {

using testing_support::EastAsianGuard;
using vantor::test_support::visible;

// The block's lines and widths as (text, width) pairs.
std::vector<std::pair<std::string, int>> linesOf(const Block& b) {
  std::vector<std::pair<std::string, int>> out;
  for (std::size_t i = 0; i < b.height(); ++i) out.emplace_back(b.line(i), b.lineWidth(i));
  return out;
}

using Lines = std::vector<std::pair<std::string, int>>;

TEST(Block, MeasuredFromATextLineByLine) {
  const EastAsianGuard off(false);
  const struct {
    std::string_view text;
    Lines lines;
  } cases[] = {
      {"", {{"", 0}}},
      {"ab", {{"ab", 2}}},
      {"a\n", {{"a", 1}, {"", 0}}},
      {"\n\n", {{"", 0}, {"", 0}, {"", 0}}},
      {"\x1b[1mab\x1b[0m\n\xE4\xB8\xAD", {{"\x1b[1mab\x1b[0m", 2}, {"\xE4\xB8\xAD", 2}}},
  };
  for (const auto& c : cases) {
    const Block b(c.text);
    EXPECT_EQ(linesOf(b), c.lines) << visible(c.text);
    EXPECT_EQ(b.text(), c.text);
    EXPECT_EQ(static_cast<int>(b.height()), textHeight(c.text));
    EXPECT_EQ(b.width(), textWidth(c.text));
  }
}

TEST(Block, BuiltInPiecesHoldsTheWidthsGiven) {
  Block b;
  EXPECT_EQ(b.height(), 1U);
  EXPECT_TRUE(b.empty());
  b.append("\x1b[31m", 0);
  b.append("ab", 2);
  b.appendSpaces(3);
  b.newLine();
  b.append("c", 1);
  EXPECT_EQ(b.text(), "\x1b[31mab   \nc");
  EXPECT_EQ(linesOf(b), (Lines{{"\x1b[31mab   ", 5}, {"c", 1}}));
  EXPECT_EQ(b.width(), 5);
  b.appendSpaces(0);
  b.appendSpaces(-2);
  EXPECT_EQ(b.line(1), "c");
}

TEST(Block, StacksAndContinuesAsTheTextsWould) {
  const Block top = Block::line("ab", 2);
  Block below = top;
  below.appendBelow(Block("cd\ne"));
  EXPECT_EQ(below.text(), "ab\ncd\ne");
  EXPECT_EQ(linesOf(below), (Lines{{"ab", 2}, {"cd", 2}, {"e", 1}}));

  Block after = top;
  after.appendAfter(Block("cd\ne"));
  EXPECT_EQ(after.text(), "abcd\ne");
  EXPECT_EQ(linesOf(after), (Lines{{"abcd", 4}, {"e", 1}}));
  EXPECT_EQ(after.width(), 4);

  Block empty;
  empty.appendBelow(Block());
  EXPECT_EQ(empty.text(), "\n");
  EXPECT_EQ(empty.height(), 2U);
  EXPECT_EQ(std::move(after).text(), "abcd\ne");
}

// A piece that begins with a character joining the one before it (a
// combining accent, an emoji presentation selector, an emoji after a joiner)
// makes one cluster of the two: the line's width is what the cluster takes,
// not the sum.
TEST(Block, APieceJoiningTheCharacterBeforeItIsMeasuredWithIt) {
  const EastAsianGuard off(false);
  const struct {
    std::string_view before, piece;
    int pieceWidth;
  } cases[] = {
      {"  ", "\xEF\xB8\x8F/", 1},  // space + VS16: one cluster, still 1 column
      {"e", "\xCC\x81x", 1},       // e + combining acute: one column
      {"\x1b[1m", "\xCC\x81", 0},  // after an escape: nothing to join
      {"a", "\xE4\xB8\xAD", 2},    // a wide character of its own
      // Thumbs up and a joiner, then another thumbs up: one emoji sequence,
      // which the pair alone does not tell.
      {"\xF0\x9F\x91\x8D\xE2\x80\x8D", "\xF0\x9F\x91\x8Dx", 3},
      // A lone regional indicator, then two: the first pair is a flag.
      {"\xF0\x9F\x87\xAB", "\xF0\x9F\x87\xB7\xF0\x9F\x87\xAB", 2},
  };
  for (const auto& c : cases) {
    Block joined = Block::line(std::string(c.before), displayWidth(c.before));
    joined.append(c.piece, c.pieceWidth);
    EXPECT_EQ(joined.lineWidth(0), displayWidth(joined.line(0))) << visible(joined.line(0));
    Block after = Block::line(std::string(c.before), displayWidth(c.before));
    after.appendAfter(Block(c.piece));
    EXPECT_EQ(after.lineWidth(0), displayWidth(after.line(0))) << visible(after.line(0));
  }
}

// Filling gives what stacking the lines padded to the widest would: blanks
// before, the line, blanks after to the one width, and lines of blanks above
// and below; a line that begins with a mark joining the blank before it is
// as narrow as it then measures, and filled to the width all the same.
TEST(Block, FilledPutsEveryLineInTheSameWidthWithItsMargins) {
  const EastAsianGuard off(false);
  // The reference: each line measured as it ends up, blanks added by hand.
  const auto blanks = [](int n) { return std::string(static_cast<std::size_t>(n), ' '); };
  const auto reference = [&blanks](const Block& in, Block::Margins m) {
    const int total = m.left + in.width() + m.right;
    std::vector<std::string> lines(static_cast<std::size_t>(m.top), blanks(total));
    for (std::size_t i = 0; i < in.height(); ++i) {
      std::string line = blanks(m.left) + std::string(in.line(i));
      line += std::string(static_cast<std::size_t>(std::max(total - displayWidth(line), 0)), ' ');
      lines.push_back(line);
    }
    lines.insert(lines.end(), static_cast<std::size_t>(m.bottom), blanks(total));
    std::string text;
    for (std::size_t i = 0; i < lines.size(); ++i) text += (i > 0 ? "\n" : "") + lines[i];
    return text;
  };
  const struct {
    const char* what = "";
    Block in;
    Block::Margins margins;
  } cases[] = {
      {"no margins", Block("ab\nabcd\n"), {}},
      {"a screen's margins",
       Block("title\n\x1b[1mbold\x1b[0m\nrows"),
       {.top = 1, .right = 2, .bottom = 1, .left = 2}},
      {"one empty line", Block(), {.top = 2, .right = 1, .bottom = 0, .left = 3}},
      {"wide characters",
       Block("\xE4\xB8\xAD\xE6\x96\x87\na"),
       {.top = 0, .right = 1, .bottom = 1, .left = 1}},
      {"a line that joins the blank before it",
       Block("abc\n\xCC\x81x"),
       {.top = 1, .right = 0, .bottom = 0, .left = 2}},
      {"negative margins count as none", Block("a\nbb"), {.top = -1, .right = -2, .bottom = -3, .left = -4}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const Block::Margins m{.top = std::max(c.margins.top, 0),
                           .right = std::max(c.margins.right, 0),
                           .bottom = std::max(c.margins.bottom, 0),
                           .left = std::max(c.margins.left, 0)};
    const Block out = c.in.filled(c.margins);
    EXPECT_EQ(visible(out.text()), visible(reference(c.in, m)));
    EXPECT_EQ(out.height(), c.in.height() + static_cast<std::size_t>(m.top + m.bottom));
    for (std::size_t i = 0; i < out.height(); ++i) {
      EXPECT_EQ(out.lineWidth(i), displayWidth(out.line(i))) << "line " << i;
    }
    EXPECT_EQ(out.width(), m.left + c.in.width() + m.right);
  }
}

}  // namespace
}  // namespace vantor::text
