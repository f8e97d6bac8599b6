#include "vantor/text/text.hpp"

#include <utf8proc.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cstdint>
#include <cstdlib>
#include <mutex>

namespace vantor::text {

namespace {

constexpr char kEsc = '\x1b';
constexpr char32_t kReplacement = 0xFFFD;
constexpr std::string_view kReset = "\x1b[0m";

struct Range {
  char32_t first;
  char32_t last;
};

constexpr Range kAmbiguous[] = {
#include "east_asian_ambiguous.inc"
};

constexpr bool sortedAndDisjoint() {
  for (std::size_t i = 0; i < std::size(kAmbiguous); ++i) {
    if (kAmbiguous[i].first > kAmbiguous[i].last) {
      return false;
    }
    if (i > 0 && kAmbiguous[i - 1].last >= kAmbiguous[i].first) {
      return false;
    }
  }
  return true;
}
static_assert(sortedAndDisjoint(), "east_asian_ambiguous.inc must be sorted and disjoint");

bool isAmbiguous(char32_t cp) {
  const auto* end = std::end(kAmbiguous);
  const auto* it = std::upper_bound(std::begin(kAmbiguous), end, cp,
                                    [](char32_t c, const Range& r) { return c < r.first; });
  if (it == std::begin(kAmbiguous)) {
    return false;
  }
  --it;
  return cp <= it->last;
}

unsigned char byteAt(std::string_view s, std::size_t i) { return static_cast<unsigned char>(s[i]); }

bool isContinuation(unsigned char b) { return (b & 0xC0U) == 0x80U; }

// What a lead byte says of its character: its length, its own bits, and the
// range the second byte must lie in (narrower after E0, ED, F0 and F4, which
// rules out overlong forms, surrogates and values above U+10FFFF).
struct Lead {
  int length = 0;  // 0: not a lead byte of a multi-byte character
  char32_t bits = 0;
  unsigned char lo = 0x80U;
  unsigned char hi = 0xBFU;
};

Lead leadOf(unsigned char b0) {
  Lead lead;
  if (b0 >= 0xC2U && b0 <= 0xDFU) {
    lead.length = 2;
    lead.bits = b0 & 0x1FU;
  } else if (b0 >= 0xE0U && b0 <= 0xEFU) {
    lead.length = 3;
    lead.bits = b0 & 0x0FU;
    if (b0 == 0xE0U) lead.lo = 0xA0U;  // overlong
    if (b0 == 0xEDU) lead.hi = 0x9FU;  // surrogates
  } else if (b0 >= 0xF0U && b0 <= 0xF4U) {
    lead.length = 4;
    lead.bits = b0 & 0x07U;
    if (b0 == 0xF0U) lead.lo = 0x90U;  // overlong
    if (b0 == 0xF4U) lead.hi = 0x8FU;  // above U+10FFFF
  }
  return lead;
}

// Whether byte k (from 1) of a character with this lead is acceptable.
bool fits(const Lead& lead, int k, unsigned char b) {
  return k == 1 ? (b >= lead.lo && b <= lead.hi) : isContinuation(b);
}

// Strict UTF-8 decoding of the character at `i`.
DecodedRune decodeAt(std::string_view s, std::size_t i) {
  const std::size_t n = s.size();
  if (i >= n) {
    return {kReplacement, 0, false};
  }
  const unsigned char b0 = byteAt(s, i);
  if (b0 < 0x80U) {
    return {b0, 1, true};
  }
  const DecodedRune bad{kReplacement, 1, false};
  const Lead lead = leadOf(b0);
  if (lead.length == 0 || i + static_cast<std::size_t>(lead.length) > n) {
    return bad;
  }
  char32_t cp = lead.bits;
  for (int k = 1; k < lead.length; ++k) {
    const unsigned char b = byteAt(s, i + static_cast<std::size_t>(k));
    if (!fits(lead, k, b)) {
      return bad;
    }
    cp = (cp << 6U) | (b & 0x3FU);
  }
  return {cp, lead.length, true};
}

// Index just past the escape sequence that starts at `i` (s[i] is ESC).
std::size_t escapeEnd(std::string_view s, std::size_t i) {
  for (std::size_t j = i + 1; j < s.size(); ++j) {
    const char c = s[j];
    if ((c >= '@' && c <= 'Z') || (c >= 'a' && c <= 'z')) {
      return j + 1;
    }
  }
  return s.size();
}

// Whether an escape sequence is an attribute (SGR) sequence, and if so
// whether it resets every attribute.
enum class Sgr { none, reset, set };

Sgr classify(std::string_view seq) {
  if (seq.size() < 3 || seq[1] != '[' || seq.back() != 'm') {
    return Sgr::none;
  }
  const std::string_view params = seq.substr(2, seq.size() - 3);
  bool reset = true;
  for (const char c : params) {
    if (c == '0' || c == ';') {
      continue;
    }
    if ((c >= '0' && c <= '9') || c == ':') {
      reset = false;
      continue;
    }
    return Sgr::none;
  }
  return reset ? Sgr::reset : Sgr::set;
}

// Width of the character at `i`, for the hot paths: ASCII without a call.
struct Step {
  std::size_t length;
  int width;
  char32_t rune;
  bool valid;
};

Step stepAt(std::string_view s, std::size_t i, bool eastAsian) {
  const unsigned char b = byteAt(s, i);
  if (b < 0x80U) {
    return {1, (b >= 0x20U && b != 0x7FU) ? 1 : 0, b, true};
  }
  const DecodedRune r = decodeAt(s, i);
  return {static_cast<std::size_t>(r.length), r.valid ? runeWidth(r.rune, eastAsian) : 1, r.rune, r.valid};
}

// The prefix of `line` kept by a cut to `cells`: characters and escape
// sequences up to the first character that would make the width exceed
// `cells`.
struct Cut {
  std::size_t kept = 0;
  bool removed = false;
  bool attributesOn = false;
};

Cut cutPoint(std::string_view line, int cells) {
  const bool eastAsian = eastAsianWidth();
  Cut cut;
  int width = 0;
  std::size_t i = 0;
  while (i < line.size()) {
    if (line[i] == kEsc) {
      const std::size_t end = escapeEnd(line, i);
      const Sgr kind = classify(line.substr(i, end - i));
      if (kind != Sgr::none) {
        cut.attributesOn = kind == Sgr::set;
      }
      i = end;
      continue;
    }
    const Step st = stepAt(line, i, eastAsian);
    if (width + st.width > cells) {
      cut.removed = true;
      break;
    }
    width += st.width;
    i += st.length;
  }
  cut.kept = i;
  return cut;
}

// ---- East Asian width setting ----

// 1 on, 0 off, -1 while undecided.
std::atomic<int>& eastAsianSetting() {
  static std::atomic<int> setting{-1};
  return setting;
}

std::string_view envOrEmpty(const char* name) {
  const char* v = std::getenv(name);  // NOLINT(concurrency-mt-unsafe): read once, nothing here sets it
  return v != nullptr ? std::string_view(v) : std::string_view();
}

bool decideFromEnvironment() {
  return eastAsianWidthFor(envOrEmpty("VANTOR_EAST_ASIAN_WIDTH"), envOrEmpty("LC_ALL"),
                           envOrEmpty("LC_CTYPE"), envOrEmpty("LANG"));
}

bool isLower(char c) { return c >= 'a' && c <= 'z'; }
bool isUpper(char c) { return c >= 'A' && c <= 'Z'; }

// The character set of a locale of the form language[_TERRITORY].charset,
// where language is two or three lower-case letters and TERRITORY two
// upper-case ones; nullopt for any other form.
std::optional<std::string_view> charsetOf(std::string_view locale) {
  std::size_t i = 0;
  while (i < locale.size() && isLower(locale[i])) {
    ++i;
  }
  if (i < 2 || i > 3) {
    return std::nullopt;
  }
  if (i < locale.size() && locale[i] == '_') {
    if (i + 3 > locale.size() || !isUpper(locale[i + 1]) || !isUpper(locale[i + 2])) {
      return std::nullopt;
    }
    i += 3;
  }
  if (i >= locale.size() || locale[i] != '.' || i + 1 >= locale.size()) {
    return std::nullopt;
  }
  return locale.substr(i + 1);
}

bool startsWith(std::string_view s, std::string_view prefix) { return s.substr(0, prefix.size()) == prefix; }
bool endsWith(std::string_view s, std::string_view suffix) {
  return s.size() >= suffix.size() && s.substr(s.size() - suffix.size()) == suffix;
}

bool decideFromLocale(std::string_view locale) {
  if (locale.empty() || locale == "POSIX" || locale == "C" || startsWith(locale, "C.") ||
      startsWith(locale, "C-")) {
    return false;
  }
  std::string charset(charsetOf(locale).value_or(locale));
  std::transform(charset.begin(), charset.end(), charset.begin(),
                 [](char c) { return isUpper(c) ? static_cast<char>(c - 'A' + 'a') : c; });
  if (endsWith(charset, "@cjk_narrow")) {
    return false;
  }
  if (const auto at = charset.find('@'); at != std::string::npos) {
    charset.erase(at);
  }
  static constexpr std::array<std::string_view, 15> kMultibyte = {
      "utf-8",   "utf8",  "jis",   "eucjp", "euckr", "euccn", "sjis",  "cp932",
      "cp51932", "cp936", "cp949", "cp950", "big5",  "gbk",   "gb2312"};
  const bool multibyte = std::find(kMultibyte.begin(), kMultibyte.end(), charset) != kMultibyte.end();
  if (!multibyte) {
    return false;
  }
  const bool utf8 = charset == "utf-8" || charset == "utf8";
  return !utf8 || startsWith(locale, "ja") || startsWith(locale, "ko") || startsWith(locale, "zh");
}

}  // namespace

// ---- UTF-8 ----

DecodedRune decodeRune(std::string_view bytes) { return decodeAt(bytes, 0); }

bool isUnfinishedRune(std::string_view bytes) {
  if (bytes.empty()) return false;
  const Lead lead = leadOf(byteAt(bytes, 0));
  if (lead.length == 0 || bytes.size() >= static_cast<std::size_t>(lead.length)) return false;
  for (std::size_t k = 1; k < bytes.size(); ++k) {
    if (!fits(lead, static_cast<int>(k), byteAt(bytes, k))) return false;
  }
  return true;
}

std::optional<std::u32string> decodeUtf8(std::string_view bytes) {
  std::u32string out;
  out.reserve(bytes.size());
  std::size_t i = 0;
  while (i < bytes.size()) {
    const DecodedRune r = decodeAt(bytes, i);
    if (!r.valid) {
      return std::nullopt;
    }
    out.push_back(r.rune);
    i += static_cast<std::size_t>(r.length);
  }
  return out;
}

void appendUtf8(std::string& out, char32_t rune) {
  if (rune > 0x10FFFFU || (rune >= 0xD800U && rune <= 0xDFFFU)) {
    rune = kReplacement;
  }
  const auto put = [&out](std::uint32_t b) {
    out.push_back(static_cast<char>(static_cast<unsigned char>(b)));
  };
  const auto cp = static_cast<std::uint32_t>(rune);
  if (cp < 0x80U) {
    put(cp);
  } else if (cp < 0x800U) {
    put(0xC0U | (cp >> 6U));
    put(0x80U | (cp & 0x3FU));
  } else if (cp < 0x10000U) {
    put(0xE0U | (cp >> 12U));
    put(0x80U | ((cp >> 6U) & 0x3FU));
    put(0x80U | (cp & 0x3FU));
  } else {
    put(0xF0U | (cp >> 18U));
    put(0x80U | ((cp >> 12U) & 0x3FU));
    put(0x80U | ((cp >> 6U) & 0x3FU));
    put(0x80U | (cp & 0x3FU));
  }
}

std::string encodeUtf8(std::u32string_view runes) {
  std::string out;
  out.reserve(runes.size());
  for (const char32_t r : runes) {
    appendUtf8(out, r);
  }
  return out;
}

std::size_t escapeSequenceLength(std::string_view bytes) {
  if (bytes.empty() || bytes[0] != kEsc) {
    return 0;
  }
  return escapeEnd(bytes, 0);
}

bool isWhiteSpace(char32_t r) {
  switch (r) {
    case 0x20:
    case 0x85:
    case 0xA0:
    case 0x1680:
    case 0x2028:
    case 0x2029:
    case 0x202F:
    case 0x205F:
    case 0x3000:
      return true;
    default:
      return (r >= 0x09 && r <= 0x0D) || (r >= 0x2000 && r <= 0x200A);
  }
}

bool isSpace(char32_t r) { return isWhiteSpace(r) && r != 0xA0 && r != 0x2007 && r != 0x202F; }

// ---- East Asian width ----

bool eastAsianWidthFor(std::string_view switchValue, std::string_view lcAll, std::string_view lcCtype,
                       std::string_view lang) {
  if (!switchValue.empty()) {
    return switchValue == "1";
  }
  for (const std::string_view v : {lcAll, lcCtype, lang}) {
    if (!v.empty()) {
      return decideFromLocale(v);
    }
  }
  return false;
}

bool eastAsianWidth() {
  const int v = eastAsianSetting().load(std::memory_order_acquire);
  if (v >= 0) {
    return v != 0;
  }
  static std::once_flag once;
  std::call_once(once, [] {
    int undecided = -1;
    // An override made before the first use wins over the environment.
    eastAsianSetting().compare_exchange_strong(undecided, decideFromEnvironment() ? 1 : 0,
                                               std::memory_order_acq_rel);
  });
  return eastAsianSetting().load(std::memory_order_acquire) != 0;
}

void setEastAsianWidth(bool on) { eastAsianSetting().store(on ? 1 : 0, std::memory_order_release); }

// ---- Widths ----

int runeWidth(char32_t rune) { return runeWidth(rune, eastAsianWidth()); }

int runeWidth(char32_t rune, bool eastAsian) {
  if (rune < 0x20U || (rune >= 0x7FU && rune <= 0x9FU) || rune == 0xADU) {
    return 0;
  }
  if (rune < 0x300U) {
    return eastAsian && isAmbiguous(rune) ? 2 : 1;
  }
  if (rune > 0x10FFFFU || (rune >= 0xD800U && rune <= 0xDFFFU)) {
    return 1;  // shown as U+FFFD
  }
  const int w = utf8proc_charwidth(static_cast<utf8proc_int32_t>(rune));
  if (w <= 0) {
    return 0;
  }
  if (eastAsian && isAmbiguous(rune)) {
    return 2;
  }
  return w >= 2 ? 2 : 1;
}

int lineWidth(std::string_view line) {
  const bool eastAsian = eastAsianWidth();
  int width = 0;
  std::size_t i = 0;
  const std::size_t n = line.size();
  while (i < n) {
    // Runs of printable ASCII, most of any frame, one cell a byte.
    const std::size_t run = i;
    while (i < n && byteAt(line, i) >= 0x20U && byteAt(line, i) < 0x7FU) ++i;
    width += static_cast<int>(i - run);
    if (i == n) break;
    if (line[i] == kEsc) {
      i = escapeEnd(line, i);
      continue;
    }
    const Step st = stepAt(line, i, eastAsian);
    width += st.width;
    i += st.length;
  }
  return width;
}

int textWidth(std::string_view text) {
  int widest = 0;
  std::size_t start = 0;
  while (true) {
    const std::size_t nl = text.find('\n', start);
    const std::string_view line =
        text.substr(start, nl == std::string_view::npos ? std::string_view::npos : nl - start);
    widest = std::max(widest, lineWidth(line));
    if (nl == std::string_view::npos) {
      break;
    }
    start = nl + 1;
  }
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

// ---- Cutting ----

std::string cutLine(std::string_view line, int cells) {
  const Cut cut = cutPoint(line, std::max(cells, 0));
  std::string out(line.substr(0, cut.kept));
  if (cut.removed && cut.attributesOn) {
    out += kReset;
  }
  return out;
}

std::string truncate(std::string_view line, int width, std::string_view tail) {
  if (width < 0) {
    return std::string(line);
  }
  if (width == 0) {
    return std::string(tail);
  }
  // Whole while narrower than the width; else what fits beside the tail.
  if (!cutPoint(line, width - 1).removed) {
    return std::string(line);
  }
  const Cut cut = cutPoint(line, width - lineWidth(tail));
  std::string out;
  out.reserve(cut.kept + tail.size() + kReset.size());
  out.append(line.substr(0, cut.kept));
  out.append(tail);
  if (cut.attributesOn) {
    out += kReset;
  }
  return out;
}

// ---- Wrapping ----

std::string wordWrap(std::string_view text, int limit) {
  if (limit < 1) {
    return std::string(text);
  }
  const bool eastAsian = eastAsianWidth();
  std::string out;
  out.reserve(text.size() + text.size() / 8);
  std::string word;
  std::string space;
  int lineLen = 0;
  int wordLen = 0;
  int spaceLen = 0;

  // A break goes before a whole word that would overflow the line, unless the
  // word alone is at least as wide as the limit (hard wrap cuts it then).
  const auto breakIfOverflowing = [&] {
    if (lineLen + spaceLen + wordLen > limit && wordLen < limit) {
      out += '\n';
      lineLen = 0;
      space.clear();
      spaceLen = 0;
    }
  };
  const auto flushWord = [&] {
    if (word.empty()) {
      return;
    }
    breakIfOverflowing();
    out += space;
    out += word;
    lineLen += spaceLen + wordLen;
    space.clear();
    word.clear();
    spaceLen = 0;
    wordLen = 0;
  };
  std::size_t i = 0;
  while (i < text.size()) {
    if (text[i] == kEsc) {
      const std::size_t end = escapeEnd(text, i);
      word.append(text.substr(i, end - i));
      i = end;
      continue;
    }
    const Step st = stepAt(text, i, eastAsian);
    const std::string_view bytes = text.substr(i, st.length);
    i += st.length;
    if (st.rune == U'\n' && st.valid) {
      if (word.empty()) {
        // Spaces before a line break stay when they fit.
        if (lineLen + spaceLen <= limit) {
          out += space;
        }
        space.clear();
        spaceLen = 0;
      }
      flushWord();
      out += '\n';
      lineLen = 0;
      space.clear();
      spaceLen = 0;
    } else if (st.valid && isSpace(st.rune)) {
      flushWord();
      space.append(bytes);
      spaceLen += st.rune == U'\t' ? 4 : std::max(st.width, 1);
    } else {
      word.append(bytes);
      wordLen += st.width;
      if (st.rune == U'-' && st.valid) {
        flushWord();
      }
    }
  }
  flushWord();
  return out;
}

std::string hardWrap(std::string_view text, int limit) {
  if (limit < 1) {
    return std::string(text);
  }
  const bool eastAsian = eastAsianWidth();
  std::string out;
  out.reserve(text.size() + text.size() / 8);
  int lineLen = 0;
  bool droppingSpace = false;  // at the start of a forced line
  std::size_t i = 0;
  while (i < text.size()) {
    if (text[i] == kEsc) {
      const std::size_t end = escapeEnd(text, i);
      out.append(text.substr(i, end - i));
      i = end;
      continue;
    }
    if (text[i] == '\t') {
      // Four spaces, each wrapped like any other space.
      for (int k = 0; k < 4; ++k) {
        if (lineLen + 1 > limit && lineLen > 0) {
          out += '\n';
          lineLen = 0;
          droppingSpace = true;
        }
        if (droppingSpace) {
          continue;
        }
        out += ' ';
        ++lineLen;
      }
      ++i;
      continue;
    }
    const Step st = stepAt(text, i, eastAsian);
    const std::string_view bytes = text.substr(i, st.length);
    i += st.length;
    if (st.rune == U'\n' && st.valid) {
      out += '\n';
      lineLen = 0;
      droppingSpace = false;
      continue;
    }
    if (lineLen + st.width > limit && lineLen > 0) {
      out += '\n';
      lineLen = 0;
      droppingSpace = true;
    }
    const bool space = st.valid && isSpace(st.rune);
    if (droppingSpace && space) {
      continue;
    }
    droppingSpace = false;
    out.append(bytes);
    lineLen += st.width;
  }
  return out;
}

}  // namespace vantor::text
