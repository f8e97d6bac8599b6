// ListState: the rows, the selection across pages, insertion and removal,
// and the filter's states and results.

#include <vantor/list/list_state.hpp>

#include <algorithm>
#include <vector>

namespace vantor::list {

namespace {

// Results kept for the line scorer: this many texts at most, and matches
// for at most this many times the items (beyond a floor), the oldest going
// first.
constexpr std::size_t kKeptTexts = 16;
constexpr std::size_t kKeptPerItem = 4;
constexpr std::size_t kKeptFloor = std::size_t{1} << 16U;

// The kept matches the query narrows that hold the fewest.
const RecentMatches* narrowestKept(const fuzzy::Query& query, const std::vector<RecentMatches>& recent,
                                   std::uint64_t generation) {
  const RecentMatches* best = nullptr;
  for (const RecentMatches& kept : recent) {
    // Matches made in another generation are passed over, since their indexes refer to other
    // items.
    if (!kept.matches || kept.matches->items().generation() != generation) continue;
    const fuzzy::Query* keptQuery = kept.matches->lineQuery();
    if (keptQuery == nullptr) continue;
    // Size is compared before narrows() is asked. On equal sizes the earlier entry stays, which is
    // the newer one in a list built by keep().
    if (best != nullptr && kept.matches->size() >= best->matches->size()) continue;
    if (query.narrows(*keptQuery)) best = &kept;
  }
  return best;
}

// Tries the cheapest way first: a kept result for the same text and items is returned as it is.
// Otherwise the lines are ranked, searching only within the narrowest kept result if there is one.
std::optional<FilterMatches> matchLines(const MatchRequest& request,
                                        const std::function<bool()>& stopRequested) {
  for (const RecentMatches& kept : request.recent) {
    if (kept.text == request.text && kept.matches &&
        kept.matches->items().generation() == request.items.generation()) {
      return *kept.matches;
    }
  }
  fuzzy::Query query(request.text);
  if (query.empty()) return FilterMatches::everyItem(request.items);
  const RecentMatches* within = narrowestKept(query, request.recent, request.items.generation());
  fuzzy::LineRanking ranking =
      fuzzy::rankLines(query, request.items.filterValues(),
                       {.stopRequested = stopRequested,
                        .within = within != nullptr ? within->matches->lineRanking() : nullptr});
  // A stopped ranking is dropped whole, so a partial result does not reach the list.
  if (ranking.stopped()) return std::nullopt;
  return FilterMatches(request.items, std::move(ranking), std::move(query));
}

}  // namespace

// Gives nullopt only when the ranking was stopped. The result carries its text and generation so
// that take() can tell whether it still fits the list.
std::optional<FilterResult> match(const MatchRequest& request, const std::function<bool()>& stopRequested) {
  auto matches = [&]() -> std::optional<FilterMatches> {
    if (request.text.empty() || request.state == FilterState::unfiltered) {
      return FilterMatches::everyItem(request.items);
    }
    if (request.scorer == Scorer::lines) return matchLines(request, stopRequested);
    fuzzy::Ranking ranking =
        fuzzy::rank(request.text, request.items.filterValues(), {.stopRequested = stopRequested});
    if (ranking.stopped()) return std::nullopt;
    return FilterMatches(request.items, std::move(ranking));
  }();
  if (!matches) return std::nullopt;
  return FilterResult{.text = request.text,
                      .generation = request.items.generation(),
                      .matches = std::make_shared<const FilterMatches>(std::move(*matches))};
}

// No stop function is given, so nothing asks the ranking to stop, and the result is dereferenced
// on that ground.
FilterResult match(const MatchRequest& request) { return *match(request, {}); }

ListState::ListState(ItemSequence items) : items_(std::move(items)) { paginate(1); }

// With a filter on but no matches yet, no row is visible, rather than every item.
int ListState::visibleCount() const {
  if (filterState_ == FilterState::unfiltered) return static_cast<int>(items_.size());
  return matches_ ? static_cast<int>(matches_->size()) : 0;
}

ItemPtr ListState::visibleItem(int row) const {
  if (row < 0 || row >= visibleCount()) return nullptr;
  const auto i = static_cast<std::size_t>(row);
  return filterState_ == FilterState::unfiltered ? items_[i] : matches_->item(i);
}

std::string_view ListState::visibleText(int row) const {
  if (row < 0 || row >= visibleCount()) return {};
  const auto i = static_cast<std::size_t>(row);
  return filterState_ == FilterState::unfiltered ? items_.filterValue(i) : matches_->text(i);
}

std::span<const fuzzy::Offset> ListState::matchPositions(int row) const {
  if (filterState_ == FilterState::unfiltered || !matches_) return {};
  if (row < 0 || row >= static_cast<int>(matches_->size())) return {};
  return matches_->positions(static_cast<std::size_t>(row));
}

// --- selection -------------------------------------------------------------------

bool ListState::paginate(int rowsPerPage) {
  // The selected index is read before the page size changes, then split again by the new one, so
  // the same row stays selected. Index 17 at 5 rows a page becomes page 3, cursor 2.
  const int index = selectedIndex();
  const int pagesBefore = pages_.totalPages();
  pages_.setPerPage(rowsPerPage);
  pages_.setTotalPages(visibleCount());
  const int perPage = pages_.perPage();
  int page = index / perPage;
  cursor_ = index % perPage;
  // Only the page is held to the last one here; the cursor may still lie past a short page's rows
  // until clampCursor() pulls it back.
  if (page >= pages_.totalPages() - 1) page = std::max(0, pages_.totalPages() - 1);
  pages_.setPage(page);
  return pages_.totalPages() != pagesBefore;
}

void ListState::moveUp() {
  --cursor_;
  if (cursor_ >= 0) return;
  if (pages_.onFirstPage()) {
    cursor_ = 0;
    return;
  }
  pages_.previousPage();
  // Counted after the page has changed, since rowsOnPage() must speak of the page moved to.
  cursor_ = std::max(0, rowsOnPage() - 1);
}

void ListState::moveDown() {
  const int rows = rowsOnPage();
  ++cursor_;
  if (cursor_ < rows) return;
  if (!pages_.onLastPage()) {
    pages_.nextPage();
    cursor_ = 0;
    return;
  }
  // On the last page the cursor stays on the last row, but one that was already past the rows goes
  // back to the top. With 3 rows, cursor 2 becomes 3 and is set back to 2, while cursor 3 becomes
  // 4 and is set to 0.
  cursor_ = cursor_ > rows ? 0 : std::max(0, rows - 1);
}

void ListState::jumpToStart() {
  pages_.setPage(0);
  cursor_ = 0;
}

void ListState::jumpToEnd() {
  pages_.setPage(pages_.totalPages() - 1);
  cursor_ = std::max(0, rowsOnPage() - 1);
}

void ListState::clampCursor() {
  const int rows = rowsOnPage();
  if (cursor_ > rows - 1) cursor_ = std::max(0, rows - 1);
}

// --- items ------------------------------------------------------------------------

void ListState::insert(int index, const ItemPtr& item) {
  // A negative index becomes 0 before the cast, which would otherwise turn it into a huge one and
  // insert at the end. An insertion gives items_ a new generation, so existing matches stop being
  // current.
  items_ = items_.inserted(static_cast<std::size_t>(std::max(index, 0)), item);
}

std::size_t ListState::itemIndex(int row) const {
  if (row < 0 || row >= visibleCount()) return ItemSequence::npos;
  const auto i = static_cast<std::size_t>(row);
  if (filterState_ == FilterState::unfiltered) return i;
  // Ranked in these very items: the entry holds the item's place; in older
  // ones (a rematch on its way), that very object is looked for.
  if (matches_->items().generation() == items_.generation()) return matches_->itemIndex(i);
  // Entries that are a text alone have no object to look for, so they give npos here.
  const ItemPtr& item = matches_->item(i);
  return item ? items_.find(item.get()) : ItemSequence::npos;
}

// Returns true only when a filter is on and its last match was removed; without a filter it
// returns false even if the list is now empty.
bool ListState::removeSelected() {
  if (!hasSelection()) return false;
  const auto i = static_cast<std::size_t>(selectedIndex());
  if (filterState_ == FilterState::unfiltered) {
    items_ = items_.erased(i);
    return false;
  }
  // When the generations agree, items_ is taken from this result, so the list and its matches
  // share one new generation and need no rematch. Erasing from items_ separately would give the
  // two different generations.
  FilterMatches remaining = matches_->erased(i);
  if (matches_->items().generation() == items_.generation()) {
    // Matched in these very items: the entry's index is the item's place.
    items_ = remaining.items();
  } else if (const ItemPtr& gone = matches_->item(i)) {
    // Matched in older items (a rematch is on its way): take out that very
    // object, never an equal one.
    if (const std::size_t at = items_.find(gone.get()); at != ItemSequence::npos) items_ = items_.erased(at);
  }
  // Read before remaining is moved from below.
  const bool none = remaining.empty();
  matches_ = std::make_shared<const FilterMatches>(std::move(remaining));
  return none;
}

// --- filtering --------------------------------------------------------------------

void ListState::startFilter() {
  // With no text yet, every item is shown and matchedText_ is emptied to agree with filterText_.
  // With text already there, the earlier matches stay.
  if (filterText_.empty()) {
    matches_ = std::make_shared<const FilterMatches>(FilterMatches::everyItem(items_));
    matchedText_.clear();
  }
  jumpToStart();
  filterState_ = FilterState::filtering;
}

// recent_ is left alone, so a text typed again over unchanged items can still find its kept
// matches.
void ListState::resetFilter() {
  filterState_ = FilterState::unfiltered;
  filterText_.clear();
  matches_.reset();
  matchedText_.clear();
}

MatchRequest ListState::requestMatch() {
  // Remembered so that take() does not ask for a second rematch while one for these items is on
  // its way.
  requestedGeneration_ = items_.generation();
  return {.text = filterText_, .state = filterState_, .items = items_, .scorer = scorer_, .recent = recent_};
}

std::shared_ptr<const FilterMatches> ListState::keptMatches() const {
  for (const RecentMatches& kept : recent_) {
    // kept.matches needs no null check, because keep() has already dereferenced whatever it
    // stores.
    if (kept.text == filterText_ && kept.matches->items().generation() == items_.generation())
      return kept.matches;
  }
  return nullptr;
}

// Estimates the work as bytes to search times characters typed, counting at least one character.
// For 1,000,000 bytes and 3 characters that is 3,000,000; if a kept result with 20,000 matched
// bytes can be narrowed, it is 60,000.
std::size_t ListState::matchingWork() const {
  const std::size_t characters = std::max<std::size_t>(1, fuzzy::characterCount(filterText_));
  if (scorer_ != Scorer::lines) return items_.valueBytes() * characters;
  const fuzzy::Query query(filterText_);
  const RecentMatches* within = narrowestKept(query, recent_, items_.generation());
  return (within != nullptr ? within->matches->lineRanking()->matchedBytes() : items_.valueBytes()) *
         characters;
}

// Results for a text no longer typed are refused. Results for older items are refused too, but
// call for a rematch if a filter is on and none was requested for the present items.
ListState::Taken ListState::take(const FilterResult& result) {
  if (!result.matches || result.text != filterText_) return Taken::no;
  if (result.generation != items_.generation() ||
      result.matches->items().generation() != items_.generation()) {
    const bool asked = requestedGeneration_ == items_.generation();
    return filterState_ != FilterState::unfiltered && !asked ? Taken::rematch : Taken::no;
  }
  matches_ = result.matches;
  matchedText_ = result.text;
  if (scorer_ == Scorer::lines) keep(result.text, result.matches);
  return Taken::yes;
}

void ListState::keep(const std::string& text, const std::shared_ptr<const FilterMatches>& matches) {
  // Results showing every item have no line ranking to narrow, so they are not kept.
  if (matches->lineRanking() == nullptr) return;
  // Kept for these items alone; the newest first.
  std::erase_if(recent_, [&](const RecentMatches& kept) {
    return kept.text == text || kept.matches->items().generation() != items_.generation();
  });
  recent_.insert(recent_.begin(), {text, matches});
  // With 10,000 items the limit is the floor of 65,536 matches, as 4 times the items is only
  // 40,000; with 100,000 items it is 400,000.
  const std::size_t most = std::max(kKeptFloor, kKeptPerItem * items_.size());
  std::size_t held = 0;
  std::size_t count = 0;
  for (const RecentMatches& kept : recent_) {
    // The newest result stays even if it exceeds the limit alone. The first older one that does
    // not fit ends the count, and it goes together with all behind it.
    if (count == kKeptTexts || (count > 0 && held + kept.matches->size() > most)) break;
    held += kept.matches->size();
    ++count;
  }
  recent_.resize(count);
}

// The text and the generation must both agree, as either can change while a match is still
// running.
bool ListState::matchesAreCurrent() const {
  return matches_ && matchedText_ == filterText_ && matches_->items().generation() == items_.generation();
}

}  // namespace vantor::list
