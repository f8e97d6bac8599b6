/*
 * Walks each item's filter value once, taking the pattern's characters in order wherever they next
 * appear, and collects the items in which the whole pattern was found.
 */
#include "filter_match.hpp"

#include <algorithm>
#include <memory>

#include <vantor/text/text.hpp>

namespace vantor::list::detail {
namespace {

// Only A to Z are folded; accented capitals still differ from their small letters.
char32_t foldAscii(char32_t c) { return (c >= U'A' && c <= U'Z') ? c - U'A' + U'a' : c; }

// Decodes one rune at `i`, advancing it; invalid bytes count as one rune each
// so a bad value can still be walked.
char32_t nextRune(std::string_view s, std::size_t& i) {
  const text::DecodedRune decoded = text::decodeRune(s.substr(i));
  // Advancing by at least one byte keeps the caller's loop from standing still on bytes that do
  // not decode.
  i += static_cast<std::size_t>(std::max(decoded.length, 1));
  return decoded.valid ? decoded.rune : 0xFFFD;
}

}  // namespace

std::optional<std::vector<int>> matchValue(std::u32string_view pattern, std::string_view value) {
  std::vector<int> offsets;
  std::size_t k = 0;
  std::size_t i = 0;
  while (k < pattern.size() && i < value.size()) {
    const std::size_t at = i;
    const char32_t c = nextRune(value, i);
    // Takes the earliest match: pattern "ab" in "xAbb" yields offsets 1 and 2.
    if (foldAscii(c) == foldAscii(pattern[k])) {
      offsets.push_back(static_cast<int>(at));
      ++k;
    }
  }
  if (k < pattern.size()) return std::nullopt;
  return offsets;
}

FilterMatches matchItems(std::u32string_view pattern, FilterState state, const ItemList& items) {
  auto out = std::make_shared<std::vector<FilterMatch>>();
  const bool everything = pattern.empty() || state == FilterState::unfiltered;
  out->reserve(everything ? items.size() : 0);
  for (const auto& item : items) {
    // Null items are dropped even when everything is shown, so the result can be shorter than the
    // list.
    if (!item) continue;
    if (everything) {
      out->push_back({item, {}});
      continue;
    }
    if (auto offsets = matchValue(pattern, item->FilterValue())) out->push_back({item, std::move(*offsets)});
  }
  return out;
}

}  // namespace vantor::list::detail
