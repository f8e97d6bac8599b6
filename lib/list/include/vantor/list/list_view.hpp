#pragma once
/// @file
/// ListView: a paginated, filterable list of items with a title bar, status
/// bar, pagination line and help. It composes the parts of the list kit, each
/// of which holds one concern:
///
///   ListState      what is listed and selected (items, filter, matches,
///                  the page and row), with its own operations
///   layOut         how the height is shared out, from the sections' sizes
///   drawing        the screen, from the state, the layout and the output
///                  (lib/list/src/draw.cpp)
///   components     Spinner, StatusMessage, Help (with its keys), TextInput
///                  (the filter), and the state's Paginator (the page keys)
///   RowDelegate    one row, from a small Row value; the selected row's
///                  reactions, from a Selection value
///
/// and routes each message to the one that takes it. A value held by its
/// owner; copies are independent: each holds its own immutable copy of the
/// delegate, and shares with the others only what cannot change (the items,
/// the matches) or what belongs to one run of a timer (a pending status
/// message, spinner step or cursor blink).
///
/// Filtering: "/" starts it, each edit of the filter text starts a matching
/// effect that ranks the stored filter values off the update thread, and the
/// result comes back as a FilterResult, taken only while it belongs to the
/// current filter text and item sequence. The effects of one list share a
/// task key, so a newer one supersedes (and stops) the one before. Applying
/// the filter before its text's matches are back makes them at once. Or the
/// filter is live: always typed, with the selection moved by the keys that
/// type nothing (see FilterMode).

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

/// row_delegate.hpp: the interface, the standard delegate, and the values a
/// delegate is handed.
class RowDelegate;
struct Selection;
struct RowReaction;

/// The styles of a list's sections (defaultListStyles() gives the standard ones); ListView::setStyles hands
/// each to its part.
struct ListStyles {
  style::Style titleBar;                       ///< Around the title bar: the title, or the filter input.
  style::Style title;                          ///< The title's text.
  style::Style spinner;                        ///< The spinner beside the title.
  style::Style filterPrompt;                   ///< The filter input's prompt ("Filter: ").
  style::Style filterCursor;                   ///< The filter input's cursor.
  style::Style statusBar;                      ///< Around the status bar (the count, the filter text).
  style::Style statusEmpty;                    ///< The status bar's text when nothing is listed.
  style::Style statusBarFilterCount;           ///< The count of items the filter left out.
  style::Style divider;                        ///< Between the status bar's parts.
  style::Style noItems;                        ///< The "No items." line in an empty item area.
  style::Style pagination;                     ///< Around the pagination line.
  style::Style activePageDot;                  ///< The current page's dot.
  style::Style inactivePageDot;                ///< The other pages' dots.
  style::Style pageNumbers;                    ///< "page/pages", when the dots would not fit.
  style::Style help;                           ///< Around the help.
  style::Style helpKey;                        ///< A binding's key in the help.
  style::Style helpDescription;                ///< A binding's description in the help.
  style::Style helpSeparator;                  ///< The help's separators and ellipsis.
  std::string dividerText = " \u2022 ";        ///< Between the status bar's parts.
  std::string activePageDotText = "\u2022";    ///< The current page's dot.
  std::string inactivePageDotText = "\u2022";  ///< The other pages' dots.
};
/// The standard styles: the title on purple, grey status and help, adaptive colours for light and dark
/// backgrounds.
ListStyles defaultListStyles();

/// The list's own keys. The page keys are its paginator's
/// (state().paginator().keys(): previousPage, nextPage) and the full help's
/// its help's (help().keys(): openFullHelp, hideFullHelp), so each concern
/// has one key map; the list switches all of them on and off by its state.
struct ListKeyMap {
  KeyBinding moveUp;        ///< The row above ("up", "k").
  KeyBinding moveDown;      ///< The row below ("down", "j").
  KeyBinding jumpToStart;   ///< The first row ("home", "g").
  KeyBinding jumpToEnd;     ///< The last row ("end", "G").
  KeyBinding startFilter;   ///< Starts typing a filter ("/").
  KeyBinding removeFilter;  ///< Clears an applied filter ("esc").
  KeyBinding cancelFilter;  ///< Leaves the filter being typed ("esc").
  KeyBinding applyFilter;   ///< Applies the filter being typed ("enter", "tab", ...).
  KeyBinding quit;          ///< Ends the run ("q", "esc").
  KeyBinding interrupt;     ///< Ends the run, always ("ctrl+c").
};
/// The standard keys: arrows and k/j, g/home and G/end, "/" to filter, esc to cancel or clear it, q and esc
/// to quit, ctrl+c always.
ListKeyMap defaultListKeyMap();
/// The list's page keys: "→/l/pgdn" next page and "←/h/pgup" prev page.
PaginatorKeyMap defaultListPageKeys();

/// A paginated, filterable list of items with a title bar, a status bar, a pagination line and help: see the
/// file's description.
class ListView {
 public:
  static constexpr std::size_t maxFilterLength = 64;  ///< The filter text is cut to this many characters.
  static constexpr std::chrono::milliseconds spinnerInterval{100};  ///< A turning spinner's step.

