// Outside text made fit to show, character for character.

#include <vantor/text/text.hpp>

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

}  // namespace vantor::text
