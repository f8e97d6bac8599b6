/*
 * Checks what a style draws: the exact bytes for a text and an output, the sizes it reports
 * without drawing, and how finished blocks are joined. Most rules are rows of tables run through
 * one parameterised test each, with single tests for copies, inheritance and kept colour codes. An
 * Output carries the colour profile and the background, and the same style is rendered against
 * several of them. Expected widths depend on the East Asian width setting, which is shared by the
 * whole process, so the fixture sets it before each of its tests. The last tests compare widths
 * carried by a block with widths measured from its text.
 */
#include <vantor/style/style.hpp>

#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

#include <vantor/text/text.hpp>

#include "visible.hpp"

namespace vantor::style {
namespace {

using colour::Profile;

// Escapes written out, so a failing comparison shows them.
using vantor::test_support::visible;

// Names the cases of a table after their `name` field.
template <class Case>
std::string caseName(const ::testing::TestParamInfo<Case>& param) {
  return param.param.name;
}

// Failing cases print their name rather than their bytes.
template <class Case>
requires requires(const Case& c) { c.name; }
// The constraint limits this to case types with a `name` field. ProfileCase and StatusCase have
// none and keep GoogleTest's own printing.
void PrintTo(const Case& c, std::ostream* os) { *os << c.name; }

#define EXPECT_BYTES(got, want) EXPECT_EQ(visible(got), visible(want))

Output outputFor(Profile profile, bool dark = true) {
  return Output{.profile = profile, .darkBackground = dark};
}

// The program's own styles, as the application builds them.
Style titleStyle() { return Style().foreground("#FFFDF5").background("#25A065").padding({0, 1}); }
// The pair is given light value first, dark value second. Both are the same here, so the
// background must not change the result.
Style statusMessageStyle() { return Style().foreground(ColourPair{"#04B575", "#04B575"}); }
// Two values mean vertical, then horizontal: one line above and below, two columns on either side.
Style appStyle() { return Style().padding({1, 2}); }
// Naming one side switches the others off, so just the left edge of the normal border is drawn.
// With the padding column the frame is 2 columns wide and adds no lines.
Style selectedTitleStyle() {
  return Style()
      .border(normalBorder())
      .borderLeft(true)
      .borderLeftForeground(ColourPair{"#F793FF", "#AD58B4"})
      .foreground(ColourPair{"#EE6FF8", "#EE6FF8"})
      .paddingLeft(1);
}

class StyleTest : public ::testing::Test {
 protected:
  // Box-drawing glyphs such as ─ and │ are of ambiguous width and could count as two columns under
  // the East Asian setting. The expected strings here take them as one.
  void SetUp() override { text::setEastAsianWidth(false); }
};

struct ProfileCase {
  Profile profile;
  std::string want;
};

class TitleStyle : public StyleTest, public ::testing::WithParamInterface<ProfileCase> {};

TEST_P(TitleStyle, RendersGroceriesWithColouredPadding) {
  const auto& c = GetParam();
  const std::string got = titleStyle().render(outputFor(c.profile), "Groceries");
  EXPECT_BYTES(got, c.want);
  // Nine letters and two padding columns make 11 in every profile, as escapes take no room.
  EXPECT_EQ(text::displayWidth(got), 11);
}

// Padding and text are separate runs, and the padding carries the background without the
// foreground. #25A065 is 37, 160, 101 in true colour, falls to 35 in the 256-colour palette and to
// green, code 42, in 16 colours. Without a profile the spaces stay and the escapes go.
INSTANTIATE_TEST_SUITE_P(
    Profiles, TitleStyle,
    ::testing::Values(
        ProfileCase{Profile::trueColour,
                    "\x1b[48;2;37;160;101m \x1b[0m\x1b[38;2;255;253;245;48;2;37;160;101mGroceries\x1b[0m"
                    "\x1b[48;2;37;160;101m \x1b[0m"},
        ProfileCase{Profile::ansi256,
                    "\x1b[48;5;35m \x1b[0m\x1b[38;5;231;48;5;35mGroceries\x1b[0m\x1b[48;5;35m \x1b[0m"},
        ProfileCase{Profile::ansi16, "\x1b[42m \x1b[0m\x1b[97;42mGroceries\x1b[0m\x1b[42m \x1b[0m"},
        ProfileCase{Profile::none, " Groceries "}));

struct StatusCase {
  Profile profile;
  bool dark;
  std::string want;
};

class StatusMessageStyle : public StyleTest, public ::testing::WithParamInterface<StatusCase> {};

TEST_P(StatusMessageStyle, SameGreenOnEitherBackground) {
  const auto& c = GetParam();
  EXPECT_BYTES(statusMessageStyle().render(outputFor(c.profile, c.dark), "Added Apples"), c.want);
}

// #04B575 is written as 4, 181, 117, as palette colour 36 or as code 32, depending on the profile
// and never on the background.
INSTANTIATE_TEST_SUITE_P(
    Profiles, StatusMessageStyle,
    ::testing::Values(StatusCase{Profile::trueColour, true, "\x1b[38;2;4;181;117mAdded Apples\x1b[0m"},
                      StatusCase{Profile::trueColour, false, "\x1b[38;2;4;181;117mAdded Apples\x1b[0m"},
                      StatusCase{Profile::ansi256, true, "\x1b[38;5;36mAdded Apples\x1b[0m"},
                      StatusCase{Profile::ansi16, false, "\x1b[32mAdded Apples\x1b[0m"},
                      StatusCase{Profile::none, true, "Added Apples"}));

TEST_F(StyleTest, ColourPairTakesTheOutputsBackground) {
  // On a light background this is 1 on 3, codes 31 and 43; on a dark one 2 on 4, codes 32 and 44.
  // One style object serves the whole test, so codes it has kept from one call are there for the
  // next.
  const Style s = Style().foreground(ColourPair{"1", "2"}).background(ColourPair{"3", "4"});
  EXPECT_BYTES(s.render(outputFor(Profile::ansi16, false), "x"), "\x1b[31;43mx\x1b[0m");
  EXPECT_BYTES(s.render(outputFor(Profile::ansi16, true), "x"), "\x1b[32;44mx\x1b[0m");
  // The codes kept for one output are not those of another.
  EXPECT_BYTES(s.render(outputFor(Profile::ansi16, false), "x"), "\x1b[31;43mx\x1b[0m");
  // The profile changes here while the background stays dark. Palette numbers below 16 keep their
  // short codes even in true colour.
  EXPECT_BYTES(s.render(outputFor(Profile::trueColour, true), "x"), "\x1b[32;44mx\x1b[0m");
}

TEST_F(StyleTest, ColourResolvesPlainValuesAndPairs) {
  const Output light = outputFor(Profile::trueColour, false);
  const Output dark = outputFor(Profile::trueColour, true);
  EXPECT_EQ(Colour("#25A065").resolve(light), "#25A065");
  // A plain colour ignores the background; a pair gives its first value on light and its second on
  // dark.
  EXPECT_EQ(Colour(ColourPair{"#1a1a1a", "#dddddd"}).resolve(light), "#1a1a1a");
  EXPECT_EQ(Colour(ColourPair{"#1a1a1a", "#dddddd"}).resolve(dark), "#dddddd");
  EXPECT_EQ(Colour().resolve(dark), "");
}

TEST_F(StyleTest, DefaultOutputDrawsNoColourAndTakesTheDarkValues) {
  // Without a profile bold is dropped too, not just colour, but padding is layout and remains.
  EXPECT_BYTES(titleStyle().bold(true).render(Output{}, "Groceries"), " Groceries ");
  EXPECT_EQ(Colour(ColourPair{"1", "9"}).resolve(Output{}), "9");
}

// A changed copy works out its own codes: the kept codes of the style it
// came from are not taken over.
TEST_F(StyleTest, ChangedCopyDoesNotKeepTheOriginalsCodes) {
  const Output out = outputFor(Profile::ansi16);
  const Style base = Style().foreground("1");
  // Rendered before the copy is made, so that base already has codes to hand on. Without this call
  // the test could not tell a copy that wrongly takes them over.
  EXPECT_BYTES(base.render(out, "a"), "\x1b[31ma\x1b[0m");
  const Style changed = base.foreground("2");
  EXPECT_BYTES(changed.render(out, "a"), "\x1b[32ma\x1b[0m");
  // Rendering the changed copy must leave the original's result alone.
  EXPECT_BYTES(base.render(out, "a"), "\x1b[31ma\x1b[0m");
}

// A style, the text it draws and the exact bytes expected. The name doubles as the test's suffix
// and as what a failing case prints.
struct BlockCase {
  std::string name;
  Style style;
  Profile profile;
  std::string input;
  std::string want;
};

// The rows show how empty and uneven text behaves. Any set property, even faint(false), fills the
// lines to one rectangle, while a style with none returns its input untouched, tab and ragged
// lines included. Left padding on empty text still adds its spaces, but right padding alone adds
// nothing.
class Blocks : public StyleTest, public ::testing::WithParamInterface<BlockCase> {};

// Width and height include the padding. With width 10 and one padding column on each side the text
// wraps at 8, so "aaa bbb" fits and "ccc" moves down. The border goes around the padded block, the
// margins around the border, and maxWidth and maxHeight cut last: a limit of 4 leaves " Gro" of
// the padded title. A cut inside a styled run still ends with its reset.
TEST_P(Blocks, Render) {
  const auto& c = GetParam();
  // Compared as bytes, so how text is divided into runs matters. Underlined text is styled one
  // character at a time, with spaces in a run of their own, but with underlineSpaces(false) "a b"
  // stays a single run. With strikethroughSpaces alone, just the space gets code 9. Attributes
  // come out in a fixed order, whatever the order of the setters.
  EXPECT_BYTES(c.style.render(outputFor(c.profile), c.input), c.want);
}

// Uneven on purpose. The two top glyphs repeat along the edge, the three left glyphs repeat down
// the rows, so the fourth row starts with 1 again, the two-character corner shows its first
// character, and the empty corner becomes a space.
const Border plusBorder{.top = "xy",
                        .bottom = "-",
                        .left = "123",
                        .right = "|",
                        .topLeft = "<<",
                        .topRight = ">",
                        .bottomRight = "",
                        .bottomLeft = "+"};

// Centring puts the smaller half first: "abc" in 6 columns misses 3, one before and two after, and
// one line in a height of 4 gets one above and two below. A border with no side named is drawn on
// all four; once a side is set, even to false, just the sides set to true are drawn. A corner
// needs both of its sides. Glyphs wider than one column may make an edge longer than the text: two
// 日 cover three columns with four. An inlined style drops line breaks, padding, border and margins
// but keeps bold.
INSTANTIATE_TEST_SUITE_P(
    Cases, Blocks,
    ::testing::Values(
        BlockCase{"appStyleFramesABlock", appStyle(), Profile::trueColour, "ab\nwxyz",
                  "        \n  ab    \n  wxyz  \n        "},
        BlockCase{"appStyleWithoutColour", appStyle(), Profile::none, "one", "       \n  one  \n       "},
        BlockCase{"boldTwoLinesBecomeARectangle", Style().bold(true), Profile::trueColour, "ab\nabcd",
                  "\x1b[1mab\x1b[0m  \n\x1b[1mabcd\x1b[0m"},
        BlockCase{"boldTwoLinesWithoutColour", Style().bold(true), Profile::none, "abcd\nab", "abcd\nab  "},
        BlockCase{"rightPaddingOnEmptyTextAddsNothing", Style().paddingRight(3), Profile::none, "", ""},
        BlockCase{"leftPaddingOnEmptyTextAddsSpaces", Style().paddingLeft(2), Profile::none, "", "  "},
        BlockCase{"bothPaddingsOnEmptyText", titleStyle(), Profile::ansi16, "",
                  "\x1b[42m \x1b[0m\x1b[97;42m\x1b[0m"},
        BlockCase{"paddingSpacesPlainWithoutBackground", Style().foreground("1").padding({0, 1}),
                  Profile::ansi16, "a", " \x1b[31ma\x1b[0m "},
        BlockCase{"topAndBottomPaddingLinesFilled", Style().padding({1, 0, 2}).background("4"),
                  Profile::ansi16, "ab",
                  "\x1b[44m  \x1b[0m\n\x1b[44mab\x1b[0m\n\x1b[44m  \x1b[0m\n\x1b[44m  \x1b[0m"},
        BlockCase{"wideCharactersCentred", Style().width(6).alignHorizontal(centre), Profile::none, "日本",
                  " 日本 "},
        BlockCase{"wideCharactersRightAligned", Style().width(7).alignHorizontal(right), Profile::none,
                  "日本", "   日本"},
        BlockCase{"wideLineSetsTheRectangle", Style().faint(false), Profile::none, "日本語\nabc",
                  "日本語\nabc   "},
        BlockCase{"escapesInTheTextTakeNoRoom", Style().alignHorizontal(right), Profile::none,
                  "\x1b[31mab\x1b[0m\nabcd", "  \x1b[31mab\x1b[0m\nabcd"},
        BlockCase{"centreOddMissingPutsSmallerHalfFirst", Style().width(6).alignHorizontal(centre),
                  Profile::none, "abc", " abc  "},
        BlockCase{"alignmentClampedAboveOne", Style().width(5).alignHorizontal(7.0), Profile::none, "ab",
                  "   ab"},
        BlockCase{"alignmentSpacesTakeTheBackground", Style().width(4).background("1"), Profile::ansi16, "ab",
                  "\x1b[41mab\x1b[0m\x1b[41m  \x1b[0m"},
        BlockCase{"alignmentSpacesPlainWithoutColourWhitespace",
                  Style().width(4).background("1").colourWhitespace(false), Profile::ansi16, "ab",
                  "\x1b[41mab\x1b[0m  "},
        BlockCase{"widthWrapsInsidePadding", Style().width(10).padding({0, 1}), Profile::none, "aaa bbb ccc",
                  " aaa bbb  \n ccc      "},
        BlockCase{"heightTop", Style().height(3), Profile::none, "ab", "ab\n  \n  "},
        BlockCase{"heightBottom", Style().height(3).alignVertical(bottom), Profile::none, "ab", "  \n  \nab"},
        BlockCase{"heightCentreEven", Style().height(3).alignVertical(centre), Profile::none, "ab",
                  "  \nab\n  "},
        BlockCase{"heightCentreOdd", Style().height(4).alignVertical(centre), Profile::none, "ab",
                  "  \nab\n  \n  "},
        BlockCase{"heightCountsPadding", Style().height(3).paddingTop(1), Profile::none, "ab", "  \nab\n  "},
        BlockCase{"heightBelowLineCountChangesNothing", Style().height(1), Profile::none, "a\nb", "a\nb"},
        BlockCase{"normalBorderAllSides", Style().border(normalBorder()), Profile::none, "ab\ncd",
                  "┌──┐\n│ab│\n│cd│\n└──┘"},
        BlockCase{"borderColoursPerSideNotTheText",
                  Style().border(normalBorder()).bold(true).borderForeground("1").borderLeftForeground("2"),
                  Profile::ansi16, "a",
                  "\x1b[31m┌─┐\x1b[0m\n\x1b[32m│\x1b[0m\x1b[1ma\x1b[0m\x1b[31m│\x1b[0m\n\x1b[31m└─┘\x1b[0m"},
        BlockCase{"borderBackgroundAfterForeground",
                  Style().border(normalBorder()).borderTop(true).borderForeground("1").borderBackground("2"),
                  Profile::ansi16, "ab", "\x1b[31;42m──\x1b[0m\nab"},
        BlockCase{"selectedRowBorderLeftOnly", selectedTitleStyle(), Profile::trueColour, "Apples",
                  "\x1b[38;2;173;88;180m│\x1b[0m \x1b[38;2;238;111;248mApples\x1b[0m"},
        BlockCase{"selectedRowTwoLines", selectedTitleStyle(), Profile::none, "Apples\nRed",
                  "│ Apples\n│ Red   "},
        BlockCase{"glyphsCycleAndCornersUseTheirFirstCharacter", Style().border(plusBorder), Profile::none,
                  "abc\nd\ne\nf", "<xyx>\n1abc|\n2d  |\n3e  |\n1f  |\n+--- "},
        BlockCase{"cornerNeedsBothSides", Style().border(plusBorder).borderTop(true).borderLeft(true),
                  Profile::none, "ab", "<xy\n1ab"},
        BlockCase{"topAndRightOnly", Style().border(normalBorder()).borderTop(true).borderRight(true),
                  Profile::none, "ab", "──┐\nab│"},
        BlockCase{"emptySideGlyphIsASpace",
                  Style().border(Border{.top = "-",
                                        .bottom = "-",
                                        .left = "",
                                        .right = "",
                                        .topLeft = "",
                                        .topRight = "",
                                        .bottomRight = "",
                                        .bottomLeft = ""}),
                  Profile::none, "a", " - \n a \n - "},
        BlockCase{"allSidesOffNoBorder", Style().border(normalBorder()).borderTop(false).borderLeft(false),
                  Profile::none, "a", "a"},
        BlockCase{"sideFlagsWithoutGlyphsNoBorder", Style().borderLeft(true).borderTop(true), Profile::none,
                  "a", "a"},
        BlockCase{"wideTopGlyphCoversTheWidth",
                  Style().border(Border{.top = "日",
                                        .bottom = "=",
                                        .left = "|",
                                        .right = "|",
                                        .topLeft = "+",
                                        .topRight = "+",
                                        .bottomRight = "+",
                                        .bottomLeft = "+"}),
                  Profile::none, "abc", "+日日+\n|abc|\n+===+"},
        BlockCase{"edgesReachOverAWideLeftColumn",
                  Style().border(Border{.top = "-",
                                        .bottom = "=",
                                        .left = "日",
                                        .right = "|",
                                        .topLeft = "+",
                                        .topRight = "+",
                                        .bottomRight = "+",
                                        .bottomLeft = "+"}),
                  Profile::none, "ab", "+---+\n日ab|\n+===+"},
        BlockCase{"marginsWithMarginBackground", Style().margin({1, 1}).marginBackground("4"),
                  Profile::ansi16, "ab",
                  "\x1b[44m    \x1b[0m\n\x1b[44m \x1b[0mab\x1b[44m \x1b[0m\n\x1b[44m    \x1b[0m"},
        BlockCase{"marginsOutsideBorderAndPadding",
                  Style().margin({0, 1, 1, 2}).border(normalBorder()).paddingLeft(1), Profile::none, "a",
                  "  ┌──┐ \n  │ a│ \n  └──┘ \n       "},
        BlockCase{"inlineDropsNewlinesPaddingBorderMargins",
                  Style().inlined(true).padding({1}).border(normalBorder()).margin({1}).bold(true),
                  Profile::ansi16, "a\nb", "\x1b[1mab\x1b[0m"},
        BlockCase{"maxWidthCutsInsideAStyledRun", Style().bold(true).maxWidth(3), Profile::trueColour,
                  "abcdef", "\x1b[1mabc\x1b[0m"},
        BlockCase{"maxWidthCutsTheTitle", titleStyle().maxWidth(4), Profile::ansi16, "Groceries",
                  "\x1b[42m \x1b[0m\x1b[97;42mGro\x1b[0m"},
        BlockCase{"maxWidthWithoutColour", titleStyle().maxWidth(4), Profile::none, "Groceries", " Gro"},
        BlockCase{"maxWidthKeepsShortLines", Style().bold(true).maxWidth(9), Profile::ansi16, "abc",
                  "\x1b[1mabc\x1b[0m"},
        BlockCase{"maxHeightKeepsFirstLines", Style().maxHeight(2), Profile::none, "a\nb\nc", "a\nb"},
        BlockCase{"maxHeightAfterPadding", appStyle().maxHeight(2), Profile::none, "a", "     \n  a  "},
        BlockCase{"attributeOrder",
                  Style()
                      .strikethrough(true)
                      .background("2")
                      .foreground("1")
                      .faint(true)
                      .blink(true)
                      .reverse(true)
                      .underline(true)
                      .italic(true)
                      .bold(true)
                      .underlineSpaces(false)
                      .strikethroughSpaces(false),
                  Profile::ansi16, "a b", "\x1b[1;3;4;7;5;2;31;42;9ma b\x1b[0m"},
        BlockCase{"falseFlagsAddNothing", Style().bold(false).italic(false).underline(false), Profile::ansi16,
                  "a", "a"},
        BlockCase{"underlineStylesEachCharacter", Style().underline(true).foreground("1"), Profile::ansi16,
                  "a b", "\x1b[4;31ma\x1b[0m\x1b[31;4m \x1b[0m\x1b[4;31mb\x1b[0m"},
        BlockCase{"underlineWithoutUnderlineSpaces", Style().underline(true).underlineSpaces(false),
                  Profile::ansi16, "a b", "\x1b[4ma b\x1b[0m"},
        BlockCase{"strikethroughSpacesOnly", Style().strikethroughSpaces(true), Profile::ansi16, "a b",
                  "a\x1b[9m \x1b[0mb"},
        BlockCase{
            "reverseColoursTheWhitespace",
            Style().reverse(true).foreground("1").background("2").colourWhitespace(false).paddingLeft(1),
            Profile::ansi16, "x", "\x1b[7;31m \x1b[0m\x1b[7;31;42mx\x1b[0m"},
        BlockCase{"uncolourableValueAddsNothing", Style().foreground("#12345").bold(true),
                  Profile::trueColour, "a", "\x1b[1ma\x1b[0m"},
        BlockCase{"noneProfileHasNoEscapes",
                  Style()
                      .bold(true)
                      .underline(true)
                      .foreground("1")
                      .background("#25A065")
                      .border(normalBorder())
                      .borderForeground("3")
                      .margin({0, 1})
                      .marginBackground("4"),
                  Profile::none, "a b", " ┌───┐ \n │a b│ \n └───┘ "},
        BlockCase{"ownTextComesFirst", Style().text("Hello").bold(true), Profile::ansi16, "there",
                  "\x1b[1mHello there\x1b[0m"},
        BlockCase{"noPropertyReturnsTheTextUnchanged", Style(), Profile::trueColour, "a\nbbb\t", "a\nbbb\t"}),
    caseName<BlockCase>);

TEST_F(StyleTest, RenderJoinsTextsWithSpaces) {
  const Output out = outputFor(Profile::ansi16);
  // Texts are joined with one space before any styling, so the bold case below is one run and not
  // two.
  EXPECT_BYTES(Style().render(out, std::vector<std::string>{"a", "b", "c"}), "a b c");
  EXPECT_BYTES(Style().bold(true).render(out, std::vector<std::string>{"a", "b"}), "\x1b[1ma b\x1b[0m");
  // The style's own text comes first, and an empty list adds no space after it.
  EXPECT_BYTES(Style().text("own").render(out, std::vector<std::string>{}), "own");
  EXPECT_BYTES(Style().render(out, std::vector<std::string>{}), "");
  // A braced list is a list of texts, never a pointer pair.
  EXPECT_BYTES(Style().paddingLeft(1).render(out, {"a", "b"}), " a b");
}

TEST_F(StyleTest, SettersReturnChangedCopies) {
  const Output out = outputFor(Profile::ansi16);
  const Style base = Style().bold(true);
  // Setters are called on const styles and return the change, so a result that is not used is
  // lost. The checks below render base again at the end to show that deriving from it left it
  // alone.
  const Style derived = base.italic(true);
  const Style copy = derived.foreground("1");
  EXPECT_BYTES(base.render(out, "a"), "\x1b[1ma\x1b[0m");
  EXPECT_BYTES(derived.render(out, "a"), "\x1b[1;3ma\x1b[0m");
  EXPECT_BYTES(copy.render(out, "a"), "\x1b[1;3;31ma\x1b[0m");
  // Setting false on a copy takes the attribute away there, while base stays bold.
  EXPECT_BYTES(base.bold(false).render(out, "a"), "a");
  EXPECT_BYTES(base.render(out, "a"), "\x1b[1ma\x1b[0m");
}

// `want` is columns first, then lines: what the style adds to the left and right together, and to
// the top and bottom together.
struct FrameCase {
  std::string name;
  Style style;
  std::pair<int, int> want;
};

class FrameSize : public StyleTest, public ::testing::WithParamInterface<FrameCase> {};

TEST_P(FrameSize, CountsMarginsPaddingAndBorders) {
  // No text and no output take part: the frame follows from the properties alone, so a caller can
  // subtract it before it has anything to draw.
  EXPECT_EQ(GetParam().style.frameSize(), GetParam().want);
}

// Four values go clockwise from the top: margins 1, 2, 3, 4 give 2 + 4 = 6 columns and 1 + 3 = 4
// lines. Three values are top, sides, bottom, so 1, 2, 3 give 4 and 4. A negative value counts as
// zero, and a list of five is ignored as a whole. A later setter for one side replaces that side:
// padding 1 with 3 on the left gives 4 columns. A border with just its top on adds one line and no
// columns.
INSTANTIATE_TEST_SUITE_P(
    Cases, FrameSize,
    ::testing::Values(FrameCase{"appStyle", appStyle(), {4, 2}},
                      FrameCase{"titleStyle", titleStyle(), {2, 0}}, FrameCase{"empty", Style(), {0, 0}},
                      FrameCase{"normalBorder", Style().border(normalBorder()), {2, 2}},
                      FrameCase{"selectedRow", selectedTitleStyle(), {2, 0}},
                      FrameCase{"margins", Style().margin({1, 2, 3, 4}), {6, 4}},
                      FrameCase{"threeValues", Style().padding({1, 2, 3}), {4, 4}},
                      FrameCase{"negativePaddingIsZero", Style().padding({-1, 2}), {4, 0}},
                      FrameCase{"fiveValuesChangeNothing", Style().padding({1, 2, 3, 4, 5}), {0, 0}},
                      FrameCase{"sideSetterAfterAll", Style().padding({1}).paddingLeft(3), {4, 2}},
                      FrameCase{"wideCornerWidensItsColumn",
                                Style().border(Border{.top = "-",
                                                      .bottom = "-",
                                                      .left = "|",
                                                      .right = "|",
                                                      .topLeft = "日",
                                                      .topRight = "+",
                                                      .bottomRight = "+",
                                                      .bottomLeft = "+"}),
                                {3, 3}},
                      FrameCase{"sidesOff", Style().border(normalBorder()).borderTop(true), {0, 1}}),
    caseName<FrameCase>);

TEST_F(StyleTest, PaddingValues) {
  EXPECT_EQ(titleStyle().paddingLeftValue(), 1);
  EXPECT_EQ(titleStyle().paddingRightValue(), 1);
  EXPECT_EQ(selectedTitleStyle().paddingLeftValue(), 1);
  // Reads one side of the padding and not the border: this style has a left edge too, yet left
  // gives 1 and the unset right gives 0.
  EXPECT_EQ(selectedTitleStyle().paddingRightValue(), 0);
  EXPECT_EQ(Style().paddingLeftValue(), 0);
}

TEST_F(StyleTest, InheritFromTakesUnsetPropertiesButNotPaddingOrMargins) {
  const Output out = outputFor(Profile::ansi16);
  const Style parent = Style().bold(true).foreground("1").background("2").padding({2}).margin({1});
  // bold(false) is a value the child has set, so the parent's bold must not replace it. Leaving
  // bold unset, as the later styles do, lets the parent's through as code 1.
  const Style child = Style().bold(false).inheritFrom(parent);
  EXPECT_BYTES(child.render(out, "x"), "\x1b[31;42mx\x1b[0m");
  // The parent has padding 2 and margin 1, and neither comes over.
  EXPECT_EQ(child.frameSize(), (std::pair{0, 0}));
  // The parent's background became the margin background.
  EXPECT_BYTES(child.marginLeft(1).render(out, "x"), "\x1b[42m \x1b[0m\x1b[31;42mx\x1b[0m");
  // A margin background of either style wins over that rule.
  const Style own = Style().marginBackground("3").inheritFrom(parent).marginLeft(1);
  // The child's own margin background 3 gives 43, where the parent's background would have given
  // 42.
  EXPECT_BYTES(own.render(out, "x"), "\x1b[43m \x1b[0m\x1b[1;31;42mx\x1b[0m");
  // The parent names a margin background itself, so 5 is used, code 45, rather than its background
  // 2.
  const Style theirs = Style().inheritFrom(parent.marginBackground("5")).marginLeft(1);
  EXPECT_BYTES(theirs.render(out, "x"), "\x1b[45m \x1b[0m\x1b[1;31;42mx\x1b[0m");
  // The child's own colour stays.
  EXPECT_BYTES(Style().foreground("4").inheritFrom(parent).render(out, "x"), "\x1b[1;34;42mx\x1b[0m");
}

// `stacked` chooses between the two join functions. `position` is the share of the missing
// columns, or lines when side by side, that goes before a smaller block.
struct JoinCase {
  std::string name;
  bool stacked;
  double position;
  std::vector<std::string> blocks;
  std::string want;
};

class Joins : public StyleTest, public ::testing::WithParamInterface<JoinCase> {};

TEST_P(Joins, LayOutBlocks) {
  const auto& c = GetParam();
  EXPECT_BYTES(c.stacked ? joinStacked(c.position, c.blocks) : joinSideBySide(c.position, c.blocks), c.want);
}

// Here halves round away from zero, unlike centring inside a style. "a" under "abcd" misses 3
// columns, half is 1.5, so two go before it and one after; at 0.25 of 6 missing columns 1.5 again
// becomes 2. One line beside four lands on the third. Shorter blocks are filled to their own width
// before the next is put beside them. A single block comes back unchanged, ragged lines included,
// and no blocks give an empty string.
INSTANTIATE_TEST_SUITE_P(
    Cases, Joins,
    ::testing::Values(
        JoinCase{"stackedLeft", true, left, {"abcd", "a"}, "abcd\na   "},
        JoinCase{"stackedRight", true, right, {"abcd", "a"}, "abcd\n   a"},
        JoinCase{"stackedCentreRoundsHalfAway", true, centre, {"abcd", "a"}, "abcd\n  a "},
        JoinCase{"stackedCentreEven", true, centre, {"ab", "abcd"}, " ab \nabcd"},
        JoinCase{"stackedQuarter", true, 0.25, {"abcdefg", "a"}, "abcdefg\n  a    "},
        JoinCase{"stackedWide", true, left, {"日本", "a\nbc"}, "日本\na   \nbc  "},
        JoinCase{"stackedStyledLine", true, right, {"\x1b[1mab\x1b[0m", "abcd"}, "  \x1b[1mab\x1b[0m\nabcd"},
        JoinCase{"sideTop", false, top, {"a\nb\nc", "x"}, "ax\nb \nc "},
        JoinCase{"sideBottom", false, bottom, {"a\nb\nc", "x"}, "a \nb \ncx"},
        JoinCase{"sideCentre", false, centre, {"a\nb\nc", "x"}, "a \nbx\nc "},
        JoinCase{"sideCentreRoundsHalfAway", false, centre, {"1\n2\n3\n4", "x"}, "1 \n2 \n3x\n4 "},
        JoinCase{"sideFillsEachBlockToItsWidth", false, top, {"a\nbbb", "x\nyy", "z"}, "a  x z\nbbbyy "},
        JoinCase{"sideWide", false, top, {"日\nab", "x"}, "日x\nab "},
        JoinCase{"noBlocks", true, left, {}, ""}, JoinCase{"noBlocksSide", false, top, {}, ""},
        JoinCase{"singleBlockUnchanged", true, right, {"a\nbbb"}, "a\nbbb"},
        JoinCase{"singleBlockUnchangedSide", false, bottom, {"a\nbbb"}, "a\nbbb"}),
    caseName<JoinCase>);

TEST_F(StyleTest, StyleByIndexCountsCharactersNotBytes) {
  const Output out = outputFor(Profile::ansi16);
  // With underlineSpaces(false) an underlined stretch stays one run. Otherwise the underline would
  // style it character by character and the grouping below would not show.
  const Style matched = Style().foreground("1").underline(true).underlineSpaces(false);
  const Style other = Style().foreground("1");
  // ß is one character of two bytes, so index 3 is ß and index 4 is w. Counting bytes, 4 would
  // fall in the middle of ß. Neighbours of the same kind share a run: W, ei, ßw, urst.
  EXPECT_BYTES(styleByIndex(out, "Weißwurst", {0, 3, 4}, matched, other),
               "\x1b[4;31mW\x1b[0m\x1b[31mei\x1b[0m\x1b[4;31mßw\x1b[0m\x1b[31murst\x1b[0m");
  EXPECT_BYTES(styleByIndex(out, "abc", {}, matched, other), "\x1b[31mabc\x1b[0m");
  // Index 9 lies past the end of the text and is ignored.
  EXPECT_BYTES(styleByIndex(out, "abc", {0, 1, 2, 9}, matched, other), "\x1b[4;31mabc\x1b[0m");
  // With no characters even index 0 matches nothing, and no empty run is written.
  EXPECT_BYTES(styleByIndex(out, "", {0}, matched, other), "");
  EXPECT_BYTES(styleByIndex(outputFor(Profile::none), "ab", {1}, matched, other), "ab");
}

TEST_F(StyleTest, NormalBorderGlyphs) {
  const Border b = normalBorder();
  EXPECT_EQ(b.top, "─");
  EXPECT_EQ(b.bottom, "─");
  EXPECT_EQ(b.left, "│");
  EXPECT_EQ(b.right, "│");
  EXPECT_EQ(b.topLeft, "┌");
  EXPECT_EQ(b.topRight, "┐");
  EXPECT_EQ(b.bottomRight, "┘");
  EXPECT_EQ(b.bottomLeft, "└");
}

// Sizes from the properties, without drawing: what the layout asks.
TEST(RenderedSize, FromThePropertiesAlone) {
  const Style none;
  // A style without properties adds nothing to the content's width and height.
  EXPECT_EQ(none.renderedSize(5, 1), (std::pair<int, int>{5, 1}));
  const Style padded = Style().padding({1, 2});
  // 5 + 2 + 2 = 9 columns and 3 + 1 + 1 = 5 lines.
  EXPECT_EQ(padded.renderedSize(5, 3), (std::pair<int, int>{9, 5}));
  const Style framed = Style().border(normalBorder()).margin({1, 1});
  // The border and the margins each add one column or line per side: 4 + 2 + 2 = 8 and 2 + 2 + 2 =
  // 6.
  EXPECT_EQ(framed.renderedSize(4, 2), (std::pair<int, int>{8, 6}));
  // Width and height raise a smaller content to their size.
  EXPECT_EQ(Style().width(10).height(4).renderedSize(3, 1), (std::pair<int, int>{10, 4}));
  // Padding makes 7 columns, then the limit cuts them to 3, so the limit is applied to the padded
  // size.
  EXPECT_EQ(Style().maxWidth(3).paddingLeft(2).renderedSize(5, 1), (std::pair<int, int>{3, 1}));
  // Inlining ignores the padding and counts one line, whatever the height passed in.
  EXPECT_EQ(Style().inlined(true).padding({1}).renderedSize(5, 3), (std::pair<int, int>{5, 1}));
  // The size passed in is that of the given text. The style's own "ab" and the joining space are
  // added to it: 2 + 1 + 2 = 5.
  EXPECT_EQ(Style().text("ab").renderedSize(2, 1), (std::pair<int, int>{5, 1}));
  // And the same as drawing gives.
  const Output out{};
  for (const Style& s : {padded, framed, Style().width(10).height(4)}) {
    const text::Block drawn = s.render(out, text::Block("abc\nde"));
    // The arguments 3 and 2 are the size of "abc\nde". They have to match the drawn content, or
    // the two results could not be compared.
    EXPECT_EQ(s.renderedSize(3, 2), (std::pair<int, int>{drawn.width(), static_cast<int>(drawn.height())}));
  }
}

// A block keeps its widths through the steps: every line of what comes back
// is as wide as it says, the bytes are those of the string rendering, and a
// line appended with renderTo joins the line it is put on.
TEST(BlockRendering, WidthsCarriedAreTheWidthsShown) {
  const Output colour{.profile = colour::Profile::trueColour, .darkBackground = true};
  // Between them these put width into a block by padding, border and margin, alignment fill,
  // styling per character, and cutting, so a step that forgets to update the widths it carries is
  // caught.
  const Style styles[] = {
      Style().bold(true).foreground("#ff0000").padding({1, 2}),
      Style().border(normalBorder()).borderForeground("#00ff00").margin({0, 1}),
      Style().width(12).alignHorizontal(centre).background("#102030"),
      Style().underline(true).paddingLeft(1),
      Style().maxWidth(4).inlined(true),
  };
  // A wide character and an escape in the middle of a line make bytes, characters and columns
  // three different counts: the first line shows 3 + 2 + 1 = 6 columns.
  const std::string content = "ab \xE4\xB8\xAD\x1b[1mc\x1b[0m\nlonger line";
  for (const Style& s : styles) {
    const text::Block block = s.render(colour, text::Block(content));
    // The string and the block rendering must give the same bytes, so callers can change from one
    // to the other without a visible difference.
    EXPECT_EQ(visible(block.text()), visible(s.render(colour, content)));
    for (std::size_t i = 0; i < block.height(); ++i) {
      EXPECT_EQ(block.lineWidth(i), text::displayWidth(block.line(i))) << visible(block.line(i));
    }
  }
  // The caller states the width here, and it must be true: later widths are added to it.
  text::Block line = text::Block::line("> ", 2);
  // The styled text goes onto the end of the existing line rather than onto a new one. The last
  // argument is the width of "ok".
  Style().foreground("1").paddingRight(1).renderTo(line, colour, "ok", 2);
  EXPECT_EQ(visible(line.text()), visible("> \x1b[31mok\x1b[0m "));
  // 2 for the prompt, 2 for "ok" and 1 for the padding.
  EXPECT_EQ(line.width(), 5);
}

// A line that begins with a spacing mark (U+302F, two columns, no base of its
// own) joins whatever the style puts before it, padding, the border's side or
// the margin, and comes out narrower than its parts; the block stays even,
// and so do blocks joined around it.
TEST(BlockRendering, ALineJoiningWhatIsPutBeforeItKeepsTheBlockEven) {
  // Each style puts something different before the text: a padding space, a space in a run of its
  // own, alignment fill, a border side, a margin, and at last several of these together.
  const Style styles[] = {
      Style().paddingLeft(1),
      Style().width(6).padding({1, 2, 0, 1}).underlineSpaces(true).strikethrough(true),
      Style().width(8).alignHorizontal(right),
      Style().border(normalBorder()),
      Style().margin({0, 2}),
      Style().border(normalBorder()).padding({0, 1}).margin({0, 1}),
  };
  // The mark is followed by a lone AF byte, which is not valid UTF-8. The literal is split because
  // a hex escape takes as many hex digits as follow, and would swallow the "ab".
  const std::string content =
      "\xE3\x80\xAF\xAF"
      "ab\nabcd";
  // Without a profile the mark stands right after plain spaces or glyphs; with true colour,
  // escapes can stand between them. Both must stay even.
  for (const auto profile : {colour::Profile::none, colour::Profile::trueColour}) {
    const Output output{.profile = profile, .darkBackground = true};
    for (const Style& s : styles) {
      const std::string rendered = s.render(output, content);
      const text::Block block = s.render(output, text::Block(content));
      const auto lines = text::splitLines(rendered);
      for (std::size_t i = 0; i < lines.size(); ++i) {
        // Compares with the first line rather than a fixed number, as what matters is an even
        // block, not how many columns the joined mark takes.
        EXPECT_EQ(text::displayWidth(lines[i]), text::displayWidth(lines[0])) << visible(rendered);
        // The carried width must also be the one measured after joining, not the sum of the parts.
        EXPECT_EQ(block.lineWidth(i), text::displayWidth(lines[i])) << visible(rendered);
      }
    }
  }
  // Joined, the same mark takes the end of the block or the fill before it.
  const std::string mark = "\xE3\x80\xAF";
  // The mark begins the second line, where it meets the fill after "d", then the first line, where
  // it meets "abc" directly, and last a block of a single line.
  const std::vector<std::vector<std::string>> pairs = {
      {"abc\nd", "x\n" + mark + "yz"}, {"abc\nd", mark + "yz\nx"}, {"abcdef", mark + "y"}};
  for (const auto& blocks : pairs) {
    // Start, middle and end, so that the fill stands after, around and before the smaller block.
    for (const double position : {0.0, 0.5, 1.0}) {
      const std::string beside = joinSideBySide(position, blocks);
      const std::string stacked = joinStacked(position, blocks);
      for (const std::string_view line : text::splitLines(beside)) {
        // Side by side, a line is as wide as both blocks together, even where the mark has joined
        // the block on its left.
        EXPECT_EQ(text::displayWidth(line), text::textWidth(blocks[0]) + text::textWidth(blocks[1]))
            << visible(beside);
      }
      for (const std::string_view line : text::splitLines(stacked)) {
        // Stacked, the wider block sets the width, and lines with fill before the mark must still
        // reach it.
        EXPECT_EQ(text::displayWidth(line), std::max(text::textWidth(blocks[0]), text::textWidth(blocks[1])))
            << visible(stacked);
      }
    }
  }
}

}  // namespace
}  // namespace vantor::style
