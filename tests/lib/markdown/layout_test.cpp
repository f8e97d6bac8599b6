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
  // Each setter returns *this, so a chain works on one object. Opts o = Opts().indent(2) copies
  // the finished temporary before it goes away.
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
  // The reference points into this object. A chained temporary passed straight to layOut lives to
  // the end of that full expression, but a reference kept longer would dangle.
  operator const LayoutOptions&() const { return o; }  // NOLINT(google-explicit-constructor)
};

constexpr std::string_view kRed = "\x1b[31m";
constexpr std::string_view kReset = "\x1b[0m";

TEST(LayoutTest, CellsArriveWithTheFirstCharacterAndEscapesWait) {
  const Opts o = Opts().indent(2);
  // The empty second line still gets its two cells, brought by its line break. After the last
  // break comes just a reset, no character and no break, so no cells are written there.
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
  // padTo counts the text without the indent: "ab" is 2 wide, so 3 - 2 = 1 space follows it
  // although the indent cell already stands before it.
  const Opts o = Opts().indent(1).pad(3);
  EXPECT_EQ(show(layOut(std::string(kRed) + "ab\ncd" + std::string(kReset), o)),
            show(" \x1b[31mab\x1b[0m \n \x1b[31mcd\x1b[0m"));
}

TEST(LayoutTest, PaddingInTheCodesInEffectNeedsNoReset) {
  // The red opened after "a" equals the padding's code 31, so no reset comes between them; 3 - 1 =
  // 2 cells follow.
  const Opts o = Opts().pad(3, "31");
  EXPECT_EQ(show(layOut("a" + std::string(kRed) + "\n" + std::string(kReset), o)),
            show("a\x1b[31m\x1b[31m \x1b[0m\x1b[31m \x1b[0m\n\x1b[0m"));
  // Styling that starts a line and ends before any character is never shown.
  EXPECT_EQ(show(layOut(std::string(kRed) + "\n" + std::string(kReset), Opts().pad(1, "31"))),
            show("\x1b[31m \x1b[0m\n\x1b[0m"));
}

TEST(LayoutTest, StyledCellsAndAMarker) {
  // The marker replaces the first line's cells and takes no cell codes. The second line gets two
  // tokens, each its own run in 36.
  const Opts o = Opts().indent(2).token("|").cellCodes("36").firstLine("* ");
  EXPECT_EQ(show(layOut("a\nb\n", o)), show("* a\n\x1b[36m|\x1b[0m\x1b[36m|\x1b[0mb\n"));
}

TEST(LayoutTest, TokenCyclesAndWideCharactersDoNotOverrun) {
  // Three cells from a two-character token: a, b, then a again.
  EXPECT_EQ(layOut("x", Opts().indent(3).token("ab")), "abax");
  // The token is two columns wide, so after one of them a single column is left and a space fills
  // it.
  EXPECT_EQ(layOut("x", Opts().indent(3).token("\xE4\xB8\xAD")), "\xE4\xB8\xAD x");
  EXPECT_EQ(layOut("x", Opts().indent(2).token("")), "  x");
}

TEST(LayoutTest, OtherSequencesAtALineStartFollowTheCells) {
  // An OSC 8 hyperlink opener, ended by ESC and a backslash. It is not a colour sequence, yet it
  // too is held back until the margin cell is out.
  const std::string link = "\x1b]8;;http://a\x1b\\";
  EXPECT_EQ(show(layOut(link + "a", Opts().indent(1))), show(" " + link + "a"));
}

TEST(LineTest, BreaksBecomeSpacesAndContentIsWhatShows) {
  // The last break becomes a space as well, and the escape before it passes through unchanged.
  EXPECT_EQ(unwrapLines("a\nb\x1b[0m\n"), "a b\x1b[0m ");
  EXPECT_FALSE(hasContent(" \x1b[31m \n\x1b[0m"));
  EXPECT_TRUE(hasContent(" \x1b[31m.\x1b[0m"));
}

TEST(SgrStateTest, EndsResetFollowsTheSequencesInOrder) {
  EXPECT_TRUE(endsReset("\x1b[1ma\x1b[0m"));
  // The faint sequence after the reset is the last one, so styling is still on at the end.
  EXPECT_FALSE(endsReset("\x1b[1ma\x1b[0m\x1b[2m"));
}

}  // namespace
}  // namespace vantor::markdown::detail
