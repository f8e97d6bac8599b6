#include "vantor/text/text.hpp"

#include <utf8proc.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cstdint>
#include <cstdlib>
#include <mutex>

#include "clusters.hpp"

namespace vantor::text {

namespace {

constexpr char32_t kReplacement = 0xFFFD;

struct Range {
  char32_t first;
  char32_t last;
};

// Code points whose width depends on the East Asian setting. Ranges include both ends and must
// ascend without overlap, since the lookup is a binary search.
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
  // Finds the first range that starts after cp; the range before it is then the one candidate that
  // can contain cp. If there is none before it, cp lies below the whole table.
  const auto* it = std::upper_bound(std::begin(kAmbiguous), end, cp,
                                    [](char32_t c, const Range& r) { return c < r.first; });
  if (it == std::begin(kAmbiguous)) {
    return false;
  }
  --it;
  return cp <= it->last;
}

using detail::byteAt;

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

// Bytes that leave length at 0 are ASCII, continuation bytes, C0 and C1 (which could begin nothing
// but overlong forms) and F5 to FF.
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
    // Length 0 occurs here alone, at or past the end, so a loop that advances by the length must
    // check its bound first.
    return {kReplacement, 0, false};
  }
  const unsigned char b0 = byteAt(s, i);
  if (b0 < 0x80U) {
    return {b0, 1, true};
  }
  // A malformed character counts as one byte, so the caller resumes at the very next byte and
  // loses no valid character after it. E2 82 at the end of the input gives two invalid results of
  // length 1.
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
    // Each continuation byte adds six bits: for E2 82 AC, 2 becomes 0x82 and then 0x20AC.
    cp = (cp << 6U) | (b & 0x3FU);
  }
  return {cp, lead.length, true};
}

// ---- East Asian width setting ----

// 1 on, 0 off, -1 while undecided.
std::atomic<int>& eastAsianSetting() {
  // A function-local static is initialised on first call, so static initialisers elsewhere can use
  // it in any order.
  static std::atomic<int> setting{-1};
  return setting;
}

std::string_view envOrEmpty(const char* name) {
  const char* v = std::getenv(name);  // NOLINT(concurrency-mt-unsafe): read once, nothing here sets it
  // An unset variable and an empty one look the same to the caller, which passes over both.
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
  // For "ja_JP.UTF-8", i is 2 at the underscore and 5 at the dot, leaving "UTF-8". The length test
  // comes first so that both letters can be read.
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
  // A value of another form is tried whole as a character set: "eucJP" matches below, while
  // "ja_JP" does not and ends as narrow.
  std::string charset(charsetOf(locale).value_or(locale));
  std::transform(charset.begin(), charset.end(), charset.begin(),
                 [](char c) { return isUpper(c) ? static_cast<char>(c - 'A' + 'a') : c; });
  // Must be tested before the modifier is cut off below, or the request for narrow characters
  // would be lost.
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
  // A legacy multibyte set is enough by itself. UTF-8 tells nothing of the language, so the
  // locale's prefix decides: "ja_JP.UTF-8" is wide, "en_US.UTF-8" is not.
  return !utf8 || startsWith(locale, "ja") || startsWith(locale, "ko") || startsWith(locale, "zh");
}

}  // namespace

// ---- UTF-8 ----

DecodedRune decodeRune(std::string_view bytes) { return decodeAt(bytes, 0); }

// True when more bytes could still complete the character. E2 82 is unfinished, but ED A0 is not,
// because its second byte already rules out a valid character.
bool isUnfinishedRune(std::string_view bytes) {
  if (bytes.empty()) return false;
  const Lead lead = leadOf(byteAt(bytes, 0));
  if (lead.length == 0 || bytes.size() >= static_cast<std::size_t>(lead.length)) return false;
  for (std::size_t k = 1; k < bytes.size(); ++k) {
    if (!fits(lead, static_cast<int>(k), byteAt(bytes, k))) return false;
  }
  return true;
}

// All or nothing: one malformed byte gives nullopt, while empty input gives an empty string.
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
  // Surrogates and values above U+10FFFF have no valid UTF-8 form; replacing them keeps the output
  // acceptable to the strict decoder here.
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
    // U+00E9 gives C3 (0xC0 with the top bits, 3) and then A9 (0x80 with the low six bits, 0x29).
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

// White space at which a line may break: the three no-break spaces are excluded here, though
// trimming still removes them.
bool isSpace(char32_t r) { return isWhiteSpace(r) && r != 0xA0 && r != 0x2007 && r != 0x202F; }

// ---- East Asian width ----

