#pragma once
// ListView: a paginated, filterable list of items with a title bar, status
// bar, pagination line and help, composed of the list's components (spinner,
// status message, paginator, help) and drawn row by row by its RowDelegate.
//
// A value held by its owner. What it keeps is its durable state: the items
// (an immutable ItemSequence shared between copies; a change makes a new one
// that shares all but one chunk), the matches of the filter, the selection,
// the page, the filter state and the components, the filter input among
// them; view() draws a frame from it and keeps nothing of what it drew.
// Copies are independent: each holds its own immutable copy of the delegate,
// and shares with the others only what cannot change (the items, the
// matches) or what belongs to one run of a timer (a pending status message,
// spinner step or cursor blink).
//
// Filtering: "/" starts it, each edit of the filter text starts a matching
// effect that ranks the stored filter values off the update thread, and the
// result comes back as a FilterResult. The effects of one list share a task
// key, so a newer one supersedes (and stops) the one before. A result is
// taken only while it belongs to the current filter text and item sequence:
// one computed for an older text or older items never stands. Applying the
// filter before its text's matches are back makes them at once.

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include <vantor/list/filter_matches.hpp>
#include <vantor/list/help.hpp>
#include <vantor/list/item.hpp>
#include <vantor/list/item_sequence.hpp>
#include <vantor/list/key_binding.hpp>
#include <vantor/list/paginator.hpp>
#include <vantor/list/row_delegate.hpp>
#include <vantor/list/spinner.hpp>
#include <vantor/list/status_message.hpp>
#include <vantor/list/text_input.hpp>
#include <vantor/loop/message.hpp>
#include <vantor/style/style.hpp>

namespace vantor::list {

enum class FilterState { unfiltered, filtering, filterApplied };

// Yielded by the matching effect: the matches of `text` in the item
// sequence of that generation. Taken, whatever the filter state, only while
// both are still the list's own.
struct FilterResult {
  std::string text;
  std::uint64_t generation = 0;
  std::shared_ptr<const FilterMatches> matches;
};

struct ListStyles {
  style::Style titleBar, title, spinner;
  style::Style filterPrompt, filterCursor;
  style::Style statusBar, statusEmpty, statusBarFilterCount, divider;
  style::Style noItems;
  style::Style pagination, activePageDot, inactivePageDot, pageNumbers;
  style::Style help, helpKey, helpDescription, helpSeparator;
  std::string dividerText = " \u2022 ";
  std::string activePageDotText = "\u2022";
  std::string inactivePageDotText = "\u2022";
};
ListStyles defaultListStyles();

struct ListKeyMap {
  KeyBinding moveUp, moveDown, pageForward, pageBack, jumpToStart, jumpToEnd;
  KeyBinding startFilter, removeFilter, cancelFilter, applyFilter;
  KeyBinding openFullHelp, hideFullHelp, quit, interrupt;
};
ListKeyMap defaultListKeyMap();

class ListView {
 public:
  static constexpr std::size_t maxFilterLength = 64;
  static constexpr std::chrono::milliseconds spinnerInterval{100};

  // The standard delegate, or a copy of the one given.
  ListView(const ItemList& items, int width, int height);
  ListView(const ItemList& items, const RowDelegate& delegate, int width, int height);
  ListView(ItemSequence items, const RowDelegate& delegate, int width, int height);

