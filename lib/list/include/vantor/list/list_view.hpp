#pragma once
// ListView: a paginated, filterable list of items with a title bar, status
// bar, pagination line and help. A value held by its owner: copies are
// independent (items are an immutable snapshot shared between copies and
// replaced on change), and render() is a pure function of it.

#include <chrono>
#include <cstddef>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <vantor/list/key_binding.hpp>
#include <vantor/loop/message.hpp>
#include <vantor/style/style.hpp>

namespace vantor::list {

// What the list holds. FilterValue is what a filter matches against.
class Item {
 public:
  virtual ~Item() = default;
  [[nodiscard]] virtual std::string FilterValue() const = 0;
};
// Items the standard row delegate can draw.
class DefaultItem : public Item {
 public:
  [[nodiscard]] virtual std::string Title() const = 0;
  [[nodiscard]] virtual std::string Description() const = 0;
};
using ItemPtr = std::shared_ptr<const Item>;
using ItemList = std::vector<ItemPtr>;

enum class FilterState { unfiltered, filtering, filterApplied };

// One item that a filter matched, with the byte offsets (into its
// FilterValue) of the matched characters.
struct FilterMatch {
  ItemPtr item;
  std::vector<int> positions;
};
using FilterMatches = std::shared_ptr<const std::vector<FilterMatch>>;

// Yielded by the matching effect; replaces the matches whatever the state.
struct FilterResult {
  FilterMatches entries;
};

struct SpinnerTick {
  std::chrono::steady_clock::time_point time;
  int id = 0;        // 0 is taken by every spinner
  int sequence = 0;  // 0 is taken whatever the spinner's sequence
};
struct StatusTimeout {
  int generation = 0;  // the posted message this timer belongs to; 0 hides any
};

class ListView;

// Draws one row and may react to messages for the selected row.
class RowDelegate {
 public:
  virtual ~RowDelegate() = default;
  [[nodiscard]] virtual int height() const = 0;
  [[nodiscard]] virtual int spacing() const = 0;
  // `index` is the row's index among the visible items.
  [[nodiscard]] virtual std::string render(const ListView& list, int index, const Item& item) const = 0;
  virtual loop::Effect update(const loop::Message& msg, ListView& list) = 0;
  [[nodiscard]] virtual std::vector<KeyBinding> shortHelp() const = 0;
  [[nodiscard]] virtual std::vector<std::vector<KeyBinding>> fullHelp() const = 0;
};

struct DefaultItemStyles {
  style::Style normalTitle, normalDesc;
  style::Style selectedTitle, selectedDesc;
  style::Style dimmedTitle, dimmedDesc;
  style::Style filterMatch;  // added to the title colour of matched characters
  // Title colours used for the runs of matched and unmatched characters.
  style::Colour normalTitleColour, selectedTitleColour;
};
DefaultItemStyles defaultItemStyles();

// The standard delegate: title and optional description, with the standard
// row styles. Update and help entries come from the functions given.
struct DefaultDelegate : RowDelegate {
  bool showDescription = true;
  int spacingLines = 1;
  DefaultItemStyles styles = defaultItemStyles();
  std::function<loop::Effect(const loop::Message&, ListView&)> updateFunc;
  std::vector<KeyBinding> shortHelpEntries;
  std::vector<std::vector<KeyBinding>> fullHelpEntries;

  [[nodiscard]] int height() const override { return showDescription ? 2 : 1; }
  [[nodiscard]] int spacing() const override { return spacingLines; }
  [[nodiscard]] std::string render(const ListView& list, int index, const Item& item) const override;
  loop::Effect update(const loop::Message& msg, ListView& list) override {
    return updateFunc ? updateFunc(msg, list) : loop::Effect{};
  }
  [[nodiscard]] std::vector<KeyBinding> shortHelp() const override { return shortHelpEntries; }
  [[nodiscard]] std::vector<std::vector<KeyBinding>> fullHelp() const override { return fullHelpEntries; }
};
std::shared_ptr<DefaultDelegate> newDefaultDelegate();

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

  ListView(ItemList items, std::shared_ptr<RowDelegate> delegate, int width, int height);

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
  [[nodiscard]] bool fullHelpShown() const { return fullHelpShown_; }
  [[nodiscard]] FilterState filterState() const { return filterState_; }
  [[nodiscard]] const std::string& title() const { return title_; }

  // Filter text (UTF-8) and the matched offsets of a visible item (null
  // when it has none, as while unfiltered).
  [[nodiscard]] std::string filterText() const;
  [[nodiscard]] const std::vector<int>* matchPositions(int visibleIndex) const;

  // Spinner: start returns the first tick as an immediate message; each tick
  // taken returns the next as a timer of spinnerInterval. Ticks are taken
  // only when they carry this spinner's identity and current sequence (or 0).
  loop::Effect startSpinner();
  void stopSpinner();
  [[nodiscard]] bool spinnerShown() const { return spinnerShown_; }
  [[nodiscard]] int spinnerFrame() const { return spinnerFrame_; }
  [[nodiscard]] int spinnerId() const { return spinnerId_; }
  [[nodiscard]] int spinnerSequence() const { return spinnerSequence_; }
  static constexpr std::chrono::milliseconds spinnerInterval{100};