  /// The standard delegate, or a copy of the one given.
  ListView(const ItemList& items, int width, int height);
  /// The items given, drawn by a copy of `delegate`.
  ListView(const ItemList& items, const RowDelegate& delegate, int width, int height);
  /// The same for items already in a sequence (lines appended, a sequence shared with another list).
  ListView(ItemSequence items, const RowDelegate& delegate, int width, int height);

  // --- configuration. Anything that changes the layout recomputes the
  // pagination.
  /// The title the title bar shows ("List" by default).
  void setTitle(std::string title) { title_ = std::move(title); }
  [[nodiscard]] const std::string& title() const { return title_; }     ///< The title the title bar shows.
  void setTitleStyle(style::Style s) { styles_.title = std::move(s); }  ///< The title's style.
  /// What the status bar calls one item and several ("item", "items" by default).
  void setItemNames(std::string singular, std::string plural);
  /// Bindings added to the full help's filter column (shown while no filter is typed); none by default.
  void setAdditionalFullHelpKeys(std::function<std::vector<KeyBinding>()> provider);
  /// Bindings added to the short help after the filter keys (shown while no filter is typed); none by
  /// default.
  void setAdditionalShortHelpKeys(std::function<std::vector<KeyBinding>()> provider);
  /// Filtering switched off also resets the filter.
  void setSections(ListSections sections);
  [[nodiscard]] const ListSections& sections() const { return sections_; }  ///< Which sections show.
  /// Hands the spinner's, the pagination's, the help's and the filter
  /// input's styles to those parts.
  void setStyles(ListStyles styles);
  [[nodiscard]] const ListStyles& styles() const { return styles_; }  ///< The styles as set.
  void setDelegate(const RowDelegate& delegate);  ///< Replaces the delegate with a copy of `delegate`.
  /// The delegate the rows are drawn by.
  [[nodiscard]] const RowDelegate& delegate() const { return *delegate_; }
  /// Where ctrl+v reads from while filtering (absent: the system clipboard).
  void setFilterClipboard(std::function<std::optional<std::string>()> read);
  /// The filter input's cursor blinks at this interval; 0: a steady cursor,
  /// which never wakes the program.
  void setFilterBlinkInterval(std::chrono::milliseconds interval) { filterInput_.setBlinkInterval(interval); }
  /// Switching to live starts the filter (and returns the input's focus
  /// effect); back to onKey resets it.
  loop::Effect setFilterMode(FilterMode mode);
  [[nodiscard]] FilterMode filterMode() const { return filter_->mode(); }  ///< How a filter is typed.
  /// Which matcher ranks the items (Scorer::list by default); with
  /// Scorer::lines a text whose matches are kept, or whose search is small,
  /// is matched at once on the update thread. Returns the rematch of a text
  /// being typed.
  loop::Effect setScorer(Scorer scorer);
  [[nodiscard]] Scorer scorer() const { return state_.scorer(); }  ///< Which matcher ranks the items.
  /// How long a status message stays (one second by default).
  void setStatusMessageLifetime(std::chrono::milliseconds lifetime) { status_.setLifetime(lifetime); }
  /// The list's own keys; an owner may rebind them or change their help.
  [[nodiscard]] ListKeyMap& keys() { return keys_; }
  [[nodiscard]] const ListKeyMap& keys() const { return keys_; }  ///< The list's own keys.
  /// The page keys, held by the paginator.
  [[nodiscard]] PaginatorKeyMap& pageKeys() { return state_.paginator().keys(); }
  /// The room the list may use; the help takes the width, the filter field
  /// what the prompt and the spinner leave of it.
  void setSize(int width, int height);
  [[nodiscard]] int width() const { return width_; }    ///< The width the list may use.
  [[nodiscard]] int height() const { return height_; }  ///< The height the list may use.

