/*
 * Holds what a filter leaves of an item sequence in one of three forms: every item in its own
 * order, a ranking, or a line ranking with its query. Accessors ask lines_ first, then ranking_,
 * and otherwise take the rank itself as the item's index. Line positions are worked out on request
 * and kept in a Lines object that copies of a FilterMatches share, so its mutex guards them.
 */
#include <vantor/list/filter_matches.hpp>

#include <mutex>
#include <unordered_map>
#include <utility>
#include <vector>

namespace vantor::list {

namespace {

// Positions kept for this many rows at most; past it they are made again.
constexpr std::size_t kKeptPositions = 8192;

}  // namespace

// The line scorer's ranking, its query, and the positions made so far (by
// the item's index), asked for by the rows drawn.
struct FilterMatches::Lines {
  Lines(fuzzy::LineRanking r, fuzzy::Query q) : ranking(std::move(r)), query(std::move(q)) {}
  fuzzy::LineRanking ranking;
  fuzzy::Query query;
  std::mutex mutex;
  std::unordered_map<std::size_t, std::vector<fuzzy::Offset>> positions;
};

FilterMatches FilterMatches::everyItem(ItemSequence items) { return FilterMatches(std::move(items)); }

FilterMatches::FilterMatches(ItemSequence items, fuzzy::Ranking ranking)
    : items_(std::move(items)), ranking_(std::move(ranking)) {}

FilterMatches::FilterMatches(ItemSequence items, fuzzy::LineRanking ranking, fuzzy::Query query)
    : items_(std::move(items)), lines_(std::make_shared<Lines>(std::move(ranking), std::move(query))) {}

const fuzzy::LineRanking* FilterMatches::lineRanking() const { return lines_ ? &lines_->ranking : nullptr; }

const fuzzy::Query* FilterMatches::lineQuery() const { return lines_ ? &lines_->query : nullptr; }

std::size_t FilterMatches::size() const {
  if (lines_) return lines_->ranking.size();
  return ranking_ ? ranking_->size() : items_.size();
}

std::size_t FilterMatches::itemIndex(std::size_t rank) const {
  if (lines_) {
    const std::scoped_lock lock(lines_->mutex);
    return lines_->ranking.index(rank);
  }
  return ranking_ ? ranking_->index(rank) : rank;
}

std::span<const fuzzy::Offset> FilterMatches::positions(std::size_t rank) const {
  if (lines_) {
    if (rank >= lines_->ranking.size()) return {};
    // Looked up before the lock below, because itemIndex() takes the same mutex, which is not
    // recursive.
    const std::size_t index = itemIndex(rank);
    const std::scoped_lock lock(lines_->mutex);
    auto found = lines_->positions.find(index);
    if (found == lines_->positions.end()) {
      // At 8192 kept rows the whole map is emptied, not just its oldest entry. Returned spans
      // point into this map: an insertion leaves them valid, a clear does not.
      if (lines_->positions.size() >= kKeptPositions) lines_->positions.clear();
      // A line that does not match is stored with no positions, so it is not matched again at each
      // draw.
      std::optional<fuzzy::LineMatch> matched = fuzzy::matchLine(lines_->query, items_.filterValue(index));
      found = lines_->positions
                  .emplace(index, matched ? std::move(matched->positions) : std::vector<fuzzy::Offset>())
                  .first;
    }
    return found->second;
  }
  if (!ranking_ || rank >= ranking_->size()) return {};
  return ranking_->positions(rank);
}

FilterMatches FilterMatches::erased(std::size_t rank) const {
  if (rank >= size()) return *this;
  FilterMatches out(items_.erased(itemIndex(rank)));
  if (ranking_) {
    out.ranking_ = *ranking_;
    out.ranking_->eraseEntry(rank);
  }
  if (lines_) {
    // Erased from a copy, since other FilterMatches may share this Lines. The new one starts
    // without positions: they are keyed by item index, and items after the erased one move down by
    // one.
    fuzzy::LineRanking ranking = lines_->ranking;
    ranking.eraseEntry(rank);
    out.lines_ = std::make_shared<Lines>(std::move(ranking), lines_->query);
  }
  return out;
}

}  // namespace vantor::list
