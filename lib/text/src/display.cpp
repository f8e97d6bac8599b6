// The one measuring rule, what a terminal shows: control sequences of every
// kind take no columns and a grapheme cluster is one character. Cutting and
// truncating walk the same units.

#include <utf8proc.h>

#include <algorithm>

#include "clusters.hpp"
#include "cut.hpp"
#include "vantor/text/text.hpp"

namespace vantor::text {

namespace {

constexpr char kEsc = '\x1b';
constexpr char kBel = '\x07';
constexpr char32_t kEmojiPresentation = 0xFE0F;
constexpr std::string_view kReset = "\x1b[0m";

using detail::asciiRun;
using detail::byteAt;
using detail::printableAscii;

// ESC "]", "P", "X", "^" and "_" open a string that runs to BEL or ESC "\".
bool opensString(char c) { return c == ']' || c == 'P' || c == 'X' || c == '^' || c == '_'; }

std::size_t stringSequenceEnd(std::string_view s) {
  for (std::size_t i = 2; i < s.size(); ++i) {
    if (s[i] == kBel) {
      return i + 1;
    }
    if (s[i] == kEsc) {
      // ESC "\" is the terminator; any other ESC ends the string before it,
      // so a broken sequence cannot swallow the one after it.
      return i + 1 < s.size() && s[i + 1] == '\\' ? i + 2 : i;
    }
  }
  return s.size();
}

std::size_t csiEnd(std::string_view s) {
  for (std::size_t i = 2; i < s.size(); ++i) {
    const unsigned char b = byteAt(s, i);
    if (b >= 0x40 && b <= 0x7E) {
      return i + 1;
    }
    if (b < 0x20 || b > 0x3F) {
      return i;  // not a parameter or intermediate byte: the sequence is broken here
    }
  }
  return s.size();
}

// What the presentation selector turns into a two-column emoji: a pictograph,
// or a keycap's digit, "#" or "*". After anything else (a space, a letter) it
// changes nothing, so a selector that reaches a padding space does not widen
// it.
bool hasEmojiForm(char32_t r) {
  if ((r >= '0' && r <= '9') || r == '#' || r == '*') {
    return true;
  }
  const utf8proc_int32_t c = static_cast<utf8proc_int32_t>(r);
  return utf8proc_codepoint_valid(c) &&
         utf8proc_get_property(c)->boundclass == UTF8PROC_BOUNDCLASS_EXTENDED_PICTOGRAPHIC;
}

// The cluster at the front of `bytes`, which begins with a byte that is not
// ESC.
DisplayUnit clusterAt(std::string_view bytes, bool eastAsian) {
  const unsigned char b0 = byteAt(bytes, 0);
  // ASCII followed by ASCII (or nothing) is a cluster of its own, except CR LF.
  if (b0 < 0x80 && (bytes.size() == 1 || (byteAt(bytes, 1) < 0x80 && !(b0 == '\r' && bytes[1] == '\n')))) {
    return {1, printableAscii(b0) ? 1 : 0, false};
  }
  const DecodedRune first = decodeRune(bytes);
  if (!first.valid) {
    return {1, 1, false};
  }
  auto length = static_cast<std::size_t>(first.length);
  int width = runeWidth(first.rune, eastAsian);
  int regionalIndicators = detail::isRegionalIndicator(first.rune) ? 1 : 0;
  bool emojiPresentation = false;
  utf8proc_int32_t state = 0;
  char32_t previous = first.rune;
  // Nothing ASCII continues a cluster but the LF of CR LF and what follows a
  // prepended character (U+0600 and the like): a mark, a joiner or what they
  // join is never ASCII.
  const auto continues = [&](char32_t before) {
    const unsigned char b = byteAt(bytes, length);
    if (b >= 0x80U) return true;
    if (first.rune == U'\r' && length == 1 && b == '\n') return true;
    return before >= 0x80 && b != static_cast<unsigned char>(kEsc) &&
           utf8proc_get_property(static_cast<utf8proc_int32_t>(before))->boundclass ==
               UTF8PROC_BOUNDCLASS_PREPEND;
  };
  while (length < bytes.size() && continues(previous)) {
    const DecodedRune next = decodeRune(bytes.substr(length));
    if (!next.valid || utf8proc_grapheme_break_stateful(static_cast<utf8proc_int32_t>(previous),
                                                        static_cast<utf8proc_int32_t>(next.rune), &state)) {
      break;
    }
    width = std::max(width, runeWidth(next.rune, eastAsian));
    regionalIndicators += detail::isRegionalIndicator(next.rune) ? 1 : 0;
    emojiPresentation = emojiPresentation || (next.rune == kEmojiPresentation && hasEmojiForm(previous));
    previous = next.rune;
    length += static_cast<std::size_t>(next.length);
  }
  if (emojiPresentation || regionalIndicators >= 2) {
    width = 2;
  }
  return {length, width, false};
}

DisplayUnit unitAt(std::string_view bytes, bool eastAsian) {
  if (bytes[0] == kEsc) {
    return {controlSequenceLength(bytes), 0, true};
  }
  return clusterAt(bytes, eastAsian);
}

}  // namespace

std::size_t controlSequenceLength(std::string_view bytes) {
  if (bytes.empty() || bytes[0] != kEsc) {
    return 0;
  }
  if (bytes.size() == 1) {
    return 1;
  }
  if (bytes[1] == '[') {
    return csiEnd(bytes);
  }
  if (opensString(bytes[1])) {
    return stringSequenceEnd(bytes);
  }
  // ESC, intermediates (space to "/"), one final byte ("0" to "~").
  std::size_t i = 1;
  while (i < bytes.size() && byteAt(bytes, i) >= 0x20 && byteAt(bytes, i) <= 0x2F) {
    ++i;
  }
  if (i < bytes.size() && byteAt(bytes, i) >= 0x30 && byteAt(bytes, i) <= 0x7E) {
    return i + 1;
  }
  return i;
}

Sgr classifySgr(std::string_view s) {
  if (s.size() < 3 || s[0] != kEsc || s[1] != '[' || s.back() != 'm') {
    return Sgr::none;
  }
  bool reset = true;
  for (std::size_t i = 2; i + 1 < s.size(); ++i) {
    const char c = s[i];
    if (c == '0' || c == ';') {
      continue;
    }
    if ((c >= '1' && c <= '9') || c == ':') {
      reset = false;
      continue;
    }
    return Sgr::none;
  }
  return reset ? Sgr::reset : Sgr::set;
}

DisplayUnit nextDisplayUnit(std::string_view bytes) {
  if (bytes.empty()) {
    return {};
  }
  return unitAt(bytes, eastAsianWidth());
}

int displayWidth(std::string_view line) {
  const bool eastAsian = eastAsianWidth();
  int width = 0;
  std::size_t i = 0;
  const std::size_t n = line.size();
  while (i < n) {
    // Runs of printable ASCII, most of any frame, one column a byte.
    const std::size_t run = asciiRun(line.substr(i));
    width += static_cast<int>(run);
    i += run;
    if (i == n) break;
    const DisplayUnit unit = unitAt(line.substr(i), eastAsian);
    width += unit.width;
    i += unit.length;
  }
  return width;
}

int textWidth(std::string_view text) {
  int widest = 0;
  for (const std::string_view line : splitLines(text)) widest = std::max(widest, displayWidth(line));
  return widest;
}

int textHeight(std::string_view text) {
  return 1 + static_cast<int>(std::count(text.begin(), text.end(), '\n'));
}

std::vector<std::string_view> splitLines(std::string_view text) {
  std::vector<std::string_view> lines;
  std::size_t start = 0;
  while (true) {
    const std::size_t nl = text.find('\n', start);
    if (nl == std::string_view::npos) {
      lines.push_back(text.substr(start));
      break;
    }
    lines.push_back(text.substr(start, nl - start));
    start = nl + 1;
  }
  return lines;
}

std::string join(const std::vector<std::string>& parts, std::string_view separator) {
  std::size_t size = 0;
  for (const auto& part : parts) size += part.size() + separator.size();
  std::string out;
  out.reserve(size);
  for (std::size_t i = 0; i < parts.size(); ++i) {
    if (i > 0) out += separator;
    out += parts[i];
  }
  return out;
}

std::string cutLine(std::string_view line, int cells) { return fitLine(line, cells).text; }

namespace detail {

// How far a cut keeps a line, and whether an attribute it switched on is
// still on there.
struct Walk {
  std::size_t end = 0;
  int width = 0;
  bool attributesOn = false;  // at `end`
};

// The prefix of `line` kept by a cut to `cells`: characters and control
// sequences up to the first character that would make the width exceed
// `cells` (the sequences before it kept).
Walk walkTo(std::string_view line, int cells, bool eastAsian) {
  Walk walk;
  std::size_t i = 0;
  const std::size_t n = line.size();
  while (i < n) {
    // A run of printable ASCII, a column a byte, read no further than one
    // byte past the cells left: that byte already says the cut falls inside
    // it, so a long line costs its row's width, not its length.
    const auto room = static_cast<std::size_t>(std::max(cells - walk.width, 0)) + 1;
    const std::size_t run = i + asciiRun(line.substr(i), room);
    if (run > i) {
      const auto length = static_cast<int>(run - i);
      if (walk.width + length > cells) {
        const int fits = std::max(cells - walk.width, 0);
        walk.width += fits;
        walk.end = i + static_cast<std::size_t>(fits);
        return walk;
      }
      walk.width += length;
      i = run;
      continue;
    }
    const DisplayUnit unit = unitAt(line.substr(i), eastAsian);
    if (unit.control) {
      if (const Sgr kind = classifySgr(line.substr(i, unit.length)); kind != Sgr::none) {
        walk.attributesOn = kind == Sgr::set;
      }
    } else if (walk.width + unit.width > cells) {
      break;
    } else {
      walk.width += unit.width;
    }
    i += unit.length;
  }
  walk.end = i;
  return walk;
}

Truncation truncationOf(std::string_view line, int width, std::string_view tail, bool goesOn) {
  if (width < 0) {
    return {.kept = line.size(), .width = displayWidth(line), .tailed = false, .reset = false};
  }
  const bool eastAsian = eastAsianWidth();
  // Whether the line is narrower than the width (most are): read as far as
  // that is settled, and the tail not even measured then.
  if (!goesOn && width > 0) {
    const Walk whole = walkTo(line, width - 1, eastAsian);
    if (whole.end == line.size()) {
      return {.kept = line.size(), .width = whole.width, .tailed = false, .reset = false};
    }
  }
  const int tailWidth = displayWidth(tail);
  if (width == 0) {
    return {.kept = 0, .width = tailWidth, .tailed = true, .reset = false};
  }
  const Walk cut = walkTo(line, width - tailWidth, eastAsian);
  return {.kept = cut.end, .width = cut.width + tailWidth, .tailed = true, .reset = cut.attributesOn};
}

}  // namespace detail

Line fitLine(std::string_view line, int cells) {
  const detail::Walk cut = detail::walkTo(line, std::max(cells, 0), eastAsianWidth());
  Line out{std::string(line.substr(0, cut.end)), cut.width};
  if (cut.end < line.size() && cut.attributesOn) {
    out.text += kReset;
  }
  return out;
}

Truncation truncation(std::string_view line, int width, std::string_view tail) {
  return detail::truncationOf(line, width, tail, false);
}

Line truncateLine(std::string_view line, int width, std::string_view tail) {
  const Truncation t = truncation(line, width, tail);
  Line out;
  out.text.reserve(t.kept + (t.tailed ? tail.size() : 0) + (t.reset ? kReset.size() : 0));
  out.text.append(line.substr(0, t.kept));
  if (t.tailed) out.text.append(tail);
  if (t.reset) out.text += kReset;
  out.width = t.width;
  return out;
}

std::string truncate(std::string_view line, int width, std::string_view tail) {
  return truncateLine(line, width, tail).text;
}

}  // namespace vantor::text
