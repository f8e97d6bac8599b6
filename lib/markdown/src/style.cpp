#include <utf8proc.h>

#include <algorithm>
#include <array>
#include <variant>

#include <vantor/colour/colour.hpp>
#include <vantor/markdown/style.hpp>
#include <vantor/text/text.hpp>

namespace vantor::markdown {

namespace {

template <typename T>
std::optional<T> either(const std::optional<T>& own, const std::optional<T>& enclosing) {
  return own ? own : enclosing;
}

std::string eitherText(const std::string& own, const std::string& common) {
  return own.empty() ? common : own;
}

void appendColour(std::string& codes, const std::optional<std::string>& value, colour::Layer layer) {
  if (!value) {
    return;
  }
  const colour::Parsed parsed = colour::parse(*value);
  const bool foreground = layer == colour::Layer::foreground;
  std::string code;
  if (const auto* entry = std::get_if<colour::PaletteIndex>(&parsed)) {
    const int n = entry->index;
    if (n < 8) {
      code = std::to_string((foreground ? 30 : 40) + n);
    } else if (n < 16) {
      code = std::to_string((foreground ? 90 : 100) + n - 8);
    } else {
      code = std::string(foreground ? "38;5;" : "48;5;") + std::to_string(n);
    }
  } else if (const auto* rgb = std::get_if<colour::Rgb>(&parsed)) {
    code = std::string(foreground ? "38;2;" : "48;2;") + std::to_string(rgb->r) + ";" +
           std::to_string(rgb->g) + ";" + std::to_string(rgb->b);
  }
  if (code.empty()) {
    return;
  }
  if (!codes.empty()) {
    codes += ';';
  }
  codes += code;
}

void appendFlag(std::string& codes, const std::optional<bool>& flag, std::string_view code) {
  if (flag.value_or(false)) {
    if (!codes.empty()) {
      codes += ';';
    }
    codes += code;
  }
}

enum class Case { none, upper, lower, title };

std::string changeCase(std::string_view text, Case wanted) {
  std::string out;
  out.reserve(text.size());
  bool wordStart = true;
  while (!text.empty()) {
    const std::size_t escape = text::controlSequenceLength(text);
    if (escape > 0) {
      out.append(text.substr(0, escape));
      text.remove_prefix(escape);
      continue;
    }
    const text::DecodedRune r = text::decodeRune(text);
    if (!r.valid) {
      out += text[0];
      text.remove_prefix(1);
      continue;
    }
    const auto cp = static_cast<utf8proc_int32_t>(r.rune);
    utf8proc_int32_t changed = cp;
    if (wanted == Case::upper) {
      changed = utf8proc_toupper(cp);
    } else if (wanted == Case::lower) {
      changed = utf8proc_tolower(cp);
    } else if (wanted == Case::title) {
      changed = wordStart ? utf8proc_totitle(cp) : utf8proc_tolower(cp);
    }
    wordStart = text::isSpace(r.rune);
    text::appendUtf8(out, static_cast<char32_t>(changed));
    text.remove_prefix(static_cast<std::size_t>(r.length));
  }
  return out;
}

ElementStyle colours(std::optional<std::string> fg, std::optional<std::string> bg = std::nullopt) {
  ElementStyle s;
  s.foreground = std::move(fg);
  s.background = std::move(bg);
  return s;
}

ElementStyle withBold(ElementStyle s) {
  s.bold = true;
  return s;
}
ElementStyle withItalic(ElementStyle s) {
  s.italic = true;
  return s;
}
ElementStyle withUnderline(ElementStyle s) {
  s.underline = true;
  return s;
}

// What both sheets share: the layout, the markers and the attributes; the
// colours are filled in per sheet.
MarkdownStyleSheet commonSheet() {
  MarkdownStyleSheet s;
  s.document.element.blockPrefix = "\n";
  s.document.element.blockSuffix = "\n";
  s.document.margin = 2;
  s.blockQuote.indent = 2;
  s.blockQuote.indentToken = "\u2502 ";
  s.heading.element.blockSuffix = "\n";
  s.heading.element.bold = true;
  s.h1.element.prefix = " ";
  s.h1.element.suffix = " ";
  s.h1.element.foreground = "228";
  s.h1.element.background = "63";
  s.h1.element.bold = true;
  s.h2.element.prefix = "## ";
  s.h3.element.prefix = "### ";
  s.h4.element.prefix = "#### ";
  s.h5.element.prefix = "##### ";
  s.h6.element.prefix = "###### ";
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
  return s;
}

}  // namespace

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
  return index < kNames.size() ? kNames[index] : std::string_view("?");
}

