#pragma once
// ListView: a paginated, filterable list of items with a title bar, status
// bar, pagination line and help. It composes the parts of the list kit, each
// of which holds one concern:
//
//   ListState      what is listed and selected (items, filter, matches,
//                  the page and row), with its own operations
//   layOut         how the height is shared out, from the sections' sizes
//   drawing        the screen, from the state, the layout and the output
//                  (lib/list/src/draw.cpp)
//   components     Spinner, StatusMessage, Help (with its keys), TextInput
//                  (the filter), and the state's Paginator (the page keys)
//   RowDelegate    one row, from a small Row value; the selected row's
//                  reactions, from a Selection value
//
// and routes each message to the one that takes it. A value held by its
// owner; copies are independent: each holds its own immutable copy of the
// delegate, and shares with the others only what cannot change (the items,
// the matches) or what belongs to one run of a timer (a pending status
// message, spinner step or cursor blink).
//
// Filtering: "/" starts it, each edit of the filter text starts a matching
// effect that ranks the stored filter values off the update thread, and the
// result comes back as a FilterResult, taken only while it belongs to the
// current filter text and item sequence. The effects of one list share a
// task key, so a newer one supersedes (and stops) the one before. Applying
// the filter before its text's matches are back makes them at once. Or the
// filter is live: always typed, with the selection moved by the keys that
// type nothing (see FilterMode).

#include <chrono>
#include <cstddef>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include <vantor/list/filter_strategy.hpp>
#include <vantor/list/help.hpp>
#include <vantor/list/item.hpp>
#include <vantor/list/item_sequence.hpp>
#include <vantor/list/key_binding.hpp>
#include <vantor/list/list_layout.hpp>
#include <vantor/list/list_state.hpp>
#include <vantor/list/spinner.hpp>
#include <vantor/list/status_message.hpp>
#include <vantor/list/text_input.hpp>
#include <vantor/loop/message.hpp>
#include <vantor/style/style.hpp>
#include <vantor/text/block.hpp>

namespace vantor::list {

// row_delegate.hpp: the interface, the standard delegate, and the values a
// delegate is handed.
class RowDelegate;
struct Selection;
struct RowReaction;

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

// The list's own keys. The page keys are its paginator's
// (state().paginator().keys(): previousPage, nextPage) and the full help's
// its help's (help().keys(): openFullHelp, hideFullHelp), so each concern
// has one key map; the list switches all of them on and off by its state.
struct ListKeyMap {
  KeyBinding moveUp, moveDown, jumpToStart, jumpToEnd;
  KeyBinding startFilter, removeFilter, cancelFilter, applyFilter;
  KeyBinding quit, interrupt;
};
ListKeyMap defaultListKeyMap();
// The list's page keys: "→/l/pgdn" next page and "←/h/pgup" prev page.
PaginatorKeyMap defaultListPageKeys();

class ListView {
 public:
  static constexpr std::size_t maxFilterLength = 64;
  static constexpr std::chrono::milliseconds spinnerInterval{100};

  // The standard delegate, or a copy of the one given.
  ListView(const ItemList& items, int width, int height);
  ListView(const ItemList& items, const RowDelegate& delegate, int width, int height);
  ListView(ItemSequence items, const RowDelegate& delegate, int width, int height);

