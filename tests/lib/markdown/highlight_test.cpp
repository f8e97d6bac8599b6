// The shell lexer's token classes, the theme built from a CodeTheme, and the
// weighted mapping of colours onto the 256-colour palette.

#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

#include <vantor/colour/colour.hpp>
#include <vantor/markdown/highlight.hpp>

#include "visible.hpp"

namespace vantor::markdown {
namespace {

using C = TokenClass;

struct PaletteCase {
  const char* colour;
  int entry;
};

TEST(PaletteTest, NearestEntryByWeightedDistance) {
  // Black, white and pure red exist both among the first 16 entries and in the colour cube, so
  // they show that a tie goes to the higher number: red is 9 and 196, and 196 is expected. For the
  // cube entry, #5f87af has the levels 1, 2 and 3, so 16 + 36*1 + 6*2 + 3 = 67.
  const PaletteCase cases[] = {
      {"#C4C4C4", 251}, {"#2A2A2A", 235},                    // the code colours of the two sheets
      {"#373737", 237}, {"#c6c6c6", 251},                    // exact grey
      {"#000000", 16},  {"#ffffff", 231}, {"#ff0000", 196},  // found twice: the higher entry
      {"#808080", 244}, {"#00ff00", 46},  {"#0000ff", 21},
      {"#800000", 1},   {"#c0c0c0", 7},  // only among the system colours
      {"#5f87af", 67},                   // a cube entry
      {"#FFFDF5", 231},
  };
  for (const PaletteCase& c : cases) {
    EXPECT_EQ(paletteEntryFor(c.colour), c.entry) << c.colour;
  }
  // A plain number is taken as the entry itself, with no distance search, and has to lie within 0
  // to 255. Other text that is not a colour, the empty string included, gives no entry.
  EXPECT_EQ(paletteEntryFor("63"), 63);
  EXPECT_EQ(paletteEntryFor("0"), 0);
  EXPECT_EQ(paletteEntryFor("256"), std::nullopt);
  EXPECT_EQ(paletteEntryFor("blue"), std::nullopt);
  EXPECT_EQ(paletteEntryFor(""), std::nullopt);
}

TEST(PaletteTest, DistanceRoundsEachWeightedTermDown) {
  // m = 197: 709*4/256 = 11.07, 4*4 = 16, 570*4/256 = 8.9.
  EXPECT_EQ(weightedDistanceSquared({196, 196, 196}, {198, 198, 198}), 11 + 16 + 8);
  // Equal colours have to be at distance 0, whatever the weights are.
  EXPECT_EQ(weightedDistanceSquared({0, 0, 0}, {0, 0, 0}), 0);
  // Red weighs more where the reds are bright, blue where they are dark.
  EXPECT_GT(weightedDistanceSquared({255, 0, 0}, {235, 0, 0}),
            weightedDistanceSquared({20, 0, 0}, {0, 0, 0}));
  // By the weights above, 512 + m for red and 767 - m for blue, a blue difference of 20 gives
  // 767*400/256 = 1198 when m is 0, but 512*400/256 = 800 when m is 255. The red pair before it
  // works the other way round: 1182 at m = 245 against 815 at m = 10.
  EXPECT_GT(weightedDistanceSquared({0, 0, 20}, {0, 0, 0}),
            weightedDistanceSquared({255, 0, 20}, {255, 0, 0}));
}

// The code is a view, so it has to point at text that outlives the table; the string literals used
// below do.
struct LexCase {
  const char* name;
  std::string_view code;
  std::vector<Token> tokens;  // after joining
};

// Names the case in failure messages; without it GoogleTest would print the struct's raw bytes.
void PrintTo(const LexCase& c, std::ostream* os) { *os << c.name; }

// Neighbouring tokens of one class are listed as one, so "git commit -m x" is a single text token
// although it holds several words. Several cases come in pairs that mark a boundary: a keyword
// counts only as a whole word ("fi" but not "iffy"), '#' starts a comment only at the start of a
// word, and '$' is plain text unless something it can introduce follows. Strings left open and a
// backslash at the end still give a token of their class.
const std::vector<LexCase>& lexCases() {
  static const std::vector<LexCase> cases = {
      {"the_example", "vantor\n", {{C::text, "vantor\n"}}},
      {"words_and_spaces", "git commit -m x\n", {{C::text, "git commit -m x\n"}}},
      {"keywords",
       "if x; then y; fi",
       {{C::keyword, "if"},
        {C::text, " x"},
        {C::operatorSymbol, ";"},
        {C::text, " "},
        {C::keyword, "then"},
        {C::text, " y"},
        {C::operatorSymbol, ";"},
        {C::text, " "},
        {C::keyword, "fi"}}},
      {"keyword_inside_a_word_is_text", "iffy done_it", {{C::text, "iffy done_it"}}},
      {"builtins", "echo hi", {{C::builtinName, "echo"}, {C::text, " hi"}}},
      {"comment", "ls # list\nx", {{C::text, "ls "}, {C::comment, "# list"}, {C::text, "\nx"}}},
      {"hash_inside_a_word", "a#b", {{C::text, "a#b"}}},
      {"shebang",
       "#!/bin/sh\n# c",
       {{C::preprocessorComment, "#!/bin/sh"}, {C::text, "\n"}, {C::comment, "# c"}}},
      {"single_quotes", "echo 'a $b'", {{C::builtinName, "echo"}, {C::text, " "}, {C::string, "'a $b'"}}},
      {"double_quotes_with_escape",
       "x \"a\\\"b\" y",
       {{C::text, "x "}, {C::string, "\"a\\\"b\""}, {C::text, " y"}}},
      {"backticks", "x `date`", {{C::text, "x "}, {C::string, "`date`"}}},
      {"ansi_c_string", "$'\\n'", {{C::string, "$'\\n'"}}},
      {"unterminated_string",
       "echo \"open",
       {{C::builtinName, "echo"}, {C::text, " "}, {C::string, "\"open"}}},
      {"variables",
       "$HOME ${A:-b} $1 $@",
       {{C::otherName, "$HOME"},
        {C::text, " "},
        {C::otherName, "${A:-b}"},
        {C::text, " "},
        {C::otherName, "$1"},
        {C::text, " "},
        {C::otherName, "$@"}}},
      {"lone_dollar", "$ x", {{C::text, "$ x"}}},
      {"operators",
       "a&&b||c|d>e>>f<g 2>&1",
       {{C::text, "a"},
        {C::operatorSymbol, "&&"},
        {C::text, "b"},
        {C::operatorSymbol, "||"},
        {C::text, "c"},
        {C::operatorSymbol, "|"},
        {C::text, "d"},
        {C::operatorSymbol, ">"},
        {C::text, "e"},
        {C::operatorSymbol, ">>"},
        {C::text, "f"},
        {C::operatorSymbol, "<"},
        {C::text, "g "},
        {C::number, "2"},
        {C::operatorSymbol, ">&"},
        {C::number, "1"}}},
      {"subshell", "$(pwd)", {{C::operatorSymbol, "$("}, {C::builtinName, "pwd"}, {C::operatorSymbol, ")"}}},
      {"brackets",
       "[[ -z x ]] { y; }",
       {{C::keyword, "[["},
        {C::text, " -z x "},
        {C::keyword, "]]"},
        {C::text, " "},
        {C::punctuation, "{"},
        {C::text, " y"},
        {C::operatorSymbol, ";"},
        {C::text, " "},
        {C::punctuation, "}"}}},
      {"assignment", "A=1", {{C::text, "A"}, {C::operatorSymbol, "="}, {C::number, "1"}}},
      {"escape", "a\\ b", {{C::text, "a"}, {C::stringEscape, "\\ "}, {C::text, "b"}}},
      {"trailing_backslash", "a\\", {{C::text, "a"}, {C::stringEscape, "\\"}}},
      {"non_ascii_word", "caf\xC3\xA9 \xE4\xB8\xAD", {{C::text, "caf\xC3\xA9 \xE4\xB8\xAD"}}},
      {"empty", "", {}},
  };
  return cases;
}

class ShellLexerTest : public ::testing::TestWithParam<LexCase> {};

TEST_P(ShellLexerTest, TokenClasses) {
  // Joining first keeps the expectations independent of how finely the lexer cuts its text; only
  // changes of class matter.
  const std::vector<Token> tokens = joinTokens(lexShell(GetParam().code));
  // Has to stop the test on a mismatch, because the loop below uses one index for both lists.
  ASSERT_EQ(tokens.size(), GetParam().tokens.size()) << test_support::visible(GetParam().code);
  for (std::size_t k = 0; k < tokens.size(); ++k) {
    // Compares the names of the classes, not the enum values, so that a failure says which class
    // was found.
    EXPECT_EQ(tokenClassName(tokens[k].tokenClass), tokenClassName(GetParam().tokens[k].tokenClass))
        << "token " << k;
    EXPECT_EQ(tokens[k].text, GetParam().tokens[k].text) << "token " << k;
  }
}

// Uses the tokens as the lexer gives them, before joining, which could hide an empty one. Joined
// in order they have to give back the code byte for byte, so highlighting can neither lose nor
// repeat text; the empty case passes with no tokens at all.
TEST_P(ShellLexerTest, TokensAddUpToTheCode) {
  std::string joined;
  for (const Token& t : lexShell(GetParam().code)) {
    EXPECT_FALSE(t.text.empty());
    joined += t.text;
  }
  EXPECT_EQ(joined, GetParam().code);
}

INSTANTIATE_TEST_SUITE_P(Shell, ShellLexerTest, ::testing::ValuesIn(lexCases()),
                         [](const auto& param) { return std::string(param.param.name); });

TEST(LexerChoiceTest, LanguageThenGuessThenPlain) {
  const std::string code = "echo hi\n";
  for (const char* language : {"bash", "sh", "shell", "zsh", "ksh", "BASH"}) {
    // The code starts with echo, so a first token of the builtin class proves that the shell lexer
    // ran. "BASH" shows that the case of the language name does not matter.
    EXPECT_EQ(lexCode(language, code).front().tokenClass, C::builtinName) << language;
  }
  // A language without a lexer gives the whole code as one text token. With no language given the
  // first line is consulted, and this code has no shebang there, so it ends the same way.
  EXPECT_EQ(lexCode("python", code), (std::vector<Token>{{C::text, code}}));
  EXPECT_EQ(lexCode("", code), (std::vector<Token>{{C::text, code}}));
  // The guess has to cope with a shell named directly, one started through env, a space after "#!"
  // and an argument after the name.
  for (const char* shebang :
       {"#!/bin/sh\necho hi\n", "#!/usr/bin/env bash\necho hi\n", "#! /bin/zsh -e\necho\n"}) {
    EXPECT_EQ(lexCode("", shebang).front().tokenClass, C::preprocessorComment) << shebang;
  }
  // The shebang names no shell, so the code stays in one piece; the shell lexer would have split
  // off the first line.
  EXPECT_EQ(lexCode("", "#!/usr/bin/env python3\nprint()\n").size(), 1U);
  EXPECT_TRUE(lexCode("bash", "").empty());
}

TEST(ThemeTest, BuiltFromTheSheetsCodeThemes) {
  const Theme dark = buildTheme(*darkStyleSheet().codeBlock.codeTheme);
  const Theme light = buildTheme(*lightStyleSheet().codeBlock.codeTheme);
  // 251 and 235 are the entries the palette test expects for #C4C4C4 and #2A2A2A. Settings that no
  // class on the way supplies stay unset instead of turning into false.
  EXPECT_EQ(dark[C::text], (TokenStyle{.foreground = 251,
                                       .background = std::nullopt,
                                       .bold = std::nullopt,
                                       .italic = std::nullopt,
                                       .underline = std::nullopt}));
  EXPECT_EQ(light[C::text], (TokenStyle{.foreground = 235,
                                        .background = std::nullopt,
                                        .bold = std::nullopt,
                                        .italic = std::nullopt,
                                        .underline = std::nullopt}));
  for (std::size_t k = 0; k < kTokenClassCount; ++k) {
    // 237 is the entry for #373737. A class may have a background of its own, but not this one,
    // which would otherwise be painted behind the tokens.
    EXPECT_FALSE(dark.classes[k].background && *dark.classes[k].background == 237)
        << "the background class's background reached " << tokenClassName(static_cast<C>(k));
    // Holds for classes the sheet does not mention too, because they fall back to the colour of
    // text.
    EXPECT_TRUE(dark.classes[k].foreground) << tokenClassName(static_cast<C>(k));
  }
}

TEST(ThemeTest, UnsetSettingsComeFromBroaderClassesThenTextThenBackground) {
  // Each setting is placed at one step of the chain where possible, so the result tells which step
  // it came from. The foreground is set at three: literal's red has to win over text's grey, and
  // that over background's green.
  CodeTheme t;
  t[C::text].foreground = "#C4C4C4";
  t[C::text].italic = false;
  t[C::literal].foreground = "#ff0000";
  t[C::string].bold = true;
  t[C::background].background = "#373737";
  t[C::background].underline = true;
  t[C::background].foreground = "#00ff00";
  const Theme theme = buildTheme(t);
  // string escape -> string (bold) -> literal (red) -> text -> background.
  EXPECT_EQ(
      theme[C::stringEscape],
      (TokenStyle{
          .foreground = 196, .background = std::nullopt, .bold = true, .italic = false, .underline = true}));
  // number falls under literal but not under string, so it takes the red and leaves bold unset.
  EXPECT_EQ(theme[C::number], (TokenStyle{.foreground = 196,
                                          .background = std::nullopt,
                                          .bold = std::nullopt,
                                          .italic = false,
                                          .underline = true}));
  // keyword has no literal above it, so its colour comes from text, 251, while underline still
  // arrives from background, the last step.
  EXPECT_EQ(theme[C::keyword], (TokenStyle{.foreground = 251,
                                           .background = std::nullopt,
                                           .bold = std::nullopt,
                                           .italic = false,
                                           .underline = true}));
  // The background class keeps its other settings but not its background.
  EXPECT_EQ(theme[C::background], (TokenStyle{.foreground = 46,
                                              .background = std::nullopt,
                                              .bold = std::nullopt,
                                              .italic = false,
                                              .underline = true}));
  // The chain moves up one class per call and ends at text, which has no broader class; background
  // is consulted by buildTheme after that.
  EXPECT_EQ(broaderClass(C::reservedKeyword), C::keyword);
  EXPECT_EQ(broaderClass(C::functionName), C::name);
  EXPECT_EQ(broaderClass(C::text), std::nullopt);
}

TEST(HighlightTest, TokenWritingOrder) {
  // The theme is filled in by hand so that the exact bytes can be checked. The comment class is
  // left without settings on purpose: its token has to come out bare, with no sequence before it
  // and no reset after it.
  Theme theme;
  theme.classes[static_cast<std::size_t>(C::keyword)] =
      TokenStyle{.foreground = 39, .background = 236, .bold = true, .italic = true, .underline = true};
  theme.classes[static_cast<std::size_t>(C::text)] = TokenStyle{.foreground = 251,
                                                                .background = std::nullopt,
                                                                .bold = std::nullopt,
                                                                .italic = std::nullopt,
                                                                .underline = std::nullopt};
  // The order expected is bold, underline, italic, foreground, background, then the text and one
  // reset. The newline belongs to the text token, so the reset comes after it and not at the end
  // of the line.
  const std::string out = highlight({{C::keyword, "if"}, {C::text, " x\n"}, {C::comment, "#"}}, theme);
  EXPECT_EQ(test_support::visible(out),
            test_support::visible("\x1b[1m\x1b[4m\x1b[3m\x1b[38;5;39m\x1b[48;5;236mif\x1b[0m"
                                  "\x1b[38;5;251m x\n\x1b[0m"
                                  "#"));
}

TEST(HighlightTest, TheExampleToken) {
  const Theme dark = buildTheme(*darkStyleSheet().codeBlock.codeTheme);
  // Runs the whole path from language name to bytes: the lexer gives one text token, the dark
  // theme gives it 251, and the newline stays inside the styled part.
  EXPECT_EQ(highlight(lexCode("bash", "vantor\n"), dark), "\x1b[38;5;251mvantor\n\x1b[0m");
}

}  // namespace
}  // namespace vantor::markdown
