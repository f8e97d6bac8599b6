// Trimming white space, joining parts and telling SGR sequences apart: the
// one helper of each that the other facilities use.

#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

#include "vantor/text/text.hpp"
#include "visible.hpp"

namespace vantor::text {
namespace {

using vantor::test_support::visible;

// One table of trimming cases runs twice, through trimSpace, which gives back the trimmed text,
// and through trimSpaceInPlace, which changes a string and says whether it removed something, so
// the two must agree. Separate tests cover join and classifySgr. Trimmed texts go through visible
// on both sides of a comparison, so a failure shows them in that form.
struct TrimCase {
  const char* name;
  std::string_view text;
  TrimOptions options;
  std::string_view expected;
};

// GoogleTest finds this by its name and argument type, and prints the case's name instead of the
// raw bytes of the struct.
void PrintTo(const TrimCase& c, std::ostream* os) { *os << c.name; }

constexpr TrimOptions kBoth{};
constexpr TrimOptions kTrailing = trailingSpace;
// Removal goes on past control sequences but keeps them: " \x1b[1m a \x1b[0m " loses its four
// blanks and neither sequence.
constexpr TrimOptions kStyled{.leading = true, .trailing = true, .pastControls = true};

// White space is judged by whole characters: a lone a0 byte stays, while c2 a0, the no-break
// space, goes.
const TrimCase kTrims[] = {
    {"both_ends", "  a b \t\n", kBoth, "a b"},
    {"unicode_white_space", "\u3000\u00A0a\u2003\u0085", kBoth, "a"},
    {"only_white_space", " \t ", kBoth, ""},
    {"empty", "", kBoth, ""},
    {"nothing_to_trim", "a", kBoth, "a"},
    {"invalid_utf8_is_no_space", "\xFF ", kBoth, "\xFF"},
    {"trailing_only", "  a  ", kTrailing, "  a"},
    {"trailing_only_keeps_leading_lines", "\n a b \n", kTrailing, "\n a b"},
    {"trailing_unicode_white_space", "x\u00a0\u2003\u3000\u2029", kTrailing, "x"},
    {"trailing_stray_continuation_byte_is_no_space", "x\xa0", kTrailing, "x\xa0"},
    // A control sequence is no white space: the removal stops at it...
    {"control_stops_removal", "a  \x1b[0m  ", kTrailing, "a  \x1b[0m"},
    {"control_stops_at_the_front", " \x1b[1m a", kBoth, "\x1b[1m a"},
    {"control_first_keeps_the_spaces_after_it", "\x1b[1m  a", kBoth, "\x1b[1m  a"},
    // ... or goes on past it, keeping it, for styled text.
    {"past_controls_keeps_them", " \x1b[1m a \x1b[0m ", kStyled, "\x1b[1ma\x1b[0m"},
    {"past_controls_inside_kept", "a \x1b[2m b", kStyled, "a \x1b[2m b"},
};

class Trim : public ::testing::TestWithParam<TrimCase> {};

TEST_P(Trim, RemovesWhiteSpaceAtTheEnds) {
  const TrimCase& c = GetParam();
  EXPECT_EQ(visible(trimSpace(c.text, c.options)), visible(c.expected));
}

// In place, the same text, and told whether anything went.
TEST_P(Trim, InPlaceGivesTheSameAndSaysWhetherItRemoved) {
  const TrimCase& c = GetParam();
  std::string text(c.text);
  const bool removed = trimSpaceInPlace(text, c.options);
  EXPECT_EQ(visible(text), visible(c.expected));
  // The expected answer comes from the table itself: a case whose text is already trimmed, the
  // empty one included, must report false.
  EXPECT_EQ(removed, c.expected != c.text);
}

INSTANTIATE_TEST_SUITE_P(Cases, Trim, ::testing::ValuesIn(kTrims),
                         [](const auto& p) { return std::string(p.param.name); });

TEST(Join, PutsTheSeparatorBetweenParts) {
  // No parts give an empty text, but an empty part still counts and keeps a separator on each
  // side.
  EXPECT_EQ(join({}, "\n"), "");
  EXPECT_EQ(join({"a"}, "\n"), "a");
  EXPECT_EQ(join({"a", "", "b"}, ", "), "a, , b");
}

TEST(Sgr, ClassifiesSequences) {
  // A reset has no parameters or only zeros, so "10" is not one. Without the escape byte or the
  // final letter a text is no SGR sequence at all.
  const struct {
    std::string_view sequence;
    Sgr kind;
  } cases[] = {
      {"\x1b[0m", Sgr::reset},  {"\x1b[m", Sgr::reset},     {"\x1b[0;0m", Sgr::reset},
      {"\x1b[1;31m", Sgr::set}, {"\x1b[38:5:1m", Sgr::set}, {"\x1b[10m", Sgr::set},
      {"\x1b[?25h", Sgr::none}, {"\x1b[2K", Sgr::none},     {"\x1b]8;;x\x1b\\", Sgr::none},
      {"[0m", Sgr::none},       {"\x1b[", Sgr::none},
  };
  for (const auto& c : cases) EXPECT_EQ(classifySgr(c.sequence), c.kind) << visible(c.sequence);
}

}  // namespace
}  // namespace vantor::text
