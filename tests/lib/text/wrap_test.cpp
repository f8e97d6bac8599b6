/*
 * Checks wordWrap and hardWrap, alone and chained, by comparing their output with expected texts.
 * Rows of three tables flow through GoogleTest's value parameters into one small test body per
 * table, while two plain tests cover the bound on line width and the East Asian setting. Each body
 * first fixes that setting with a guard, because the widths of some characters depend on it, then
 * wraps. Most comparisons pass both sides through visible, so a mismatch is shown in the same form
 * for both.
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

using vantor::test_support::visible;

// One row of a table. The views point at string literals, which live as long as the program, so
// rows can be copied freely into the test parameters.
struct WrapCase {
  // Becomes the last part of the test's name, so it has to be unique within its table and use only
  // letters, digits and underscores.
  const char* name;
  std::string_view text;
  // Counted in display cells, not bytes; zero or less turns wrapping off.
  int limit;
  std::string_view expected;
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of
// WrapCase.
void PrintTo(const WrapCase& c, std::ostream* os) { *os << c.name; }

// A word moves to a new line only if it is narrower than the limit. With limit 5, "ab cdef" needs
// 7 cells and "cdef" has 4, so it moves; "world" has 5, so "hello world" stays whole for hardWrap
// to cut. A tab counts 4: "ab\tcd" is 2+4+2 = 8 and breaks at 5, where a single space would just
// fit.
const WrapCase kWordWraps[] = {
    {"fits", "hello world", 11, "hello world"},
    {"break_between_words", "hello world", 7, "hello\nworld"},
    {"word_exactly_the_limit_is_left_to_hard_wrap", "hello world", 5, "hello world"},
    {"several_lines", "a b c d", 3, "a b\nc d"},
    {"pending_spaces_dropped_at_break", "aaa    bbb", 5, "aaa\nbbb"},
    {"inner_spaces_kept", "a   b", 10, "a   b"},
    {"leading_spaces_kept", "  ab cd", 10, "  ab cd"},
    {"trailing_spaces_dropped", "abc   ", 10, "abc"},
    {"only_spaces", "   ", 5, ""},
    {"empty", "", 5, ""},
    {"word_as_wide_as_the_limit_stays_on_the_line", "hi extraordinary", 5, "hi extraordinary"},
    {"word_as_wide_as_the_limit_at_line_start", "hi there extraordinary", 8, "hi there extraordinary"},
    {"narrower_word_moves_whole", "ab cdef", 5, "ab\ncdef"},
    {"long_word_alone", "extraordinary", 5, "extraordinary"},
    {"dash_ends_word_and_stays", "well-known", 7, "well-\nknown"},
    {"dash_word_moves_whole", "foo bar-baz", 6, "foo\nbar-\nbaz"},
    {"dash_fits", "well-known", 10, "well-known"},
    {"existing_newlines_stay", "ab\ncd ef", 5, "ab\ncd ef"},
    {"empty_lines_stay", "ab\n\ncd", 5, "ab\n\ncd"},
    {"spaces_before_newline_kept_when_they_fit", "ab  \ncd", 10, "ab  \ncd"},
    {"escapes_take_no_room", "\x1b[1mhello\x1b[0m world", 7, "\x1b[1mhello\x1b[0m\nworld"},
    {"escape_inside_word", "ab \x1b[31mcd\x1b[0m", 4, "ab\n\x1b[31mcd\x1b[0m"},
    {"wide_characters", "\xE4\xB8\xAD\xE6\x96\x87 \xE4\xB8\xAD\xE6\x96\x87", 5,
     "\xE4\xB8\xAD\xE6\x96\x87\n\xE4\xB8\xAD\xE6\x96\x87"},
    {"tab_counts_four", "ab\tcd", 5, "ab\ncd"},
    {"space_counts_one", "ab cd", 5, "ab cd"},
    {"limit_zero_unchanged", "a b  ", 0, "a b  "},
    {"limit_negative_unchanged", "a b", -4, "a b"},
};

// Each table has a fixture of its own, since a shared one would run every table through every test
// body.
class WordWrap : public testing::TestWithParam<WrapCase> {};

TEST_P(WordWrap, Wraps) {
  // Named so that it lives to the end of the body; an unnamed guard would be gone before the wrap
  // call.
  const EastAsianGuard off(false);
  const WrapCase& c = GetParam();
  EXPECT_EQ(visible(wordWrap(c.text, c.limit)), visible(c.expected));
}

INSTANTIATE_TEST_SUITE_P(Wrap, WordWrap, testing::ValuesIn(kWordWraps),
                         [](const auto& p) { return std::string(p.param.name); });

// Spaces are dropped only at the start of a line that hardWrap itself began. In "ab\tcd" at 4, the
// tab gives four spaces: two fill the first line, two vanish before "cd". A character wider than
// the limit still gets a line, without an empty one before it. Literals are split after some hex
// escapes because a following "b" or "e" would be read as another hex digit.
const WrapCase kHardWraps[] = {
    {"fits", "abc", 3, "abc"},
    {"one_break", "abcdef", 3, "abc\ndef"},
    {"two_breaks", "abcdefg", 3, "abc\ndef\ng"},
    {"space_at_forced_start_dropped", "ab cd", 2, "ab\ncd"},
    {"all_leading_spaces_of_forced_line_dropped", "ab   cd", 2, "ab\ncd"},
    {"space_inside_line_kept", "a b", 2, "a \nb"},
    {"tab_becomes_four_spaces", "a\tb", 10, "a    b"},
    {"tab_spaces_wrap_like_spaces", "ab\tcd", 4, "ab  \ncd"},
    {"existing_newline_resets", "abc\nde", 3, "abc\nde"},
    {"leading_spaces_after_real_newline_kept", "abcd\n ef", 3, "abc\nd\n ef"},
    {"escapes_take_no_room", "\x1b[31mabcd\x1b[0m", 2, "\x1b[31mab\ncd\x1b[0m"},
    {"wide_breaks_before",
     "a\xE4\xB8\xAD"
     "b",
     2, "a\n\xE4\xB8\xAD\nb"},
    {"wide_wider_than_limit", "\xE4\xB8\xAD\xE4\xB8\xAD", 1, "\xE4\xB8\xAD\n\xE4\xB8\xAD"},
    {"combining_stays_on_line",
     "e\xCC\x81"
     "e\xCC\x81",
     1, "e\xCC\x81\ne\xCC\x81"},
    {"empty", "", 3, ""},
    {"limit_zero_unchanged", "a\tbcdef", 0, "a\tbcdef"},
};

class HardWrap : public testing::TestWithParam<WrapCase> {};

TEST_P(HardWrap, Wraps) {
  const EastAsianGuard off(false);
  const WrapCase& c = GetParam();
  EXPECT_EQ(visible(hardWrap(c.text, c.limit)), visible(c.expected));
}

INSTANTIATE_TEST_SUITE_P(Wrap, HardWrap, testing::ValuesIn(kHardWraps),
                         [](const auto& p) { return std::string(p.param.name); });

// Word wrap then hard wrap, as a style with a width does: no line is wider
// than the limit afterwards.
TEST(Wrap, WordThenHard) {
  const EastAsianGuard off(false);
  // In the first case "extraordinary" has 13 cells, so wordWrap leaves the line whole and hardWrap
  // fills it up: "hi ex", then 5, 5 and 1.
  const struct {
    std::string_view text;
    int limit;
    std::string_view expected;
  } cases[] = {
      {"hi extraordinary", 5, "hi ex\ntraor\ndinar\ny"},
      {"The quick brown fox jumps", 10, "The quick\nbrown fox\njumps"},
      {"\x1b[1mbold words here\x1b[0m", 6, "\x1b[1mbold\nwords\nhere\x1b[0m"},
  };
  for (const auto& c : cases) {
    const std::string out = hardWrap(wordWrap(c.text, c.limit), c.limit);
    EXPECT_EQ(visible(out), visible(c.expected));
    // This bound needs characters no wider than the limit: a 2-cell character at limit 1 would
    // exceed it, so such a case belongs in the hard wrap table.
    for (const auto line : splitLines(out)) EXPECT_LE(displayWidth(line), c.limit) << visible(line);
  }
}

// The same, on the cases of styled and wide text the markdown renderer
// wraps: control sequences never form a word, those among the spaces of a
// break stay on the line they end, and a cluster is never broken.
const WrapCase kWordThenHard[] = {
    {"spaces_at_the_end_of_the_text_go", "a  b   ", 7, "a  b"},
    {"breaks_at_spaces", "aa bb cc", 5, "aa bb\ncc"},
    {"spaces_at_the_break_go", "aa   bb", 4, "aa\nbb"},
    {"after_hyphen", "well-known", 6, "well-\nknown"},
    {"long_word_split", "abcdefgh", 3, "abc\ndef\ngh"},
    {"long_word_fills_the_line", "ab cdefgh", 4, "ab c\ndefg\nh"},
    {"leading_spaces_kept", "    abcdef", 6, "    ab\ncdef"},
    {"leading_spaces_that_leave_no_room_go", "      abc", 4, "\nabc"},
    {"line_breaks_stay", "aa bb\ncc dd", 3, "aa\nbb\ncc\ndd"},
    {"escapes_take_no_room", "\x1b[31maa\x1b[0m \x1b[32mbb\x1b[0m", 2,
     "\x1b[31maa\x1b[0m\n\x1b[32mbb\x1b[0m"},
    {"escapes_in_dropped_spaces_kept", "aa \x1b[0m bb", 3, "aa\x1b[0m\nbb"},
    {"escape_alone_between_spaces_is_no_word", "aa \x1b[0m bb", 6, "aa \x1b[0m bb"},
    {"wide_characters", "\xE4\xB8\xAD\xE6\x96\x87 \xE4\xB8\xAD", 4, "\xE4\xB8\xAD\xE6\x96\x87\n\xE4\xB8\xAD"},
    {"cluster_not_split", "ab\xF0\x9F\x91\xA9\xE2\x80\x8D\xF0\x9F\x92\xBB", 3,
     "ab\n\xF0\x9F\x91\xA9\xE2\x80\x8D\xF0\x9F\x92\xBB"},
    {"limit_zero_unchanged", "aa bb", 0, "aa bb"},
};

class WordThenHard : public testing::TestWithParam<WrapCase> {};

TEST_P(WordThenHard, Wraps) {
  const EastAsianGuard off(false);
  const WrapCase& c = GetParam();
  // The order matters: "well-known" at 6 breaks after the dash, but hardWrap first would cut it
  // into "well-k" and "nown". Leading spaces show both steps: before "abcdef" at 6 the word is too
  // wide to move and is cut, while before "abc" at 4 the word moves and leaves an empty first
  // line.
  EXPECT_EQ(visible(hardWrap(wordWrap(c.text, c.limit), c.limit)), visible(c.expected));
}

INSTANTIATE_TEST_SUITE_P(Wrap, WordThenHard, testing::ValuesIn(kWordThenHard),
                         [](const auto& p) { return std::string(p.param.name); });

TEST(Wrap, AmbiguousCharactersWrapWiderUnderEastAsianWidth) {
  // Three "¡": 3 cells narrow, 6 under East Asian width.
  const std::string_view text = "\xC2\xA1\xC2\xA1\xC2\xA1";
  {
    // The two guards sit in separate blocks so that their lifetimes never overlap.
    const EastAsianGuard off(false);
    EXPECT_EQ(hardWrap(text, 4), text);
  }
  {
    // Each character now takes 2 cells, so two fill the limit of 4 and the third starts a new
    // line.
    const EastAsianGuard on(true);
    EXPECT_EQ(visible(hardWrap(text, 4)), visible("\xC2\xA1\xC2\xA1\n\xC2\xA1"));
  }
}

}  // namespace
}  // namespace vantor::text
