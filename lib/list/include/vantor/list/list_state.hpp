#pragma once
/// @file
/// ListState: what a list is, apart from how it is drawn: the items, the
/// filter's state, text and matches, and the selection (the page, held by a
/// Paginator, and the row on it). A value with its own operations; it renders
/// nothing and knows no styles but the paginator's, which draws its own line.
///
/// The rows a page holds are the layout's to say (ListView works them out from
/// the sections' sizes); paginate() takes them and keeps the selected index.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include <vantor/fuzzy/fuzzy.hpp>
#include <vantor/list/filter_matches.hpp>
#include <vantor/list/filter_strategy.hpp>
#include <vantor/list/item.hpp>
#include <vantor/list/item_sequence.hpp>
#include <vantor/list/paginator.hpp>

namespace vantor::list {

/// Which matcher ranks the filter values.
///   list   fuzzy::rank, the list's own: a fuzzy match of the whole text.
///   lines  fuzzy::rankLines, for lines of any shape (paths, titles, log
///          lines): search terms joined by spaces, each placed where it
///          scores best. Its results are kept for a few recent texts: a
///          text typed again (a backspace) takes its matches at once, and
///          one that narrows a kept text searches only that text's matches.
enum class Scorer { list, lines };

/// Yielded by the matching effect: the matches of `text` in the item
/// sequence of that generation. Taken, whatever the filter state, only while
/// both are still the list's own.
struct FilterResult {
  std::string text;                              ///< The filter text matched.
  std::uint64_t generation = 0;                  ///< The generation of the item sequence matched in.
  std::shared_ptr<const FilterMatches> matches;  ///< What matched, in rank order.
};

/// Matches kept for a text, for the line scorer.
struct RecentMatches {
  std::string text;                              ///< The text typed.
  std::shared_ptr<const FilterMatches> matches;  ///< Its matches.
};

/// What a matching effect works on: copies, so it may run anywhere.
struct MatchRequest {
  std::string text;                             ///< The filter text to match.
  FilterState state = FilterState::unfiltered;  ///< The filter's state when asked.
  ItemSequence items;                           ///< The items to match in (a copy that shares their storage).
  Scorer scorer = Scorer::list;                 ///< Which matcher ranks them.
  /// The line scorer's results kept for these items: one of them that the
  /// text narrows is searched instead of every item.
  std::vector<RecentMatches> recent;
};

/// Matches a request: every item for an empty text or an unfiltered list,
/// else the ranking of the stored filter values, walked chunk by chunk.
/// Asked to stop on the way (a newer rematch took its place), it gives
/// nothing.
std::optional<FilterResult> match(const MatchRequest& request, const std::function<bool()>& stopRequested);
/// The same, to its end on the calling thread.
FilterResult match(const MatchRequest& request);

/// What a list is, apart from how it is drawn: see the file's description.
class ListState {
 public:
  /// A state of these items, unfiltered, on the first row.
  explicit ListState(ItemSequence items = {});

  // --- what is listed
  /// Every item held, whatever the filter.
  [[nodiscard]] const ItemSequence& items() const { return items_; }
  [[nodiscard]] FilterState filterState() const { return filterState_; }  ///< Where the filter stands.
  /// The filter text the matches belong to (UTF-8).
  [[nodiscard]] const std::string& filterText() const { return filterText_; }
  /// The rows: every item while unfiltered, else the matches in rank order.
  [[nodiscard]] int visibleCount() const;
  /// The item of a row (null outside, or for a text alone), its filter value
  /// (empty outside), and the byte offsets its filter matched (none while
  /// unfiltered or for an empty filter).
  [[nodiscard]] ItemPtr visibleItem(int row) const;
  [[nodiscard]] std::string_view visibleText(int row) const;  ///< The filter value of a row (empty outside).
  /// The byte offsets of a row's matched characters into its filter value.
  [[nodiscard]] std::span<const fuzzy::Offset> matchPositions(int row) const;