  // --- what it takes
  /// Takes a message: a key (the list's bindings, the filter being typed, the delegate's reaction), a window
  /// size (only an owner's setSize() sizes the list; the help takes the width), the filter's results, the
  /// components' timers. Returns what the list asks for: a matching task, a timer, a quit.
  loop::Effect update(const loop::Message& msg);
  /// Whether update() would act on `key` now, so that an owner tests its own
  /// keys only on what the list leaves: the interrupt; while a filter is
  /// typed, every key that types (and the input's editing keys, and the
  /// filter's own: cancel and apply, or the live moves); else the list's
  /// bindings that are on. The row delegate's reactions are the owner's to
  /// know, and not among them.
  [[nodiscard]] bool takesKey(const loop::KeyEvent& key) const;
  /// The first tick comes at once; each tick taken returns the next as a
  /// timer of spinnerInterval while shown.
  loop::Effect startSpinner() { return spinner_.start(); }
  void stopSpinner() { spinner_.stop(); }  ///< Stops the spinner (the tick on its way turns it once more).
  /// Keeps the selected index; while filtered, returns the matching effect
  /// for the new items.
  loop::Effect insertItem(int index, const ItemPtr& item);
  /// Replaces the item at `index` of the whole list (state().itemIndex(row)
  /// gives a row's); nothing past the end or for a null item. The selection
  /// keeps its index; while filtered, returns the matching effect for the
  /// new items.
  loop::Effect setItem(std::size_t index, const ItemPtr& item);
  /// Exactly the selected item (of the matches too while a filter applies).
  void removeSelectedItem();
  /// Lines at the end, as they stream in, each held as its bytes alone; while
  /// filtered, returns the matching effect for the lines so far (for an empty
  /// filter text, whose matches, every item, are taken at once, only what
  /// calls off an older text's ranking).
  loop::Effect appendLines(std::span<const std::string_view> lines);
  /// The filter's text as if typed (sanitised, cut to maxFilterLength),
  /// starting a filter if none is being typed; returns the effects of the
  /// edit (the rematch).
  loop::Effect setFilterText(std::string_view text);
  /// Brings the matches up to the filter text and the items now when a
  /// rematch is still on its way (state().matchesAreCurrent() is false), for
  /// an owner about to act on the selected item: a ranking on the calling
  /// thread. Returns what calls off the rematch on its way.
  loop::Effect settleFilter();
  /// Replaces the message and returns a timer effect of its lifetime that
  /// yields StatusTimeout; the timer of the message replaced, or hidden, is
  /// cancelled and delivers nothing.
  loop::Effect newStatusMessage(std::string_view text) { return status_.post(text); }
  void hideStatusMessage() { status_.hide(); }  ///< Hides the status message and cancels its timer.

  // --- what it shows
  /// The whole list screen, drawn on `output`, as a string.
  [[nodiscard]] std::string view(const style::Output& output) const;
  /// The same as its lines with their widths, each line filled to the widest.
  [[nodiscard]] text::Block draw(const style::Output& output) const;
  /// The same lines drawn onto a frame being built (the frame surface), from
  /// its last line on, each as wide as what it shows: for an owner that
  /// draws more around the list, whose style's render fills every line.
  void drawInto(text::Block& surface, const style::Output& output) const;
  [[nodiscard]] const ListState& state() const { return state_; }  ///< What is listed, filtered and selected.
  /// The layout as the state and sections stand now.
  [[nodiscard]] ListLayout layout() const;
  [[nodiscard]] const Spinner& spinner() const { return spinner_; }  ///< The spinner of the title bar.
  /// The status message of the title bar.
  [[nodiscard]] const StatusMessage& status() const { return status_; }
  [[nodiscard]] const Help& help() const { return help_; }  ///< The help, with its keys.
  /// Prompt "Filter: ", at most maxFilterLength characters, focused from the
  /// start of a filter until it is applied.
  [[nodiscard]] const TextInput& filterInput() const { return filterInput_; }
  /// The help's bindings, as the help area shows them.
  [[nodiscard]] std::vector<KeyBinding> shortHelp() const;
  /// The full help's columns, as the help area shows them.
  [[nodiscard]] std::vector<std::vector<KeyBinding>> fullHelp() const;

 private:
  loop::Effect browse(const loop::Message& msg);
  /// The move, page and jump keys, browsing or live; false for any other
  /// key.
  bool moveSelection(const loop::KeyEvent& key, const loop::Message& msg);
  /// Whether the filter is typed: filtering, or live (always typed).
  [[nodiscard]] bool typing() const {
    return state_.filterState() == FilterState::filtering || filter_->mode() == FilterMode::live;
  }
  /// A message while the filter is typed, as the filter's strategy says.
  loop::Effect filterStep(const loop::Message& msg);
  /// The message to the filter input, and what its edit asks for.
  loop::Effect editFilter(const loop::Message& msg);
  loop::Effect filterEdited();
  /// The matches for the current text: every item at once for an empty one,
  /// else a matching effect.
  loop::Effect rematch();
  loop::Effect startFilter();
  void resetFilter();
  /// Applies the filter with the matches of its text, made here when they
  /// are not back yet; returns what calls off the rematch then.
  loop::Effect applyFilter();
  loop::Effect takeFilterResult(const FilterResult& result);
  /// Matches the filter text in the current items, off the update thread.
  loop::Effect matchingEffect();
  /// The line scorer's matches taken at once when they are kept or small to
  /// make; false when they are left to a matching effect.
  bool matchNow();
  /// What a delegate applies its reaction to, and the application of it.
  [[nodiscard]] Selection selection() const;
  loop::Effect apply(RowReaction reaction);
  /// Rows per page and page count for the layout as it stands; when the page
  /// count changes the key states are refreshed too, so the page keys never
  /// offer pages that are not there.
  void relayout();
  /// Switches every key on or off by keyStates().
  void refreshKeyStates();
  [[nodiscard]] LayoutInput layoutInput() const;
  /// Draws the sections onto `surface`; true when there were several.
  bool drawSections(text::Block& surface, const style::Output& output) const;

  ListState state_;
  /// The key of this list's matching tasks, shared by its copies.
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
  style::Style titleBarBesideSpinner_;  ///< styles_.titleBar without its left padding
  Spinner spinner_;
  StatusMessage status_;
  Help help_;
  TextInput filterInput_;
};

}  // namespace vantor::list
