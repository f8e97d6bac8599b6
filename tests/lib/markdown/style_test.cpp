// Styled runs, combining styles, and the two sheets' fixed values.

#include <gtest/gtest.h>

#include <string>

#include <vantor/markdown/style.hpp>

#include "visible.hpp"

namespace vantor::markdown {
namespace {

ElementStyle fg(const char* colour) {
  ElementStyle s;
  s.foreground = colour;
  return s;
}

TEST(SgrTest, ColourCodes) {
  struct Case {
    const char* colour;
    const char* foreground;
    const char* background;
  };
  // 0 to 7 give 30 and 40 plus the number, 8 to 15 give 90 and 100 plus the number less 8, so 15
  // becomes 97 and 107. From 16 to 255 the palette form is used. A hex colour is split into bytes:
  // 04, B5, 75 become 4, 181, 117. Words and numbers above 255 add no code.
  const Case cases[] = {
      {"0", "30", "40"},
      {"7", "37", "47"},
      {"8", "90", "100"},
      {"15", "97", "107"},
      {"16", "38;5;16", "48;5;16"},
      {"252", "38;5;252", "48;5;252"},
      {"#04B575", "38;2;4;181;117", "48;2;4;181;117"},
      {"nope", "", ""},
      {"256", "", ""},
  };
  for (const Case& c : cases) {
    // One style per side, so each expected string holds a single colour.
    ElementStyle s;
    s.foreground = c.colour;
    EXPECT_EQ(sgrParameters(s), c.foreground) << c.colour;
    ElementStyle b;
    b.background = c.colour;
    EXPECT_EQ(sgrParameters(b), c.background) << c.colour;
  }
}

TEST(SgrTest, AttributeOrder) {
  // Set in a shuffled order on purpose: the output order is fixed and does not follow the
  // assignments.
  ElementStyle s;
  s.blink = true;
  s.inverse = true;
  s.overlined = true;
  s.crossedOut = true;
  s.italic = true;
  s.bold = true;
  s.underline = true;
  s.background = "63";
  s.foreground = "228";
  s.faint = true;
  s.conceal = true;
  // Foreground, background, underline, bold, italic, crossed out, overlined, inverse, blink. Faint
  // and conceal are set above, but neither 2 nor 8 appears.
  EXPECT_EQ(sgrParameters(s), "38;5;228;48;5;63;4;1;3;9;53;7;5");
  s = ElementStyle{};
  // A flag set to false adds no code, just like one left unset.
  s.bold = false;
  EXPECT_EQ(sgrParameters(s), "");
}

TEST(RunTest, EmptyBareAndStyled) {
  std::string out;
  // Empty text writes nothing, not even an empty styled run.
  appendRun(out, "", fg("252"));
  EXPECT_EQ(out, "");
  // A style without codes writes the text alone, with no reset after it.
  appendRun(out, "bare", ElementStyle{});
  EXPECT_EQ(out, "bare");
  // appendRun adds to the string it is given, so it is cleared before a new comparison.
  out.clear();
  appendRun(out, "Test", fg("252"));
  EXPECT_EQ(test_support::visible(out), test_support::visible("\x1b[38;5;252mTest\x1b[0m"));
}

TEST(RunTest, CaseChanges) {
  ElementStyle upper;
  upper.upper = true;
  ElementStyle lower;
  lower.lower = true;
  ElementStyle title;
  title.title = true;
  std::string out;
  // Case changes reach beyond ASCII: the two-byte é, C3 A9, becomes É, C3 89.
  appendRun(out, "road \xC3\xA9t\xC3\xA9", upper);
  EXPECT_EQ(out, "ROAD \xC3\x89T\xC3\x89");
  out.clear();
  appendRun(out, "MiXeD", lower);
  EXPECT_EQ(out, "mixed");
  out.clear();
  // The first letter of a word is raised and the rest lowered, so "wORLD" becomes "World".
  appendRun(out, "hello wORLD", title);
  EXPECT_EQ(out, "Hello World");
}

TEST(CombineTest, ColoursAndFlagsInheritTextsDoNot) {
  ElementStyle outer;
  outer.foreground = "252";
  outer.bold = true;
  outer.prefix = "> ";
  outer.blockSuffix = "\n";
  outer.format = "{}!";
  ElementStyle inner;
  inner.bold = false;  // false is a value: it wins over the enclosing true
  inner.italic = true;
  const ElementStyle c = combine(outer, inner);
  EXPECT_EQ(c.foreground, "252");
  EXPECT_EQ(c.bold, false);
  EXPECT_EQ(c.italic, true);
  // The outer style had a prefix, a block suffix and a format. Were they inherited, they would be
  // written again around every nested element.
  EXPECT_EQ(c.prefix, "");
  EXPECT_EQ(c.blockSuffix, "");
  EXPECT_EQ(c.format, "");
}

TEST(HeadingStyleTest, LevelOneOverTheCommonHeading) {
  for (const MarkdownStyleSheet& sheet : {darkStyleSheet(), lightStyleSheet()}) {
    // Level one has its own 228 on 63 in both sheets, in place of the sheet's heading colour.
    const BlockStyle h1 = headingStyle(sheet, 1);
    EXPECT_EQ(h1.element.foreground, "228");
    EXPECT_EQ(h1.element.background, "63");
    EXPECT_EQ(h1.element.bold, true);
    EXPECT_EQ(h1.element.prefix, " ");
    EXPECT_EQ(h1.element.suffix, " ");
    EXPECT_EQ(h1.element.blockSuffix, "\n");
    EXPECT_EQ(sgrParameters(h1.element), "38;5;228;48;5;63;1");
  }
  // Level three sets no colour of its own here, so the dark sheet's common heading colour 39
  // shows; level two shows 27 in the light sheet.
  const BlockStyle h3 = headingStyle(darkStyleSheet(), 3);
  EXPECT_EQ(h3.element.prefix, "### ");
  EXPECT_EQ(h3.element.foreground, "39");
  EXPECT_EQ(h3.element.blockSuffix, "\n");
  EXPECT_EQ(headingStyle(lightStyleSheet(), 2).element.foreground, "27");
  // Levels outside 1 to 6 take the nearest.
  EXPECT_EQ(headingStyle(darkStyleSheet(), 0).element.prefix, " ");
  EXPECT_EQ(headingStyle(darkStyleSheet(), 9).element.prefix, "###### ");
}

TEST(SheetTest, TheFixedValues) {
  struct Case {
    MarkdownStyleSheet sheet;
    const char* document = nullptr;
    const char* heading = nullptr;
    const char* codeBlock = nullptr;
    const char* codeText = nullptr;
  };
  const Case cases[] = {{darkStyleSheet(), "252", "39", "244", "#C4C4C4"},
                        {lightStyleSheet(), "234", "27", "242", "#2A2A2A"}};
  for (const Case& c : cases) {
    const MarkdownStyleSheet& s = c.sheet;
    EXPECT_EQ(s.document.element.blockPrefix, "\n");
    EXPECT_EQ(s.document.element.blockSuffix, "\n");
    EXPECT_EQ(s.document.element.foreground, c.document);
    EXPECT_EQ(s.document.margin, 2);
    EXPECT_EQ(s.heading.element.foreground, c.heading);
    EXPECT_EQ(s.heading.element.bold, true);
    // Unset rather than some colour, so combining leaves the document's foreground in effect for
    // paragraphs.
    EXPECT_EQ(s.paragraph.element.foreground, std::nullopt);
    EXPECT_EQ(sgrParameters(s.text), "");
    EXPECT_EQ(s.codeBlock.block.element.foreground, c.codeBlock);
    EXPECT_EQ(s.codeBlock.block.margin, 2);
    EXPECT_EQ(s.codeBlock.theme, "");
    // The theme is dereferenced in the next checks, so the test must stop if there is none.
    ASSERT_TRUE(s.codeBlock.codeTheme);
    EXPECT_EQ((*s.codeBlock.codeTheme)[TokenClass::text].foreground, c.codeText);
    EXPECT_EQ((*s.codeBlock.codeTheme)[TokenClass::background].background, "#373737");
  }
  EXPECT_TRUE(styleSheetNamed("dark"));
  EXPECT_TRUE(styleSheetNamed("light"));
  // "auto" is a way to choose between the two sheets, not a sheet with a name.
  EXPECT_FALSE(styleSheetNamed("auto"));
}

}  // namespace
}  // namespace vantor::markdown