  // Title and sections. Showing or hiding a section recomputes the pagination.
  void setTitle(std::string title);
  void setTitleStyle(style::Style s);
  void setItemNames(std::string singular, std::string plural);
  void setAdditionalFullHelpKeys(std::function<std::vector<KeyBinding>()> provider);
  void setAdditionalShortHelpKeys(std::function<std::vector<KeyBinding>()> provider);
  void setShowTitle(bool on);
  void setShowFilter(bool on);
  void setFilteringEnabled(bool on);  // off also resets the filter
  void setShowStatusBar(bool on);
  void setShowPagination(bool on);
  void setShowHelp(bool on);
  [[nodiscard]] bool showTitle() const { return showTitle_; }
  [[nodiscard]] bool showFilter() const { return showFilter_; }
  [[nodiscard]] bool filteringEnabled() const { return filteringEnabled_; }
  [[nodiscard]] bool showStatusBar() const { return showStatusBar_; }
  [[nodiscard]] bool showPagination() const { return showPagination_; }
  [[nodiscard]] bool showHelp() const { return showHelp_; }
  [[nodiscard]] bool fullHelpShown() const { return help_.showAll(); }
  [[nodiscard]] FilterState filterState() const { return filterState_; }
  [[nodiscard]] const std::string& title() const { return title_; }

  // The key map: the list refreshes the bindings' enabled flags from its
  // state; an owner may rebind keys or change their help texts.
  [[nodiscard]] ListKeyMap& keys() { return keys_; }
  [[nodiscard]] const ListKeyMap& keys() const { return keys_; }
  // Setting the styles hands the spinner's, the pagination's and the help's
  // to those components.
  [[nodiscard]] const ListStyles& styles() const { return styles_; }
  void setStyles(ListStyles styles);
  [[nodiscard]] const RowDelegate& delegate() const { return *delegate_; }
  void setDelegate(const RowDelegate& delegate);  // recomputes the pagination

  // Filter text (UTF-8) and the matched byte offsets (into its filter
  // value) of a visible item: none while unfiltered or for an empty filter.
  [[nodiscard]] std::string filterText() const { return filterInput_.value(); }
  [[nodiscard]] std::span<const fuzzy::Offset> matchPositions(int visibleIndex) const;
  // The filter input: prompt "Filter: ", at most maxFilterLength characters,
  // focused from the start of a filter until it is applied; it blinks only
  // while focused and drawn.
  [[nodiscard]] const TextInput& filterInput() const { return filterInput_; }
  // Where the clipboard is read from for ctrl+v while filtering (absent: the
  // system clipboard).
  void setFilterClipboard(std::function<std::optional<std::string>()> read);

  // Spinner: start returns the first tick as an immediate message; each tick
  // taken returns the next as a timer of spinnerInterval while shown.
  loop::Effect startSpinner();
  void stopSpinner();
  [[nodiscard]] bool spinnerShown() const { return spinner_.running(); }
  [[nodiscard]] int spinnerFrame() const { return spinner_.frame(); }
  [[nodiscard]] int spinnerId() const { return spinner_.id(); }
  [[nodiscard]] int spinnerSequence() const { return spinner_.sequence(); }

  // Items. Insertion keeps the selected index, and while filtered returns
  // the matching effect for the new items; removal takes exactly the
  // selected item out (of the matches too while a filter applies).
  loop::Effect insertItem(int index, const ItemPtr& item);
  void removeSelectedItem();
  [[nodiscard]] const ItemSequence& items() const { return items_; }
  [[nodiscard]] ItemList visibleItems() const;  // a copy; view never needs it
  [[nodiscard]] int visibleCount() const;
  [[nodiscard]] ItemPtr visibleItem(int index) const;  // null outside
  [[nodiscard]] int selectedIndex() const { return page() * rowsPerPage() + cursor_; }
  [[nodiscard]] ItemPtr selectedItem() const;  // null when none
  [[nodiscard]] int page() const { return paginator_.page(); }
  [[nodiscard]] int cursor() const { return cursor_; }
  [[nodiscard]] int rowsPerPage() const { return paginator_.perPage(); }
  [[nodiscard]] int pageCount() const { return paginator_.totalPages(); }
  [[nodiscard]] int rowsOnPage() const;

  // Status messages: posting replaces the message and returns a timer effect
  // of the lifetime that yields StatusTimeout; the timer of the message
  // replaced, or hidden, is cancelled and delivers nothing.
  loop::Effect newStatusMessage(std::string text);
  void hideStatusMessage();
  [[nodiscard]] const std::string& statusMessage() const { return status_.text(); }
  void setStatusMessageLifetime(std::chrono::milliseconds lifetime) { status_.setLifetime(lifetime); }

