/*
 * Checks column widths for single code points, lines and whole texts, with East Asian width off
 * and on. It also checks how that setting is decided from a switch and locale values, and whether
 * the generated table of ambiguous characters agrees with the Unicode data file. Functions without
 * a flag read the process-wide setting, so their tests hold an EastAsianGuard for each value. The
 * decision function takes its inputs as arguments, so no test here changes the environment.
 */
#include <gtest/gtest.h>

#include <fstream>
#include <ostream>
#include <regex>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "east_asian_guard.hpp"
#include "vantor/text/text.hpp"

namespace vantor::text {
namespace {

using testing_support::EastAsianGuard;

// The two widths differ only for an ambiguous character that takes a cell, which goes from 1 to 2.
struct RuneCase {
  const char* name;
  char32_t rune;
  int narrow;     // East Asian width off
  int eastAsian;  // East Asian width on
};

void PrintTo(const RuneCase& c, std::ostream* os) { *os << c.name; }

// Ambiguity matters only once a character has a width: U+00E9 goes from 1 to 2, while the soft
// hyphen and U+0301 are ambiguous and stay at 0. U+0080 and U+009F are the ends of the C1
// controls, and U+00A0 right after them is the first to take a column again.
const RuneCase kRunes[] = {
    {"latin_letter", U'A', 1, 1},
    {"space", U' ', 1, 1},
    {"tilde", U'~', 1, 1},
    {"nul", 0x00, 0, 0},
    {"tab", U'\t', 0, 0},
    {"newline", U'\n', 0, 0},
    {"unit_separator", 0x1F, 0, 0},
    {"delete", 0x7F, 0, 0},
    {"c1_first", 0x80, 0, 0},
    {"c1_last", 0x9F, 0, 0},
    {"no_break_space", 0xA0, 1, 1},
    {"soft_hyphen", 0xAD, 0, 0},  // ambiguous, yet always zero
    {"a_diaeresis", 0xE4, 1, 1},  // neutral
    {"copyright", 0xA9, 1, 1},    // neutral
    {"inverted_exclamation", 0xA1, 1, 2},
    {"degree", 0xB0, 1, 2},
    {"multiplication", 0xD7, 1, 2},
    {"e_acute", 0xE9, 1, 2},
    {"combining_acute", 0x301, 0, 0},  // ambiguous, but combining
    {"greek_alpha", 0x3B1, 1, 2},
    {"cyrillic_a", 0x410, 1, 2},
    {"hebrew_point", 0x5B0, 0, 0},
    {"zero_width_space", 0x200B, 0, 0},
    {"zero_width_joiner", 0x200D, 0, 0},
    {"variation_selector", 0xFE0F, 0, 0},
    {"byte_order_mark", 0xFEFF, 0, 0},
    {"ellipsis", 0x2026, 1, 2},
    {"circled_one", 0x2460, 1, 2},
    {"box_horizontal", 0x2500, 1, 2},
    {"white_smiling_face", 0x263A, 1, 1},  // neutral
    {"private_use", 0xE000, 1, 2},
    {"hangul_jamo_initial", 0x1100, 2, 2},
    {"ideographic_space", 0x3000, 2, 2},
    {"cjk_ideograph", 0x4E2D, 2, 2},
    {"hangul_syllable", 0xAC00, 2, 2},
    {"fullwidth_a", 0xFF21, 2, 2},
    {"halfwidth_katakana", 0xFF76, 1, 1},
    {"emoji_grinning", 0x1F600, 2, 2},
    {"emoji_thumbs_up", 0x1F44D, 2, 2},
    {"watch", 0x231A, 2, 2},
    {"cjk_extension_b", 0x20000, 2, 2},
};

class RuneWidth : public testing::TestWithParam<RuneCase> {};

TEST_P(RuneWidth, BothSettings) {
  const RuneCase& c = GetParam();
  // With an explicit flag the process-wide setting plays no part, so no guard is needed yet.
  EXPECT_EQ(runeWidth(c.rune, false), c.narrow);
  EXPECT_EQ(runeWidth(c.rune, true), c.eastAsian);
  {
    // The one-argument form reads the shared setting and must agree with the explicit form. Each
    // guard has its own block, so one value is undone before the next is set.
    const EastAsianGuard on(true);
    EXPECT_EQ(runeWidth(c.rune), c.eastAsian);
  }
  {
    const EastAsianGuard off(false);
    EXPECT_EQ(runeWidth(c.rune), c.narrow);
  }
}

INSTANTIATE_TEST_SUITE_P(Width, RuneWidth, testing::ValuesIn(kRunes),
                         [](const auto& p) { return std::string(p.param.name); });

struct LineCase {
  const char* name;
  std::string_view line;
  int narrow;
  int eastAsian;
};

void PrintTo(const LineCase& c, std::ostream* os) { *os << c.name; }

// In the ambiguous row the ellipsis and U+00A1 double but the space between them does not: 1 + 1 +
// 1 = 3 becomes 2 + 1 + 2 = 5. Tabs and newlines count as zero here, so a caller that shows a tab
// as blanks has to replace it before measuring.
const LineCase kLines[] = {
    {"empty", "", 0, 0},
    {"ascii", "hello", 5, 5},
    {"styled", "\x1b[1;31mhi\x1b[0m", 2, 2},
    {"only_escapes", "\x1b[1m\x1b[0m", 0, 0},
    {"true_colour", "\x1b[38;2;37;160;101mGroceries\x1b[0m", 9, 9},
    {"unterminated_escape", "ab\x1b[12", 2, 2},
    {"wide", "\xE4\xB8\xAD\xE6\x96\x87", 4, 4},
    {"wide_and_styled", "\x1b[7m\xE4\xB8\xAD\x1b[0mx", 3, 3},
    {"combining", "e\xCC\x81", 1, 1},
    {"emoji", "\xF0\x9F\x98\x80!", 3, 3},
    {"ambiguous", "\xE2\x80\xA6 \xC2\xA1", 3, 5},
    {"controls", "a\tb\r\x7F", 2, 2},
    {"newline_counts_zero", "a\nb", 2, 2},
    {"invalid_bytes_one_each", "a\xFF\xC3z", 4, 4},
    {"soft_hyphen", "co\xC2\xADop", 4, 4},
};

class LineWidth : public testing::TestWithParam<LineCase> {};

// displayWidth has no flag in these calls, so the guards are the only way to choose the setting.
TEST_P(LineWidth, BothSettings) {
  const LineCase& c = GetParam();
  {
    const EastAsianGuard off(false);
    EXPECT_EQ(displayWidth(c.line), c.narrow);
  }
  {
    const EastAsianGuard on(true);
    EXPECT_EQ(displayWidth(c.line), c.eastAsian);
  }
}

INSTANTIATE_TEST_SUITE_P(Width, LineWidth, testing::ValuesIn(kLines),
                         [](const auto& p) { return std::string(p.param.name); });

// The width is that of the widest line and the height is the number of newlines plus one. So
// "abc\n" has height 2 with an empty last line, and even an empty text has height 1 and one empty
// line. Splitting leaves the control sequences in the lines, though they add no width.
TEST(Width, TextWidthHeightAndLines) {
  const EastAsianGuard off(false);
  const struct {
    std::string_view text;
    int width;
    int height;
    std::vector<std::string_view> lines;
  } cases[] = {
      {"", 0, 1, {""}},
      {"abc", 3, 1, {"abc"}},
      {"a\nbcd\nef", 3, 3, {"a", "bcd", "ef"}},
      {"abc\n", 3, 2, {"abc", ""}},
      {"\n", 0, 2, {"", ""}},
      {"\x1b[1mab\x1b[0m\n\xE4\xB8\xAD\xE4\xB8\xAD", 4, 2, {"\x1b[1mab\x1b[0m", "\xE4\xB8\xAD\xE4\xB8\xAD"}},
      {"x\n\nyy", 2, 3, {"x", "", "yy"}},
  };
  for (const auto& c : cases) {
    // PrintToString escapes newlines and control bytes, so a failure message stays on one line and
    // does not style the terminal.
    const std::string shown = testing::PrintToString(std::string(c.text));
    EXPECT_EQ(textWidth(c.text), c.width) << shown;
    EXPECT_EQ(textHeight(c.text), c.height) << shown;
    EXPECT_EQ(splitLines(c.text), c.lines) << shown;
  }
}

// The values stand in order of precedence: the switch first, then LC_ALL, LC_CTYPE and LANG. An
// empty one is passed over.
struct LocaleCase {
  const char* name;
  std::string_view switchValue, lcAll, lcCtype, lang;
  bool expected;
};

void PrintTo(const LocaleCase& c, std::ostream* os) { *os << c.name; }

// A switch that is not empty settles it alone, and only "1" means on. Otherwise the first locale
// value that is not empty decides. With UTF-8 the language must be Japanese, Korean or Chinese; a
// multibyte East Asian charset is enough in any language; a single-byte charset or none at all
// means off. The modifier cjk_narrow turns it off in any case of letters, and another is dropped:
// "zh_CN.UTF-8@euro" is judged as "zh_CN.UTF-8" and gives true.
const LocaleCase kLocales[] = {
    {"switch_on", "1", "", "", "", true},
    {"switch_on_beats_c", "1", "C", "", "", true},
    {"switch_zero_beats_locale", "0", "ja_JP.UTF-8", "", "", false},
    {"switch_other_value_is_off", "true", "ja_JP.UTF-8", "", "", false},
    {"switch_two_is_off", "2", "zh_CN.GB2312", "", "", false},
    {"nothing_set", "", "", "", "", false},
    {"posix", "", "POSIX", "", "", false},
    {"c", "", "C", "", "", false},
    {"c_utf8", "", "C.UTF-8", "", "", false},
    {"c_dash", "", "C-UTF-8", "", "", false},
    {"ja_utf8", "", "ja_JP.UTF-8", "", "", true},
    {"ja_utf8_lower", "", "ja_JP.utf8", "", "", true},
    {"ko_utf8", "", "ko_KR.UTF-8", "", "", true},
    {"zh_utf8", "", "zh_TW.UTF-8", "", "", true},
    {"en_utf8", "", "en_US.UTF-8", "", "", false},
    {"de_utf8", "", "de_DE.utf8", "", "", false},
    {"zh_gb2312", "", "zh_CN.GB2312", "", "", true},
    {"ko_euckr", "", "ko_KR.eucKR", "", "", true},
    {"ja_eucjp", "", "ja_JP.eucJP", "", "", true},
    {"zh_big5", "", "zh_TW.Big5", "", "", true},
    {"ja_sjis_no_territory", "", "ja.SJIS", "", "", true},
    {"multibyte_not_utf8_any_language", "", "en_US.eucJP", "", "", true},
    {"single_byte_charset", "", "en_US.ISO-8859-1", "", "", false},
    {"ja_single_byte_charset", "", "ja_JP.ISO-8859-1", "", "", false},
    {"cjk_narrow", "", "ja_JP.UTF-8@cjk_narrow", "", "", false},
    {"cjk_narrow_any_case", "", "zh_CN.GB2312@CJK_NARROW", "", "", false},
    {"other_modifier_removed", "", "zh_CN.UTF-8@euro", "", "", true},
    {"other_modifier_on_single_byte", "", "en_US.ISO-8859-15@euro", "", "", false},
    {"no_charset", "", "ja_JP", "", "", false},
    {"bare_charset_name", "", "sjis", "", "", true},
    {"bare_utf8_not_cjk", "", "UTF-8", "", "", false},
    {"lc_ctype_when_lc_all_empty", "", "", "ja_JP.UTF-8", "en_US.UTF-8", true},
    {"lang_when_others_empty", "", "", "", "ko_KR.eucKR", true},
    {"lc_all_wins_over_lc_ctype", "", "C", "ja_JP.UTF-8", "", false},
    {"lc_all_wins_over_lang", "", "en_US.UTF-8", "", "ja_JP.UTF-8", false},
    {"lc_ctype_wins_over_lang", "", "", "en_US.UTF-8", "zh_CN.GB2312", false},
};

class EastAsianDecision : public testing::TestWithParam<LocaleCase> {};

TEST_P(EastAsianDecision, FromSwitchAndLocale) {
  const LocaleCase& c = GetParam();
  EXPECT_EQ(eastAsianWidthFor(c.switchValue, c.lcAll, c.lcCtype, c.lang), c.expected);
}

INSTANTIATE_TEST_SUITE_P(Width, EastAsianDecision, testing::ValuesIn(kLocales),
                         [](const auto& p) { return std::string(p.param.name); });

// Every character of the Unicode data file agrees with the widths: ambiguous
// ones that take a cell take two under East Asian width, all others keep their
// width. The data file is the one the table was generated from, kept in the
// tree (tests/data/unicode).
TEST(Width, AmbiguousTableMatchesUnicodeData) {
  // VANTOR_SOURCE_DIR has to be defined by the build as a string literal, since it is joined to
  // the path by literal concatenation.
  std::ifstream data(VANTOR_SOURCE_DIR "/tests/data/unicode/EastAsianWidth.txt");
  ASSERT_TRUE(data) << "tests/data/unicode/EastAsianWidth.txt missing";
  std::stringstream whole;
  whole << data.rdbuf();
  const std::string text = whole.str();

  std::ifstream inc(VANTOR_SOURCE_DIR "/lib/text/src/east_asian_ambiguous.inc");
  ASSERT_TRUE(inc) << "generated table missing";
  std::stringstream incText;
  incText << inc.rdbuf();
  std::smatch m;
  // The match object keeps iterators into the string it searched, so the text needs a named
  // variable that outlives the match.
  const std::string incWhole = incText.str();
  ASSERT_TRUE(std::regex_search(incWhole, m, std::regex(R"(Unicode ([0-9.]+))")));
  // The version is copied out because the next search overwrites m.
  const std::string tableVersion = m[1];
  ASSERT_TRUE(std::regex_search(text, m, std::regex(R"(EastAsianWidth-([0-9.]+)\.txt)")));
  // Stopping here names the real cause; a version gap would otherwise show up as scattered width
  // mismatches.
  ASSERT_EQ(m[1], tableVersion) << "the table was generated from another Unicode version";

  // One flag for each code point from 0 to U+10FFFF, so a code point is its own index.
  std::vector<bool> ambiguous(0x110000, false);
  std::istringstream lines(text);
  std::string line;
  // Matches a single code point or a range whose class is exactly A. The word boundary keeps out a
  // longer class name that begins with A, and comments and other classes do not match.
  const std::regex entry(R"(^([0-9A-F]{4,6})(?:\.\.([0-9A-F]{4,6}))?\s*;\s*A\b)");
  int entries = 0;
  while (std::getline(lines, line)) {
    if (!std::regex_search(line, m, entry)) continue;
    const unsigned long first = std::stoul(m[1], nullptr, 16);
    // A line such as "00A1;A" has no second group. Converting the empty group would make stoul
    // throw, so the range then ends where it begins.
    const unsigned long last = m[2].matched ? std::stoul(m[2], nullptr, 16) : first;
    for (unsigned long cp = first; cp <= last; ++cp) ambiguous[cp] = true;
    ++entries;
  }
  // If the file's layout changed and the pattern no longer matched, almost no flag would be set;
  // this stops the test before the comparison.
  ASSERT_GT(entries, 100);

  int mismatches = 0;
  for (char32_t cp = 0; cp < 0x110000; ++cp) {
    // Surrogates are code points but not characters, so their widths are not compared.
    if (cp >= 0xD800 && cp <= 0xDFFF) continue;
    const int narrow = runeWidth(cp, false);
    const int wide = runeWidth(cp, true);
    // An ambiguous character doubles only from 1: U+00A1 is expected to be 2, while U+0301 has
    // width 0 and keeps it.
    const int expected = ambiguous[cp] && narrow == 1 ? 2 : narrow;
    // The counter moves only on a mismatch, because && skips its right side otherwise. The first
    // ten are reported one by one, which keeps a badly wrong table from flooding the output, and
    // the rest still count towards the total below.
    if (wide != expected && ++mismatches <= 10) {
      ADD_FAILURE() << std::hex << "U+" << static_cast<unsigned>(cp) << ": " << wide
                    << " under East Asian width, " << narrow << " without";
    }
  }
  EXPECT_EQ(mismatches, 0);
}

}  // namespace
}  // namespace vantor::text
