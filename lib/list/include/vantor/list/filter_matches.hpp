#pragma once
// FilterMatches: what a filter matched, in rank order, over the item
// sequence it was matched in. A value; the list view holds it shared.

#include <cstddef>
#include <optional>
#include <span>

#include <vantor/fuzzy/fuzzy.hpp>
#include <vantor/list/item_sequence.hpp>

namespace vantor::list {

class FilterMatches {
 public:
  // Every item of `items`, in list order, with no matched positions (what an
  // empty filter matches). Costs nothing per item.
  static FilterMatches everyItem(ItemSequence items);
  // The ranking of `items`' filter values.
  FilterMatches(ItemSequence items, fuzzy::Ranking ranking);

  [[nodiscard]] std::size_t size() const { return ranking_ ? ranking_->size() : items_.size(); }
  [[nodiscard]] bool empty() const { return size() == 0; }
  // The item at `rank` (< size()), its filter value, its index in items(),
  // and the byte offsets of its matched characters (into its filter value).
  [[nodiscard]] const ItemPtr& item(std::size_t rank) const { return items_[itemIndex(rank)]; }
  [[nodiscard]] std::string_view text(std::size_t rank) const { return items_.filterValue(itemIndex(rank)); }
  [[nodiscard]] std::size_t itemIndex(std::size_t rank) const {
    return ranking_ ? ranking_->index(rank) : rank;
  }
  [[nodiscard]] std::span<const fuzzy::Offset> positions(std::size_t rank) const;
  // The sequence matched in.
  [[nodiscard]] const ItemSequence& items() const { return items_; }

  // The matches without the entry at `rank`, over items() without its item.
  [[nodiscard]] FilterMatches erased(std::size_t rank) const;

 private:
  explicit FilterMatches(ItemSequence items) : items_(std::move(items)) {}

  ItemSequence items_;
  std::optional<fuzzy::Ranking> ranking_;  // absent: every item in list order
};

}  // namespace vantor::list
