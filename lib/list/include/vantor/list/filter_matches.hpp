#pragma once
/// @file
/// FilterMatches: what a filter matched, in rank order, over the item
/// sequence it was matched in. A value; the list view holds it shared.

#include <cstddef>
#include <memory>
#include <optional>
#include <span>

#include <vantor/fuzzy/fuzzy.hpp>
#include <vantor/fuzzy/lines.hpp>
#include <vantor/list/item_sequence.hpp>

namespace vantor::list {

/// What a filter matched, in rank order, over the item sequence it was matched in: see the file's
/// description.
class FilterMatches {
 public:
  /// Every item of `items`, in list order, with no matched positions (what an
  /// empty filter matches). Costs nothing per item.
  static FilterMatches everyItem(ItemSequence items);
  /// The ranking of `items`' filter values.
  FilterMatches(ItemSequence items, fuzzy::Ranking ranking);
  /// The line scorer's ranking of `items`' filter values for `query`. Only
  /// the ranks asked for are ordered, and the matched positions of a rank
  /// are made the first time they are asked for, so a screen costs its rows.
  FilterMatches(ItemSequence items, fuzzy::LineRanking ranking, fuzzy::Query query);

  [[nodiscard]] std::size_t size() const;                   ///< How many matched.
  [[nodiscard]] bool empty() const { return size() == 0; }  ///< Whether none matched.
  /// The item at `rank` (< size()), its filter value, its index in items(),
  /// and the byte offsets of its matched characters (into its filter value;
  /// valid until positions() is asked again).
  [[nodiscard]] const ItemPtr& item(std::size_t rank) const { return items_[itemIndex(rank)]; }
  /// The filter value of the match at `rank`.
  [[nodiscard]] std::string_view text(std::size_t rank) const { return items_.filterValue(itemIndex(rank)); }
  /// The index in items() of the match at `rank`.
  [[nodiscard]] std::size_t itemIndex(std::size_t rank) const;
  /// The byte offsets of the matched characters of the match at `rank` (valid until asked again).
  [[nodiscard]] std::span<const fuzzy::Offset> positions(std::size_t rank) const;
  /// The sequence matched in.
  [[nodiscard]] const ItemSequence& items() const { return items_; }
  /// The line scorer's ranking, when it made these matches; null otherwise.
  [[nodiscard]] const fuzzy::LineRanking* lineRanking() const;
  /// The query the line scorer ranked for, beside lineRanking(); null otherwise.
  [[nodiscard]] const fuzzy::Query* lineQuery() const;

  /// The matches without the entry at `rank`, over items() without its item.
  [[nodiscard]] FilterMatches erased(std::size_t rank) const;

 private:
  explicit FilterMatches(ItemSequence items) : items_(std::move(items)) {}

  struct Lines;
  ItemSequence items_;
  std::optional<fuzzy::Ranking> ranking_;  ///< absent (and no lines_): every item in list order
  std::shared_ptr<Lines> lines_;
};

}  // namespace vantor::list
