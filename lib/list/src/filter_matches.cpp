/*
 * Pairs a sequence of items with an optional ranking, whose entries are addressed by rank.
 */
#include <vantor/list/filter_matches.hpp>

#include <utility>

namespace vantor::list {

FilterMatches FilterMatches::everyItem(ItemSequence items) { return FilterMatches(std::move(items)); }

FilterMatches::FilterMatches(ItemSequence items, fuzzy::Ranking ranking)
    : items_(std::move(items)), ranking_(std::move(ranking)) {}

std::span<const fuzzy::Offset> FilterMatches::positions(std::size_t rank) const {
  // Without a ranking there is nothing to underline.
  if (!ranking_ || rank >= ranking_->size()) return {};
  return ranking_->positions(rank);
}

FilterMatches FilterMatches::erased(std::size_t rank) const {
  if (rank >= size()) return *this;
  FilterMatches out(items_.erased(itemIndex(rank)));
  if (ranking_) {
    out.ranking_ = *ranking_;
    // The copied ranking loses the same entry as the items, keeping later ranks aligned; this
    // object stays unchanged.
    out.ranking_->eraseEntry(rank);
  }
  return out;
}

}  // namespace vantor::list
