/*
 * Builds the grocery list's model and applies the event loop's messages to it. NewModel creates
 * the item generator and both key maps, which the model shares with its copies, its row delegate
 * and the list's help. The update method tries the model's own keys first, and each of those
 * returns early; every other message goes on to the list view. A frame is drawn from the list as
 * it then stands, with the margin added around it, and View is that frame as text.
 */
#include "root/tui/tui.hpp"

#include <vantor/loop/key.hpp>

namespace vantor::root::tui {

const style::Style appStyle = style::Style().padding({1, 2});

const style::Style titleStyle = style::Style().foreground("#FFFDF5").background("#25A065").padding({0, 1});

std::string statusMessageStyle(const style::Output& output, std::string_view text) {
  // Built on the first call and kept. Both halves of the pair hold the same colour, so the
  // output's background makes no difference.
  static const style::Style green =
      style::Style().foreground(style::ColourPair{.light = "#04B575", .dark = "#04B575"});
  return green.render(output, text);
}

std::shared_ptr<listKeyMap> newListKeyMap() {
  // Each binding takes the keys it matches, then the key and the text its help entry shows. Case
  // matters: "s" is the spinner and "S" the status bar.
  return std::make_shared<listKeyMap>(listKeyMap{
      .toggleSpinner = list::newKeyBinding({"s"}, "s", "toggle spinner"),
      .toggleTitleBar = list::newKeyBinding({"T"}, "T", "toggle title"),
      .toggleStatusBar = list::newKeyBinding({"S"}, "S", "toggle status"),
      .togglePagination = list::newKeyBinding({"P"}, "P", "toggle pagination"),
      .toggleHelpMenu = list::newKeyBinding({"H"}, "H", "toggle help"),
      .insertItem = list::newKeyBinding({"a"}, "a", "add item"),
  });
}

model NewModel(style::Output output) {
  auto generator = std::make_shared<randomItemGenerator>();
  auto delegateKeys = newDelegateKeyMap();
  auto keys = newListKeyMap();

  constexpr int kStartItems = 24;
  std::vector<list::ItemPtr> items;
  items.reserve(kStartItems);
  // The first next() sets the generator up, and items added later carry on from where these 24
  // stop.
  for (int k = 0; k < kStartItems; ++k) {
    items.push_back(std::make_shared<item>(generator->next()));
  }

  // The size stays 0 by 0 until the first WindowSizeEvent reaches update.
  list::ListView groceries(items, newItemDelegate(delegateKeys, output), 0, 0);
  groceries.setTitle("Groceries");
  groceries.setTitleStyle(titleStyle);
  // The lambda holds its own copy of the shared pointer, so moving `keys` into the model below
  // leaves it valid, and it reads the bindings each time it is called.
  groceries.setAdditionalFullHelpKeys([keys] {
    return std::vector<list::KeyBinding>{keys->toggleSpinner,   keys->insertItem,       keys->toggleTitleBar,
                                         keys->toggleStatusBar, keys->togglePagination, keys->toggleHelpMenu};
  });
  return model{.list = std::move(groceries),
               .itemGenerator = std::move(generator),
               .keys = std::move(keys),
               .delegateKeys = std::move(delegateKeys),
               .output = output};
}

// A member because the event loop calls it on the model.
// NOLINTNEXTLINE(readability-convert-member-functions-to-static)
loop::Effect model::Init() { return loop::enterAltScreen(); }

loop::Effect model::update(const loop::Message& msg) {
  const listKeyMap& own = *keys;
  // The model's keys are the ones the list leaves: none while a filter is
  // typed (every letter is the filter's), and none of the list's own.
  if (const auto* key = msg.as<loop::KeyEvent>(); key != nullptr && !list.takesKey(*key)) {
    if (list::matches(*key, own.toggleSpinner)) {
      if (list.spinner().running()) {
        list.stopSpinner();
        return {};
      }
      // The effect has to reach the loop, which runs it to get the spinner's first tick.
      loop::Effect tick = list.startSpinner();
      return tick;
    }
    list::ListSections sections = list.sections();
    if (list::matches(*key, own.toggleTitleBar)) {
      // The filter input lives in the title bar: both go, and filtering
      // with them.
      sections.title = !sections.title;
      // These two follow the title's new value and are not flipped on their own, so the three
      // agree after each press.
      sections.filter = sections.title;
      sections.filtering = sections.title;
      list.setSections(sections);
      return {};
    }
    if (list::matches(*key, own.toggleStatusBar)) {
      sections.statusBar = !sections.statusBar;
      list.setSections(sections);
      return {};
    }
    if (list::matches(*key, own.togglePagination)) {
      sections.pagination = !sections.pagination;
      list.setSections(sections);
      return {};
    }
    if (list::matches(*key, own.toggleHelpMenu)) {
      sections.help = !sections.help;
      list.setSections(sections);
      return {};
    }
    if (list::matches(*key, own.insertItem)) {
      // The delegate switches deleting off when it deletes the last item. The list is about to
      // hold one again, and the delegate reads this same shared map.
      delegateKeys->remove.setEnabled(true);
      auto added = std::make_shared<item>(itemGenerator->next());
      const std::string title = added->Title();
      loop::Effect inserted = list.insertItem(0, added);
      loop::Effect status = list.newStatusMessage(statusMessageStyle(output, "Added " + title));
      return loop::batch({std::move(inserted), std::move(status)});
    }
  }
  if (const auto* size = msg.as<loop::WindowSizeEvent>(); size != nullptr) {
    // The frame size counts both sides: 4 columns and 2 rows here, so an 80 by 24 window leaves
    // the list 76 by 22. There is no early return, and the list still gets the message below.
    const auto [horizontal, vertical] = appStyle.frameSize();
    list.setSize(size->width - horizontal, size->height - vertical);
  }
  loop::Effect effect = list.update(msg);
  return loop::batch({std::move(effect)});
}

std::pair<model, loop::Effect> model::Update(const loop::Message& msg) && {
  // The update must come before the move below, which empties this model into the result.
  loop::Effect effect = update(msg);
  return {std::move(*this), std::move(effect)};
}

text::Block model::frame() const {
  // The list's lines onto one surface, and the margin around them, which
  // fills them to the widest, in one pass.
  text::Block surface;
  list.drawInto(surface, output);
  return appStyle.render(output, std::move(surface));
}

std::string model::View() const { return frame().text(); }

}  // namespace vantor::root::tui
