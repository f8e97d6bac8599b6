// Outside text made fit to show: what is replaced, what stays, and where
// matched offsets land in the result.

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include <vantor/text/text.hpp>

namespace vantor::text {
namespace {

using namespace std::string_literals;

// Two tables and one separate test feed outside text through the code that makes it fit to show.
// The first table gives printable a text alone, the second gives showLine a text, a column width
// and byte offsets, and the test between them checks that printable carries offsets along. In both
// tables the row's name becomes the test's name, so names must differ and hold only letters,
// digits and underscores.
struct Case {
  std::string name;
  std::string in;
  std::string out;
};

class PrintableTest : public ::testing::TestWithParam<Case> {};

TEST_P(PrintableTest, ReplacesWhatATerminalWouldActOnOneForOne) {
  EXPECT_EQ(printable(GetParam().in), GetParam().out);
}

// Bytes that are not UTF-8 are replaced one by one, so e2 82 before an x gives two U+FFFD, while
// the valid pair c2 9b is one character and gives one. The s suffix keeps the text after the NUL,
// where a plain literal would end.
INSTANTIATE_TEST_SUITE_P(
    Texts, PrintableTest,
    ::testing::Values(
        Case{"Plain", "src/main.cpp", "src/main.cpp"}, Case{"Empty", "", ""},
        Case{"WideAndCombiningStay", "\u6f22 e\u0301 \U0001F600", "\u6f22 e\u0301 \U0001F600"},
        Case{"TabIsABlank", "a\tb", "a b"},
        Case{"EscapeSequenceShownNotActedOn", "\x1b]0;title\x07\x1b[2J", "\uFFFD]0;title\uFFFD\uFFFD[2J"},
        Case{"NulAndCarriageReturn", "a\0b\r"s, "a\uFFFDb\uFFFD"},
        Case{"DeleteAndC1", "\x7f\xc2\x9b", "\uFFFD\uFFFD"},
        Case{"InvalidBytesEachOne", "\xff\xfe\x80", "\uFFFD\uFFFD\uFFFD"},
        Case{"TruncatedCharacter", "\xe2\x82x", "\uFFFD\uFFFDx"},
        Case{"Surrogate", "\xed\xa0\x80", "\uFFFD\uFFFD\uFFFD"},
        // Characters that would show other text than the bytes hold.
        Case{"BidirectionalControls", "a\u202Eb\u202Ac\u2066d\u2069e\u2067f\u202Dg",
             "a\uFFFDb\uFFFDc\uFFFDd\uFFFDe\uFFFDf\uFFFDg"},
        Case{"SeparatorsAndInvisibles", "a\u2028b\u2029c\u200Bd\uFEFFe", "a\uFFFDb\uFFFDc\uFFFDd\uFFFDe"},
        Case{"TagCharacters", "\U0001F3F4\U000E0067\U000E0062\U000E007F", "\U0001F3F4\uFFFD\uFFFD\uFFFD"},
        // The joiner and the variation selectors make emoji.
        Case{"JoinerAndSelectorsStay", "\U0001F469\u200D\U0001F4BB \u2764\uFE0F",
             "\U0001F469\u200D\U0001F4BB \u2764\uFE0F"}),
    [](const ::testing::TestParamInfo<Case>& param) { return param.param.name; });

TEST(PrintableTest, MovesOffsetsToTheCharactersTheyBegin) {
  // W e i ß(2 bytes) 0xff w u r s t: 0xff at 5 becomes three bytes.
  const std::string text = "Wei\xc3\x9f\xffwurst";
  const std::vector<std::uint32_t> offsets{0, 4, 5, 6, 10, 40};
  // The 99 must be gone afterwards: the call replaces what the vector held and does not append to
  // it.
  std::vector<std::uint32_t> moved{99};
  EXPECT_EQ(printable(text, offsets, moved), "Wei\xc3\x9f\uFFFDwurst");
  // The sharp s keeps its two bytes, so 5 stays 5. The bad byte there grows from one to three,
  // which moves 6 to 8 and 10 to 12.
  EXPECT_EQ(moved, (std::vector<std::uint32_t>{0, 5, 8, 12}))
      << "4 is inside the sharp s and 40 past the end: both dropped";
}

// A row of outside text: made printable and cut in one walk, read only as
// far as the row shows, a character keeping at most kClusterShown code
// points.
struct ShowCase {
  std::string name;
  std::string in;
  // Columns the row may take, the tail included: "alphabet soup" at 6 keeps five letters and the
  // ellipsis.
  int width;
  std::vector<std::uint32_t> offsets;
  std::string out;
  // Can be less than the width: with 4 columns a second wide character would leave no room for the
  // tail, so the row ends at 3.
  int columns;
  std::vector<std::uint32_t> moved;
};

class ShowLineTest : public ::testing::TestWithParam<ShowCase> {};

TEST_P(ShowLineTest, ShowsWhatTheRowCanShow) {
  const ShowCase& c = GetParam();
  std::vector<std::uint32_t> moved{99};
  const Line shown = showLine(c.in, c.width, c.offsets, moved);
  EXPECT_EQ(shown.text, c.out);
  EXPECT_EQ(shown.width, c.columns);
  EXPECT_EQ(moved, c.moved);
  // Measuring the result afresh must give the width that showLine counted on its way.
  EXPECT_EQ(displayWidth(shown.text), shown.width);
}

// Each U+0301 takes two bytes and no column, so after "a" and 100 marks the "b" begins at byte
// 201. With 31 marks kept it begins at 63.
std::string marks(int count) {
  std::string out;
  for (int i = 0; i < count; ++i) out += "\u0301";
  return out;
}

// The "\xff" stands apart from "ab" because a hex escape would otherwise take in the letters a and
// b. Offsets in the part cut off are dropped, as 9 is in "alphabet soup".
INSTANTIATE_TEST_SUITE_P(
    Rows, ShowLineTest,
    ::testing::Values(ShowCase{"Fits", "alpha", 10, {0, 4}, "alpha", 5, {0, 4}},
                      ShowCase{"CutWithTheTail", "alphabet soup", 6, {0, 2, 9}, "alpha\u2026", 6, {0, 2}},
                      ShowCase{"ControlsReplacedThenCut", "a\x1b[2Jbc", 4, {0, 5}, "a\uFFFD[\u2026", 4, {0}},
                      ShowCase{"InvalidByteMovesTheOffsetsAfterIt",
                               "\xff"
                               "ab",
                               5,
                               {1, 2},
                               "\uFFFDab",
                               3,
                               {3, 4}},
                      ShowCase{"WideCutBeforeTheTail", "\u6f22\u5b57\u6f22", 4, {3}, "\u6f22\u2026", 3, {}},
                      ShowCase{"ACharacterKeepsAFewOfItsMarks",
                               "a" + marks(100) + "b",
                               10,
                               {0, 201},
                               "a" + marks(31) + "b",
                               2,
                               {0, 63}},
                      ShowCase{"ALineGoingOnPastWhatTheRowReadsIsCut",
                               "a" + marks(1000) + "b",
                               5,
                               {0, 2001},
                               "a" + marks(31) + "\u2026",
                               2,
                               {0}}),
    [](const ::testing::TestParamInfo<ShowCase>& param) { return param.param.name; });

}  // namespace
}  // namespace vantor::text
