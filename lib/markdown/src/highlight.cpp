/*
 * Turns source code into text coloured with 256-colour SGR sequences, in two halves that meet at
 * the token class. lexCodeSpans runs a one-pass shell lexer over code that is named as shell or
 * opens with a shell's "#!" line, and returns other non-empty code as a single text span. On the
 * other side, buildTheme settles each class's style by inheritance, with colours reduced to
 * palette entries, and classOpeners turns the styles into the strings that appendHighlighted
 * writes before the spans. Spans are views, so the code must outlive them, while lexCode and
 * lexShell copy theirs into tokens. Between calls, only the palette table and the mutex-guarded
 * colour cache are kept.
 */
#include <algorithm>
#include <array>
#include <cctype>
#include <cstdint>
#include <limits>
#include <mutex>
#include <unordered_map>
#include <variant>

#include <vantor/markdown/highlight.hpp>

#include "code_runs.hpp"

namespace vantor::markdown {

namespace {

// The array size is part of the type: a word added without raising the count does not compile, and
// a count too high leaves empty views at the end.
constexpr std::array<std::string_view, 17> kShellKeywords = {
    "case",     "coproc", "do", "done",   "elif", "else", "esac",  "fi",   "for",
    "function", "if",     "in", "select", "then", "time", "until", "while"};

constexpr std::array<std::string_view, 51> kShellBuiltins = {
    "alias",    "bg",       "bind",    "break", "builtin", "caller",  "cd",     "command", "compgen",
    "complete", "continue", "declare", "dirs",  "disown",  "echo",    "enable", "eval",    "exec",
    "exit",     "export",   "false",   "fc",    "fg",      "getopts", "hash",   "help",    "history",
    "jobs",     "kill",     "let",     "local", "logout",  "popd",    "printf", "pushd",   "pwd",
    "read",     "readonly", "return",  "set",   "shift",   "shopt",   "source", "suspend", "test",
    "times",    "trap",     "true",    "type",  "typeset", "ulimit"};

constexpr std::array<std::string_view, 4> kMoreBuiltins = {"umask", "unalias", "unset", "wait"};

template <std::size_t N>
bool among(const std::array<std::string_view, N>& words, std::string_view word) {
  return std::find(words.begin(), words.end(), word) != words.end();
}

bool isBlank(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

// Characters that end a plain word.
bool endsWord(char c) {
  switch (c) {
    case ' ':
    case '\t':
    case '\n':
    case '\r':
    case ';':
    case '&':
    case '|':
    case '<':
    case '>':
    case '(':
    case ')':
    case '{':
    case '}':
    case '\'':
    case '"':
    case '`':
    case '$':
    case '\\':
      return true;
    default:
      return false;
  }
}

// The cast matters: std::isalpha and std::isalnum are undefined for negative values, which bytes
// above 127 have where char is signed.
bool isNameStart(char c) { return std::isalpha(static_cast<unsigned char>(c)) != 0 || c == '_'; }
bool isNameChar(char c) { return std::isalnum(static_cast<unsigned char>(c)) != 0 || c == '_'; }

// Index just past a quoted string that opens at `start` with `quote`;
// backslash escapes the next byte when `escapes` is set.
std::size_t stringEnd(std::string_view code, std::size_t start, char quote, bool escapes) {
  // `start` must lie after the opening quote, or that quote would be taken as the closing one. An
  // unclosed string runs to the end of the code. A backslash as the last byte moves `i` past the
  // end, which ends the loop, so the result is never more than code.size().
  std::size_t i = start;
  while (i < code.size()) {
    if (escapes && code[i] == '\\') {
      i += 2;
      continue;
    }
    if (code[i] == quote) {
      return i + 1;
    }
    ++i;
  }
  return code.size();
}

// Index just past the "}" that closes "${" at `start` (nesting counted).
std::size_t braceEnd(std::string_view code, std::size_t start) {
  // `start` is the index of the "{" itself, which brings the depth to 1. For "${a:-${b}}" with
  // start 1 the depth goes 1, 2 at index 6, 1 at index 8 and 0 at index 9, so 10 is returned.
  // Without a matching "}" the rest of the code is taken.
  int depth = 0;
  for (std::size_t i = start; i < code.size(); ++i) {
    if (code[i] == '{') {
      ++depth;
    } else if (code[i] == '}' && --depth == 0) {
      return i + 1;
    }
  }
  return code.size();
}

// The first match wins, so "<<<" has to stand before "<<"; otherwise a here-string would be split
// into "<<" and "<".
constexpr std::array<std::string_view, 12> kOperators = {"<<<", "&&", "||", ";;", "<<", ">>",
                                                         "&>",  ">&", "<&", "|&", "[[", "]]"};

// The tokens lie side by side and cover the code without gap or overlap: each step adds exactly
// one token, from its start to the index it returns. lexCodeSpans relies on this when it joins
// neighbours by adding up their lengths.
struct Lexer {
  std::string_view code;
  std::vector<detail::Span> tokens;

  void add(TokenClass c, std::size_t from, std::size_t to) {
    tokens.push_back({c, code.substr(from, to - from)});
  }

  // "#" starts a comment only where a word could start.
  [[nodiscard]] bool atWordStart(std::size_t i) const {
    // The first byte has no predecessor to look at, so it is settled before code[i - 1] is read.
    // In "a#b" the "#" follows a letter and stays part of the word.
    if (i == 0) {
      return true;
    }
    const char before = code[i - 1];
    return isBlank(before) || before == ';' || before == '&' || before == '|' || before == '(' ||
           before == ')';
  }

  void run() {
    std::size_t i = 0;
    while (i < code.size()) {
      i = step(i);
    }
  }

  // Lexes one token at `i` and returns the index after it; always moves on.
  std::size_t step(std::size_t i) {
    // The order of the tests is part of the grammar: comments, quotes, escapes and "$" go first,
    // then the longer operators before the single characters they are made of. What is left goes
    // to word().
    const char c = code[i];
    if (isBlank(c)) {
      std::size_t j = i;
      while (j < code.size() && isBlank(code[j])) {
        ++j;
      }
      add(TokenClass::text, i, j);
      return j;
    }
    if (c == '#' && atWordStart(i)) {
      // The line break is left out of the comment and becomes part of the next blank token. When
      // there is none, find gives npos and the minimum is the end of the code.
      const std::size_t end = std::min(code.find('\n', i), code.size());
      const bool shebang = i == 0 && code.substr(0, 2) == "#!";
      add(shebang ? TokenClass::preprocessorComment : TokenClass::comment, i, end);
      return end;
    }
    if (c == '\'') {
      // A backslash means nothing between single quotes, so the next quote closes the string
      // whatever comes before it.
      const std::size_t end = stringEnd(code, i + 1, '\'', false);
      add(TokenClass::string, i, end);
      return end;
    }
    if (c == '"' || c == '`') {
      // Everything up to the matching quote is one string token; expansions such as "$x" inside it
      // get no token of their own.
      const std::size_t end = stringEnd(code, i + 1, c, true);
      add(TokenClass::string, i, std::min(end, code.size()));
      return std::min(end, code.size());
    }
    if (c == '\\') {
      // The backslash and the byte after it, a line break included; at the very end of the code it
      // is the backslash alone.
      const std::size_t end = std::min(i + 2, code.size());
      add(TokenClass::stringEscape, i, end);
      return end;
    }
    if (c == '$') {
      return dollar(i);
    }
    for (const std::string_view op : kOperators) {
      if (code.substr(i, op.size()) == op) {
        const bool keyword = op == "[[" || op == "]]";
        add(keyword ? TokenClass::keyword : TokenClass::operatorSymbol, i, i + op.size());
        return i + op.size();
      }
    }
    if (c == '|' || c == '&' || c == ';' || c == '<' || c == '>' || c == '(' || c == ')' || c == '!' ||
        c == '=') {
      add(TokenClass::operatorSymbol, i, i + 1);
      return i + 1;
    }
    if (c == '{' || c == '}' || c == '[' || c == ']') {
      add(TokenClass::punctuation, i, i + 1);
      return i + 1;
    }
    return word(i);
  }

  // Lexes what a "$" begins, with `i` at the "$". Each case checks that a next byte exists, so a
  // "$" that ends the code falls through to plain text.
  std::size_t dollar(std::size_t i) {
    const std::size_t next = i + 1;
    if (next < code.size() && code[next] == '\'') {
      // Unlike a plain single-quoted string, this form honours backslashes: $'it\'s' is one token.
      const std::size_t end = stringEnd(code, next + 1, '\'', true);
      add(TokenClass::string, i, end);
      return end;
    }
    if (next < code.size() && code[next] == '{') {
      const std::size_t end = braceEnd(code, next);
      add(TokenClass::otherName, i, end);
      return end;
    }
    if (next < code.size() && code[next] == '(') {
      // Only the two bytes "$(" are taken, so the command inside is lexed like any other code and
      // its ")" becomes an operator of its own.
      add(TokenClass::operatorSymbol, i, next + 1);
      return next + 1;
    }
    if (next < code.size() && isNameStart(code[next])) {
      std::size_t j = next;
      while (j < code.size() && isNameChar(code[j])) {
        ++j;
      }
      add(TokenClass::otherName, i, j);
      return j;
    }
    // These parameters are one character long: "$12" gives "$1" as a name and then "2" as a
    // number.
    if (next < code.size() &&
        std::string_view("@*#?$!-0123456789").find(code[next]) != std::string_view::npos) {
      add(TokenClass::otherName, i, next + 1);
      return next + 1;
    }
    add(TokenClass::text, i, next);
    return next;
  }

  // Takes a plain word and classes it by its spelling alone, not by its place in the command. "=",
  // "[" and "]" end a word here as well, so "FOO=bar" gives "FOO", "=" and "bar", and "2>&1" gives
  // the number 2, the operator ">&" and the number 1.
  std::size_t word(std::size_t i) {
    std::size_t j = i;
    while (j < code.size() && !endsWord(code[j]) && code[j] != '=' && code[j] != '[' && code[j] != ']') {
      ++j;
    }
    if (j == i) {
      j = i + 1;  // a character no rule takes (e.g. "!" inside a word's place) stays text
    }
    const std::string_view w = code.substr(i, j - i);
    TokenClass c = TokenClass::text;
    if (among(kShellKeywords, w)) {
      c = TokenClass::keyword;
    } else if (among(kShellBuiltins, w) || among(kMoreBuiltins, w)) {
      c = TokenClass::builtinName;
    } else if (std::all_of(w.begin(), w.end(), [](char ch) { return ch >= '0' && ch <= '9'; })) {
      c = TokenClass::number;
    }
    add(c, i, j);
    return j;
  }
};

std::string lowerAscii(std::string_view s) {
  std::string out(s);
  std::transform(out.begin(), out.end(), out.begin(),
                 [](char c) { return static_cast<char>(std::tolower(static_cast<unsigned char>(c))); });
  return out;
}

// A first line "#!/bin/sh", "#!/usr/bin/env bash" and the like.
bool looksLikeShell(std::string_view code) {
  if (code.substr(0, 2) != "#!") {
    return false;
  }
  // The length is the line break's index less the two bytes of "#!" already skipped. That index is
  // at least 2, since those two bytes are known, so the subtraction cannot wrap.
  std::string_view line = code.substr(
      2, code.find('\n') == std::string_view::npos ? std::string_view::npos : code.find('\n') - 2);
  // Takes the next blank-separated word off the front of `line` and returns what follows its last
  // slash: "/usr/bin/env" gives "env". On an exhausted line it returns an empty word, which is no
  // shell's name.
  const auto nextWord = [&line] {
    while (!line.empty() && (line.front() == ' ' || line.front() == '\t')) {
      line.remove_prefix(1);
    }
    const std::size_t end = std::min(line.find_first_of(" \t"), line.size());
    std::string_view w = line.substr(0, end);
    line.remove_prefix(end);
    const std::size_t slash = w.rfind('/');
    return slash == std::string_view::npos ? w : w.substr(slash + 1);
  };
  std::string_view program = nextWord();
  // env is only the launcher: for "#!/usr/bin/env bash" the word after it names the program.
  if (program == "env") {
    program = nextWord();
  }
  return isShellLanguage(program);
}

// Reduces a style to what highlighting uses. A colour that paletteEntryFor cannot read stays
// absent, so the theme treats it as not given and may inherit another.
TokenStyle entryStyle(const ElementStyle& e) {
  TokenStyle t;
  if (e.foreground) {
    t.foreground = paletteEntryFor(*e.foreground);
  }
  if (e.background) {
    t.background = paletteEntryFor(*e.background);
  }
  t.bold = e.bold;
  t.italic = e.italic;
  t.underline = e.underline;
  return t;
}

// Fills only the fields that are absent. A flag set to false counts as present, so a class can
// refuse the bold its broader class has.
void fillFrom(TokenStyle& t, const TokenStyle& from) {
  if (!t.foreground) {
    t.foreground = from.foreground;
  }
  if (!t.background) {
    t.background = from.background;
  }
  if (!t.bold) {
    t.bold = from.bold;
  }
  if (!t.italic) {
    t.italic = from.italic;
  }
  if (!t.underline) {
    t.underline = from.underline;
  }
}

}  // namespace

// Keeps the lexer's tokens as they come, without joining: "$((" gives the two operators "$(" and
// "(", where lexCode gives one.
std::vector<Token> lexShell(std::string_view code) {
  Lexer lexer{code, {}};
  lexer.run();
  std::vector<Token> tokens;
  tokens.reserve(lexer.tokens.size());
  for (const detail::Span& span : lexer.tokens) {
    tokens.push_back({span.tokenClass, std::string(span.text)});
  }
  return tokens;
}

std::vector<Token> lexPlain(std::string_view code) {
  if (code.empty()) {
    return {};
  }
  return {Token{TokenClass::text, std::string(code)}};
}

// Compares the whole name without regard to case. It serves both the language given for a block
// and the program found in a "#!" line.
bool isShellLanguage(std::string_view language) {
  const std::string name = lowerAscii(language);
  return name == "bash" || name == "sh" || name == "shell" || name == "zsh" || name == "ksh";
}

std::vector<Token> lexCode(std::string_view language, std::string_view code) {
  std::vector<Token> tokens;
  for (const detail::Span& span : detail::lexCodeSpans(language, code)) {
    tokens.push_back({span.tokenClass, std::string(span.text)});
  }
  return tokens;
}

std::vector<Token> joinTokens(const std::vector<Token>& tokens) {
  std::vector<Token> out;
  for (const Token& t : tokens) {
    // Empty tokens are dropped before the comparison, so one lying between two tokens of the same
    // class does not keep them apart.
    if (t.text.empty()) {
      continue;
    }
    if (!out.empty() && out.back().tokenClass == t.tokenClass) {
      out.back().text += t.text;
    } else {
      out.push_back(t);
    }
  }
  return out;
}

// One step up the inheritance used by buildTheme, which repeats it until nullopt: stringEscape
// leads to string, then literal, and stops there. The steps must never form a cycle, or that loop
// would not end.
std::optional<TokenClass> broaderClass(TokenClass tokenClass) {
  switch (tokenClass) {
    case TokenClass::preprocessorComment:
      return TokenClass::comment;
    case TokenClass::reservedKeyword:
    case TokenClass::namespaceKeyword:
    case TokenClass::typeKeyword:
      return TokenClass::keyword;
    case TokenClass::builtinName:
    case TokenClass::tagName:
    case TokenClass::attributeName:
    case TokenClass::className:
    case TokenClass::constantName:
    case TokenClass::decoratorName:
    case TokenClass::exceptionName:
    case TokenClass::functionName:
    case TokenClass::otherName:
      return TokenClass::name;
    case TokenClass::number:
    case TokenClass::date:
    case TokenClass::string:
      return TokenClass::literal;
    case TokenClass::stringEscape:
      return TokenClass::string;
    default:
      return std::nullopt;
  }
}

// Each field comes from the first style that has it: the class's own, its broader classes from
// nearest to farthest, text, then background. Fields are always filled from `own`, which stays
// unchanged, so the order in which classes are handled does not matter.
Theme buildTheme(const CodeTheme& codeTheme) {
  std::array<TokenStyle, kTokenClassCount> own{};
  for (std::size_t k = 0; k < kTokenClassCount; ++k) {
    own[k] = entryStyle(codeTheme.classes[k]);
  }
  TokenStyle background = own[static_cast<std::size_t>(TokenClass::background)];
  // The background class hands down its foreground and flags but not its background colour;
  // otherwise every class without one would paint that colour behind its tokens.
  background.background.reset();
  const TokenStyle& text = own[static_cast<std::size_t>(TokenClass::text)];

  Theme theme;
  for (std::size_t k = 0; k < kTokenClassCount; ++k) {
    const auto c = static_cast<TokenClass>(k);
    TokenStyle t = c == TokenClass::background ? background : own[k];
    for (std::optional<TokenClass> b = broaderClass(c); b; b = broaderClass(*b)) {
      fillFrom(t, own[static_cast<std::size_t>(*b)]);
    }
    fillFrom(t, text);
    fillFrom(t, background);
    theme.classes[k] = t;
  }
  return theme;
}

// A squared distance with weights for the eye's uneven sensitivity, red and blue shifting with the
// mean red. Against black, full red (255, 0, 0) has mean 127 and gives 639 * 65025 / 256 = 162308,
// full green gives 4 * 65025 = 260100 and full blue 194820. No root is taken, as only the order of
// distances matters.
long weightedDistanceSquared(colour::Rgb a, colour::Rgb b) {
  const long mean = (static_cast<long>(a.r) + static_cast<long>(b.r)) / 2;
  const long dr = static_cast<long>(a.r) - static_cast<long>(b.r);
  const long dg = static_cast<long>(a.g) - static_cast<long>(b.g);
  const long db = static_cast<long>(a.b) - static_cast<long>(b.b);
  return ((512 + mean) * dr * dr) / 256 + 4 * dg * dg + ((767 - mean) * db * db) / 256;
}

namespace {

int searchXterm256(colour::Rgb rgb) {
  // Built on the first call only; C++ makes the initialisation of a local static safe between
  // threads.
  static const std::array<colour::Rgb, 256> kPalette = [] {
    std::array<colour::Rgb, 256> p{};
    for (int entry = 0; entry < 256; ++entry) {
      p[static_cast<std::size_t>(entry)] = colour::paletteColour(entry);
    }
    return p;
  }();
  int best = 0;
  long bestDistance = std::numeric_limits<long>::max();
  for (int entry = 0; entry < 256; ++entry) {
    const long d = weightedDistanceSquared(rgb, kPalette[static_cast<std::size_t>(entry)]);
    if (d <= bestDistance) {  // a tie goes to the higher entry
      best = entry;
      bestDistance = d;
    }
  }
  return best;
}

}  // namespace

int nearestXterm256(colour::Rgb rgb) {
  // Every renderer builds its code theme, from the same few colours: the
  // answers are kept, as the search costs far more than a look-up.
  static std::mutex lock;
  // Keyed by the colour packed as 0xRRGGBB, so (255, 128, 0) has the key 0xFF8000 and no two
  // colours share one.
  static std::unordered_map<std::uint32_t, int> found;
  const std::uint32_t key = (static_cast<std::uint32_t>(rgb.r) << 16U) |
                            (static_cast<std::uint32_t>(rgb.g) << 8U) | static_cast<std::uint32_t>(rgb.b);
  {
    // The lock is released before the search, so a slow search does not hold up other threads. Two
    // threads may then search for the same colour; both get the same answer, and the second
    // emplace changes nothing.
    const std::scoped_lock held(lock);
    if (const auto it = found.find(key); it != found.end()) {
      return it->second;
    }
  }
  const int entry = searchXterm256(rgb);
  const std::scoped_lock held(lock);
  // Caps the memory used: beyond 4096 colours a new one is still answered, but searched for each
  // time.
  if (found.size() < 4096) {
    found.emplace(key, entry);
  }
  return entry;
}

// A palette number is passed through as it is; an RGB colour becomes its nearest entry. Anything
// else gives nullopt.
std::optional<int> paletteEntryFor(std::string_view colourValue) {
  const colour::Parsed parsed = colour::parse(colourValue);
  if (const auto* entry = std::get_if<colour::PaletteIndex>(&parsed)) {
    return entry->index;
  }
  if (const auto* rgb = std::get_if<colour::Rgb>(&parsed)) {
    return nearestXterm256(*rgb);
  }
  return std::nullopt;
}

std::string highlight(const std::vector<Token>& tokens, const Theme& theme) {
  std::vector<detail::Span> spans;
  spans.reserve(tokens.size());
  // The reference is needed: the spans view the strings of `tokens`, and a copy made for each turn
  // of the loop would leave them dangling.
  for (const Token& token : tokens) {
    spans.push_back({token.tokenClass, token.text});
  }
  std::string out;
  detail::appendHighlighted(out, spans, detail::classOpeners(theme));
  return out;
}

namespace detail {

std::vector<Span> lexCodeSpans(std::string_view language, std::string_view code) {
  std::vector<Span> out;
  if (isShellLanguage(language) || looksLikeShell(code)) {
    Lexer lexer{code, {}};
    // A guess at the number of tokens that saves most regrowth; denser code merely makes the
    // vectors grow.
    lexer.tokens.reserve(code.size() / 2 + 1);
    out.reserve(code.size() / 2 + 1);
    lexer.run();
    // Joined as joinTokens joins them: empty ones go, neighbours of one
    // class become one (they lie side by side in the code).
    for (const Span& span : lexer.tokens) {
      if (span.text.empty()) {
        continue;
      }
      if (!out.empty() && out.back().tokenClass == span.tokenClass) {
        // Widens the last view over the new span instead of copying text, which is right only
        // because the two touch in `code`.
        out.back().text = std::string_view(out.back().text.data(), out.back().text.size() + span.text.size());
      } else {
        out.push_back(span);
      }
    }
  } else if (!code.empty()) {
    out.push_back({TokenClass::text, code});
  }
  return out;
}

// Each attribute gets a sequence of its own, in a fixed order: bold with foreground 203 gives ESC
// "[1m" ESC "[38;5;203m". A class whose flags are all false and which has no colours ends up with
// an empty string, which appendHighlighted takes to mean bare text.
ClassOpeners classOpeners(const Theme& theme) {
  ClassOpeners openers;
  for (std::size_t k = 0; k < kTokenClassCount; ++k) {
    const TokenStyle& s = theme.classes[k];
    if (!s.any()) {
      continue;
    }
    std::string& o = openers[k];
    if (s.bold.value_or(false)) {
      o += "\x1b[1m";
    }
    if (s.underline.value_or(false)) {
      o += "\x1b[4m";
    }
    if (s.italic.value_or(false)) {
      o += "\x1b[3m";
    }
    if (s.foreground) {
      o += "\x1b[38;5;" + std::to_string(*s.foreground) + "m";
    }
    if (s.background) {
      o += "\x1b[48;5;" + std::to_string(*s.background) + "m";
    }
  }
  return openers;
}

void appendHighlighted(std::string& out, std::span<const Span> spans, const ClassOpeners& openers) {
  for (const Span& span : spans) {
    const std::string& opener = openers[static_cast<std::size_t>(span.tokenClass)];
    if (opener.empty()) {
      out += span.text;
      continue;
    }
    // Each styled span closes with a full reset, so no opener has to undo the one before it. The
    // reset also ends any styling in effect before the call.
    out += opener;
    out += span.text;
    out += "\x1b[0m";
  }
}

}  // namespace detail

}  // namespace vantor::markdown