bool eastAsianWidthFor(std::string_view switchValue, std::string_view lcAll, std::string_view lcCtype,
                       std::string_view lang) {
  // A non-empty switch settles the matter without a look at the locale: "1" is on, and other
  // values, "true" included, are off.
  if (!switchValue.empty()) {
    return switchValue == "1";
  }
  // The first non-empty value decides even when its answer is no, so LC_ALL "C" beats LANG
  // "ja_JP.UTF-8".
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
  // Read again instead of using the decision just made, since a concurrent override may have won
  // the exchange.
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
  // Tested before the ambiguous table, so a zero-width mark stays at zero even if the table lists
  // it.
  if (w <= 0) {
    return 0;
  }
  if (eastAsian && isAmbiguous(rune)) {
    return 2;
  }
  return w >= 2 ? 2 : 1;
}

// ---- Trimming ----

namespace {

// The white-space character at the front of `bytes` (its length), or 0.
std::size_t whiteSpaceAt(std::string_view bytes) {
  if (!bytes.empty() && byteAt(bytes, 0) < 0x80U) {  // ASCII, most of any text: no decoding
    return isWhiteSpace(byteAt(bytes, 0)) ? 1 : 0;
  }
  const DecodedRune r = decodeAt(bytes, 0);
  return r.valid && isWhiteSpace(r.rune) ? static_cast<std::size_t>(r.length) : 0;
}

}  // namespace

bool trimSpaceInPlace(std::string& text, TrimOptions options) {
  // White space before the first unit that stays or after the last is what
  // trimming removes; without any (controls alone around the rest), the text
  // stays as it is.
  bool whiteFirst = false;  // before any other unit but controls
  bool whiteLast = false;   // since the last unit that is none of them
  bool solid = false;
  for (std::size_t at = 0; at < text.size();) {
    if (text[at] == '\x1b') {
      at += controlSequenceLength(std::string_view(text).substr(at));
    } else if (const std::size_t white = whiteSpaceAt(std::string_view(text).substr(at)); white > 0) {
      whiteFirst = whiteFirst || !solid;
      whiteLast = true;
      at += white;
    } else {
      solid = true;
      whiteLast = false;
      at += byteAt(text, at) < 0x80U ? 1 : static_cast<std::size_t>(std::max(decodeAt(text, at).length, 1));
      while (at < text.size() && byteAt(text, at) > 0x20U && byteAt(text, at) < 0x7FU)
        ++at;  // more of the same
    }
  }
  if (!(options.leading && whiteFirst) && !(options.trailing && whiteLast)) {
    return false;
  }
  const std::size_t before = text.size();
  text = trimSpace(std::string_view(text), options);
  return text.size() != before;  // a control before the space may have kept it
}

std::string trimSpace(std::string_view text, TrimOptions options) {
  // Walks forward once: what stays is the part from the first unit that is
  // no white space to the end of the last one, plus (past controls) the
  // control sequences met in the white space on either side.
  std::string head;
  std::size_t begin = 0;
  if (options.leading) {
    while (begin < text.size()) {
      if (const std::size_t control = text[begin] == '\x1b' ? controlSequenceLength(text.substr(begin)) : 0;
          control > 0) {
        if (!options.pastControls) break;
        head.append(text.substr(begin, control));
        begin += control;
      } else if (const std::size_t white = whiteSpaceAt(text.substr(begin)); white > 0) {
        begin += white;
      } else {
        break;
      }
    }
  }
  std::size_t end = begin;  // just past the last unit that stays
  std::string tail;
  for (std::size_t at = begin; at < text.size();) {
    if (const std::size_t control = text[at] == '\x1b' ? controlSequenceLength(text.substr(at)) : 0;
        control > 0) {
      if (options.pastControls) {
        tail.append(text.substr(at, control));
      } else {
        end = at + control;
        tail.clear();
      }
      at += control;
    } else if (const std::size_t white = whiteSpaceAt(text.substr(at)); white > 0 && options.trailing) {
      at += white;
    } else {
      at += byteAt(text, at) < 0x80U ? 1 : static_cast<std::size_t>(std::max(decodeAt(text, at).length, 1));
      // Printable ASCII after it, spaces aside, goes the same way: at once.
      while (at < text.size() && byteAt(text, at) > 0x20U && byteAt(text, at) < 0x7FU) ++at;
      end = at;
      tail.clear();
    }
  }
  if (!options.trailing) end = text.size();
  std::string out = std::move(head);
  out.append(text.substr(begin, end - begin));
  if (options.trailing) out += tail;
  return out;
}

}  // namespace vantor::text
