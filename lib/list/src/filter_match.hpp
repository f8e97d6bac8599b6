#pragma once
// Matching of the filter text against the items' filter values.
//
// PLACEHOLDER: a case-insensitive (ASCII) subsequence match with the results
// in list order. The scoring matcher replaces matchValue() and the ordering
// in matchItems(); everything else sees only FilterMatch entries with byte
// offsets, so nothing else changes when it does.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <vantor/list/list_view.hpp>

namespace vantor::list::detail {

// Byte offsets into `value` of the characters matched by `pattern`, or
// nullopt when `value` does not match. An empty pattern matches with no
// offsets.
std::optional<std::vector<int>> matchValue(std::u32string_view pattern, std::string_view value);

// Every item in list order without offsets when the pattern is empty or the
// state is unfiltered; otherwise the matching items with their offsets.
FilterMatches matchItems(std::u32string_view pattern, FilterState state, const ItemList& items);

}  // namespace vantor::list::detail
