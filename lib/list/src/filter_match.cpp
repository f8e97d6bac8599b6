#include "filter_match.hpp"

#include <memory>

#include <vantor/text/text.hpp>

namespace vantor::list::detail {
namespace {

char32_t foldAscii(char32_t c) { return (c >= U'A' && c <= U'Z') ? c - U'A' + U'a' : c; }

// Decodes one rune at `i`, advancing it; invalid bytes count as one rune each
// so a bad value can still be walked.
char32_t nextRune(std::string_view s, std::size_t& i) {
  const auto lead = static_cast<unsigned char>(s[i]);
  std::size_t len = 1;
  if (lead >= 0xF0) {
    len = 4;
  } else if (lead >= 0xE0) {
    len = 3;
  } else if (lead >= 0xC0) {
    len = 2;
  }
  if (i + len > s.size()) len = 1;
  const auto runes = text::decodeUtf8(s.substr(i, len));
  i += len;
  if (runes && runes->size() == 1) return (*runes)[0];
  return 0xFFFD;
}

}  // namespace

std::optional<std::vector<int>> matchValue(std::u32string_view pattern, std::string_view value) {
  std::vector<int> offsets;
  std::size_t k = 0;
  std::size_t i = 0;
  while (k < pattern.size() && i < value.size()) {
    const std::size_t at = i;
    const char32_t c = nextRune(value, i);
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
