#include "targets.hpp"

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <iterator>
#include <optional>
#include <variant>
#include <vector>

#include <vantor/colour/colour.hpp>
#include <vantor/loop/key.hpp>
#include <vantor/style/style.hpp>
#include <vantor/term/colour_query.hpp>
#include <vantor/text/block.hpp>
#include <vantor/text/text.hpp>

namespace vantor::fuzz {

namespace {

std::uint8_t byteAt(std::string_view s, std::size_t i) {
  return i < s.size() ? static_cast<std::uint8_t>(s[i]) : std::uint8_t{0};
}

// The input after its first `n` bytes, which the targets use as parameters.
std::string_view rest(std::string_view s, std::size_t n) {
  return s.size() > n ? s.substr(n) : std::string_view();
}

std::string fail(std::string_view what, std::string_view input) {
  return std::string(what) + " (input \"" + visible(input) + "\")";
}

// Widest line of a text, checking every line separately.
int widestLine(std::string_view s) {
  int widest = 0;
  for (const std::string_view line : text::splitLines(s)) {
    widest = std::max(widest, text::displayWidth(line));
  }
  return widest;
}

// Whether a text holds a character that joins whatever is put before it into
// one cluster, with nothing before it in the text to join (a combining mark or
// a presentation selector at the start of a line, or after a byte that is not
// UTF-8). Padding, fill or a neighbouring block put before it then make one
// character of two, or a wider one after a base with an emoji form; colour
// codes between keep the two apart, so the line may be cut elsewhere.
bool holdsBaselessMark(std::string_view s) {
  for (std::size_t at = 0; at < s.size();) {
    const text::DisplayUnit unit = text::nextDisplayUnit(s.substr(at));
    const std::size_t length = std::max<std::size_t>(unit.length, 1);
    if (!unit.control && text::nextDisplayUnit(" " + std::string(s.substr(at, length))).length > 1) {
      return true;
    }
    at += length;
  }
  return false;
}

// What every delivered key holds: a name; a character event exactly one
// UTF-8 character and never a control byte (those are control keys, and a
// character event is inserted as text, so one would reach the screen); the
// space key a single space; every other kind no characters.
std::string checkKeys(const std::vector<loop::KeyEvent>& keys) {
  for (const loop::KeyEvent& key : keys) {
    if (loop::keyName(key).empty()) {
      return "key event without a name";
    }
    if (key.kind == loop::KeyKind::characters) {
      const text::DecodedRune rune = text::decodeRune(key.characters);
      if (!rune.valid || static_cast<std::size_t>(rune.length) != key.characters.size()) {
        return "character event not holding exactly one UTF-8 character: \"" + visible(key.characters) + "\"";
      }
      if (std::any_of(key.characters.begin(), key.characters.end(), [](char c) {
            const auto u = static_cast<unsigned char>(c);
            return u < 0x20U || u == 0x7fU;
          })) {
        return "control byte in a character event: \"" + visible(key.characters) + "\"";
      }
    } else if (key.kind == loop::KeyKind::space ? key.characters != " " : !key.characters.empty()) {
      return "key of kind \"" + std::string(loop::kindName(key.kind)) + "\" carrying \"" +
             visible(key.characters) + "\"";
    }
  }
  return {};
}

}  // namespace

std::string visible(std::string_view bytes) {
  static constexpr std::string_view kHex = "0123456789abcdef";
  std::string out;
  for (const char c : bytes) {
    const auto u = static_cast<unsigned char>(c);
    if (u >= 0x20 && u < 0x7f && c != '\\' && c != '"') {
      out += c;
    } else {
      out += "\\x";
      out += kHex[u >> 4U];
      out += kHex[u & 15U];
    }
  }
  return out;
}

namespace {

std::vector<std::string> keyNames(const std::vector<loop::KeyEvent>& keys) {
  std::vector<std::string> out;
  out.reserve(keys.size());
  for (const loop::KeyEvent& key : keys) out.push_back(loop::keyName(key));
  return out;
}

// The keys of `reads` fed one after another, then a flush; the most held
// after any read in `held`.
loop::DecodeResult decodeReads(const std::vector<std::string_view>& reads, std::size_t& held) {
  loop::InputDecoder decoder;
  loop::DecodeResult all;
  held = 0;
  const auto take = [&all](loop::DecodeResult part) {
    all.invalidUtf8 = all.invalidUtf8 || part.invalidUtf8;
    all.keys.insert(all.keys.end(), part.keys.begin(), part.keys.end());
    all.mouse.insert(all.mouse.end(), part.mouse.begin(), part.mouse.end());
  };
  for (const std::string_view read : reads) {
    take(decoder.feed(read));
    held = std::max(held, decoder.held());
  }
  take(decoder.flush());
  return all;
}

bool sameMouse(const std::vector<loop::MouseEvent>& a, const std::vector<loop::MouseEvent>& b) {
  return std::equal(a.begin(), a.end(), b.begin(), b.end(),
                    [](const loop::MouseEvent& x, const loop::MouseEvent& y) { return x.raw == y.raw; });
}

}  // namespace

std::string keyDecoder(std::string_view input) {
  const loop::DecodeResult result = loop::decodeInput(input);
  if (result.invalidUtf8 && (!result.keys.empty() || !result.mouse.empty())) {
    return fail("invalid UTF-8 reported together with events", input);
  }
  // Without ESC there is nothing but characters: every one is a key, and the
  // input is invalid exactly when it is not UTF-8.
  if (input.find('\x1b') == std::string_view::npos) {
    const auto runes = text::decodeUtf8(input);
    if (result.invalidUtf8 == runes.has_value()) {
      return fail(runes ? "valid UTF-8 reported invalid" : "invalid UTF-8 not reported", input);
    }
    if (runes && result.keys.size() != runes->size()) {
      return fail("characters without ESC did not give one key each", input);
    }
    for (std::size_t i = 0; runes && i < runes->size(); ++i) {
      const loop::KeyEvent& key = result.keys[i];
      if (key.alt || (key.kind == loop::KeyKind::characters &&
                      key.characters != text::encodeUtf8(runes->substr(i, 1)))) {
        return fail("key " + std::to_string(i) + " is not its character", input);
      }
    }
  }
  for (const loop::KeySequence& sequence : loop::keySequences()) {
    if (sequence.bytes == input && !sequence.bytes.starts_with("\x1b[O") &&
        (result.keys.size() != 1 || result.keys[0].kind != sequence.kind ||
         result.keys[0].alt != sequence.alt)) {
      return fail("a sequence of the table does not give its key", input);
    }
  }
  for (const loop::MouseEvent& mouse : result.mouse) {
    if (mouse.raw.size() != 3) {
      return fail("mouse event without three bytes", input);
    }
  }
  if (std::string broken = checkKeys(result.keys); !broken.empty()) {
    return fail(broken, input);
  }
  // The same bytes in reads cut where the first bytes say: the decoder keeps
  // what it holds across reads, so the keys are those of one read, and it
  // never holds more than its bound.
  std::vector<std::string_view> reads;
  for (std::size_t at = 0, i = 0; at < input.size(); ++i) {
    const std::size_t length = 1 + byteAt(input, i % 4) % 17;
    reads.push_back(input.substr(at, length));
    at += length;
  }
  std::size_t held = 0;
  const loop::DecodeResult cut = decodeReads(reads, held);
  if (held > loop::InputDecoder::kLongestHeld) {
    return fail("more than the bound held after a read", input);
  }
  if (std::string broken = checkKeys(cut.keys); !broken.empty()) {
    return fail(broken + " (in reads)", input);
  }
  if (!result.invalidUtf8 && !cut.invalidUtf8 &&
      (keyNames(cut.keys) != keyNames(result.keys) || !sameMouse(cut.mouse, result.mouse))) {
    return fail("reads give other keys than the whole", input);
  }
  // A string between keys leaves exactly the keys around it: where the
  // decoder holds nothing after a prefix, a string put there changes nothing.
  const std::size_t split = input.empty() ? 0 : byteAt(input, 0) % (input.size() + 1);
  loop::InputDecoder before;
  const loop::DecodeResult head = before.feed(input.substr(0, split));
  if (!head.invalidUtf8 && !before.holding() && !result.invalidUtf8) {
    const std::string withString = std::string(input.substr(0, split)) + "\x1b]11;rgb:ab/cd/ef q\xff\x1b\\" +
                                   std::string(input.substr(split));
    const loop::DecodeResult joined = loop::decodeInput(withString);
    if (joined.invalidUtf8 || keyNames(joined.keys) != keyNames(result.keys)) {
      return fail("a string put between keys changes them (at " + std::to_string(split) + ")", input);
    }
  }
  return {};
}

std::string text(std::string_view input) {
  // Byte 0 gives a cell count from -3 to 124 and, in its top bit, whether
  // ambiguous-width characters count two; the rest is the text.
  const int cells = static_cast<int>(byteAt(input, 0) % 128U) - 3;
  text::setEastAsianWidth(byteAt(input, 0) >= 128U);
  const std::string_view s = rest(input, 1);

  if (const auto runes = text::decodeUtf8(s)) {
    if (text::encodeUtf8(*runes) != s) {
      return fail("decodeUtf8 then encodeUtf8 changes the bytes", input);
    }
  }
  // Any four bytes as a character: encoding gives valid UTF-8 that decodes to
  // it, or to U+FFFD for what cannot be encoded.
  for (std::size_t i = 0; i + 4 <= s.size() && i < 64; i += 4) {
    const char32_t rune = static_cast<char32_t>(byteAt(s, i)) |
                          static_cast<char32_t>(byteAt(s, i + 1)) << 8U |
                          static_cast<char32_t>(byteAt(s, i + 2)) << 16U |
                          static_cast<char32_t>(byteAt(s, i + 3) & 0x1fU) << 24U;
    const std::u32string one(1, rune);
    const auto back = text::decodeUtf8(text::encodeUtf8(one));
    const bool encodable = rune <= 0x10ffff && (rune < 0xd800 || rune > 0xdfff);
    if (!back || back->size() != 1 || (*back)[0] != (encodable ? rune : U'\uFFFD')) {
      return fail("encodeUtf8 then decodeUtf8 does not give the character back", input);
    }
  }

  const int width = text::displayWidth(s);
  if (width < 0) {
    return fail("negative lineWidth", input);
  }
  if (text::textWidth(s) != widestLine(s)) {
    return fail("textWidth is not the widest line", input);
  }
  const std::string cut = text::cutLine(s, cells);
  if (text::displayWidth(cut) > std::max(cells, 0)) {
    return fail("cutLine wider than asked: " + std::to_string(text::displayWidth(cut)) + " > " +
                    std::to_string(cells),
                input);
  }
  if (text::truncate(s, -1) != s) {
    return fail("truncate with a negative width changed the line", input);
  }
  if (cells >= 1) {
    const std::string shortened = text::truncate(s, cells);
    if (width <= cells - 1 && shortened != s) {
      return fail("truncate changed a line that fits", input);
    }
    // The tail is always kept, so a tail wider than the width (an ambiguous
    // "…" under East Asian width) makes the result that wide.
    if (text::displayWidth(shortened) > std::max(cells, text::displayWidth("\u2026"))) {
      return fail("truncate wider than asked: " + std::to_string(text::displayWidth(shortened)) + " > " +
                      std::to_string(cells),
                  input);
    }
  }
  const std::string wordWrapped = text::wordWrap(s, cells);
  const std::string wrapped = text::hardWrap(s, cells);
  // Printable ASCII, tabs and newlines only: every hard-wrapped line fits,
  // and wrapping only moves white space, never other characters.
  const bool plain = std::all_of(s.begin(), s.end(),
                                 [](char c) { return (c >= ' ' && c <= '~') || c == '\n' || c == '\t'; });
  if (plain && cells >= 1) {
    if (widestLine(wrapped) > cells) {
      return fail("hardWrap line wider than the limit: " + std::to_string(widestLine(wrapped)) + " > " +
                      std::to_string(cells),
                  input);
    }
    const auto ink = [](std::string_view t) {
      std::string out;
      std::copy_if(t.begin(), t.end(), std::back_inserter(out),
                   [](char c) { return c != ' ' && c != '\n' && c != '\t'; });
      return out;
    };
    if (ink(wrapped) != ink(s) || ink(wordWrapped) != ink(s)) {
      return fail("wrapping changed characters other than white space", input);
    }
  }
  return {};
}

std::string colourAnswer(std::string_view input) {
  if (const auto colour = term::parseColourAnswer(input)) {
    if ((input.size() != 24 && input.size() != 25) || input.substr(4, 5) != ";rgb:") {
      return fail("accepted an answer of the wrong shape", input);
    }
  }
  // A well-formed answer built from the first three bytes reads back as them.
  if (input.size() >= 3) {
    static constexpr std::string_view kHex = "0123456789abcdef";
    const std::array<std::uint8_t, 3> rgb{byteAt(input, 0), byteAt(input, 1), byteAt(input, 2)};
    std::string answer = (byteAt(input, 3) & 1U) != 0 ? "\x1b]11;rgb:" : "\x1b]10;rgb:";
    for (std::size_t i = 0; i < rgb.size(); ++i) {
      if (i > 0) {
        answer += '/';
      }
      answer += {kHex[rgb[i] >> 4U], kHex[rgb[i] & 15U], kHex[rgb[i] >> 4U], kHex[rgb[i] & 15U]};
    }
    answer += (byteAt(input, 3) & 2U) != 0 ? "\a" : "\x1b\\";
    const auto colour = term::parseColourAnswer(answer);
    if (!colour || *colour != colour::Rgb{rgb[0], rgb[1], rgb[2]}) {
      return fail("well-formed answer \"" + visible(answer) + "\" not read back", input);
    }
  }
  return {};
}

std::string colourParse(std::string_view input) {
  const colour::Parsed parsed = colour::parse(input);
  if (std::holds_alternative<colour::Rgb>(parsed)) {
    if (input.empty() || input[0] != '#' || (input.size() != 4 && input.size() != 7)) {
      return fail("accepted a colour of the wrong shape", input);
    }
  } else if (const auto* index = std::get_if<colour::PaletteIndex>(&parsed)) {
    const bool digits = !input.empty() &&
                        std::all_of(input.begin(), input.end(), [](char c) { return c >= '0' && c <= '9'; });
    if (!digits || index->index < 0 || index->index > 255) {
      return fail("accepted a palette index that is not 0..255 in digits", input);
    }
  }
  // Colours written out read back.
  if (input.size() >= 3) {
    static constexpr std::string_view kHex = "0123456789abcdefABCDEF";
    const colour::Rgb rgb{byteAt(input, 0), byteAt(input, 1), byteAt(input, 2)};
    const bool upper = (byteAt(input, 3) & 1U) != 0;
    const auto digit = [&](unsigned v) { return kHex[upper && v >= 10 ? v + 6 : v]; };
    std::string value = "#";
    for (const std::uint8_t part : {rgb.r, rgb.g, rgb.b}) {
      value += {digit(part >> 4U), digit(part & 15U)};
    }
    if (colour::parse(value) != colour::Parsed{rgb}) {
      return fail("\"" + value + "\" does not read back", input);
    }
    const int index = byteAt(input, 0);
    if (colour::parse(std::to_string(index)) != colour::Parsed{colour::PaletteIndex{index}}) {
      return fail("palette index " + std::to_string(index) + " does not read back", input);
    }
  }
  for (const auto profile : {colour::Profile::none, colour::Profile::ansi16, colour::Profile::ansi256,
                             colour::Profile::trueColour}) {
    for (const auto layer : {colour::Layer::foreground, colour::Layer::background}) {
      const std::string code = colour::code(input, profile, layer);
      if (std::holds_alternative<std::monostate>(parsed) && !code.empty()) {
        return fail("no colour gave codes", input);
      }
    }
  }
  return {};
}

std::string styleRender(std::string_view input) {
  using style::Style;
  // Byte 0 picks the style and the profile; the rest is the text.
  struct Case {
    Style style;
    int maxWidth;                // 0: none
    bool eachCharacter = false;  // underline or strike-through spaces
    int width = 0;               // set without maxWidth: every line this wide or wider, all alike
  };
  static const std::vector<Case> kCases = [] {
    const Style base;
    return std::vector<Case>{
        {base.bold(true).foreground("#ff0000").width(10), 0, false, 10},
        {base.border(style::normalBorder()).padding({0, 1}).maxWidth(12), 12},
        {base.width(20).alignHorizontal(style::centre).background("212").maxWidth(8), 8},
        {base.alignHorizontal(style::right).width(15).border(style::normalBorder()).maxWidth(15), 15},
        {base.inlined(true).underline(true).maxWidth(5), 5, true},
        {base.maxHeight(2).maxWidth(1).margin({1, 2}), 1},
        {base.width(6).padding({1, 2, 0, 1}).underlineSpaces(true).strikethrough(true), 0, true, 6},
        {base.border(style::normalBorder())
             .borderForeground(style::ColourPair{"#000", "#fff"})
             .width(3)
             .height(3),
         0, false, 5},
    };
  }();
  const std::uint8_t selector = byteAt(input, 0);
  const Case& c = kCases[(selector >> 1U) % kCases.size()];
  style::Output output;
  output.profile = (selector & 1U) != 0 ? colour::Profile::trueColour : colour::Profile::none;
  const std::string rendered = c.style.render(output, rest(input, 1));
  const bool baseless = holdsBaselessMark(rest(input, 1));
  if (c.width > 0 && rest(input, 1).find('\x1b') == std::string_view::npos) {
    const auto lines = text::splitLines(rendered);
    const int first = text::displayWidth(lines.front());
    for (const std::string_view line : lines) {
      if (text::displayWidth(line) != first || first < c.width) {
        return fail("lines of a block not alike or narrower than " + std::to_string(c.width) + ": \"" +
                        visible(rendered) + "\"",
                    input);
      }
    }
  }
  // A block carries the widths it shows: every line as wide as measured.
  if (rest(input, 1).find('\x1b') == std::string_view::npos) {
    const text::Block block = c.style.render(output, text::Block(rest(input, 1)));
    if (block.text() != rendered) return fail("the block's bytes are not render's", input);
    for (std::size_t i = 0; i < block.height(); ++i) {
      if (block.lineWidth(i) != text::displayWidth(block.line(i))) {
        return fail("a line of the block carries " + std::to_string(block.lineWidth(i)) + " columns for \"" +
                        visible(block.line(i)) + "\"",
                    input);
      }
    }
  }
  // Joined blocks add up: side by side the widths, stacked the heights. Only
  // for valid UTF-8 without a baseless mark: stray bytes, or such a mark, put
  // after another block's line make one character of two, which may be wider.
  if (const std::string_view content = rest(input, 1);
      content.find('\x1b') == std::string_view::npos && text::decodeUtf8(content) && !baseless) {
    const std::vector<std::string> blocks{rendered, std::string(content)};
    const double position = static_cast<double>(selector % 5U) / 4.0;
    const std::string beside = style::joinSideBySide(position, blocks);
    const std::string stacked = style::joinStacked(position, blocks);
    const int a = text::textWidth(rendered);
    const int b = text::textWidth(content);
    const int ha = text::textHeight(rendered);
    const int hb = text::textHeight(content);
    if (text::textWidth(beside) != a + b || text::textHeight(beside) != std::max(ha, hb)) {
      return fail("side by side join is not as wide as both blocks and as high as the higher: \"" +
                      visible(beside) + "\"",
                  input);
    }
    if (text::textWidth(stacked) != std::max(a, b) || text::textHeight(stacked) != ha + hb) {
      return fail(
          "stacked join is not as wide as the wider block and as high as both: \"" + visible(stacked) + "\"",
          input);
    }
  }
  // Colour never changes the layout: the same lines, as wide, in every profile.
  style::Output plainOutput;
  plainOutput.profile =
      output.profile == colour::Profile::none ? colour::Profile::trueColour : colour::Profile::none;
  const std::string other = c.style.render(plainOutput, rest(input, 1));
  // An escape sequence left open swallows whatever follows it when measured,
  // and what follows differs between profiles; styles that style every
  // character on its own split even closed ones. So texts holding escapes are
  // compared only under styles that keep them whole.
  const std::string_view content = rest(input, 1);
  if (content.find('\x1b') != std::string_view::npos) {
    if (c.eachCharacter) {
      return {};
    }
    for (std::size_t at = content.find('\x1b'); at != std::string_view::npos;
         at = content.find('\x1b', at + 1)) {
      // Closed, and printable ASCII up to its letter (so no line break or
      // wrapping point inside).
      const std::string_view sequence = content.substr(at, text::controlSequenceLength(content.substr(at)));
      // A string (ESC P, ], X, ^ or _) runs to BEL or ST, which the test
      // below never lets through, so one is never closed here.
      const char last = sequence.back();
      const bool string =
          sequence.size() >= 2 && std::string_view("P]X^_").find(sequence[1]) != std::string_view::npos;
      const bool closed = !string && ((last >= 'a' && last <= 'z') || (last >= '@' && last <= 'Z'));
      if (!closed ||
          !std::all_of(sequence.begin() + 1, sequence.end(), [](char b) { return b > ' ' && b <= '~'; })) {
        return {};
      }
    }
  }
  const auto lines = text::splitLines(rendered);
  const auto otherLines = text::splitLines(other);
  if (lines.size() != otherLines.size()) {
    return fail("line count depends on the profile", input);
  }
  // A baseless mark joins plain fill before it but not styled fill, so its
  // line may be cut one column apart.
  for (std::size_t i = 0; !baseless && i < lines.size(); ++i) {
    if (text::displayWidth(lines[i]) != text::displayWidth(otherLines[i])) {
      return fail("line width depends on the profile: \"" + visible(lines[i]) + "\" vs \"" +
                      visible(otherLines[i]) + "\"",
                  input);
    }
  }
  if (c.maxWidth > 0 && widestLine(rendered) > c.maxWidth) {
    return fail(
        "rendered line wider than maxWidth " + std::to_string(c.maxWidth) + ": \"" + visible(rendered) + "\"",
        input);
  }
  return {};
}

std::string styleBuilt(std::string_view input) {
  // Bytes 0..6 set the properties, the rest is the text.
  const auto small = [&](std::size_t i) { return static_cast<int>(byteAt(input, i) % 16U); };
  const std::uint8_t flags = byteAt(input, 0);
  const int horizontal = small(4) % 5;  // 0 to 4, in quarters
  const int vertical = small(4) / 5;    // 0 to 3, in thirds
  style::Style s = style::Style()
                       .width(small(1) * 2)
                       .padding({small(2) % 4, small(2) / 4})
                       .margin({small(3) % 3, small(3) / 3})
                       .alignHorizontal(static_cast<double>(horizontal) / 4.0)
                       .alignVertical(static_cast<double>(vertical) / 3.0)
                       .height(small(5))
                       .underline((flags & 2U) != 0)
                       .background("#102030");
  if ((flags & 4U) != 0) {
    s = s.border(style::normalBorder()).borderTop((flags & 8U) != 0).borderLeft((flags & 16U) != 0);
  }
  if ((flags & 32U) != 0) {
    s = s.inlined(true);
  }
  const int maxWidth = small(6);
  const int maxHeight = small(6) / 2;
  if (maxWidth > 0) {
    s = s.maxWidth(maxWidth);
  }
  if ((flags & 64U) != 0 && maxHeight > 0) {
    s = s.maxHeight(maxHeight);
  }
  style::Output output;
  output.profile = (flags & 1U) != 0 ? colour::Profile::trueColour : colour::Profile::none;
  const std::string rendered = s.render(output, rest(input, 7));
  if (maxWidth > 0 && widestLine(rendered) > maxWidth) {
    return fail(
        "rendered line wider than maxWidth " + std::to_string(maxWidth) + ": \"" + visible(rendered) + "\"",
        input);
  }
  if ((flags & 64U) != 0 && maxHeight > 0 && text::textHeight(rendered) > maxHeight) {
    return fail("rendered text higher than maxHeight " + std::to_string(maxHeight) + ": \"" +
                    visible(rendered) + "\"",
                input);
  }
  return {};
}

std::span<const NamedTarget> targets() {
  // Counted by the compiler, so adding a target is one line.
  static constexpr auto kTargets = std::to_array<NamedTarget>({
      {"key_decoder", keyDecoder},
      {"text", text},
      {"colour_answer", colourAnswer},
      {"colour_parse", colourParse},
      {"style_render", styleRender},
      {"style_built", styleBuilt},
      {"cli", commandLine},
      {"fuzzy", fuzzyMatch},
      {"lines", lineScorer},
      {"markdown", markdownRender},
  });
  return kTargets;
}

}  // namespace vantor::fuzz
