// A row of one's own drawn with its matches: the line cut to the row inside
// its style, the characters at the matched byte offsets styled apart, the
// same bytes as styling them by character index.

#include <vantor/list/row_delegate.hpp>

#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

#include <vantor/style/style.hpp>
#include <vantor/text/block.hpp>

#include "visible.hpp"

namespace vantor::list {
namespace {

using test_support::visible;

const style::Output kOutput{.profile = colour::Profile::ansi256, .darkBackground = true};
const style::Style kMatched = style::Style().underline(true).foreground("212");
const style::Style kRest = style::Style().foreground("240");

struct MatchedLineCase {
  const char* name;
  std::string line;
  int width;
  std::vector<fuzzy::Offset> matches;  // byte offsets, as a Row carries them
  style::Style lineStyle;
  // What shows, and the characters of it that are marked.
  std::string shown;
  std::vector<int> marked;
};

const MatchedLineCase kMatchedLineCases[] = {
    {"Fits", "Bratwurst", 20, {5, 6, 7, 8}, style::Style().bold(true), "Bratwurst", {5, 6, 7, 8}},
    {"NoMatches", "Ham", 20, {}, style::Style(), "Ham", {}},
    // The cut's tail stands for what is left out and is never marked.
    {"CutWithTail", "Bratwurst", 6, {0, 5, 6}, style::Style(), "Bratw\u2026", {0}},
    // ß is two bytes: an offset inside it marks nothing, and the offsets after
    // it count bytes, not characters.
    {"OffsetsAreBytes", "Weißwurst", 20, {3, 4, 6}, style::Style(), "Weißwurst", {3, 5}},
    {"PaddingTakesColumns", "Bratwurst", 8, {1, 4}, style::Style().padding({0, 2}), "Bra\u2026", {1}},
    {"WideCharactersCut", "日本語テキスト", 7, {0, 3, 6}, style::Style(), "日本語\u2026", {0, 1, 2}},
};

// A failing case prints its name rather than its bytes.
void PrintTo(const MatchedLineCase& c, std::ostream* os) { *os << c.name; }

class DrawMatchedLine : public ::testing::TestWithParam<MatchedLineCase> {};

TEST_P(DrawMatchedLine, StylesTheMatchesOfWhatShows) {
  const MatchedLineCase& c = GetParam();
  text::Block out;
  drawMatchedLine(out, kOutput, c.line, c.width, c.matches, c.lineStyle, kMatched, kRest);
  const std::string expected =
      c.lineStyle.render(kOutput, style::styleByIndex(kOutput, c.shown, c.marked, kMatched, kRest));
  EXPECT_EQ(visible(out.text()), visible(expected));
  ASSERT_EQ(out.height(), 1U);
  EXPECT_LE(out.lineWidth(0), c.width) << "wider than the row";
}

std::string caseName(const ::testing::TestParamInfo<MatchedLineCase>& param) { return param.param.name; }

INSTANTIATE_TEST_SUITE_P(Each, DrawMatchedLine, ::testing::ValuesIn(kMatchedLineCases), caseName);

TEST(DrawMatchedLineRoom, NoColumnLeftDrawsNothing) {
  text::Block out;
  drawMatchedLine(out, kOutput, "Ham", 2, std::vector<fuzzy::Offset>{0}, style::Style().padding({0, 1}),
                  kMatched, kRest);
  EXPECT_TRUE(out.empty()) << visible(out.text());
}

}  // namespace
}  // namespace vantor::list
