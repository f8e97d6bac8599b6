// Elements the help texts do not contain: each renders as readable text that
// keeps its content, inside the same layout (every line 78 columns).

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <string_view>
#include <vector>

#include <vantor/markdown/renderer.hpp>
#include <vantor/text/text.hpp>

#include "cells.hpp"
#include "visible.hpp"

namespace vantor::markdown {
namespace {

using testing_support::Cell;
using testing_support::interpret;
using testing_support::plain;
using testing_support::Row;
using testing_support::rowText;
using testing_support::rowWidth;
using testing_support::Screen;

// A render error is recorded without stopping the test, so the caller goes on with whatever text
// came back.
std::string render(std::string_view markdown) {
  const RenderResult r = Renderer(darkStyleSheet()).render(markdown);
  EXPECT_EQ(r.error, "");
  return r.text;
}

// White space runs made one space, so wrapping and padding do not matter.
std::string squeezed(std::string_view text) {
  std::string out;
  // A run is remembered here and written just before the next visible character, which drops runs
  // at both ends: " a \n b " becomes "a b". Tabs count as visible characters.
  bool space = false;
  for (const char c : text) {
    if (c == ' ' || c == '\n') {
      space = true;
      continue;
    }
    if (space && !out.empty()) {
      out += ' ';
    }
    space = false;
    out += c;
  }
  return out;
}

// The layout every rendering keeps: an empty first line, then lines of 78
// columns or of none (those show nothing), no styling left on at the end.
::testing::AssertionResult laidOut(const std::string& rendered) {
  const Screen screen = interpret(rendered);
  // Checked before the styling, since a sequence the reader could not apply would make the state
  // it reports unreliable.
  if (!screen.unknownSequences.empty()) {
    return ::testing::AssertionFailure()
           << "unexpected sequence " << test_support::visible(screen.unknownSequences[0]);
  }
  if (screen.attributesLeftOn) {
    return ::testing::AssertionFailure() << "styling left on at the end";
  }
  // interpret opens a row before reading anything, so front() has an element even when the
  // rendering is empty.
  if (!screen.rows.front().empty()) {
    return ::testing::AssertionFailure() << "first line not empty";
  }
  for (std::size_t r = 0; r < screen.rows.size(); ++r) {
    const int width = rowWidth(screen.rows[r]);
    // Zero columns pass only when the row has no cells at all; a row made of zero-width characters
    // alone still fails.
    if (width != 78 && !(width == 0 && screen.rows[r].empty())) {
      return ::testing::AssertionFailure()
             << "line " << r << " is " << width << " columns: \"" << rowText(screen.rows[r]) << "\"";
    }
  }
  return ::testing::AssertionSuccess();
}

// One markdown snippet and what must be readable in its rendering. The name becomes part of the
// test's name, so it has to be unique and made of letters, digits and underscores.
struct ElementCase {
  const char* name;
  std::string markdown;
  std::vector<std::string> shows;  // pieces of the squeezed plain text, in order
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of
// ElementCase. Failures then show the case's name instead of a dump of its bytes.
void PrintTo(const ElementCase& c, std::ostream* os) { *os << c.name; }

std::string repeated(std::string_view piece, int times) {
  std::string out;
  for (int k = 0; k < times; ++k) {
    out += piece;
  }
  return out;
}

// The expected pieces rest on 76 columns being left for content, the line's 78 less a margin of 2.
// So 100 x's break into 76 and 24, and "ab-" fits 25 times (75 columns, a 26th would make 78),
// leaving 15 for the next line. The wide table would need 96 columns, three cells of 30 and two
// separators of 3, so its third heading moves to a line of its own.
const std::vector<ElementCase>& elementCases() {
  static const std::vector<ElementCase> cases = {
      {"emphasis_and_strong", "Some *soft* and **loud** words.", {"Some soft and loud words."}},
      {"strikethrough", "Not ~~gone~~ at all.", {"Not gone at all."}},
      {"inline_code", "Run `make test` now.", {"Run make test now."}},
      {"link", "See [the site](https://example.com/a).", {"See the site (https://example.com/a)."}},
      {"link_title",
       "[a](http://b.example \"the title\") and ![c](d.png 'e')",
       {"a (http://b.example \"the title\") and Image: c (d.png \"e\")"}},
      {"reference_link", "[text][ref]\n\n[ref]: http://r.example", {"text (http://r.example)"}},
      {"autolink_once", "Go to https://example.com/x now.", {"Go to https://example.com/x now."}},
      {"www_autolink", "Or www.example.org today.", {"Or www.example.org today."}},
      {"email_autolink", "Mail <me@example.com>.", {"Mail me@example.com."}},
      {"image", "![the logo](logo.png)", {"Image: the logo (logo.png)"}},
      {"bullet_list", "- apples\n- pears", {"\u2022 apples \u2022 pears"}},
      {"ordered_list", "1. first\n2. second", {"1. first 2. second"}},
      {"ordered_from_nine", "9. nine\n10. ten", {"9. nine 10. ten"}},
      {"nested_list", "- outer\n  - inner\n    - innermost", {"\u2022 outer \u2022 inner \u2022 innermost"}},
      {"loose_list", "- a\n\n- b", {"\u2022 a \u2022 b"}},
      {"task_list", "- [x] done\n- [ ] to do", {"\u2022 [\u2713] done \u2022 [ ] to do"}},
      {"empty_item", "- \n- b", {"\u2022 \u2022 b"}},
      {"lone_empty_item", "-", {"\u2022"}},
      {"task_without_text", "- [x]        ", {"\u2022 [\u2713]"}},
      {"block_quote", "> quoted words\n> more", {"\u2502 quoted words more"}},
      {"nested_quote", "> outer\n>\n> > inner", {"\u2502 outer \u2502 \u2502 \u2502 inner"}},
      {"rule", "above\n\n---\n\nbelow", {"above", repeated("\u2500", 76), "below"}},
      {"table",
       "| fruit | count |\n|:--|--:|\n| apple | 3 |\n| fig | 12 |",
       {"fruit \u2502 count", "apple \u2502 3", "fig \u2502 12"}},
      {"table_too_wide",
       "| " + repeated("a", 30) + " | " + repeated("b", 30) + " | " + repeated("c", 30) +
           " |\n|---|---|---|\n| x | y | z |",
       {repeated("a", 30) + " \u2502 " + repeated("b", 30) + " \u2502", repeated("c", 30),
        "x \u2502 y \u2502 z"}},
      {"html_block", "<div>\nhello\n</div>", {"<div> hello </div>"}},
      {"inline_html", "a <b>bold</b> c", {"a <b>bold</b> c"}},
      {"heading_levels", "## Two\n\n### Three\n\n###### Six", {"## Two ### Three ###### Six"}},
      {"setext_heading", "Title\n=====\n\nText", {"Title Text"}},
      {"heading_after_paragraph", "Intro\n\n# Head", {"Intro Head"}},
      {"hard_break", "one  \ntwo", {"one two"}},
      {"soft_break", "one\ntwo", {"one two"}},
      {"plain_fence", "```\nplain words\n```", {"plain words"}},
      {"unknown_language", "```klingon\nqapla'\n```", {"qapla'"}},
      {"indented_code", "    indented code", {"indented code"}},
      {"shell_code",
       "```sh\nif [ -n \"$A\" ]; then echo 'x' # c\nfi\n```",
       {"if [ -n \"$A\" ]; then echo 'x' # c fi"}},
      {"code_with_tabs", "```\n\tx\n```", {"x"}},
      {"entities", "&amp; &copy; &#35;", {"& \u00a9 #"}},
      {"footnote_text_stays", "Note[^1].\n\n[^1]: The note.", {"Note[^1].", "[^1]: The note."}},
      {"unicode",
       "Emoji \U0001F469\u200D\U0001F4BB and \u4E2D\u6587 and e\u0301",
       {"Emoji \U0001F469\u200D\U0001F4BB and \u4E2D\u6587 and e\u0301"}},
      {"control_characters_shown", "a\x1b[31mb\x07", {"a\u241B[31mb\u2407"}},
      {"long_paragraph", repeated("word ", 60), {squeezed(repeated("word ", 60))}},
      {"long_word", repeated("x", 100), {repeated("x", 76), repeated("x", 24)}},
      {"hyphenated", repeated("ab-", 40), {repeated("ab-", 25), repeated("ab-", 15)}},
      {"everything_in_a_quote",
       "> # Head\n> - item `code`\n> ```\n> code\n> ```",
       {"\u2502 Head", "\u2022 item code", "code"}},
  };
  return cases;
}

class ElementTest : public ::testing::TestWithParam<ElementCase> {};

TEST_P(ElementTest, ReadableWithContentKept) {
  const std::string rendered = render(GetParam().markdown);
  EXPECT_TRUE(laidOut(rendered)) << test_support::visible(rendered, {.breakAfterNewline = true});
  const std::string text = squeezed(plain(rendered));
  // Searching on from the end of the last match makes the order of the pieces count and keeps two
  // pieces from matching the same text. A missing piece leaves the position alone, so the later
  // ones are still looked for and reported.
  std::size_t from = 0;
  for (const std::string& piece : GetParam().shows) {
    const std::size_t at = text.find(piece, from);
    EXPECT_NE(at, std::string::npos) << "missing \"" << piece << "\" in \"" << text << "\"";
    if (at != std::string::npos) {
      from = at + piece.size();
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Elements, ElementTest, ::testing::ValuesIn(elementCases()),
                         [](const auto& param) { return std::string(param.param.name); });

// The row holding `text`, read as cells.
Row rowWith(const std::string& rendered, std::string_view text) {
  // Binding the loop to a member of the temporary Screen keeps that whole Screen alive until the
  // loop ends. The row is returned by copy, so it outlives it.
  for (const Row& row : interpret(rendered).rows) {
    if (rowText(row).find(text) != std::string::npos) {
      return row;
    }
  }
  ADD_FAILURE() << "no row holds " << text;
  // An empty row makes the cellAt calls that follow return the default cell, so the test goes on
  // after the recorded failure instead of indexing nothing.
  return {};
}

// Returns a reference into the row, so the caller has to keep the row in a variable for as long as
// it uses the cell. The fallback is static for the same reason: it outlives the call, and has
// empty colours and its attributes off.
const Cell& cellAt(const Row& row, std::string_view rowTextPiece, std::size_t offset = 0) {
  static const Cell kNone;
  const std::string text = rowText(row);
  const std::size_t at = text.find(rowTextPiece);
  if (at == std::string::npos) {
    return kNone;
  }
  // Rows here are ASCII up to the piece, so bytes are cells.
  return row[at + offset];
}

TEST(ElementStylingTest, InlineStylesLayOverTheDocumentColour) {
  const std::string rendered = render("plain *soft* **loud** ~~gone~~ `code`");
  const Row row = rowWith(rendered, "plain");
  EXPECT_EQ(cellAt(row, "plain").fg, "252");
  EXPECT_TRUE(cellAt(row, "soft").italic);
  // Italic text still has the document's 252, which shows that an inline style adds to the
  // surrounding one and does not replace it.
  EXPECT_EQ(cellAt(row, "soft").fg, "252");
  EXPECT_TRUE(cellAt(row, "loud").bold);
  EXPECT_TRUE(cellAt(row, "gone").crossedOut);
  EXPECT_EQ(cellAt(row, "code").bg, "237");
  EXPECT_FALSE(cellAt(row, "plain").italic);
}

TEST(ElementStylingTest, NestedInlineStylesCombine) {
  const Row row = rowWith(render("***both*** after"), "both");
  EXPECT_TRUE(cellAt(row, "both").italic);
  EXPECT_TRUE(cellAt(row, "both").bold);
  // The word after the closing markers has to be plain again, so the combined style must end with
  // them.
  EXPECT_FALSE(cellAt(row, "after").bold);
}

TEST(ElementStylingTest, SecondLevelHeadingKeepsTheCommonHeadingColour) {
  const Row row = rowWith(render("## Two"), "## Two");
  // The cell looked at is the first '#', so the prefix itself has to carry the heading's colour
  // and weight.
  EXPECT_EQ(cellAt(row, "## Two").fg, "39");
  EXPECT_TRUE(cellAt(row, "## Two").bold);
}

TEST(ElementStylingTest, ShellCodeIsHighlightedWithoutBackground) {
  const std::string rendered = render("```bash\nif true; then echo \"hi\"; fi # done\n```");
  const Row row = rowWith(rendered, "if true");
  const Cell& keyword = cellAt(row, "if");
  const Cell& string = cellAt(row, "\"hi\"");
  const Cell& comment = cellAt(row, "# done");
  // 251 is the colour of plain code text in the dark sheet. Comparing against it, and the two
  // against each other, shows that the lexer's classes reach the output without fixing the exact
  // entries of the theme.
  EXPECT_NE(keyword.fg, "251");
  EXPECT_NE(string.fg, "251");
  EXPECT_NE(string.fg, keyword.fg);
  EXPECT_TRUE(comment.italic);
  for (const Cell& c : row) {
    EXPECT_EQ(c.bg, "");
  }
}

TEST(ElementLayoutTest, ContinuationLinesOfAnItemHangUnderItsText) {
  const std::string rendered = render("- " + repeated("word ", 30));
  const Screen screen = interpret(rendered);
  ASSERT_GE(screen.rows.size(), 3U);
  // substr counts bytes and the bullet takes three in UTF-8: 2 spaces, 3 bytes, a space and the
  // 'w' make 7. In columns the 'w' is the fifth character, the same place it has in the next
  // line's "    w".
  EXPECT_EQ(rowText(screen.rows[1]).substr(0, 7), "  \u2022 w");
  EXPECT_EQ(rowText(screen.rows[2]).substr(0, 5), "    w");
}

TEST(ElementLayoutTest, WrappedParagraphLinesStayWithinTheWidth) {
  const std::string rendered = render(repeated("alpha beta-gamma ", 20));
  const Screen screen = interpret(rendered);
  int contentLines = 0;
  for (const Row& row : screen.rows) {
    std::string text = rowText(row);
    // The padding out to the full width has to go first, or the last character would be a space
    // and the check for split words could not fail.
    while (!text.empty() && text.back() == ' ') {
      text.pop_back();
    }
    if (!text.empty()) {
      ++contentLines;
      EXPECT_LE(text.size(), 78U);
      // Whole words here end in 'a' and a break after the hyphen ends in '-', so a 'b' at the end
      // can only come from a cut inside "beta".
      EXPECT_NE(text.back(), 'b') << "a word was split: " << text;
    }
  }
  // The paragraph is 340 characters long, which lines of at most 78 cannot hold in fewer than
  // four.
  EXPECT_GE(contentLines, 4);
}

TEST(ElementLayoutTest, DeepNestingKeepsTheWidthAndTheContent) {
  for (const char* opener : {"> ", "- ", "1. "}) {
    std::string markdown;
    for (int depth = 0; depth < 60; ++depth) {
      // Quote markers pile up on one line, while a list level gets its own line indented by 3 per
      // depth, up to 177 spaces at the sixtieth. Three columns is how far "1. " pushes its
      // content, so that the next item nests inside it.
      markdown +=
          std::string(static_cast<std::size_t>(depth) * (std::string_view(opener) == "> " ? 0 : 3), ' ') +
          opener;
      if (std::string_view(opener) == "> ") {
        continue;
      }
      markdown += "level\n";
    }
    markdown += "deepest words";
    const std::string rendered = render(markdown);
    EXPECT_TRUE(laidOut(rendered)) << opener;
    const std::string text = plain(rendered);
    // The two words are looked for separately because a line break may fall between them at this
    // depth.
    EXPECT_NE(text.find("deepest"), std::string::npos) << opener;
    EXPECT_NE(text.find("words"), std::string::npos) << opener;
  }
}

TEST(ElementLayoutTest, OrderedMarkersLineUp) {
  const Screen screen = interpret(render("9. nine\n10. ten"));
  // The shorter marker is padded to the width of the longest in the list, so both texts start
  // after six columns: "9." and two spaces, "10." and one.
  EXPECT_EQ(rowText(screen.rows[1]).substr(0, 9), "  9.  nin");
  EXPECT_EQ(rowText(screen.rows[2]).substr(0, 9), "  10. ten");
}

TEST(ElementLayoutTest, AlignedTableColumns) {
  const Screen screen =
      interpret(render("| l | c | r |\n|:--|:-:|--:|\n| aaaa | bbbb | cccc |\n| a | b | c |"));
  // The 24 are bytes: each of the two separators takes three, so they cover 20 columns. The
  // columns are four wide, as set by "aaaa", and centring a single letter puts one space before it
  // and two after.
  EXPECT_EQ(rowText(screen.rows[1]).substr(0, 24), "  l    \u2502  c   \u2502    r");
  // Row 0 is the empty first line, 1 the heading, 2 the line below it and 3 the wide cells, so the
  // short ones are in row 4.
  EXPECT_EQ(rowText(screen.rows[4]).substr(0, 24), "  a    \u2502  b   \u2502    c");
}

// Bullets, bars, rules and table lines are of East Asian ambiguous width: two
// columns each where that is in effect, and the layout counts them so.
TEST(ElementLayoutTest, AmbiguousWidthMarkersKeepTheLayout) {
  // The setting outlives the test, so the value found here is put back after each use to keep
  // later tests unaffected.
  const bool before = text::eastAsianWidth();
  text::setEastAsianWidth(true);
  const std::string rendered =
      render("- [x] item\n\n> quote\n\n---\n\n| a | b |\n|---|---|\n| \u00b1 | \u2500 |\n\n1. one");
  text::setEastAsianWidth(before);
  // laidOut measures widths again, so it has to run under the setting the text was rendered with;
  // otherwise the markers would count as one column and the lines come out short. The result is
  // kept and checked after the setting is restored.
  text::setEastAsianWidth(true);
  const ::testing::AssertionResult result = laidOut(rendered);
  text::setEastAsianWidth(before);
  EXPECT_TRUE(result) << test_support::visible(rendered, {.breakAfterNewline = true});
}

TEST(ElementLayoutTest, ABulletWithoutRoomToHangStillEndsItsLine) {
  const RenderResult r = Renderer(darkStyleSheet(), 3).render("-");
  ASSERT_EQ(r.error, "");
  const Screen screen = interpret(r.text);
  ASSERT_GE(screen.rows.size(), 3U);
  // At a width of 3 the bullet and two spaces fill the line, leaving no column for text. The third
  // row required above is what follows the newline, so it proves that the line was ended.
  EXPECT_EQ(rowText(screen.rows[1]), "\u2022  ");
}

TEST(ElementLayoutTest, NarrowWordWrapDropsMarginsButKeepsEveryLineWithinIt) {
  const RenderResult r =
      Renderer(darkStyleSheet(), 12).render("> " + repeated("ab ", 20) + "\n\n```\ncode\n```");
  ASSERT_EQ(r.error, "");
  // laidOut does not fit here since it asks for 78 columns, so just the upper limit is checked.
  // The search for the code afterwards makes sure the width was not kept by dropping content.
  for (const Row& row : interpret(r.text).rows) {
    EXPECT_LE(rowWidth(row), 12) << rowText(row);
  }
  EXPECT_NE(plain(r.text).find("code"), std::string::npos);
}

}  // namespace
}  // namespace vantor::markdown