  // --- configuration. Anything that changes the layout recomputes the
  // pagination.
  void setTitle(std::string title) { title_ = std::move(title); }
  [[nodiscard]] const std::string& title() const { return title_; }
  void setTitleStyle(style::Style s) { styles_.title = std::move(s); }
  void setItemNames(std::string singular, std::string plural);
  void setAdditionalFullHelpKeys(std::function<std::vector<KeyBinding>()> provider);
  void setAdditionalShortHelpKeys(std::function<std::vector<KeyBinding>()> provider);
  // Filtering switched off also resets the filter.
  void setSections(ListSections sections);
  [[nodiscard]] const ListSections& sections() const { return sections_; }
  // Hands the spinner's, the pagination's, the help's and the filter
  // input's styles to those parts.
  void setStyles(ListStyles styles);
  [[nodiscard]] const ListStyles& styles() const { return styles_; }
  void setDelegate(const RowDelegate& delegate);
  [[nodiscard]] const RowDelegate& delegate() const { return *delegate_; }
  // Where ctrl+v reads from while filtering (absent: the system clipboard).
  void setFilterClipboard(std::function<std::optional<std::string>()> read);
  // The filter input's cursor blinks at this interval; 0: a steady cursor,
  // which never wakes the program.
  void setFilterBlinkInterval(std::chrono::milliseconds interval) { filterInput_.setBlinkInterval(interval); }
  // Switching to live starts the filter (and returns the input's focus
  // effect); back to onKey resets it.
  loop::Effect setFilterMode(FilterMode mode);
  [[nodiscard]] FilterMode filterMode() const { return filter_->mode(); }
  // Which matcher ranks the items (Scorer::list by default); with
  // Scorer::lines a text whose matches are kept, or whose search is small,
  // is matched at once on the update thread. Returns the rematch of a text
  // being typed.
  loop::Effect setScorer(Scorer scorer);
  [[nodiscard]] Scorer scorer() const { return state_.scorer(); }
  void setStatusMessageLifetime(std::chrono::milliseconds lifetime) { status_.setLifetime(lifetime); }
  // The list's own keys; an owner may rebind them or change their help.
  [[nodiscard]] ListKeyMap& keys() { return keys_; }
  [[nodiscard]] const ListKeyMap& keys() const { return keys_; }
  // The page keys, held by the paginator.
  [[nodiscard]] PaginatorKeyMap& pageKeys() { return state_.paginator().keys(); }
  // The room the list may use; the help takes the width, the filter field
  // what the prompt and the spinner leave of it.
  void setSize(int width, int height);
  [[nodiscard]] int width() const { return width_; }
  [[nodiscard]] int height() const { return height_; }

  // --- what it takes
  loop::Effect update(const loop::Message& msg);
  // Whether update() would act on `key` now, so that an owner tests its own
  // keys only on what the list leaves: the interrupt; while a filter is
  // typed, every key that types (and the input's editing keys, and the
  // filter's own: cancel and apply, or the live moves); else the list's
  // bindings that are on. The row delegate's reactions are the owner's to
  // know, and not among them.
  [[nodiscard]] bool takesKey(const loop::KeyEvent& key) const;
  // The first tick comes at once; each tick taken returns the next as a
  // timer of spinnerInterval while shown.
  loop::Effect startSpinner() { return spinner_.start(); }
  void stopSpinner() { spinner_.stop(); }
  // Keeps the selected index; while filtered, returns the matching effect
  // for the new items.
  loop::Effect insertItem(int index, const ItemPtr& item);
  // Replaces the item at `index` of the whole list (state().itemIndex(row)
  // gives a row's); nothing past the end or for a null item. The selection
  // keeps its index; while filtered, returns the matching effect for the
  // new items.
  loop::Effect setItem(std::size_t index, const ItemPtr& item);
  // Exactly the selected item (of the matches too while a filter applies).
  void removeSelectedItem();
  // Lines at the end, as they stream in, each held as its bytes alone; while
  // filtered, returns the matching effect for the lines so far (for an empty
  // filter text, whose matches, every item, are taken at once, only what
  // calls off an older text's ranking).
  loop::Effect appendLines(std::span<const std::string_view> lines);
  // The filter's text as if typed (sanitised, cut to maxFilterLength),
  // starting a filter if none is being typed; returns the effects of the
  // edit (the rematch).
  loop::Effect setFilterText(std::string_view text);
  // Brings the matches up to the filter text and the items now when a
  // rematch is still on its way (state().matchesAreCurrent() is false), for
  // an owner about to act on the selected item: a ranking on the calling
  // thread. Returns what calls off the rematch on its way.
  loop::Effect settleFilter();
  // Replaces the message and returns a timer effect of its lifetime that
  // yields StatusTimeout; the timer of the message replaced, or hidden, is
  // cancelled and delivers nothing.
  loop::Effect newStatusMessage(std::string_view text) { return status_.post(text); }
  void hideStatusMessage() { status_.hide(); }