  // --- selection
  /// The page, its count and the page keys.
  [[nodiscard]] const Paginator& paginator() const { return pages_; }
  /// The page keys and the page line's styles; its page is the selection's.
  [[nodiscard]] Paginator& paginator() { return pages_; }
  [[nodiscard]] int page() const { return pages_.page(); }  ///< The page shown (from 0).
  [[nodiscard]] int cursor() const { return cursor_; }      ///< The selected row on the page (from 0).
  [[nodiscard]] int rowsPerPage() const { return pages_.perPage(); }   ///< Rows a page holds.
  [[nodiscard]] int pageCount() const { return pages_.totalPages(); }  ///< Pages the rows take (at least 1).
  /// Rows on the page shown.
  [[nodiscard]] int rowsOnPage() const { return pages_.itemsOnPage(visibleCount()); }
  /// The selected row among all the rows.
  [[nodiscard]] int selectedIndex() const { return page() * rowsPerPage() + cursor_; }
  /// Whether a row is selected (not so with no rows).
  [[nodiscard]] bool hasSelection() const { return selectedIndex() >= 0 && selectedIndex() < visibleCount(); }
  /// The selected row's item (null for none, or a text alone).
  [[nodiscard]] ItemPtr selectedItem() const { return visibleItem(selectedIndex()); }

  /// Pages of `rowsPerPage` rows (at least 1): the page count follows the
  /// rows, the page and row follow the selected index, and a page past the
  /// last becomes the last. True when the page count changed.
  bool paginate(int rowsPerPage);
  /// No wrap-around: up from the first row of a page goes to the last row of
  /// the page before, down from its last row to the first of the next.
  void moveUp();
  void moveDown();     ///< The next row (see moveUp()).
  void jumpToStart();  ///< The first row.
  void jumpToEnd();    ///< The last row.
  /// The row back onto the page's last when it stands past it.
  void clampCursor();

  // --- items
  /// At `index`, or at the end past it. The selected index keeps its number.
  void insert(int index, const ItemPtr& item);
  /// The item at `index` replaced; nothing past the end or for a null item.
  void setItem(std::size_t index, const ItemPtr& item) { items_ = items_.replaced(index, item); }
  /// A row's index among the items (ItemSequence::npos for none): for an
  /// owner about to change that item.
  [[nodiscard]] std::size_t itemIndex(int row) const;
  /// Lines at the end, each held as a text alone (no item object).
  void append(std::span<const std::string_view> lines) { items_ = items_.appended(lines); }
  /// Exactly the selected item (of the matches too, under a filter). True
  /// when that left the matches empty: the filter is then to be reset.
  bool removeSelected();

  // --- filtering
  /// Filtering from the first row; an empty text matches every item, an
  /// applied filter keeps its text and matches to be edited.
  void startFilter();
  /// The filter typed is applied: its matches stay shown while browsing.
  void applyFilter() { filterState_ = FilterState::filterApplied; }
  /// Unfiltered, the text and matches gone.
  void resetFilter();
  /// The text the filter holds (the owner matches it).
  void setFilterText(std::string text) { filterText_ = std::move(text); }
  void setScorer(Scorer scorer) { scorer_ = scorer; }      ///< Which matcher ranks the items.
  [[nodiscard]] Scorer scorer() const { return scorer_; }  ///< Which matcher ranks the items.
  /// The line scorer's matches kept for the filter text and these items, if
  /// any (taken at once instead of matching again).
  [[nodiscard]] std::shared_ptr<const FilterMatches> keptMatches() const;
  /// What a match of the text would cost, as the bytes it reads (the lines
  /// of a kept text it narrows, else every item's) times its characters.
  [[nodiscard]] std::size_t matchingWork() const;
  /// What a matching effect for the current text and items works on; notes
  /// that one is on its way for these items.
  [[nodiscard]] MatchRequest requestMatch();
  /// Whether the matches stand for the filter text and the items as they are
  /// (not so while the rematch of an edit is on its way).
  [[nodiscard]] bool matchesAreCurrent() const;
  /// Whether a result was taken: no, yes, or not but the items must be matched again.
  enum class Taken { no, yes, rematch };
  /// A result for the current text and items is taken (whatever the filter
  /// state); one for an older text is dropped, since that edit's own result
  /// is on its way; one for older items asks for a rematch unless one for the
  /// current items was requested (an insertion starts its own; a removal does
  /// not).
  Taken take(const FilterResult& result);

 private:
  /// Keeps the line scorer's matches of a text, within the bounds.
  void keep(const std::string& text, const std::shared_ptr<const FilterMatches>& matches);

  ItemSequence items_;
  std::shared_ptr<const FilterMatches> matches_;  ///< null while unfiltered
  std::string matchedText_;                       ///< the filter text matches_ are for
  FilterState filterState_ = FilterState::unfiltered;
  std::string filterText_;
  std::uint64_t requestedGeneration_ = 0;  ///< the items of the newest matching effect
  Scorer scorer_ = Scorer::list;
  std::vector<RecentMatches> recent_;  ///< the line scorer's, newest first, for items_
  Paginator pages_;
  int cursor_ = 0;
};

}  // namespace vantor::list
