#pragma once
/// @file
/// The styles a markdown rendering is made from: one per element, held in a
/// MarkdownStyleSheet. Every field may be absent, and absent differs from false
/// or empty where styles are combined: colours and flags come from the
/// enclosing block when an element has none.

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace vantor::markdown {

/// The look of one element: what is written around it, its colours and attributes, and a format for its text.
struct ElementStyle {
  std::string blockPrefix;  ///< before the element's block, outside its styling
  std::string blockSuffix;  ///< after the element's block
  std::string prefix;       ///< at the start of the content, in its styling
  std::string suffix;       ///< at the end of the content
  /// A decimal palette number ("0" to "255") or "#" and six hex digits.
  std::optional<std::string> foreground;
  std::optional<std::string> background;  ///< The background: a palette number or "#rrggbb".
  std::optional<bool> underline;          ///< Underlined.
  std::optional<bool> bold;               ///< Bold.
  std::optional<bool> upper;              ///< upper, lower and title change the letters' case
  std::optional<bool> lower;              ///< Lower case letters.
  std::optional<bool> title;              ///< Title case letters.
  std::optional<bool> italic;             ///< Italic.
  std::optional<bool> crossedOut;         ///< Struck through.
  std::optional<bool> faint;              ///< no effect on output
  std::optional<bool> conceal;            ///< no effect on output
  std::optional<bool> overlined;          ///< Overlined.
  std::optional<bool> inverse;            ///< Foreground and background swapped.
  std::optional<bool> blink;              ///< Blinking.
  /// A template for the element's text: "{}" stands for the text, "{{" and
  /// "}}" for single braces. Used by list numbers, images, link addresses and
  /// inline code; any other brace is a rendering error.
  std::string format;
};

/// The look of a block: its element style, indentation and margins.
struct BlockStyle {
  ElementStyle element;                    ///< The block's own styling.
  std::optional<int> indent;               ///< cells
  std::optional<std::string> indentToken;  ///< fills the indentation cells; one space when absent
  std::optional<int> margin;               ///< cells on each side
};

/// Token classes of highlighted code, in the order of the CodeTheme.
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
inline constexpr std::size_t kTokenClassCount = 31;  ///< The number of token classes.
/// The name of a token class ("keyword", "string", ...).
std::string_view tokenClassName(TokenClass tokenClass);

/// One style per token class; only foreground, background, bold, italic and
/// underline are used.
struct CodeTheme {
  std::array<ElementStyle, kTokenClassCount> classes{};  ///< One style per class, in TokenClass order.
  /// The style of a class.
  ElementStyle& operator[](TokenClass c) { return classes[static_cast<std::size_t>(c)]; }
  /// The style of a class.
  const ElementStyle& operator[](TokenClass c) const { return classes[static_cast<std::size_t>(c)]; }
};

/// How code blocks look: the block, and the colours of highlighted code.
struct CodeBlockStyle {
  BlockStyle block;                    ///< The block around the code.
  std::string theme;                   ///< a named highlighter theme, used when there is no codeTheme
  std::optional<CodeTheme> codeTheme;  ///< The colours of each token class; absent: the theme named.
};

/// How task list items ([x], [ ]) look.
struct TaskStyle {
  ElementStyle element;  ///< The item's styling.
  std::string ticked;    ///< Written for a ticked task.
  std::string unticked;  ///< Written for an open task.
};

/// How tables look.
struct TableStyle {
  ElementStyle element;         ///< The table's styling.
  std::string centerSeparator;  ///< Where a row separator crosses a column separator.
  std::string columnSeparator;  ///< Between columns.
  std::string rowSeparator;     ///< Under the header row, repeated.
};

/// The styles a markdown rendering is made from, one for each element; darkStyleSheet() and lightStyleSheet()
/// give the standard ones.
struct MarkdownStyleSheet {
  BlockStyle document;          ///< The whole document: its margin and indentation.
  BlockStyle blockQuote;        ///< A block quote.
  BlockStyle paragraph;         ///< A paragraph.
  BlockStyle list;              ///< A list.
  BlockStyle heading;           ///< common to all levels
  BlockStyle h1;                ///< A level 1 heading.
  BlockStyle h2;                ///< A level 2 heading.
  BlockStyle h3;                ///< A level 3 heading.
  BlockStyle h4;                ///< A level 4 heading.
  BlockStyle h5;                ///< A level 5 heading.
  BlockStyle h6;                ///< A level 6 heading.
  ElementStyle text;            ///< Plain text.
  ElementStyle strikethrough;   ///< ~~Struck-through~~ text.
  ElementStyle emph;            ///< *Emphasised* text.
  ElementStyle strong;          ///< **Strong** text.
  ElementStyle horizontalRule;  ///< A horizontal rule: its format is the line drawn.
  ElementStyle item;            ///< its prefix is the bullet
  ElementStyle enumeration;     ///< its format makes the number
  TaskStyle task;               ///< A task list's items.
  ElementStyle link;            ///< the address
  ElementStyle linkText;        ///< A link's text.
  ElementStyle image;           ///< the address
  ElementStyle imageText;       ///< An image's text.
  ElementStyle code;            ///< inline code
  CodeBlockStyle codeBlock;     ///< A code block.
  TableStyle table;             ///< A table.
  /// Held for sheets shared with other renderers; the parser offers no
  /// definition lists, so nothing here uses them.
  ElementStyle definitionList;
  ElementStyle definitionTerm;         ///< (Not used.)
  ElementStyle definitionDescription;  ///< (Not used.)
  ElementStyle htmlBlock;              ///< A block of HTML.
  ElementStyle htmlSpan;               ///< HTML within a paragraph.
};

/// The standard style sheet for a dark background.
MarkdownStyleSheet darkStyleSheet();
/// The standard style sheet for a light background.
MarkdownStyleSheet lightStyleSheet();
/// "dark" and "light"; nullopt for any other name ("auto" is decided by the
/// renderer, which knows the background).
std::optional<MarkdownStyleSheet> styleSheetNamed(std::string_view name);

/// The colours and flags of `own` where it has them, else those of
/// `enclosing`; texts (prefixes, suffixes, format) are `own`'s only.
ElementStyle combine(const ElementStyle& enclosing, const ElementStyle& own);
/// The style of heading `level` (1 to 6): the level's style laid over the
/// common heading style field by field, texts, indent, indent token and margin
/// included, each taken from the common style where the level has none.
BlockStyle headingStyle(const MarkdownStyleSheet& sheet, int level);

/// The SGR parameters of a style, in the order foreground, background, 4
/// underline, 1 bold, 3 italic, 9 crossed-out, 53 overlined, 7 inverse, 5
/// blink; e.g. "38;5;228;48;5;63;1". Empty when the style sets none.
std::string sgrParameters(const ElementStyle& style);
/// One styled run: nothing for an empty text; the text bare without codes;
/// else ESC "[" codes "m", the text (its case changed as the style asks) and
/// ESC "[0m".
void appendRun(std::string& out, std::string_view text, const ElementStyle& style);

}  // namespace vantor::markdown
