#pragma once
// The grocery list application: a model the event loop runs, its own key
// map on top of the list view's keys, and the application's styles.

#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <vantor/list/key_binding.hpp>
#include <vantor/list/list_view.hpp>
#include <vantor/loop/message.hpp>
#include <vantor/style/style.hpp>
#include <vantor/text/block.hpp>

#include "root/tui/delegate.hpp"
#include "root/tui/randomitems.hpp"

namespace vantor::root::tui {

// Margin around the whole screen: 1 row above and below, 2 columns left and right.
extern const style::Style appStyle;
// The list's title: near-white on green, one column of padding each side.
extern const style::Style titleStyle;
// Every status message the application posts: green on light and dark
// backgrounds alike.
std::string statusMessageStyle(const style::Output& output, std::string_view text);

struct listKeyMap {
  list::KeyBinding toggleSpinner;
  list::KeyBinding toggleTitleBar;
  list::KeyBinding toggleStatusBar;
  list::KeyBinding togglePagination;
  list::KeyBinding toggleHelpMenu;
  list::KeyBinding insertItem;
};
std::shared_ptr<listKeyMap> newListKeyMap();

// A value: Update consumes it and returns the one to keep. The generator and
// both key maps are shared by every copy.
struct model {
  list::ListView list;
  std::shared_ptr<randomItemGenerator> itemGenerator;
  std::shared_ptr<listKeyMap> keys;
  std::shared_ptr<delegateKeyMap> delegateKeys;
  // What View and the status messages draw on, decided once at start.
  style::Output output;

  loop::Effect Init();
  std::pair<model, loop::Effect> Update(const loop::Message& msg) &&;
  // What Update does, to the model where it is held: the event loop's way
  // in, which moves no model for a message.
  loop::Effect update(const loop::Message& msg);
  // The screen: the list inside appStyle's margin.
  [[nodiscard]] std::string View() const;
  // The same frame as its lines with their widths, which the event loop
  // hands the frame writer without measuring them again.
  [[nodiscard]] text::Block frame() const;
};

// 24 items from a fresh generator, titled "Groceries", drawn on `output`
// (by default: no colour, as on a terminal that is not one).
model NewModel(style::Output output = {});

}  // namespace vantor::root::tui