  // --- what it shows
  // The whole list screen, drawn on `output`: as a string, or as its lines
  // with their widths, filled to the widest.
  [[nodiscard]] std::string view(const style::Output& output) const;
  [[nodiscard]] text::Block draw(const style::Output& output) const;
  // The same lines drawn onto a frame being built (the frame surface), from
  // its last line on, each as wide as what it shows: for an owner that
  // draws more around the list, whose style's render fills every line.
  void drawInto(text::Block& surface, const style::Output& output) const;
  [[nodiscard]] const ListState& state() const { return state_; }
  // The layout as the state and sections stand now.
  [[nodiscard]] ListLayout layout() const;
  [[nodiscard]] const Spinner& spinner() const { return spinner_; }
  [[nodiscard]] const StatusMessage& status() const { return status_; }
  [[nodiscard]] const Help& help() const { return help_; }
  // Prompt "Filter: ", at most maxFilterLength characters, focused from the
  // start of a filter until it is applied.
  [[nodiscard]] const TextInput& filterInput() const { return filterInput_; }
  // The help's bindings, as the help area shows them.
  [[nodiscard]] std::vector<KeyBinding> shortHelp() const;
  [[nodiscard]] std::vector<std::vector<KeyBinding>> fullHelp() const;

 private:
  loop::Effect browse(const loop::Message& msg);
  // The move, page and jump keys, browsing or live; false for any other
  // key.
  bool moveSelection(const loop::KeyEvent& key, const loop::Message& msg);
  // Whether the filter is typed: filtering, or live (always typed).
  [[nodiscard]] bool typing() const {
    return state_.filterState() == FilterState::filtering || filter_->mode() == FilterMode::live;
  }
  // A message while the filter is typed, as the filter's strategy says.
  loop::Effect filterStep(const loop::Message& msg);
  // The message to the filter input, and what its edit asks for.
  loop::Effect editFilter(const loop::Message& msg);
  loop::Effect filterEdited();
  // The matches for the current text: every item at once for an empty one,
  // else a matching effect.
  loop::Effect rematch();
  loop::Effect startFilter();
  void resetFilter();
  // Applies the filter with the matches of its text, made here when they
  // are not back yet; returns what calls off the rematch then.
  loop::Effect applyFilter();
  loop::Effect takeFilterResult(const FilterResult& result);
  // Matches the filter text in the current items, off the update thread.
  loop::Effect matchingEffect();
  // The line scorer's matches taken at once when they are kept or small to
  // make; false when they are left to a matching effect.
  bool matchNow();
  // What a delegate applies its reaction to, and the application of it.
  [[nodiscard]] Selection selection() const;
  loop::Effect apply(RowReaction reaction);
  // Rows per page and page count for the layout as it stands; when the page
  // count changes the key states are refreshed too, so the page keys never
  // offer pages that are not there.
  void relayout();
  // Switches every key on or off by keyStates().
  void refreshKeyStates();
  [[nodiscard]] LayoutInput layoutInput() const;
  // Draws the sections onto `surface`; true when there were several.
  bool drawSections(text::Block& surface, const style::Output& output) const;

  ListState state_;
  // The key of this list's matching tasks, shared by its copies.
  std::string matchKey_;
  std::shared_ptr<const RowDelegate> delegate_;
  std::function<std::vector<KeyBinding>()> additionalFullHelp_;
  std::function<std::vector<KeyBinding>()> additionalShortHelp_;
  std::string title_ = "List";
  std::string itemSingular_ = "item";
  std::string itemPlural_ = "items";
  ListSections sections_;
  const FilterStrategy* filter_ = &filterStrategy(FilterMode::onKey);
  int width_ = 0;
  int height_ = 0;

  ListKeyMap keys_;
  ListStyles styles_;
  style::Style titleBarBesideSpinner_;  // styles_.titleBar without its left padding
  Spinner spinner_;
  StatusMessage status_;
  Help help_;
  TextInput filterInput_;
};

}  // namespace vantor::list
