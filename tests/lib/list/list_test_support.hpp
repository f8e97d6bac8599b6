#pragma once
// Shared helpers of the list tests: a fake item, key events by name, effect
// flattening and visible escapes.

#include <initializer_list>
#include <string>
#include <vector>

#include <vantor/list/list_view.hpp>
#include <vantor/list/row_delegate.hpp>
#include <vantor/loop/key.hpp>
#include <vantor/loop/message.hpp>
#include <vantor/style/style.hpp>

#include "visible.hpp"

namespace vantor::list::testing {

class FakeItem : public DefaultItem {
 public:
  FakeItem(std::string title, std::string description)
      : title_(std::move(title)), description_(std::move(description)) {}
  [[nodiscard]] std::string FilterValue() const override { return title_; }
  [[nodiscard]] std::string Title() const override { return title_; }
  [[nodiscard]] std::string Description() const override { return description_; }

 private:
  std::string title_;
  std::string description_;
};

ItemPtr item(const std::string& title, const std::string& description = "");
// "Item 1" .. "Item n" with "Description 1" ..
ItemList numberedItems(int n);

// The key event a terminal delivers for a key name ("a", "enter", "ctrl+c",
// "alt+b", "up", " ").
loop::KeyEvent key(const std::string& name);

// Runs an effect and every effect of the batches it yields, in order, and
// returns the non-empty messages.
std::vector<loop::Message> runEffect(const loop::Effect& effect);
bool yieldsQuit(const loop::Effect& effect);
// Delivers what an effect yields back to the list, as the event loop would,
// and what that yields in turn, except timers (a blink would never end).
void deliver(ListView& list, const loop::Effect& effect);
// Each key, with its effects delivered before the next key.
void type(ListView& list, std::initializer_list<const char*> names);
// The texts of the rows the list shows now, in order.
std::vector<std::string> visibleTexts(const ListView& list);

// A delegate as the grocery list configures it: enter choose, x delete.
DefaultDelegate groceryDelegate();
// The title style the grocery list sets.
style::Style groceryTitleStyle();
// The six bindings the grocery list adds to the full help.
std::vector<KeyBinding> groceryExtraBindings();

using vantor::test_support::visible;
std::vector<std::string> lines(const std::string& text);
std::string padTo(const std::string& line, int width);

}  // namespace vantor::list::testing
