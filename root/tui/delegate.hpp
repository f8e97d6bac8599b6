#pragma once
// The row delegate of the grocery list: the standard two-line rows, with
// "enter" to choose the selected item and "x"/"backspace" to delete it.

#include <memory>
#include <vector>

#include <vantor/list/key_binding.hpp>
#include <vantor/list/row_delegate.hpp>
#include <vantor/style/style.hpp>

namespace vantor::root::tui {

struct delegateKeyMap {
  list::KeyBinding choose;
  list::KeyBinding remove;

  [[nodiscard]] std::vector<list::KeyBinding> ShortHelp() const { return {choose, remove}; }
  [[nodiscard]] std::vector<std::vector<list::KeyBinding>> FullHelp() const { return {{choose, remove}}; }
};

// A new key map, shared by the model and the delegate's update function.
std::shared_ptr<delegateKeyMap> newDelegateKeyMap();

// The delegate reads `keys` when it reacts (and switches deleting off when it
// deletes the last item); its help entries are copies taken now, so they keep
// showing while deleting is switched off. Its status messages are drawn on
// `output`.
list::DefaultDelegate newItemDelegate(std::shared_ptr<delegateKeyMap> keys, style::Output output = {});

}  // namespace vantor::root::tui
