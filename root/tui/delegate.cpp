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

std::shared_ptr<list::DefaultDelegate> newItemDelegate(std::shared_ptr<delegateKeyMap> keys) {
  auto delegate = list::newDefaultDelegate();
  delegate->showDescription = true;
  delegate->spacingLines = 1;
  delegate->shortHelpEntries = keys->ShortHelp();
  delegate->fullHelpEntries = keys->FullHelp();
  delegate->updateFunc = [keys = std::move(keys)](const loop::Message& msg,
                                                  list::ListView& view) -> loop::Effect {
    const list::ItemPtr selected = view.selectedItem();
    const auto* chosen = dynamic_cast<const item*>(selected.get());
    if (chosen == nullptr) {
      return {};
    }
    const std::string title = chosen->Title();

    const auto* key = msg.as<loop::KeyEvent>();
    if (key == nullptr) {
      return {};
    }
    if (list::matches(*key, keys->choose)) {
      return view.newStatusMessage(statusMessageStyle("You chose " + title));
    }
    if (list::matches(*key, keys->remove)) {
      view.removeSelectedItem();
      if (view.items().empty()) {
        keys->remove.setEnabled(false);
      }
      return view.newStatusMessage(statusMessageStyle("Deleted " + title));
    }
    return {};
  };
  return delegate;
}

}  // namespace vantor::root::tui
