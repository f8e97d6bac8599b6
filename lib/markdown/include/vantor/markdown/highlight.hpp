#pragma once
/// @file
/// Syntax highlighting of code blocks: a small shell lexer, and a theme made
/// from a CodeTheme whose colours are mapped onto the 256-colour palette.

#include <array>
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <vantor/colour/colour.hpp>
#include <vantor/markdown/style.hpp>

namespace vantor::markdown {

/// A piece of highlighted code: its class and its text.
struct Token {
  TokenClass tokenClass = TokenClass::text;  ///< Its class.
  std::string text;                          ///< Its text.
  friend bool operator==(const Token&, const Token&) = default;
};

/// The shell language: white space and plain words are text; comments ("#" at
/// the start of a word, "#!" on the first line a preprocessor comment);
/// strings in single, double or back quotes and $'...' (an unterminated one
/// runs to the end); keywords (if, for, case, ...); built-in commands (echo,
/// cd, ...) as built-in names; $NAME, ${...} and the special parameters as
/// other names; whole numbers; "\x" escapes; operators (|, &&, ;, <, >>, ...)
/// and the brackets as punctuation. The tokens' texts add up to the input.
std::vector<Token> lexShell(std::string_view code);
/// The whole code as one text token (none for empty code).
std::vector<Token> lexPlain(std::string_view code);
/// The lexer for a fence's language name ("bash", "sh", "shell", "zsh",
/// "ksh", any case); a name it does not know, or none, falls back to a guess
/// from the content (a "#!" line naming a shell), then to plain text.
std::vector<Token> lexCode(std::string_view language, std::string_view code);
/// Whether a fence's language name is a shell's ("bash", "sh", "shell", "zsh", "ksh", any case).
bool isShellLanguage(std::string_view language);
/// Adjacent tokens of the same class become one.
std::vector<Token> joinTokens(const std::vector<Token>& tokens);

/// The class whose settings a class takes where it has none of its own
/// (reserved keyword -> keyword, string escape -> string -> literal, ...);
/// nullopt for the broadest classes.
std::optional<TokenClass> broaderClass(TokenClass tokenClass);

/// How a token of one class is written.
struct TokenStyle {
  std::optional<int> foreground;    ///< palette entries
  std::optional<int> background;    ///< Palette entry.
  std::optional<bool> bold;         ///< Bold.
  std::optional<bool> italic;       ///< Italic.
  std::optional<bool> underline;    ///< Underlined.
  [[nodiscard]] bool any() const {  ///< Whether it sets anything.
    return foreground || background || bold.value_or(false) || italic.value_or(false) ||
           underline.value_or(false);
  }
  friend bool operator==(const TokenStyle&, const TokenStyle&) = default;
};

/// A highlighter theme: one style per token class.
struct Theme {
  std::array<TokenStyle, kTokenClassCount> classes{};  ///< One style per class, in TokenClass order.
  [[nodiscard]] const TokenStyle& operator[](TokenClass c) const {  ///< The style of a class.
    return classes[static_cast<std::size_t>(c)];
  }
};

/// Each class takes the foreground, background, bold, italic and underline of
/// its entry, then what it lacks from its broader classes, then from the text
/// class, then from the background class, whose own background is dropped
/// first (so no code gets a background from it). Colours become palette
/// entries: a palette number stays, a hex colour goes to nearestXterm256.
Theme buildTheme(const CodeTheme& codeTheme);

/// The entry of the 256-colour palette nearest a colour by the weighted
/// ("red mean") distance; a colour found at two entries stands for the higher.
int nearestXterm256(colour::Rgb rgb);
/// The square of that distance: with m the mean of the red values rounded
/// down, (512 + m) dr^2 / 256 + 4 dg^2 + (767 - m) db^2 / 256, each quotient
/// rounded down.
long weightedDistanceSquared(colour::Rgb a, colour::Rgb b);
/// A colour value as a palette entry: "0" to "255" as itself, a hex colour
/// through nearestXterm256, anything else nullopt.
std::optional<int> paletteEntryFor(std::string_view colourValue);

/// Tokens written with their class's style: ESC[1m for bold, ESC[4m for
/// underline, ESC[3m for italic, ESC[38;5;Nm and ESC[48;5;Nm for the colours,
/// the text, ESC[0m; a class without settings writes its text bare.
std::string highlight(const std::vector<Token>& tokens, const Theme& theme);

}  // namespace vantor::markdown
