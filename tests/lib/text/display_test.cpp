/*
 * Checks how many terminal columns a text takes, how long the control sequence at the front of a
 * text is, and how a text divides into units with a length, a width and a control flag. Two tables
 * drive parameterized tests, one row per test, while the other tests spell out their inputs. A
 * hyperlink is also cut and wrapped to compare those operations with the width rule. Ambiguous
 * characters change width with a setting, so several tests hold an EastAsianGuard while they
 * measure.
 */
#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <string_view>

#include "east_asian_guard.hpp"
#include "vantor/text/text.hpp"
#include "visible.hpp"

namespace vantor::text {
namespace {

using testing_support::EastAsianGuard;

struct WidthCase {
  // Becomes part of the test's name, so it must be unique within the table and hold only letters,
  // digits and underscores.
  const char* name;
  std::string_view text;
  int width;
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of
// WidthCase; without it a failure would dump the struct's raw bytes.
void PrintTo(const WidthCase& c, std::ostream* os) { *os << c.name; }

// Sequences count nothing even when cut short: an unterminated title swallows the rest, leaving 2
// for "ab", while a control byte ends a broken CSI and the "x" after it still counts 1. Regional
// indicators pair from the left, so four make two flags, 2 + 2 = 4. Each undecodable byte takes
// one column.
const WidthCase kWidths[] = {
    {"empty", "", 0},
    {"ascii", "Vantor", 6},
    {"sgr_run", "\x1b[38;5;252mTest\x1b[0m", 4},
    {"private_csi", "\x1b[?25lok\x1b[?25h", 2},
    {"osc8_link_bel", "\x1b]8;;https://example.com/a?b=c\aLink\x1b]8;;\a", 4},
    {"osc8_link_st", "\x1b]8;;https://example.com\x1b\\Link\x1b]8;;\x1b\\", 4},
    {"osc_title_unterminated", "ab\x1b]0;a title that never ends", 2},
    {"charset_designation", "\x1b(Bx", 1},
    {"csi_broken_by_control", "\x1b[12\x01x", 1},
    {"lone_escape_at_end", "a\x1b", 1},
    {"zwj_emoji_sequence", "\xF0\x9F\x91\xA9\xE2\x80\x8D\xF0\x9F\x92\xBB", 2},  // woman, ZWJ, laptop
    {"family_of_four",
     "\xF0\x9F\x91\xA8\xE2\x80\x8D\xF0\x9F\x91\xA9\xE2\x80\x8D"  // man, woman,
     "\xF0\x9F\x91\xA7\xE2\x80\x8D\xF0\x9F\x91\xA6",             // girl, boy
     2},
    {"flag", "\xF0\x9F\x87\xA9\xF0\x9F\x87\xAA", 2},                                       // D E
    {"two_flags", "\xF0\x9F\x87\xA9\xF0\x9F\x87\xAA\xF0\x9F\x87\xAB\xF0\x9F\x87\xB7", 4},  // D E F R
    {"emoji_presentation", "\xE2\x9D\xA4\xEF\xB8\x8F", 2},                                 // heart, VS16
    {"keycap", "#\xEF\xB8\x8F\xE2\x83\xA3", 2},                                            // #, VS16, keycap
    {"presentation_after_a_space_changes_nothing", " \xEF\xB8\x8F", 1},
    {"presentation_after_a_letter_changes_nothing", "a\xEF\xB8\x8F", 1},
    {"skin_tone", "\xF0\x9F\x91\x8B\xF0\x9F\x8F\xBD", 2},  // wave, medium
    {"combining_accent", "e\xCC\x81t\xC3\xA9", 3},         // e + U+0301, é
    {"wide_cjk", "\xE4\xB8\xAD\xE6\x96\x87", 4},
    {"invalid_bytes", "a\xFF\xC3", 3},
    {"controls_take_nothing", "a\tb\r\nc", 3},
    {"escape_splits_a_cluster", "e\x1b[1m\xCC\x81", 1},
};

class DisplayWidthTest : public ::testing::TestWithParam<WidthCase> {};

TEST_P(DisplayWidthTest, CountsColumnsAsShown) {
  const EastAsianGuard narrow(false);
  EXPECT_EQ(displayWidth(GetParam().text), GetParam().width) << test_support::visible(GetParam().text);
}

INSTANTIATE_TEST_SUITE_P(Texts, DisplayWidthTest, ::testing::ValuesIn(kWidths),
                         [](const auto& param) { return std::string(param.param.name); });

TEST(DisplayWidthTest, AmbiguousCharactersFollowTheEastAsianSetting) {
  const std::string_view text = "\xC2\xB1\xCC\x81";  // ± with a combining accent: one cluster
  {
    // The inner scope ends this guard before the wide one is constructed, so the two settings
    // never overlap.
    const EastAsianGuard narrow(false);
    EXPECT_EQ(displayWidth(text), 1);
  }
  const EastAsianGuard wide(true);
  EXPECT_EQ(displayWidth(text), 2);
}

// Measuring, cutting and wrapping take one rule: a hyperlink's address is a
// control sequence everywhere, so no part of it is ever counted, cut or
// moved to a line of its own.
TEST(DisplayWidthTest, CuttingAndWrappingMeasureAsDisplayWidthDoes) {
  const std::string open = "\x1b]8;;https://example.com/a-b\x1b\\";
  const std::string close = "\x1b]8;;\x1b\\";
  const std::string link = open + "Link" + close;
  EXPECT_EQ(displayWidth(link), 4);
  EXPECT_EQ(cutLine(link, 2), open + "Li");
  EXPECT_EQ(truncate(link, 4), open + "Lin\u2026");
  EXPECT_EQ(truncateLine(link, 4).width, 4);
  // "see " and "Link" take 4 + 4 = 8 columns and just fit; the space before "now" is dropped at
  // the break.
  EXPECT_EQ(wordWrap("see " + link + " now", 8), "see " + link + "\nnow");
  // The opening sequence stays with the first piece and the closing one with the last, neither
  // using up any of the 2 columns.
  EXPECT_EQ(hardWrap(link, 2), open + "Li\nnk" + close);
}

struct SequenceCase {
  const char* name;
  std::string_view bytes;
  std::size_t length;
};

void PrintTo(const SequenceCase& c, std::ostream* os) { *os << c.name; }

// A length of 0 means the text does not start with an escape. A broken sequence stops before the
// byte that breaks it: ESC, "[" and "3" give 3, leaving the newline out. An unterminated one runs
// to the end of the text.
const SequenceCase kSequences[] = {
    {"not_escape", "abc", 0},
    {"empty", "", 0},
    {"lone_escape", "\x1b", 1},
    {"sgr", "\x1b[38;5;228;48;5;63;1mX", 21},
    {"csi_private_and_intermediate", "\x1b[?1049h", 8},
    {"csi_tilde_final", "\x1b[200~x", 6},
    {"csi_unterminated", "\x1b[38;5", 6},
    {"csi_broken_by_newline", "\x1b[3\nx", 3},
    {"osc_bel", "\x1b]11;?\aX", 7},
    {"osc_st", "\x1b]11;rgb:0000/0000/0000\x1b\\X", 25},
    {"osc_broken_by_other_escape", "\x1b]8;;x\x1b[0m", 6},
    {"dcs_st", "\x1bPq#0\x1b\\", 7},
    {"two_byte",
     "\x1b"
     "7x",
     2},
    {"intermediate", "\x1b(0x", 3},
    {"escape_then_control", "\x1b\x01", 1},
};

class ControlSequenceTest : public ::testing::TestWithParam<SequenceCase> {};

TEST_P(ControlSequenceTest, LengthAtTheFront) {
  EXPECT_EQ(controlSequenceLength(GetParam().bytes), GetParam().length);
}

INSTANTIATE_TEST_SUITE_P(Sequences, ControlSequenceTest, ::testing::ValuesIn(kSequences),
                         [](const auto& param) { return std::string(param.param.name); });

TEST(DisplayUnitTest, UnitsCoverTheTextInOrder) {
  const EastAsianGuard narrow(false);
  // ... CR LF, a prepended character with the ASCII letter it joins (U+0600
  // "a"), a byte that is no UTF-8.
  const std::string text =
      "a\x1b[1m\xF0\x9F\x91\xA9\xE2\x80\x8D\xF0\x9F\x92\xBB\r\n\xD8\x80"
      "a\xFF";
  struct Expected {
    std::size_t length;
    int width;
    bool control;
  };
  // The emoji sequence is 4 + 3 + 4 = 11 bytes in one unit of 2 columns. CR LF is one unit without
  // width, yet not flagged as control, unlike the escape sequence before it.
  const Expected expected[] = {{1, 1, false}, {4, 0, true},  {11, 2, false},
                               {2, 0, false}, {3, 1, false}, {1, 1, false}};
  std::string_view rest = text;
  for (const Expected& e : expected) {
    const DisplayUnit unit = nextDisplayUnit(rest);
    EXPECT_EQ(unit.length, e.length);
    EXPECT_EQ(unit.width, e.width);
    EXPECT_EQ(unit.control, e.control);
    // Stepping by the reported length means one wrong length shifts every later unit.
    rest.remove_prefix(unit.length);
  }
  EXPECT_TRUE(rest.empty());
  // Empty text yields length 0, so a loop over units must stop on empty input itself or it would
  // never advance.
  EXPECT_EQ(nextDisplayUnit("").length, 0U);
}

}  // namespace
}  // namespace vantor::text
