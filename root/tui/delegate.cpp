/*
 * Supplies the two row keys and the delegate that reacts to them. The key map is shared by
 * pointer, so a binding switched off here is off for every holder of that map. The update function
 * changes no list itself: it returns a reaction saying what to remove and which status to show.
 */
#include "root/tui/delegate.hpp"

#include <string>
#include <utility>

#include <vantor/loop/key.hpp>

#include "root/tui/randomitems.hpp"
#include "root/tui/tui.hpp"

namespace vantor::root::tui {

std::shared_ptr<delegateKeyMap> newDelegateKeyMap() {
  return std::make_shared<delegateKeyMap>(delegateKeyMap{
      .choose = list::newKeyBinding({"enter"}, "enter", "choose"),
      .remove = list::newKeyBinding({"x", "backspace"}, "x", "delete"),
  });
}

list::DefaultDelegate newItemDelegate(std::shared_ptr<delegateKeyMap> keys, style::Output output) {
  list::DefaultDelegate delegate;
  delegate.showDescription = true;
  delegate.spacingLines = 1;
  // Both help lists are copied before `keys` is moved into the closure below; afterwards the
  // pointer is null.
  delegate.shortHelpEntries = keys->ShortHelp();
  delegate.fullHelpEntries = keys->FullHelp();
  delegate.updateFunc = [keys = std::move(keys), output](
                            const loop::Message& msg, const list::Selection& selection) -> list::RowReaction {
    // Also null when nothing is selected, as the cast passes a null pointer through.
    const auto* chosen = dynamic_cast<const item*>(selection.item.get());
    if (chosen == nullptr) {
      return {};
    }
    const std::string title = chosen->Title();

    const auto* key = msg.as<loop::KeyEvent>();
    if (key == nullptr) {
      return {};
    }
    if (list::matches(*key, keys->choose)) {
      return {.removeSelected = false,
              .statusMessage = statusMessageStyle(output, "You chose " + title),
              .effect = {}};
    }
    if (list::matches(*key, keys->remove)) {
      // The selected item is in the full list whatever the filter, so taking
      // it out empties the list exactly when it is the last one.
      if (selection.itemCount == 1) {
        keys->remove.setEnabled(false);
      }
      return {.removeSelected = true,
              .statusMessage = statusMessageStyle(output, "Deleted " + title),
              .effect = {}};
    }
    return {};
  };
  return delegate;
}

}  // namespace vantor::root::tui