MarkdownStyleSheet darkStyleSheet() {
  MarkdownStyleSheet s = commonSheet();
  s.document.element.foreground = "252";
  s.blockQuote.element.foreground = "249";
  s.heading.element.foreground = "39";
  s.h6.element.foreground = "73";
  s.horizontalRule.foreground = "240";
  s.enumeration.foreground = "111";
  s.item.foreground = "111";
  s.task.element.foreground = "111";
  s.link.foreground = "74";
  s.linkText.foreground = "80";
  s.image.foreground = "175";
  s.imageText.foreground = "246";
  s.code.foreground = "210";
  s.code.background = "237";
  s.codeBlock.block.element.foreground = "244";
  s.table.element.foreground = "245";
  s.htmlBlock.foreground = "245";
  s.htmlSpan.foreground = "245";

  CodeTheme t;
  t[TokenClass::text] = colours("#C4C4C4");
  t[TokenClass::error] = colours("#F4F4F4", "#D0404A");
  t[TokenClass::comment] = withItalic(colours("#727272"));
  t[TokenClass::preprocessorComment] = colours("#E0926A");
  t[TokenClass::keyword] = colours("#3FA9F5");
  t[TokenClass::reservedKeyword] = colours("#E66BC8");
  t[TokenClass::namespaceKeyword] = colours("#E07090");
  t[TokenClass::typeKeyword] = colours("#7C7CD6");
  t[TokenClass::operatorSymbol] = colours("#E68A8A");
  t[TokenClass::punctuation] = colours("#DADAA0");
  t[TokenClass::builtinName] = colours("#F29AD0");
  t[TokenClass::tagName] = colours("#B48CE0");
  t[TokenClass::attributeName] = colours("#8484E0");
  t[TokenClass::className] = withUnderline(withBold(colours("#EEEEEE")));
  t[TokenClass::decoratorName] = colours("#F0F08C");
  t[TokenClass::functionName] = colours("#22C98A");
  t[TokenClass::otherName] = colours("#D7A070");
  t[TokenClass::number] = colours("#74E6BE");
  t[TokenClass::string] = colours("#C99A70");
  t[TokenClass::stringEscape] = colours("#B4F4D8");
  t[TokenClass::deleted] = colours("#F06060");
  t[TokenClass::emphasised] = withItalic(ElementStyle{});
  t[TokenClass::inserted] = colours("#22C98A");
  t[TokenClass::strong] = withBold(ElementStyle{});
  t[TokenClass::subheading] = colours("#808080");
  t[TokenClass::background].background = "#373737";
  s.codeBlock.codeTheme = t;
  return s;
}

