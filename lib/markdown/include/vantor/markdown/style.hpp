#pragma once
// The styles a markdown rendering is made from: one per element, held in a
// MarkdownStyleSheet. Every field may be absent, and absent differs from false
// or empty where styles are combined: colours and flags come from the
// enclosing block when an element has none.

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace vantor::markdown {

struct ElementStyle {
  std::string blockPrefix;  // before the element's block, outside its styling
  std::string blockSuffix;  // after the element's block
  std::string prefix;       // at the start of the content, in its styling
  std::string suffix;       // at the end of the content
  // A decimal palette number ("0" to "255") or "#" and six hex digits.
  std::optional<std::string> foreground;
  std::optional<std::string> background;
  std::optional<bool> underline;
  std::optional<bool> bold;
  std::optional<bool> upper;  // upper, lower and title change the letters' case
  std::optional<bool> lower;
  std::optional<bool> title;
  std::optional<bool> italic;
  std::optional<bool> crossedOut;
  std::optional<bool> faint;    // no effect on output
  std::optional<bool> conceal;  // no effect on output
  std::optional<bool> overlined;
  std::optional<bool> inverse;
  std::optional<bool> blink;
  // A template for the element's text: "{}" stands for the text, "{{" and
  // "}}" for single braces. Used by list numbers, images, link addresses and
  // inline code; any other brace is a rendering error.
  std::string format;
};

struct BlockStyle {
  ElementStyle element;
  std::optional<int> indent;               // cells
  std::optional<std::string> indentToken;  // fills the indentation cells; one space when absent
  std::optional<int> margin;               // cells on each side
};

// Token classes of highlighted code, in the order of the CodeTheme.
enum class TokenClass : std::uint8_t {
  text,
  error,
  comment,
  preprocessorComment,
  keyword,
  reservedKeyword,
  namespaceKeyword,
  typeKeyword,
  operatorSymbol,
  punctuation,
  name,
  builtinName,
  tagName,
  attributeName,
  className,
  constantName,
  decoratorName,
  exceptionName,
  functionName,
  otherName,
  literal,
  number,
  date,
  string,
  stringEscape,
  deleted,
  emphasised,
  inserted,
  strong,
  subheading,
  background,
};
inline constexpr std::size_t kTokenClassCount = 31;
std::string_view tokenClassName(TokenClass tokenClass);

// One style per token class; only foreground, background, bold, italic and
// underline are used.
struct CodeTheme {
  std::array<ElementStyle, kTokenClassCount> classes{};
  ElementStyle& operator[](TokenClass c) { return classes[static_cast<std::size_t>(c)]; }
  const ElementStyle& operator[](TokenClass c) const { return classes[static_cast<std::size_t>(c)]; }
};

struct CodeBlockStyle {
  BlockStyle block;
  std::string theme;  // a named highlighter theme, used when there is no codeTheme
  std::optional<CodeTheme> codeTheme;
};

struct TaskStyle {
  ElementStyle element;
  std::string ticked;
  std::string unticked;
};

struct TableStyle {
  ElementStyle element;
  std::string centerSeparator;
  std::string columnSeparator;
  std::string rowSeparator;
};

struct MarkdownStyleSheet {
  BlockStyle document;
  BlockStyle blockQuote;
  BlockStyle paragraph;
  BlockStyle list;
  BlockStyle heading;  // common to all levels
  BlockStyle h1;
  BlockStyle h2;
  BlockStyle h3;
  BlockStyle h4;
  BlockStyle h5;
  BlockStyle h6;
  ElementStyle text;
  ElementStyle strikethrough;
  ElementStyle emph;
  ElementStyle strong;
  ElementStyle horizontalRule;
  ElementStyle item;         // its prefix is the bullet
  ElementStyle enumeration;  // its format makes the number
  TaskStyle task;
  ElementStyle link;  // the address
  ElementStyle linkText;
  ElementStyle image;  // the address
  ElementStyle imageText;
  ElementStyle code;  // inline code
  CodeBlockStyle codeBlock;
  TableStyle table;
  // Held for sheets shared with other renderers; the parser offers no
  // definition lists, so nothing here uses them.
  ElementStyle definitionList;
  ElementStyle definitionTerm;
  ElementStyle definitionDescription;
  ElementStyle htmlBlock;
  ElementStyle htmlSpan;
};

MarkdownStyleSheet darkStyleSheet();
MarkdownStyleSheet lightStyleSheet();
// "dark" and "light"; nullopt for any other name ("auto" is decided by the
// renderer, which knows the background).
std::optional<MarkdownStyleSheet> styleSheetNamed(std::string_view name);

// The colours and flags of `own` where it has them, else those of
// `enclosing`; texts (prefixes, suffixes, format) are `own`'s only.
ElementStyle combine(const ElementStyle& enclosing, const ElementStyle& own);
// The style of heading `level` (1 to 6): the level's style laid over the
// common heading style field by field, texts, indent, indent token and margin
// included, each taken from the common style where the level has none.
BlockStyle headingStyle(const MarkdownStyleSheet& sheet, int level);

// The SGR parameters of a style, in the order foreground, background, 4
// underline, 1 bold, 3 italic, 9 crossed-out, 53 overlined, 7 inverse, 5
// blink; e.g. "38;5;228;48;5;63;1". Empty when the style sets none.
std::string sgrParameters(const ElementStyle& style);
// One styled run: nothing for an empty text; the text bare without codes;
// else ESC "[" codes "m", the text (its case changed as the style asks) and
// ESC "[0m".
void appendRun(std::string& out, std::string_view text, const ElementStyle& style);

}  // namespace vantor::markdown
