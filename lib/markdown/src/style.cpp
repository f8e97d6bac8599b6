/*
 * Builds the dark and light markdown style sheets, merges the styles of nested elements, and turns
 * a merged style into terminal escape codes around text. A sheet starts from the shared layout and
 * attributes, then has its background-dependent colours written over it from one table. Styles
 * merged by combine or headingStyle go to runStyle, which works out the SGR codes and letter case
 * once; appendRun then writes text with that result. Unset properties matter throughout: an unset
 * optional lets the enclosing value through, while a set one, even false, stops it. The functions
 * keep no mutable state between calls, so each sheet returned is the caller's own value.
 */
#include <utf8proc.h>

#include <algorithm>
#include <array>
#include <variant>

#include <vantor/colour/colour.hpp>
#include <vantor/markdown/style.hpp>
#include <vantor/text/text.hpp>

#include "runs.hpp"

namespace vantor::markdown {

namespace {

// Tests whether the optional holds a value, not whether that value is true. An own value of false
// therefore beats an enclosing true, which is how h6 turns off the bold that the common heading
// style sets.
template <typename T>
std::optional<T> either(const std::optional<T>& own, const std::optional<T>& enclosing) {
  return own ? own : enclosing;
}

// A plain string has no unset state, so empty counts as not given. A heading level therefore can't
// blank out a common text by setting its own to the empty string.
std::string eitherText(const std::string& own, const std::string& common) {
  return own.empty() ? common : own;
}

// Adds the SGR parameters of one colour to a list separated by semicolons. An unset value, or one
// that parses to neither a palette entry nor an RGB colour, leaves the list as it was.
void appendColour(std::string& codes, const std::optional<std::string>& value, colour::Layer layer) {
  if (!value) {
    return;
  }
  const colour::Parsed parsed = colour::parse(*value);
  const bool foreground = layer == colour::Layer::foreground;
  std::string code;
  if (const auto* entry = std::get_if<colour::PaletteIndex>(&parsed)) {
    const int n = entry->index;
    // The first eight palette entries have short codes of their own: entry 3 becomes 33 as
    // foreground and 43 as background.
    if (n < 8) {
      code = std::to_string((foreground ? 30 : 40) + n);
    } else if (n < 16) {
      // The bright half of the sixteen basic colours starts again from its own base, hence the
      // minus 8: entry 9 becomes 91 as foreground and 101 as background.
      code = std::to_string((foreground ? 90 : 100) + n - 8);
    } else {
      // Higher entries need the indexed form: "63" as a background becomes 48;5;63.
      code = std::string(foreground ? "38;5;" : "48;5;") + std::to_string(n);
    }
  } else if (const auto* rgb = std::get_if<colour::Rgb>(&parsed)) {
    // RGB colours are written as three decimal channels: "#C4C4C4" as a foreground becomes
    // 38;2;196;196;196.
    code = std::string(foreground ? "38;2;" : "48;2;") + std::to_string(rgb->r) + ";" +
           std::to_string(rgb->g) + ";" + std::to_string(rgb->b);
  }
  // Must come before the separator is added: a stray semicolon would leave an empty parameter,
  // which terminals read as 0, a full reset.
  if (code.empty()) {
    return;
  }
  if (!codes.empty()) {
    codes += ';';
  }
  codes += code;
}

// False and unset both write nothing, because no code for switching an attribute off is produced.
// False has its effect earlier, when styles are merged, by keeping an enclosing true out.
void appendFlag(std::string& codes, const std::optional<bool>& flag, std::string_view code) {
  if (flag.value_or(false)) {
    if (!codes.empty()) {
      codes += ';';
    }
    codes += code;
  }
}

using detail::LetterCase;

// Walks the text one control sequence, undecodable byte or character at a time and changes the
// case of characters only. Each code point maps to exactly one code point, though its UTF-8 length
// may differ, so the reserved size is only an estimate.
std::string changeCase(std::string_view text, LetterCase wanted) {
  std::string out;
  out.reserve(text.size());
  // The start of the text counts as a word start, so title case raises its first letter.
  bool wordStart = true;
  while (!text.empty()) {
    // Control sequences are copied whole, since their letters are part of the command:
    // upper-casing the final m of ESC[1m would turn it into a different one. wordStart is left
    // alone, so a sequence in front of a word doesn't cost it its capital.
    const std::size_t escape = text::controlSequenceLength(text);
    if (escape > 0) {
      out.append(text.substr(0, escape));
      text.remove_prefix(escape);
      continue;
    }
    const text::DecodedRune r = text::decodeRune(text);
    // A byte that doesn't decode is passed through unchanged and decoding resumes at the next
    // byte, so bad input neither stops the loop nor loses data.
    if (!r.valid) {
      out += text[0];
      text.remove_prefix(1);
      continue;
    }
    const auto cp = static_cast<utf8proc_int32_t>(r.rune);
    utf8proc_int32_t changed = cp;
    if (wanted == LetterCase::upper) {
      changed = utf8proc_toupper(cp);
    } else if (wanted == LetterCase::lower) {
      changed = utf8proc_tolower(cp);
    } else if (wanted == LetterCase::title) {
      // Letters after the first are lowered, not kept: "hELLO wORLD" becomes "Hello World".
      changed = wordStart ? utf8proc_totitle(cp) : utf8proc_tolower(cp);
    }
    // Set only after the current character has used the old value. Only white space starts a new
    // word, so "well-known" becomes "Well-known".
    wordStart = text::isSpace(r.rune);
    text::appendUtf8(out, static_cast<char32_t>(changed));
    text.remove_prefix(static_cast<std::size_t>(r.length));
  }
  return out;
}

// What both sheets share: the layout, the markers and the attributes; the
// colours come from kColours.
MarkdownStyleSheet commonSheet() {
  MarkdownStyleSheet s;
  s.document.element.blockPrefix = "\n";
  s.document.element.blockSuffix = "\n";
  s.document.margin = 2;
  s.blockQuote.indent = 2;
  s.blockQuote.indentToken = "\u2502 ";
  // No heading level sets a blockSuffix of its own here, so headingStyle gives this line break to
  // all six.
  s.heading.element.blockSuffix = "\n";
  s.heading.element.bold = true;
  s.h1.element.prefix = " ";
  s.h1.element.suffix = " ";
  // The h1 colours are the same on both backgrounds, so they are set here and have no row in
  // kColours.
  s.h1.element.foreground = "228";
  s.h1.element.background = "63";
  s.h1.element.bold = true;
  s.h2.element.prefix = "## ";
  s.h3.element.prefix = "### ";
  s.h4.element.prefix = "#### ";
  s.h5.element.prefix = "##### ";
  s.h6.element.prefix = "###### ";
  // Needs an explicit false: left unset, it would take bold from the common heading style.
  s.h6.element.bold = false;
  s.strikethrough.crossedOut = true;
  s.emph.italic = true;
  s.strong.bold = true;
  s.item.prefix = "\u2022 ";
  s.enumeration.format = "{}. ";
  s.task.ticked = "[\u2713] ";
  s.task.unticked = "[ ] ";
  s.link.underline = true;
  s.link.format = "({})";
  s.linkText.bold = true;
  s.image.underline = true;
  s.image.format = "({})";
  s.imageText.format = "Image: {}";
  s.code.prefix = " ";
  s.code.suffix = " ";
  s.codeBlock.block.margin = 2;
  s.table.centerSeparator = "\u253c";
  s.table.columnSeparator = "\u2502";
  s.table.rowSeparator = "\u2500";
  // Creates the theme inside its optional. theme() dereferences that optional unchecked, so this
  // has to happen before any kColours row that goes through theme() is applied.
  CodeTheme& t = s.codeBlock.codeTheme.emplace();
  t[TokenClass::comment].italic = true;
  t[TokenClass::className].bold = true;
  t[TokenClass::className].underline = true;
  t[TokenClass::emphasised].italic = true;
  t[TokenClass::strong].bold = true;
  return s;
}

// The code theme every sheet has (made by commonSheet).
CodeTheme& theme(MarkdownStyleSheet& s) { return *s.codeBlock.codeTheme; }

// What tells the two sheets apart: one row per colour, where it goes, its
// value on a dark background and on a light one.
using Value = std::optional<std::string>;
// The field is reached through a plain function pointer, which lets captureless lambdas fill a
// constexpr table. It returns a reference into the sheet passed in, so one table serves any sheet.
// If two rows named the same field, the later one would win.
struct ColourRow {
  Value& (*field)(MarkdownStyleSheet&);
  std::string_view dark;
  std::string_view light;
};

// clang-format off
constexpr ColourRow kColours[] = {
    {[](MarkdownStyleSheet& s) -> Value& { return s.document.element.foreground; }, "252", "234"},
    {[](MarkdownStyleSheet& s) -> Value& { return s.blockQuote.element.foreground; }, "249", "238"},
    {[](MarkdownStyleSheet& s) -> Value& { return s.heading.element.foreground; }, "39", "27"},
    {[](MarkdownStyleSheet& s) -> Value& { return s.h6.element.foreground; }, "73", "30"},
    {[](MarkdownStyleSheet& s) -> Value& { return s.horizontalRule.foreground; }, "240", "249"},
    {[](MarkdownStyleSheet& s) -> Value& { return s.enumeration.foreground; }, "111", "25"},
    {[](MarkdownStyleSheet& s) -> Value& { return s.item.foreground; }, "111", "25"},
    {[](MarkdownStyleSheet& s) -> Value& { return s.task.element.foreground; }, "111", "25"},
    {[](MarkdownStyleSheet& s) -> Value& { return s.link.foreground; }, "74", "31"},
    {[](MarkdownStyleSheet& s) -> Value& { return s.linkText.foreground; }, "80", "30"},
    {[](MarkdownStyleSheet& s) -> Value& { return s.image.foreground; }, "175", "133"},
    {[](MarkdownStyleSheet& s) -> Value& { return s.imageText.foreground; }, "246", "243"},
    {[](MarkdownStyleSheet& s) -> Value& { return s.code.foreground; }, "210", "160"},
    {[](MarkdownStyleSheet& s) -> Value& { return s.code.background; }, "237", "254"},
    {[](MarkdownStyleSheet& s) -> Value& { return s.codeBlock.block.element.foreground; }, "244", "242"},
    {[](MarkdownStyleSheet& s) -> Value& { return s.table.element.foreground; }, "245", "241"},
    {[](MarkdownStyleSheet& s) -> Value& { return s.htmlBlock.foreground; }, "245", "241"},
    {[](MarkdownStyleSheet& s) -> Value& { return s.htmlSpan.foreground; }, "245", "241"},
    {[](MarkdownStyleSheet& s) -> Value& { return theme(s)[TokenClass::text].foreground; }, "#C4C4C4", "#2A2A2A"},
    {[](MarkdownStyleSheet& s) -> Value& { return theme(s)[TokenClass::error].foreground; }, "#F4F4F4", "#F4F4F4"},
    {[](MarkdownStyleSheet& s) -> Value& { return theme(s)[TokenClass::error].background; }, "#D0404A", "#C8323C"},
    {[](MarkdownStyleSheet& s) -> Value& { return theme(s)[TokenClass::comment].foreground; }, "#727272", "#8A8A8A"},
    {[](MarkdownStyleSheet& s) -> Value& { return theme(s)[TokenClass::preprocessorComment].foreground; }, "#E0926A", "#B0582E"},
    {[](MarkdownStyleSheet& s) -> Value& { return theme(s)[TokenClass::keyword].foreground; }, "#3FA9F5", "#1F6FC0"},
    {[](MarkdownStyleSheet& s) -> Value& { return theme(s)[TokenClass::reservedKeyword].foreground; }, "#E66BC8", "#A8328E"},
    {[](MarkdownStyleSheet& s) -> Value& { return theme(s)[TokenClass::namespaceKeyword].foreground; }, "#E07090", "#B03060"},
    {[](MarkdownStyleSheet& s) -> Value& { return theme(s)[TokenClass::typeKeyword].foreground; }, "#7C7CD6", "#4A4AB0"},
    {[](MarkdownStyleSheet& s) -> Value& { return theme(s)[TokenClass::operatorSymbol].foreground; }, "#E68A8A", "#B8402A"},
    {[](MarkdownStyleSheet& s) -> Value& { return theme(s)[TokenClass::punctuation].foreground; }, "#DADAA0", "#6A6A30"},
    {[](MarkdownStyleSheet& s) -> Value& { return theme(s)[TokenClass::builtinName].foreground; }, "#F29AD0", "#B0407E"},
    {[](MarkdownStyleSheet& s) -> Value& { return theme(s)[TokenClass::tagName].foreground; }, "#B48CE0", "#7040B0"},
    {[](MarkdownStyleSheet& s) -> Value& { return theme(s)[TokenClass::attributeName].foreground; }, "#8484E0", "#4848B0"},
    {[](MarkdownStyleSheet& s) -> Value& { return theme(s)[TokenClass::className].foreground; }, "#EEEEEE", "#1A1A1A"},
    {[](MarkdownStyleSheet& s) -> Value& { return theme(s)[TokenClass::decoratorName].foreground; }, "#F0F08C", "#8A7A00"},
    {[](MarkdownStyleSheet& s) -> Value& { return theme(s)[TokenClass::functionName].foreground; }, "#22C98A", "#0A8A5A"},
    {[](MarkdownStyleSheet& s) -> Value& { return theme(s)[TokenClass::otherName].foreground; }, "#D7A070", "#8A5A20"},
    {[](MarkdownStyleSheet& s) -> Value& { return theme(s)[TokenClass::number].foreground; }, "#74E6BE", "#0A8A70"},
    {[](MarkdownStyleSheet& s) -> Value& { return theme(s)[TokenClass::string].foreground; }, "#C99A70", "#8A5A30"},
    {[](MarkdownStyleSheet& s) -> Value& { return theme(s)[TokenClass::stringEscape].foreground; }, "#B4F4D8", "#2A8A6A"},
    {[](MarkdownStyleSheet& s) -> Value& { return theme(s)[TokenClass::deleted].foreground; }, "#F06060", "#C02020"},
    {[](MarkdownStyleSheet& s) -> Value& { return theme(s)[TokenClass::inserted].foreground; }, "#22C98A", "#0A8A5A"},
    {[](MarkdownStyleSheet& s) -> Value& { return theme(s)[TokenClass::subheading].foreground; }, "#808080", "#606060"},
    {[](MarkdownStyleSheet& s) -> Value& { return theme(s)[TokenClass::background].background; }, "#373737", "#373737"},
};
// clang-format on

enum class Shade { dark, light };

// The common sheet must be built first: the rows write into it, and those for code tokens need the
// theme it creates. For the document foreground, Shade::dark stores "252" and Shade::light "234".
MarkdownStyleSheet sheetFor(Shade shade) {
  MarkdownStyleSheet s = commonSheet();
  for (const ColourRow& row : kColours)
    row.field(s) = std::string(shade == Shade::dark ? row.dark : row.light);
  return s;
}

}  // namespace

// The enum value is used directly as an index, so the names must stay in the order in which
// TokenClass declares its values. Too many names fail to compile, but too few would leave empty
// names at the end unnoticed. The views returned refer to string literals and stay valid for the
// whole program.
std::string_view tokenClassName(TokenClass tokenClass) {
  static constexpr std::array<std::string_view, kTokenClassCount> kNames = {"text",
                                                                            "error",
                                                                            "comment",
                                                                            "preprocessor comment",
                                                                            "keyword",
                                                                            "reserved keyword",
                                                                            "namespace keyword",
                                                                            "type keyword",
                                                                            "operator",
                                                                            "punctuation",
                                                                            "name",
                                                                            "built-in name",
                                                                            "tag name",
                                                                            "attribute name",
                                                                            "class name",
                                                                            "constant name",
                                                                            "decorator name",
                                                                            "exception name",
                                                                            "function name",
                                                                            "other name",
                                                                            "literal",
                                                                            "number",
                                                                            "date",
                                                                            "string",
                                                                            "string escape",
                                                                            "deleted",
                                                                            "emphasised",
                                                                            "inserted",
                                                                            "strong",
                                                                            "subheading",
                                                                            "background"};
  const auto index = static_cast<std::size_t>(tokenClass);
  // A value cast from outside the enum's range gets "?" and doesn't read past the array.
  return index < kNames.size() ? kNames[index] : std::string_view("?");
}

MarkdownStyleSheet darkStyleSheet() { return sheetFor(Shade::dark); }

MarkdownStyleSheet lightStyleSheet() { return sheetFor(Shade::light); }

// The match is exact and case-sensitive: "dark" gives a sheet, "Dark" gives nullopt. The sheet is
// built anew on each call.
std::optional<MarkdownStyleSheet> styleSheetNamed(std::string_view name) {
  if (name == "dark") {
    return darkStyleSheet();
  }
  if (name == "light") {
    return lightStyleSheet();
  }
  return std::nullopt;
}

// Colours and attributes fall back to the enclosing style, but the texts come from the element
// alone, so a prefix such as "## " isn't repeated by what stands inside the heading. Strong text
// in a dark-sheet heading keeps the foreground "39" and has no prefix. A property added to
// ElementStyle has to be merged here too, or it is lost.
ElementStyle combine(const ElementStyle& enclosing, const ElementStyle& own) {
  ElementStyle out;
  out.blockPrefix = own.blockPrefix;
  out.blockSuffix = own.blockSuffix;
  out.prefix = own.prefix;
  out.suffix = own.suffix;
  out.format = own.format;
  out.foreground = either(own.foreground, enclosing.foreground);
  out.background = either(own.background, enclosing.background);
  out.underline = either(own.underline, enclosing.underline);
  out.bold = either(own.bold, enclosing.bold);
  out.upper = either(own.upper, enclosing.upper);
  out.lower = either(own.lower, enclosing.lower);
  out.title = either(own.title, enclosing.title);
  out.italic = either(own.italic, enclosing.italic);
  out.crossedOut = either(own.crossedOut, enclosing.crossedOut);
  out.faint = either(own.faint, enclosing.faint);
  out.conceal = either(own.conceal, enclosing.conceal);
  out.overlined = either(own.overlined, enclosing.overlined);
  out.inverse = either(own.inverse, enclosing.inverse);
  out.blink = either(own.blink, enclosing.blink);
  return out;
}

// Lays one level's style over the common heading style. In the dark sheet, level 2 gets foreground
// "39", bold and the line break suffix from the common style, and "## " from h2; level 6 keeps its
// own "73" and isn't bold.
BlockStyle headingStyle(const MarkdownStyleSheet& sheet, int level) {
  static constexpr std::array<BlockStyle MarkdownStyleSheet::*, 6> kLevels = {
      &MarkdownStyleSheet::h1, &MarkdownStyleSheet::h2, &MarkdownStyleSheet::h3,
      &MarkdownStyleSheet::h4, &MarkdownStyleSheet::h5, &MarkdownStyleSheet::h6};
  const BlockStyle& common = sheet.heading;
  // Levels outside 1 to 6 take the nearest one: 0 gives h1 and 9 gives h6. Clamping comes before
  // the cast, since a negative index would turn into a huge unsigned one.
  const BlockStyle& own = sheet.*kLevels[static_cast<std::size_t>(std::clamp(level, 1, 6) - 1)];
  BlockStyle out;
  out.element = combine(common.element, own.element);
  // Unlike nested elements, a level does fall back to the common texts. combine has just copied
  // only the level's own, so these assignments must follow it.
  out.element.blockPrefix = eitherText(own.element.blockPrefix, common.element.blockPrefix);
  out.element.blockSuffix = eitherText(own.element.blockSuffix, common.element.blockSuffix);
  out.element.prefix = eitherText(own.element.prefix, common.element.prefix);
  out.element.suffix = eitherText(own.element.suffix, common.element.suffix);
  out.element.format = eitherText(own.element.format, common.element.format);
  // These are optionals, so an explicit 0 for a level counts as set and beats the common value.
  out.indent = either(own.indent, common.indent);
  out.indentToken = either(own.indentToken, common.indentToken);
  out.margin = either(own.margin, common.margin);
  return out;
}

// Gives the bare parameters, without ESC[ and the closing m, and an empty string when nothing
// applies. Colours come first, then the flags in a fixed order: foreground "228", background "63"
// and bold give 38;5;228;48;5;63;1.
std::string sgrParameters(const ElementStyle& style) {
  std::string codes;
  appendColour(codes, style.foreground, colour::Layer::foreground);
  appendColour(codes, style.background, colour::Layer::background);
  appendFlag(codes, style.underline, "4");
  appendFlag(codes, style.bold, "1");
  appendFlag(codes, style.italic, "3");
  appendFlag(codes, style.crossedOut, "9");
  appendFlag(codes, style.overlined, "53");
  appendFlag(codes, style.inverse, "7");
  appendFlag(codes, style.blink, "5");
  return codes;
}

// Works the style out again on each call. For many runs in one style, call detail::runStyle once
// and pass its result to the other overload.
void appendRun(std::string& out, std::string_view text, const ElementStyle& style) {
  if (!text.empty()) {
    detail::appendRun(out, text, detail::runStyle(style));
  }
}

namespace detail {

// Only one letter case can apply, and the first true flag wins in the order upper, lower, title.
// After combine, an element that sets lower inside one that sets upper has both true and is shown
// in upper case, unless it also sets upper to false.
RunStyle runStyle(const ElementStyle& style) {
  RunStyle run;
  if (style.upper.value_or(false)) {
    run.letters = LetterCase::upper;
  } else if (style.lower.value_or(false)) {
    run.letters = LetterCase::lower;
  } else if (style.title.value_or(false)) {
    run.letters = LetterCase::title;
  }
  run.codes = sgrParameters(style);
  // An opener without parameters, ESC[m, would itself be a reset. Leaving it empty also tells
  // appendRun that no closing reset is needed.
  if (!run.codes.empty()) {
    run.opener = "\x1b[" + run.codes + "m";
  }
  return run;
}

// Writes opener, text and reset as one closed unit: "hi" in bold becomes ESC[1mhi ESC[0m, without
// the space. Empty text writes nothing, not even codes.
void appendRun(std::string& out, std::string_view text, const RunStyle& style) {
  if (text.empty()) {
    return;
  }
  // Owns the changed text that the view below points into, so it must live until the append is
  // done. Text shown as written is never copied here.
  const std::string changed =
      style.letters == LetterCase::asWritten ? std::string() : changeCase(text, style.letters);
  const std::string_view shown = style.letters == LetterCase::asWritten ? text : std::string_view(changed);
  if (style.opener.empty()) {
    out += shown;
    return;
  }
  out += style.opener;
  out += shown;
  // This resets all attributes, not just those opened here. A run that follows can't rely on codes
  // written before this one, so its style must carry the enclosing properties itself.
  out += "\x1b[0m";
}

}  // namespace detail

}  // namespace vantor::markdown
