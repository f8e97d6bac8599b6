#pragma once
// Highlighting without a string per token: the lexer's tokens as views into
// the code, and each class's opening sequences made once for a theme.

#include <array>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include <vantor/markdown/highlight.hpp>

namespace vantor::markdown::detail {

struct Span {
  TokenClass tokenClass = TokenClass::text;
  std::string_view text;
};

// lexCode's tokens, as views into `code`.
std::vector<Span> lexCodeSpans(std::string_view language, std::string_view code);

// What highlight writes before a token of each class (nothing for a class
// without settings, whose tokens it writes bare).
using ClassOpeners = std::array<std::string, kTokenClassCount>;
ClassOpeners classOpeners(const Theme& theme);

// highlight's bytes for the tokens, onto the end of `out`.
void appendHighlighted(std::string& out, std::span<const Span> spans, const ClassOpeners& openers);

}  // namespace vantor::markdown::detail