  // What a row delegate asked for, applied as the browsing step does after
  // the delegate's update; returns the effects it yields.
  loop::Effect apply(RowReaction reaction);

  // Recomputes the pagination.
  void setSize(int width, int height);
  [[nodiscard]] int width() const { return width_; }
  [[nodiscard]] int height() const { return height_; }
  [[nodiscard]] int helpWidth() const { return help_.width(); }
  [[nodiscard]] int filterFieldWidth() const { return filterFieldWidth_; }

  loop::Effect update(const loop::Message& msg);
  // The whole list screen, drawn on `output`.
  [[nodiscard]] std::string view(const style::Output& output) const;

  // Help as the help area shows it.
  [[nodiscard]] std::vector<KeyBinding> shortHelp() const;
  [[nodiscard]] std::vector<std::vector<KeyBinding>> fullHelp() const;

 private:
  loop::Effect browse(const loop::Message& msg);
  loop::Effect filterStep(const loop::Message& msg);
  loop::Effect startFilter();
  void resetFilter();
  // Applies the filter with the matches of its text, made here when they
  // are not back yet; returns what calls off the rematch then.
  loop::Effect applyFilter();
  // The matches stand for the filter text and the items as they are.
  [[nodiscard]] bool matchesAreCurrent() const;
  loop::Effect takeFilterResult(const FilterResult& result);
  // Matches the filter text in the current items, off the update thread.
  loop::Effect matchingEffect();
  void moveUp();
  void moveDown();
  // Rows per page and page count for the layout as it would be drawn now;
  // when the page count changes the key states are refreshed too, so the
  // page keys never offer pages that are not there.
  void updatePagination();
  void updateKeyStates();
  [[nodiscard]] bool hasSelection(int index) const;

  // Drawing: each section from the state, nothing kept.
  [[nodiscard]] std::string titleBarView(const style::Output& output) const;
  [[nodiscard]] std::string statusBarView(const style::Output& output) const;
  [[nodiscard]] std::string itemsView(const style::Output& output) const;
  [[nodiscard]] std::string paginationView(const style::Output& output) const;
  [[nodiscard]] std::string helpView(const style::Output& output) const;
  // Room left for the item area once the other shown sections are drawn.
  [[nodiscard]] int availableForItems() const;

  // What is listed.
  ItemSequence items_;
  std::shared_ptr<const FilterMatches> matches_;  // null while unfiltered
  std::string matchedText_;                       // the filter text matches_ are for
  std::shared_ptr<const RowDelegate> delegate_;
  std::function<std::vector<KeyBinding>()> additionalFullHelp_;
  std::function<std::vector<KeyBinding>()> additionalShortHelp_;
  std::string title_ = "List";
  std::string itemSingular_ = "item";
  std::string itemPlural_ = "items";

  // Filter state.
  FilterState filterState_ = FilterState::unfiltered;
  TextInput filterInput_;
  // The items of the newest matching effect: a result for older items may
  // find none on its way and then starts one.
  std::uint64_t requestedGeneration_ = 0;
  // The key of this list's matching tasks, shared by its copies.
  std::string matchKey_;

  // Sections shown.
  bool showTitle_ = true;
  bool showFilter_ = true;
  bool filteringEnabled_ = true;
  bool showStatusBar_ = true;
  bool showPagination_ = true;
  bool showHelp_ = true;

  // Selection and size: the page is the paginator's, the row on it ours.
  int cursor_ = 0;
  int width_ = 0;
  int height_ = 0;
  int filterFieldWidth_ = 0;

  ListKeyMap keys_;
  ListStyles styles_;
  Spinner spinner_;
  StatusMessage status_;
  Paginator paginator_;
  Help help_;
};

}  // namespace vantor::list
