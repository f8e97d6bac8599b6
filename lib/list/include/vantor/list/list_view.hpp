#pragma once
// ListView: a paginated, filterable list of items with a title bar, status
// bar, pagination line and help. A value held by its owner; render() is a
// pure function of it.

#include <chrono>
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

enum class FilterState { unfiltered, filtering, filterApplied };

struct SpinnerTick {
  std::chrono::steady_clock::time_point time;
  int id = 0;
  int sequence = 0;
};
struct StatusTimeout {
  int generation = 0;  // which posted message this timer belongs to
};

class ListView;

// Draws one row and may react to messages for the selected row.
class RowDelegate {
 public:
  virtual ~RowDelegate() = default;
  [[nodiscard]] virtual int height() const = 0;
  [[nodiscard]] virtual int spacing() const = 0;
  [[nodiscard]] virtual std::string render(const ListView& list, int index, const Item& item) const = 0;
  virtual loop::Effect update(const loop::Message& msg, ListView& list) = 0;
  [[nodiscard]] virtual std::vector<KeyBinding> shortHelp() const = 0;
  [[nodiscard]] virtual std::vector<std::vector<KeyBinding>> fullHelp() const = 0;
};

// The standard delegate: title and optional description, with the standard
// row styles. Update and help entries come from the functions given.
struct DefaultDelegate : RowDelegate {
  bool showDescription = true;
  int spacingLines = 1;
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

struct ListKeyMap {
  KeyBinding moveUp, moveDown, pageForward, pageBack, jumpToStart, jumpToEnd;
  KeyBinding startFilter, removeFilter, cancelFilter, applyFilter;
  KeyBinding openFullHelp, hideFullHelp, quit, interrupt;
};
ListKeyMap defaultListKeyMap();

class ListView {
 public:
  ListView(std::vector<ItemPtr> items, std::shared_ptr<RowDelegate> delegate, int width, int height);

  // Title and sections.
  void setTitle(std::string title);
  void setTitleStyle(style::Style s);
  void setAdditionalFullHelpKeys(std::function<std::vector<KeyBinding>()> provider);
  void setShowTitle(bool on);
  void setShowFilter(bool on);
  void setFilteringEnabled(bool on);
  void setShowStatusBar(bool on);
  void setShowPagination(bool on);
  void setShowHelp(bool on);
  [[nodiscard]] bool showTitle() const;
  [[nodiscard]] bool showFilter() const;
  [[nodiscard]] bool filteringEnabled() const;
  [[nodiscard]] bool showStatusBar() const;
  [[nodiscard]] bool showPagination() const;
  [[nodiscard]] bool showHelp() const;
  [[nodiscard]] FilterState filterState() const;

  // Spinner.
  loop::Effect startSpinner();
  void stopSpinner();
  [[nodiscard]] bool spinnerShown() const;

  // Items.
  loop::Effect insertItem(int index, ItemPtr item);
  void removeSelectedItem();
  [[nodiscard]] const std::vector<ItemPtr>& items() const;
  [[nodiscard]] std::vector<ItemPtr> visibleItems() const;
  [[nodiscard]] int selectedIndex() const;
  [[nodiscard]] ItemPtr selectedItem() const;  // null when none
  [[nodiscard]] int page() const;
  [[nodiscard]] int cursor() const;
  [[nodiscard]] int rowsPerPage() const;
  [[nodiscard]] int pageCount() const;

  // Status messages.
  loop::Effect newStatusMessage(std::string text);
  [[nodiscard]] const std::string& statusMessage() const;

  void setSize(int width, int height);
  [[nodiscard]] int width() const;
  [[nodiscard]] int height() const;

  loop::Effect update(const loop::Message& msg);
  [[nodiscard]] std::string render() const;

  // Help as the help area shows it.
  [[nodiscard]] std::vector<KeyBinding> shortHelp() const;
  [[nodiscard]] std::vector<std::vector<KeyBinding>> fullHelp() const;

  ListKeyMap keys;

 private:
  struct State;
  std::shared_ptr<State> state_;  // copied on write by the implementation
};

}  // namespace vantor::list
