/*
 * Checks UTF-8 decoding and encoding at the edges of each encoding length, and the two white space
 * predicates. Each decoding row goes through decodeRune for its first character and decodeUtf8 for
 * the whole text, and valid rows that are not empty are encoded again and must give the same
 * bytes. The predicates are compared with a written-out list, where isSpace differs from
 * isWhiteSpace by leaving out the no-break spaces.
 */
#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <string_view>

#include "vantor/text/text.hpp"

namespace vantor::text {
namespace {

// One flag serves both decoders, so a row holds at most one valid character. A row such as "A\xFF"
// would not fit: its first character is valid but the whole text is not.
struct DecodeCase {
  const char* name;
  std::string_view bytes;
  char32_t rune;  // expected first character (U+FFFD when invalid)
  int length;     // bytes taken by decodeRune
  bool valid;     // whether the whole input decodes
};

void PrintTo(const DecodeCase& c, std::ostream* os) { *os << c.name; }

// Boundaries of every encoding length, and each kind of invalid input.
const DecodeCase kDecode[] = {
    {"ascii", "A", U'A', 1, true},
    {"nul", std::string_view("\0", 1), 0, 1, true},
    {"two_byte_lowest", "\xC2\x80", 0x80, 2, true},
    {"two_byte_highest", "\xDF\xBF", 0x7FF, 2, true},
    {"e_acute", "\xC3\xA9", 0xE9, 2, true},
    {"three_byte_lowest", "\xE0\xA0\x80", 0x800, 3, true},
    {"euro", "\xE2\x82\xAC", 0x20AC, 3, true},
    {"before_surrogates", "\xED\x9F\xBF", 0xD7FF, 3, true},
    {"after_surrogates", "\xEE\x80\x80", 0xE000, 3, true},
    {"three_byte_highest", "\xEF\xBF\xBF", 0xFFFF, 3, true},
    {"four_byte_lowest", "\xF0\x90\x80\x80", 0x10000, 4, true},
    {"emoji", "\xF0\x9F\x98\x80", 0x1F600, 4, true},
    {"highest", "\xF4\x8F\xBF\xBF", 0x10FFFF, 4, true},
    {"overlong_nul", "\xC0\x80", 0xFFFD, 1, false},
    {"overlong_two_byte", "\xC1\xBF", 0xFFFD, 1, false},
    {"overlong_three_byte", "\xE0\x9F\xBF", 0xFFFD, 1, false},
    {"overlong_four_byte", "\xF0\x8F\xBF\xBF", 0xFFFD, 1, false},
    {"surrogate_low_end", "\xED\xA0\x80", 0xFFFD, 1, false},
    {"surrogate_high_end", "\xED\xBF\xBF", 0xFFFD, 1, false},
    {"above_max", "\xF4\x90\x80\x80", 0xFFFD, 1, false},
    {"f5_lead", "\xF5\x80\x80\x80", 0xFFFD, 1, false},
    {"ff_byte", "\xFF", 0xFFFD, 1, false},
    {"stray_continuation", "\x80", 0xFFFD, 1, false},
    {"truncated_two", "\xC3", 0xFFFD, 1, false},
    {"truncated_three", "\xE2\x82", 0xFFFD, 1, false},
    {"truncated_four", "\xF0\x9F\x98", 0xFFFD, 1, false},
    {"bad_continuation", "\xE2\x28\xA1", 0xFFFD, 1, false},
    {"empty", "", 0xFFFD, 0, true},
};

class Decode : public testing::TestWithParam<DecodeCase> {};

// An invalid start takes one byte however many follow: "\xE2\x82" gives length 1, so decoding can
// resume at the very next byte.
TEST_P(Decode, FirstRuneAndWholeInput) {
  const DecodeCase& c = GetParam();
  const DecodedRune r = decodeRune(c.bytes);
  EXPECT_EQ(r.length, c.length);
  // The empty row is valid only as a whole text, which decodes to no characters. For decodeRune
  // just its length of 0 is checked.
  if (!c.bytes.empty()) {
    EXPECT_EQ(r.valid, c.valid);
    EXPECT_EQ(static_cast<unsigned>(r.rune), static_cast<unsigned>(c.rune));
  }
  const auto all = decodeUtf8(c.bytes);
  // This and the size check below are ASSERTs because the lines after them read the optional and
  // its first element.
  ASSERT_EQ(all.has_value(), c.valid);
  if (c.valid && !c.bytes.empty()) {
    ASSERT_EQ(all->size(), 1U);
    EXPECT_EQ(static_cast<unsigned>((*all)[0]), static_cast<unsigned>(c.rune));
    // Encoding gives the same bytes back.
    EXPECT_EQ(encodeUtf8(*all), std::string(c.bytes));
  }
}

INSTANTIATE_TEST_SUITE_P(Utf8, Decode, testing::ValuesIn(kDecode),
                         [](const auto& p) { return std::string(p.param.name); });

TEST(Utf8, InvalidByteAnywhereRejectsTheWholeText) {
  // The literals are split because "c" and "d" are hex digits and would otherwise be taken into
  // the escape before them.
  EXPECT_TRUE(decodeUtf8("ab\xC3\xA9"
                         "cd")
                  .has_value());
  EXPECT_FALSE(decodeUtf8("ab\xC3"
                          "cd")
                   .has_value());
  EXPECT_FALSE(decodeUtf8("abcd\xE2\x82").has_value());
  // Characters of 1, 3, 4 and 1 bytes in a row: the 9 bytes must give 4 code points.
  const auto mixed = decodeUtf8("a\xE4\xB8\xAD\xF0\x9F\x98\x80z");
  ASSERT_TRUE(mixed.has_value());
  EXPECT_EQ(*mixed, std::u32string(U"a\u4E2D\U0001F600z"));
}

// Both ends of the surrogate range and the first value past U+10FFFF have no UTF-8 form, so EF BF
// BD is written for them. The last two rows are edge values that do encode.
TEST(Utf8, UnencodableRunesBecomeReplacementCharacter) {
  const struct {
    char32_t rune;
    std::string_view bytes;
  } cases[] = {
      {0xD800, "\xEF\xBF\xBD"}, {0xDFFF, "\xEF\xBF\xBD"},       {0x110000, "\xEF\xBF\xBD"},
      {0x7F, "\x7F"},           {0x10FFFF, "\xF4\x8F\xBF\xBF"},
  };
  for (const auto& c : cases) {
    // Starting with "x" shows that the bytes are appended and the earlier content is kept.
    std::string out = "x";
    appendUtf8(out, c.rune);
    EXPECT_EQ(out, "x" + std::string(c.bytes)) << std::hex << static_cast<unsigned>(c.rune);
  }
}

TEST(Utf8, WhiteSpace) {
  for (const char32_t r :
       {U' ', U'\t', U'\n', U'\r', U'\v', U'\f', U'\u0085', U'\u2003', U'\u3000', U'\u2028'}) {
    EXPECT_TRUE(isSpace(r)) << static_cast<unsigned>(r);
  }
  // U+00A0, U+2007 and U+202F are white space that forbids a line break, so isSpace rejects them.
  // U+200B is not white space at all.
  for (const char32_t r : {U'a', U'-', U'\0', U'\u00A0', U'\u2007', U'\u202F', U'\u200B', U'\u4E2D'}) {
    EXPECT_FALSE(isSpace(r)) << static_cast<unsigned>(r);
  }
}

// The whole White_Space property, and nothing that only looks blank: the
// zero-width space, the byte order mark and U+180E (white space until
// Unicode 6.3).
TEST(Utf8, UnicodeWhiteSpaceProperty) {
  const std::u32string whiteSpace =
      U"\t\n\v\f\r \u0085\u00A0\u1680\u2000\u2001\u2002\u2003\u2004\u2005\u2006\u2007\u2008\u2009\u200A"
      U"\u2028\u2029\u202F\u205F\u3000";
  ASSERT_EQ(whiteSpace.size(), 25U);
  int count = 0;
  // The loop covers the whole Basic Multilingual Plane and the first 0x1000 code points after it,
  // surrogates included as plain values.
  for (char32_t r = 0; r < 0x11000; ++r) {
    const bool expected = whiteSpace.find(r) != std::u32string::npos;
    EXPECT_EQ(isWhiteSpace(r), expected) << std::hex << static_cast<unsigned>(r);
    const bool noBreak = r == 0xA0 || r == 0x2007 || r == 0x202F;
    // The two predicates may differ at these three code points only.
    EXPECT_EQ(isSpace(r), expected && !noBreak) << std::hex << static_cast<unsigned>(r);
    count += isWhiteSpace(r) ? 1 : 0;
  }
  EXPECT_EQ(count, 25);
  // U+10FFFF lies beyond the loop above; the other three are look-alikes that were covered there
  // and are named here.
  for (const char32_t r : {U'\u200B', U'\uFEFF', U'\u180E', U'\U0010FFFF'}) EXPECT_FALSE(isWhiteSpace(r));
}

}  // namespace
}  // namespace vantor::text
