/*
 * Checks how lines are cut and shortened by display columns instead of bytes. Two tables give
 * exact expected bytes for cutLine and truncate, and a last test holds both, together with
 * wrapping, to general rules over generated lines. Each test first sets the East Asian width mode
 * through a guard, because the width of ambiguous characters, the ellipsis among them, depends on
 * it.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <iterator>
#include <ostream>
#include <string>
#include <string_view>

#include "east_asian_guard.hpp"
#include "vantor/text/text.hpp"
#include "visible.hpp"

namespace vantor::text {
namespace {

using testing_support::EastAsianGuard;

// Escapes shown visibly on failure.
using vantor::test_support::visible;

// A macro, so that a failure is reported at the line of the test using it.
#define EXPECT_BYTES(actual, expected) EXPECT_EQ(visible(actual), visible(expected))

struct CutCase {
  const char* name;
  std::string_view line;
  int cells;
  std::string_view expected;
};

// Must stay in the namespace of CutCase: gtest finds it through the argument's type and then
// prints the case's name instead of its raw bytes.
void PrintTo(const CutCase& c, std::ostream* os) { *os << c.name; }

// Escapes take no columns and are kept up to the first character that is dropped. A reset is added
// only when text was removed while a style was in effect. In "ab\x1b[31mcd" at 2, a and b fill the
// columns, the colour is still copied, c does not fit, and the open colour brings the reset. At 5
// columns a styled "hello" loses nothing and gets none. A two-column character that would straddle
// the limit is left out, so three columns may hold only two.
const CutCase kCuts[] = {
    {"plain_cut", "hello", 3, "hel"},
    {"plain_exact", "hello", 5, "hello"},
    {"plain_wider_limit", "hello", 9, "hello"},
    {"zero", "hello", 0, ""},
    {"negative_like_zero", "hello", -3, ""},
    {"empty", "", 4, ""},
    {"inside_styled_run_resets", "\x1b[1mhello\x1b[0m", 3, "\x1b[1mhel\x1b[0m"},
    {"styled_run_closed_before_cut", "\x1b[1mhe\x1b[0mllo", 3, "\x1b[1mhe\x1b[0ml"},
    {"styled_but_nothing_removed", "\x1b[1mhello", 5, "\x1b[1mhello"},
    {"styled_but_only_reset_removed_none", "\x1b[1mhello\x1b[0m", 5, "\x1b[1mhello\x1b[0m"},
    {"sequence_before_dropped_char_kept", "ab\x1b[31mcd", 2, "ab\x1b[31m\x1b[0m"},
    {"short_reset_form", "\x1b[31mred\x1b[m blue", 5, "\x1b[31mred\x1b[m b"},
    {"colour_then_cut", "\x1b[38;5;196mred\x1b[0m", 2, "\x1b[38;5;196mre\x1b[0m"},
    {"reset_then_attribute", "\x1b[0;1mabc", 1, "\x1b[0;1ma\x1b[0m"},
    {"attribute_switched_off_by_reset", "\x1b[1m\x1b[0mabc", 1, "\x1b[1m\x1b[0ma"},
    {"other_sequence_no_reset", "\x1b[2Kabc", 1, "\x1b[2Ka"},
    {"wide_does_not_fit", "\xE4\xB8\xAD\xE6\x96\x87\xE5\xAD\x97", 3, "\xE4\xB8\xAD"},
    {"wide_fits_exactly", "\xE4\xB8\xAD\xE6\x96\x87\xE5\xAD\x97", 4, "\xE4\xB8\xAD\xE6\x96\x87"},
    {"combining_stays_with_base", "e\xCC\x81x", 1, "e\xCC\x81"},
    {"zero_cells_keeps_zero_width",
     "\xCC\x81"
     "ab",
     0, "\xCC\x81"},
};

class CutLine : public testing::TestWithParam<CutCase> {};

TEST_P(CutLine, Keeps) {
  const EastAsianGuard off(false);
  const CutCase& c = GetParam();
  EXPECT_BYTES(cutLine(c.line, c.cells), c.expected);
}

// The case name becomes part of the test's name, so names must be unique and use only letters,
// digits and underscores.
INSTANTIATE_TEST_SUITE_P(Cut, CutLine, testing::ValuesIn(kCuts),
                         [](const auto& p) { return std::string(p.param.name); });

// The line and the expected text own their bytes because several cases build them from
// temporaries, which a string_view would outlive.
struct TruncateCase {
  const char* name;
  std::string line;
  int width;
  std::string_view tail;
  std::string expected;
};

void PrintTo(const TruncateCase& c, std::ostream* os) { *os << c.name; }

// Defined before the table, whose entries copy it while they are initialised.
const std::string kEllipsis = "\xE2\x80\xA6";

// A negative width keeps the line, and zero gives the tail alone. Otherwise a line narrower than
// the width stays whole, even where the tail would not have fitted beside it: "hello" at 7 with
// "..." is unchanged. Any other line is cut to the width less the tail's: "hello!!" at 7 keeps 7 -
// 3 = 4 columns, giving "hell...". A style still open at the cut is reset after the tail, so the
// tail is shown in that style.
const TruncateCase kTruncates[] = {
    {"negative_keeps_all", "hello", -1, kEllipsis, "hello"},
    {"very_negative_keeps_all", "\x1b[1mhello", -50, kEllipsis, "\x1b[1mhello"},
    {"zero_is_tail_alone", "hello", 0, kEllipsis, kEllipsis},
    {"zero_styled_is_tail_alone", "\x1b[31mhello", 0, kEllipsis, kEllipsis},
    {"zero_empty_is_tail", "", 0, kEllipsis, kEllipsis},
    {"empty_stays_empty", "", 3, kEllipsis, ""},
    {"width_one_is_tail", "hello", 1, kEllipsis, kEllipsis},
    {"exactly_w_loses_last_column", "hello", 5, kEllipsis, "hell" + kEllipsis},
    {"w_minus_one_stays_whole", "hello", 6, kEllipsis, "hello"},
    {"much_wider_stays_whole", "hello", 40, kEllipsis, "hello"},
    {"cut_to_w_minus_one", "hello world", 4, kEllipsis, "hel" + kEllipsis},
    {"title_73_of_74", std::string(73, 'x'), 74, kEllipsis, std::string(73, 'x')},
    {"title_74_of_74", std::string(74, 'x'), 74, kEllipsis, std::string(73, 'x') + kEllipsis},
    {"wide_at_boundary", "\xE4\xB8\xAD\xE6\x96\x87", 4, kEllipsis, "\xE4\xB8\xAD" + kEllipsis},
    {"wide_leaves_gap", "\xE4\xB8\xAD\xE6\x96\x87x", 4, kEllipsis, "\xE4\xB8\xAD" + kEllipsis},
    {"wide_whole_when_fits", "\xE4\xB8\xAD\xE6\x96\x87", 5, kEllipsis, "\xE4\xB8\xAD\xE6\x96\x87"},
    {"colour_in_effect_reset_after_tail", "\x1b[31mhello\x1b[0m", 4, kEllipsis,
     "\x1b[31mhel" + kEllipsis + "\x1b[0m"},
    {"colour_reset_before_cut", "\x1b[31mhe\x1b[0mllo", 4, kEllipsis, "\x1b[31mhe\x1b[0ml" + kEllipsis},
    {"styled_whole", "\x1b[31mhello\x1b[0m", 6, kEllipsis, "\x1b[31mhello\x1b[0m"},
    {"colour_started_right_at_cut", "abc\x1b[32mdef", 4, kEllipsis, "abc\x1b[32m" + kEllipsis + "\x1b[0m"},
    {"plain_no_reset", "abcdef", 3, kEllipsis, "ab" + kEllipsis},
    {"ascii_tail", "hello world", 8, "...", "hello..."},
    {"ascii_tail_fits", "hello", 8, "...", "hello"},
    {"ascii_tail_exactly", "hello", 7, "...", "hello"},
    {"ascii_tail_one_over", "hello!!!", 7, "...", "hell..."},
    {"ascii_tail_exactly_w", "hello!!", 7, "...", "hell..."},
};

class Truncate : public testing::TestWithParam<TruncateCase> {};

TEST_P(Truncate, Shortens) {
  const EastAsianGuard off(false);
  const TruncateCase& c = GetParam();
  const std::string out = truncate(c.line, c.width, c.tail);
  EXPECT_BYTES(out, c.expected);
  // The bound cannot hold for a negative width, which keeps the whole line, nor where the tail
  // alone is wider than the width.
  if (c.width > 0 && displayWidth(c.tail) <= c.width) {
    EXPECT_LE(displayWidth(out), c.width);
  }
}

INSTANTIATE_TEST_SUITE_P(Cut, Truncate, testing::ValuesIn(kTruncates),
                         [](const auto& p) { return std::string(p.param.name); });

TEST(Cut, DefaultTailIsEllipsis) {
  const EastAsianGuard off(false);
  EXPECT_EQ(truncate("abcdef", 4), "abc" + kEllipsis);
}

TEST(Cut, EllipsisTakesTwoCellsUnderEastAsianWidth) {
  const EastAsianGuard on(true);
  // The tail's own width is kept free: 5 columns leave 3 for the text.
  EXPECT_EQ(truncate("hello", 5), "hel" + kEllipsis);
  // Six columns are not narrower than six, so the line is cut to 6 - 2 = 4.
  EXPECT_EQ(truncate("hello!", 6), "hell" + kEllipsis);
  // Whole while narrower than the width.
  EXPECT_EQ(truncate("hello", 6), "hello");
  // Ambiguous characters in the text count two as well.
  EXPECT_EQ(cutLine("\xC2\xA1\xC2\xA1", 3), "\xC2\xA1");
}

}  // namespace
}  // namespace vantor::text

namespace vantor::text {
namespace {

// Lines built from a fixed seed out of pieces that stress the walkers: wide,
// combining, ambiguous, escape sequences, controls. Whatever the line, a cut
// is a prefix (plus at most the reset), never splits a character and never
// exceeds its width.
TEST(Cut, InvariantsOverGeneratedLines) {
  // Each piece is complete UTF-8, so a result that fails to decode can only come from a cut inside
  // a character.
  const std::string_view pieces[] = {"a",
                                     "Z",
                                     " ",
                                     "-",
                                     "\xE4\xB8\xAD",
                                     "\xF0\x9F\x98\x80",
                                     "e\xCC\x81",
                                     "\xC2\xA1",
                                     "\xE2\x80\xA6",
                                     "\t",
                                     "\x1b[1m",
                                     "\x1b[0m",
                                     "\x1b[38;5;2m",
                                     "\x1b[2K",
                                     "\xC2\xAD",
                                     "\xEF\xBC\xA1"};
  // The fixed seed yields the same lines on every run. Every call to next() advances it, so adding
  // or reordering calls changes all the lines that follow.
  std::uint32_t seed = 12345;
  const auto next = [&seed] {
    // Unsigned arithmetic wraps by definition, which this generator relies on. The low bits of
    // such a sequence repeat quickly, so the lowest eight are dropped.
    seed = seed * 1664525U + 1013904223U;
    return seed >> 8U;
  };
  for (const bool eastAsian : {false, true}) {
    const EastAsianGuard guard(eastAsian);
    for (int round = 0; round < 400; ++round) {
      std::string line;
      const auto count = next() % 24U;
      for (std::uint32_t k = 0; k < count; ++k) line += pieces[next() % std::size(pieces)];
      // Limits run from 0 to 13 while lines have up to 23 pieces, so both cut and whole lines turn
      // up.
      const int n = static_cast<int>(next() % 14U);
      const std::string shown = visible(line) + " / " + std::to_string(n);

      std::string cut = cutLine(line, n);
      EXPECT_LE(displayWidth(cut), n) << shown;
      // A cut that is no prefix of the line must owe that to an added reset. For "\x1b[1mab" at 1
      // the cut is "\x1b[1ma\x1b[0m"; taking off its last four bytes leaves a prefix again. The
      // assertion is fatal because the resize needs those four bytes.
      if (cut.size() > line.size() || line.compare(0, cut.size(), cut) != 0) {
        ASSERT_TRUE(cut.size() >= 4 && cut.substr(cut.size() - 4) == "\x1b[0m") << shown;
        cut.resize(cut.size() - 4);
      }
      EXPECT_EQ(line.compare(0, cut.size(), cut), 0) << shown;
      EXPECT_TRUE(decodeUtf8(cut).has_value()) << shown;
      if (displayWidth(line) <= n) {
        EXPECT_EQ(cutLine(line, n), line) << shown;
      }

      // Zero is left out because truncate then returns the tail alone, whatever the line.
      if (n > 0) {
        const std::string t = truncate(line, n);
        // At n = 1 in East Asian mode the ellipsis alone takes two columns, so the bound is the
        // larger of the two.
        EXPECT_LE(displayWidth(t), std::max(n, displayWidth("\xE2\x80\xA6"))) << shown;
        EXPECT_TRUE(decodeUtf8(t).has_value()) << shown;
        if (displayWidth(line) <= n - 1) {
          EXPECT_EQ(t, line) << shown;
        } else {
          const std::string_view kept(t);
          // The tail comes last, or is followed only by the reset of a style that was still open.
          const bool endsInTail = kept.ends_with("\xE2\x80\xA6") || kept.ends_with("\xE2\x80\xA6\x1b[0m");
          EXPECT_TRUE(endsInTail) << shown;
        }
      }

      const int limit = n + 2;  // at least as wide as any piece
      // Only the two wrappings together are held to the limit, which lies between 2 and 15.
      const std::string wrapped = hardWrap(wordWrap(line, limit), limit);
      for (const auto wrappedLine : splitLines(wrapped)) {
        EXPECT_LE(displayWidth(wrappedLine), limit) << shown;
      }
    }
  }
}

}  // namespace
}  // namespace vantor::text
