// Late terminal answers taken out of the input, read by read.

#include <vantor/term/answers.hpp>

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "term_test_support.hpp"

namespace vantor::term {
namespace {

using testing::visible;

struct FilterCase {
  const char* name;
  int colours;    // owed before
  int positions;  // owed before
  std::vector<std::string> reads;
  std::string input;  // what is left, after a final release
  int coloursLeft;
  int positionsLeft;
};

void PrintTo(const FilterCase& c, std::ostream* os) { *os << c.name; }

class LateAnswers : public ::testing::TestWithParam<FilterCase> {};

TEST_P(LateAnswers, AreDroppedAndTheKeysAroundThemKept) {
  const FilterCase& c = GetParam();
  OwedAnswers owed;
  owed.owe(c.colours, c.positions);
  AnswerFilter filter(owed);
  std::string input;
  for (const std::string& read : c.reads) input += filter.feed(read);
  input += filter.release();
  EXPECT_EQ(visible(input), visible(c.input));
  EXPECT_EQ(owed.colours(), c.coloursLeft);
  EXPECT_EQ(owed.positions(), c.positionsLeft);
  EXPECT_FALSE(filter.waiting());
}

const std::string kWhite = "\x1b]11;rgb:ffff/ffff/ffff\x1b\\";
const std::string kPosition = "\x1b[24;1R";

INSTANTIATE_TEST_SUITE_P(
    Inputs, LateAnswers,
    ::testing::Values(
        FilterCase{
            "nothingOwedPassesEverything", 0, 0, {kWhite + kPosition + "j"}, kWhite + kPosition + "j", 0, 0},
        FilterCase{"whole", 1, 1, {kWhite + kPosition}, "", 0, 0},
        FilterCase{"amongKeys", 1, 1, {"j" + kWhite + "k" + kPosition + "l"}, "jkl", 0, 0},
        FilterCase{"belEnds", 2, 0, {"\x1b]10;rgb:0000/0000/0000\a", "x"}, "x", 1, 0},
        FilterCase{
            "inPieces", 1, 1, {"\x1b]11;rgb:ff", "ff/ffff/", "ffff\x1b", "\\\x1b[24", ";1R"}, "", 0, 0},
        FilterCase{
            "aByteAtATime",
            1,
            1,
            {"\x1b", "]", "1", "1", ";", "r", "g", "b", ":", "0", "\a", "\x1b", "[", "2", ";", "3", "R"},
            "",
            0,
            0},
        // While a position is owed it is the report, not the key of that form.
        FilterCase{"positionWhileOwed", 0, 1, {"\x1b[1;2R"}, "", 0, 0},
        FilterCase{"positionOnlyWhileOwed", 1, 0, {"\x1b[1;2R"}, "\x1b[1;2R", 1, 0},
        FilterCase{"oneReportPerOwed", 0, 1, {kPosition + kPosition}, kPosition, 0, 0},
        // Keys that begin like an answer are held, then given back whole.
        FilterCase{"arrowKeys", 1, 1, {"\x1b[A\x1b[1;5A"}, "\x1b[A\x1b[1;5A", 1, 1},
        FilterCase{"altBracket", 1, 1, {"\x1b]", "x"}, "\x1b]x", 1, 1},
        FilterCase{"loneEscGivenUp", 1, 1, {"\x1b"}, "\x1b", 1, 1},
        FilterCase{"altKeyAfterEsc", 1, 1, {"\x1b\x1b[A"}, "\x1b\x1b[A", 1, 1},
        // An answer's form broken by a control byte: what follows is input.
        FilterCase{"brokenByAControl", 1, 0, {"\x1b]11;rgb\rj"}, "\rj", 1, 0},
        FilterCase{"endedByAnotherEsc", 1, 1, {"\x1b]11;rgb:0000/0000/0000" + kPosition + "j"}, "j", 0, 0},
        // No answer is that long: past the bound the rest is input.
        FilterCase{"tooLong", 1, 0, {"\x1b]11;" + std::string(300, 'a')}, std::string(49, 'a'), 1, 0}),
    [](const auto& param) { return std::string(param.param.name); });

// What may still become an answer waits; what cannot is given on at once.
TEST(AnswerFilter, HoldsOnlyWhatMayStillBecomeAnAnswer) {
  OwedAnswers owed;
  owed.owe(1, 1);
  AnswerFilter filter(owed);
  EXPECT_EQ(filter.feed("ab\x1b"), "ab");
  EXPECT_TRUE(filter.waiting());
  EXPECT_EQ(filter.held(), 1U);
  EXPECT_EQ(filter.feed("[24;"), "");
  EXPECT_TRUE(filter.waiting());
  EXPECT_EQ(filter.feed("x"), "\x1b[24;x");
  EXPECT_FALSE(filter.waiting());
  EXPECT_EQ(filter.feed("\x1b]11;rgb:00"), "");
  EXPECT_TRUE(filter.waiting()) << "an answer being dropped";
  EXPECT_EQ(filter.held(), 0U) << "is not held: its bytes are gone";
  EXPECT_EQ(filter.release(), "");
  EXPECT_EQ(filter.feed("00/0000"), "00/0000") << "given up: what comes after is input";
}

TEST(OwedAnswers, NeverBelowZero) {
  OwedAnswers owed;
  owed.colourArrived();
  owed.positionArrived();
  owed.owe(-3, 2);
  EXPECT_EQ(owed.colours(), 0);
  EXPECT_EQ(owed.positions(), 2);
  EXPECT_TRUE(owed.any());
}

}  // namespace
}  // namespace vantor::term
