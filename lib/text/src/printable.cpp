// Outside text made fit to show, character for character.

#include <utf8proc.h>

#include <algorithm>

#include <vantor/text/text.hpp>

#include "cut.hpp"

namespace vantor::text {

namespace {

constexpr std::string_view kReplacement = "\uFFFD";

// What stands for the character decoded from the front of `bytes`: itself,
// a blank for a tab, or U+FFFD.
std::string_view shown(std::string_view bytes, const DecodedRune& rune) {
  if (!rune.valid) return kReplacement;
  if (rune.rune == U'\t') return " ";
  if (shownAsReplacement(rune.rune)) return kReplacement;
  return bytes.substr(0, static_cast<std::size_t>(rune.length));
}

}  // namespace

bool shownAsReplacement(char32_t rune) {
  if (rune < 0x20 || (rune >= 0x7F && rune < 0xA0)) return rune != U'\t';
  return (rune >= 0x202A && rune <= 0x202E) || (rune >= 0x2066 && rune <= 0x2069) || rune == 0x2028 ||
         rune == 0x2029 || rune == 0x200B || rune == 0xFEFF || (rune >= 0xE0000 && rune <= 0xE007F);
}

std::string printable(std::string_view text) {
  std::vector<std::uint32_t> none;
  return printable(text, {}, none);
}

std::string printable(std::string_view text, std::span<const std::uint32_t> offsets,
                      std::vector<std::uint32_t>& moved) {
  moved.clear();
  std::string out;
  out.reserve(text.size());
  std::size_t next = 0;  // the first offset not yet moved
  for (std::size_t at = 0; at < text.size();) {
    const DecodedRune rune = decodeRune(text.substr(at));
    while (next < offsets.size() && offsets[next] < at) ++next;  // inside the character before
    if (next < offsets.size() && offsets[next] == at) {
      moved.push_back(static_cast<std::uint32_t>(out.size()));
      ++next;
    }
    out += shown(text.substr(at), rune);
    at += static_cast<std::size_t>(rune.length);
  }
  return out;
}

Line showLine(std::string_view text, int width, std::span<const std::uint32_t> offsets,
              std::vector<std::uint32_t>& moved, std::string_view tail) {
  if (width < 0) {
    std::string whole = printable(text, offsets, moved);
    const int columns = displayWidth(whole);
    return {std::move(whole), columns};
  }
  moved.clear();
  const std::size_t budget = kBytesPerColumn * (static_cast<std::size_t>(width) + 1);
  std::string out;
  out.reserve(std::min(text.size(), budget) + tail.size());
  std::size_t next = 0;  // the first offset not yet moved
  std::size_t at = 0;
  char32_t previous = 0;
  utf8proc_int32_t state = 0;
  std::size_t inCluster = 0;  // code points of the character being shown
  // Characters begun so far that take a cell at least (printable ASCII and
  // U+FFFD): once more than `width` of them are in, the row is cut inside
  // what is in, so nothing after them can show.
  std::size_t widthSure = 0;
  while (at < text.size() && at < budget) {
    const DecodedRune rune = decodeRune(text.substr(at));
    const std::string_view piece = shown(text.substr(at), rune);
    const char32_t current =
        piece.size() == 1 ? static_cast<unsigned char>(piece[0]) : decodeRune(piece).rune;
    // Two ASCII characters are two characters; anything else asks the
    // grapheme rules.
    const bool starts = at == 0 || (current < 0x80 && previous < 0x80) ||
                        utf8proc_grapheme_break_stateful(static_cast<utf8proc_int32_t>(previous),
                                                         static_cast<utf8proc_int32_t>(current), &state);
    if (starts) {
      if (widthSure > static_cast<std::size_t>(width)) break;
      inCluster = 0;
      state = 0;
      if ((current >= 0x20 && current < 0x7f) || current == 0xFFFD) ++widthSure;
    }
    const bool keep = ++inCluster <= kClusterShown;
    while (next < offsets.size() && offsets[next] < at) ++next;  // inside the character before
    if (next < offsets.size() && offsets[next] == at) {
      if (keep) moved.push_back(static_cast<std::uint32_t>(out.size()));
      ++next;
    }
    if (keep) out += piece;
    previous = current;
    at += static_cast<std::size_t>(rune.length);
  }
  const Truncation cut = detail::truncationOf(out, width, tail, at < text.size());
  moved.erase(std::lower_bound(moved.begin(), moved.end(), static_cast<std::uint32_t>(cut.kept)),
              moved.end());
  out.resize(cut.kept);
  if (cut.tailed) out += tail;
  return {std::move(out), cut.width};
}

}  // namespace vantor::text