MarkdownStyleSheet lightStyleSheet() {
  MarkdownStyleSheet s = commonSheet();
  s.document.element.foreground = "234";
  s.blockQuote.element.foreground = "238";
  s.heading.element.foreground = "27";
  s.h6.element.foreground = "30";
  s.horizontalRule.foreground = "249";
  s.enumeration.foreground = "25";
  s.item.foreground = "25";
  s.task.element.foreground = "25";
  s.link.foreground = "31";
  s.linkText.foreground = "30";
  s.image.foreground = "133";
  s.imageText.foreground = "243";
  s.code.foreground = "160";
  s.code.background = "254";
  s.codeBlock.block.element.foreground = "242";
  s.table.element.foreground = "241";
  s.htmlBlock.foreground = "241";
  s.htmlSpan.foreground = "241";

  CodeTheme t;
  t[TokenClass::text] = colours("#2A2A2A");
  t[TokenClass::error] = colours("#F4F4F4", "#C8323C");
  t[TokenClass::comment] = withItalic(colours("#8A8A8A"));
  t[TokenClass::preprocessorComment] = colours("#B0582E");
  t[TokenClass::keyword] = colours("#1F6FC0");
  t[TokenClass::reservedKeyword] = colours("#A8328E");
  t[TokenClass::namespaceKeyword] = colours("#B03060");
  t[TokenClass::typeKeyword] = colours("#4A4AB0");
  t[TokenClass::operatorSymbol] = colours("#B8402A");
  t[TokenClass::punctuation] = colours("#6A6A30");
  t[TokenClass::builtinName] = colours("#B0407E");
  t[TokenClass::tagName] = colours("#7040B0");
  t[TokenClass::attributeName] = colours("#4848B0");
  t[TokenClass::className] = withUnderline(withBold(colours("#1A1A1A")));
  t[TokenClass::decoratorName] = colours("#8A7A00");
  t[TokenClass::functionName] = colours("#0A8A5A");
  t[TokenClass::otherName] = colours("#8A5A20");
  t[TokenClass::number] = colours("#0A8A70");
  t[TokenClass::string] = colours("#8A5A30");
  t[TokenClass::stringEscape] = colours("#2A8A6A");
  t[TokenClass::deleted] = colours("#C02020");
  t[TokenClass::emphasised] = withItalic(ElementStyle{});
  t[TokenClass::inserted] = colours("#0A8A5A");
  t[TokenClass::strong] = withBold(ElementStyle{});
  t[TokenClass::subheading] = colours("#606060");
  t[TokenClass::background].background = "#373737";
  s.codeBlock.codeTheme = t;
  return s;
}

std::optional<MarkdownStyleSheet> styleSheetNamed(std::string_view name) {
  if (name == "dark") {
    return darkStyleSheet();
  }
  if (name == "light") {
    return lightStyleSheet();
  }
  return std::nullopt;
}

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

BlockStyle headingStyle(const MarkdownStyleSheet& sheet, int level) {
  static constexpr std::array<BlockStyle MarkdownStyleSheet::*, 6> kLevels = {
      &MarkdownStyleSheet::h1, &MarkdownStyleSheet::h2, &MarkdownStyleSheet::h3,
      &MarkdownStyleSheet::h4, &MarkdownStyleSheet::h5, &MarkdownStyleSheet::h6};
  const BlockStyle& common = sheet.heading;
  const BlockStyle& own = sheet.*kLevels[static_cast<std::size_t>(std::clamp(level, 1, 6) - 1)];
  BlockStyle out;
  out.element = combine(common.element, own.element);
  out.element.blockPrefix = eitherText(own.element.blockPrefix, common.element.blockPrefix);
  out.element.blockSuffix = eitherText(own.element.blockSuffix, common.element.blockSuffix);
  out.element.prefix = eitherText(own.element.prefix, common.element.prefix);
  out.element.suffix = eitherText(own.element.suffix, common.element.suffix);
  out.element.format = eitherText(own.element.format, common.element.format);
  out.indent = either(own.indent, common.indent);
  out.indentToken = either(own.indentToken, common.indentToken);
  out.margin = either(own.margin, common.margin);
  return out;
}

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

void appendRun(std::string& out, std::string_view text, const ElementStyle& style) {
  if (text.empty()) {
    return;
  }
  Case wanted = Case::none;
  if (style.upper.value_or(false)) {
    wanted = Case::upper;
  } else if (style.lower.value_or(false)) {
    wanted = Case::lower;
  } else if (style.title.value_or(false)) {
    wanted = Case::title;
  }
  const std::string changed = wanted == Case::none ? std::string() : changeCase(text, wanted);
  const std::string_view shown = wanted == Case::none ? text : std::string_view(changed);
  const std::string codes = sgrParameters(style);
  if (codes.empty()) {
    out += shown;
    return;
  }
  out += "\x1b[";
  out += codes;
  out += 'm';
  out += shown;
  out += "\x1b[0m";
}

}  // namespace vantor::markdown