  // Items. Insertion keeps the selected index; removal takes exactly the
  // selected item out (of the matches too while a filter applies).
  loop::Effect insertItem(int index, ItemPtr item);
  void removeSelectedItem();
  [[nodiscard]] const ItemList& items() const { return *items_; }
  [[nodiscard]] ItemList visibleItems() const;  // a copy; render never needs it
  [[nodiscard]] int visibleCount() const;
  [[nodiscard]] ItemPtr visibleItem(int index) const;  // null outside
  [[nodiscard]] int selectedIndex() const { return page_ * rowsPerPage_ + cursor_; }
  [[nodiscard]] ItemPtr selectedItem() const;  // null when none
  [[nodiscard]] int page() const { return page_; }
  [[nodiscard]] int cursor() const { return cursor_; }
  [[nodiscard]] int rowsPerPage() const { return rowsPerPage_; }
  [[nodiscard]] int pageCount() const { return pageCount_; }
  [[nodiscard]] int rowsOnPage() const;

  // Status messages: posting replaces the message and returns a timer effect
  // of the lifetime that yields StatusTimeout; the timer of the message
  // replaced, or hidden, is cancelled and delivers nothing.
  loop::Effect newStatusMessage(std::string text);
  void hideStatusMessage();
  [[nodiscard]] const std::string& statusMessage() const { return statusMessage_; }
  void setStatusMessageLifetime(std::chrono::milliseconds lifetime) { statusLifetime_ = lifetime; }

  // Recomputes the pagination; when that changes the page count, the key
  // states are refreshed too, so the page keys match the pages drawn.
  void setSize(int width, int height);
  [[nodiscard]] int width() const { return width_; }
  [[nodiscard]] int height() const { return height_; }
  [[nodiscard]] int helpWidth() const { return helpWidth_; }
  [[nodiscard]] int filterFieldWidth() const { return filterFieldWidth_; }

  loop::Effect update(const loop::Message& msg);
  [[nodiscard]] std::string render() const;

  // Help as the help area shows it.
  [[nodiscard]] std::vector<KeyBinding> shortHelp() const;
  [[nodiscard]] std::vector<std::vector<KeyBinding>> fullHelp() const;

  ListKeyMap keys;
  ListStyles styles;

 private:
  loop::Effect browse(const loop::Message& msg);
  loop::Effect filterStep(const loop::Message& msg);
  loop::Effect updateSpinner(const SpinnerTick& tick);
  loop::Effect startFilter();
  void resetFilter();
  void applyFilter();
  bool editFilter(const loop::KeyEvent& key);
  loop::Effect matchingEffect() const;
  void moveUp();
  void moveDown();
  void updatePagination();
  void updateKeyStates();
  [[nodiscard]] bool hasSelection(int index) const;

  [[nodiscard]] std::string titleBarView() const;
  [[nodiscard]] std::string filterLineView() const;
  [[nodiscard]] std::string statusBarView() const;
  [[nodiscard]] std::string itemsView() const;
  [[nodiscard]] std::string paginationView() const;
  [[nodiscard]] std::string helpView() const;
  [[nodiscard]] std::string shortHelpView() const;
  [[nodiscard]] std::string fullHelpView() const;
  // Room left for the item area once the other shown sections are drawn.
  [[nodiscard]] int availableForItems() const;

  std::shared_ptr<const ItemList> items_;
  FilterMatches matches_;  // null while unfiltered
  std::shared_ptr<RowDelegate> delegate_;
  std::function<std::vector<KeyBinding>()> additionalFullHelp_;
  std::function<std::vector<KeyBinding>()> additionalShortHelp_;

  std::string title_ = "List";
  std::string itemSingular_ = "item";
  std::string itemPlural_ = "items";

  FilterState filterState_ = FilterState::unfiltered;
  std::u32string filter_;
  std::size_t filterCursor_ = 0;
  bool filterFocus_ = true;

  bool showTitle_ = true;
  bool showFilter_ = true;
  bool filteringEnabled_ = true;
  bool showStatusBar_ = true;
  bool showPagination_ = true;
  bool showHelp_ = true;
  bool fullHelpShown_ = false;

  bool spinnerShown_ = false;
  int spinnerFrame_ = 0;
  int spinnerId_ = 0;
  int spinnerSequence_ = 0;

  std::string statusMessage_;
  std::chrono::milliseconds statusLifetime_{1000};
  loop::TimerHandle statusTimer_;  // the shown message's timer
  int statusGeneration_ = 0;

  int width_ = 0;
  int height_ = 0;
  int helpWidth_ = 0;
  int filterFieldWidth_ = 0;
  int page_ = 0;
  int cursor_ = 0;
  int rowsPerPage_ = 1;
  int pageCount_ = 1;
};

}  // namespace vantor::list
