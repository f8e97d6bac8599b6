// The margin layout and the wrap it is fed by, on small texts where each
// rule shows.

#include <gtest/gtest.h>

#include <string>
#include <utility>

#include "layout.hpp"
#include "visible.hpp"

namespace vantor::markdown::detail {
namespace {

std::string show(std::string_view s) { return test_support::visible(s); }

// Options with only some fields set, the rest at their defaults.
struct Opts {
  LayoutOptions o;
  Opts& indent(int n) {
    o.indent = n;
    return *this;
  }
  Opts& token(std::string t) {
    o.token = std::move(t);
    return *this;
  }
  Opts& cellCodes(std::string c) {
    o.cellCodes = std::move(c);
    return *this;
  }
  Opts& firstLine(std::string f) {
    o.firstLine = std::move(f);
    return *this;
  }
  Opts& pad(int to, std::string codes = "") {
    o.padTo = to;
    o.padCodes = std::move(codes);
    return *this;
  }
  operator const LayoutOptions&() const { return o; }  // NOLINT(google-explicit-constructor)
};

constexpr std::string_view kRed = "\x1b[31m";
constexpr std::string_view kReset = "\x1b[0m";

TEST(LayoutTest, CellsArriveWithTheFirstCharacterAndEscapesWait) {
  const Opts o = Opts().indent(2);
  EXPECT_EQ(show(layOut("\x1b[31mab\x1b[0m\n\n\x1b[0m", o)), show("  \x1b[31mab\x1b[0m\n  \n\x1b[0m"));
}

TEST(LayoutTest, PaddingPerLineInItsOwnRuns) {
  const Opts o = Opts().pad(4, "32");
  EXPECT_EQ(show(layOut("ab\n\nabcd\nx", o)),
            show("ab\x1b[32m \x1b[0m\x1b[32m \x1b[0m\n"
                 "\x1b[32m \x1b[0m\x1b[32m \x1b[0m\x1b[32m \x1b[0m\x1b[32m \x1b[0m\n"
                 "abcd\n"
                 "x"));  // text after the last line break is not padded
}

TEST(LayoutTest, StyledTextAcrossALineBreakIsResetAroundTheCellsAndRenewed) {
  const Opts o = Opts().indent(1).pad(3);
  EXPECT_EQ(show(layOut(std::string(kRed) + "ab\ncd" + std::string(kReset), o)),
            show(" \x1b[31mab\x1b[0m \n \x1b[31mcd\x1b[0m"));
}

TEST(LayoutTest, PaddingInTheCodesInEffectNeedsNoReset) {
  const Opts o = Opts().pad(3, "31");
  EXPECT_EQ(show(layOut("a" + std::string(kRed) + "\n" + std::string(kReset), o)),
            show("a\x1b[31m\x1b[31m \x1b[0m\x1b[31m \x1b[0m\n\x1b[0m"));
  // Styling that starts a line and ends before any character is never shown.
  EXPECT_EQ(show(layOut(std::string(kRed) + "\n" + std::string(kReset), Opts().pad(1, "31"))),
            show("\x1b[31m \x1b[0m\n\x1b[0m"));
}

TEST(LayoutTest, StyledCellsAndAMarker) {
  const Opts o = Opts().indent(2).token("|").cellCodes("36").firstLine("* ");
  EXPECT_EQ(show(layOut("a\nb\n", o)), show("* a\n\x1b[36m|\x1b[0m\x1b[36m|\x1b[0mb\n"));
}

TEST(LayoutTest, TokenCyclesAndWideCharactersDoNotOverrun) {
  EXPECT_EQ(layOut("x", Opts().indent(3).token("ab")), "abax");
  EXPECT_EQ(layOut("x", Opts().indent(3).token("\xE4\xB8\xAD")), "\xE4\xB8\xAD x");
  EXPECT_EQ(layOut("x", Opts().indent(2).token("")), "  x");
}

TEST(LayoutTest, OtherSequencesAtALineStartFollowTheCells) {
  const std::string link = "\x1b]8;;http://a\x1b\\";
  EXPECT_EQ(show(layOut(link + "a", Opts().indent(1))), show(" " + link + "a"));
}

struct WrapCase {
  const char* name;
  std::string text;
  int limit;
  std::string wrapped;
};

void PrintTo(const WrapCase& c, std::ostream* os) { *os << c.name; }

class WrapTest : public ::testing::TestWithParam<WrapCase> {};

TEST_P(WrapTest, Wraps) {
  EXPECT_EQ(show(wrapText(GetParam().text, GetParam().limit)), show(GetParam().wrapped));
}

INSTANTIATE_TEST_SUITE_P(
    Cases, WrapTest,
    ::testing::Values(WrapCase{"fitting_line_untouched", "a  b   ", 7, "a  b   "},
                      WrapCase{"breaks_at_spaces", "aa bb cc", 5, "aa bb\ncc"},
                      WrapCase{"spaces_at_the_break_go", "aa   bb", 4, "aa\nbb"},
                      WrapCase{"after_hyphen", "well-known", 6, "well-\nknown"},
                      WrapCase{"long_word_split", "abcdefgh", 3, "abc\ndef\ngh"},
                      WrapCase{"long_word_fills_the_line", "ab cdefgh", 4, "ab c\ndefg\nh"},
                      WrapCase{"leading_spaces_kept", "    abcdef", 6, "    ab\ncdef"},
                      WrapCase{"line_breaks_stay", "aa bb\ncc dd", 3, "aa\nbb\ncc\ndd"},
                      WrapCase{"escapes_take_no_room", "\x1b[31maa\x1b[0m \x1b[32mbb\x1b[0m", 2,
                               "\x1b[31maa\x1b[0m\n\x1b[32mbb\x1b[0m"},
                      WrapCase{"escapes_in_dropped_spaces_kept", "aa \x1b[0m bb", 2, "aa\x1b[0m\nbb"},
                      WrapCase{"wide_characters", "\xE4\xB8\xAD\xE6\x96\x87 \xE4\xB8\xAD", 4,
                               "\xE4\xB8\xAD\xE6\x96\x87\n\xE4\xB8\xAD"},
                      WrapCase{"cluster_not_split", "ab\xF0\x9F\x91\xA9\xE2\x80\x8D\xF0\x9F\x92\xBB", 3,
                               "ab\n\xF0\x9F\x91\xA9\xE2\x80\x8D\xF0\x9F\x92\xBB"},
                      WrapCase{"trailing_spaces_over_the_limit", "ab    ", 3, "ab "},
                      WrapCase{"leading_spaces_over_the_limit", "      abc", 4, "    \nabc"},
                      WrapCase{"limit_zero_unchanged", "aa bb", 0, "aa bb"}),
    [](const auto& param) { return std::string(param.param.name); });

TEST(TrimTest, SpacesGoEscapesStay) {
  EXPECT_EQ(show(trimSpace(" \x1b[31m  a b \x1b[0m \n")), show("\x1b[31ma b\x1b[0m"));
  EXPECT_EQ(trimSpace("   "), "");
  EXPECT_EQ(joinLines("a\nb\x1b[0m\n"), "a b\x1b[0m ");
  EXPECT_FALSE(hasContent(" \x1b[31m \n\x1b[0m"));
  EXPECT_TRUE(hasContent(" \x1b[31m.\x1b[0m"));
}

TEST(SgrStateTest, Classification) {
  EXPECT_TRUE(isReset("\x1b[0m"));
  EXPECT_TRUE(isReset("\x1b[m"));
  EXPECT_FALSE(isReset("\x1b[01m"));
  EXPECT_TRUE(isSgr("\x1b[38:5:1m"));
  EXPECT_FALSE(isSgr("\x1b[?25h"));
  EXPECT_TRUE(endsReset("\x1b[1ma\x1b[0m"));
  EXPECT_FALSE(endsReset("\x1b[1ma\x1b[0m\x1b[2m"));
}

}  // namespace
}  // namespace vantor::markdown::detail
