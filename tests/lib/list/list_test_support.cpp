/*
 * Makes the inputs of the list tests and stands in for the event loop by running the effects a
 * list returns. A key name becomes an event in key, type passes such events to update one at a
 * time, and deliver feeds the results back until none are left. runEffect only collects messages
 * and leaves it to the caller to hand them on.
 */
#include "list_test_support.hpp"

#include <map>

#include <vantor/text/text.hpp>

namespace vantor::list::testing {

ItemPtr item(const std::string& title, const std::string& description) {
  return std::make_shared<FakeItem>(title, description);
}

ItemList numberedItems(int n) {
  ItemList out;
  for (int i = 1; i <= n; ++i)
    out.push_back(item("Item " + std::to_string(i), "Description " + std::to_string(i)));
  return out;
}

loop::KeyEvent key(const std::string& name) {
  using loop::KeyKind;
  static const std::map<std::string, KeyKind> named{
      {"enter", KeyKind::enter},
      {"esc", KeyKind::escape},
      {"backspace", KeyKind::backspace},
      {"tab", KeyKind::tab},
      {"up", KeyKind::up},
      {"down", KeyKind::down},
      {"left", KeyKind::left},
      {"right", KeyKind::right},
      {"home", KeyKind::home},
      {"end", KeyKind::end},
      {"pgup", KeyKind::pgUp},
      {"pgdown", KeyKind::pgDown},
      {"shift+tab", KeyKind::shiftTab},
      {" ", KeyKind::space},
  };
  loop::KeyEvent k;
  std::string rest = name;
  // The size check leaves a bare "alt+" as typed characters, so the rest is not empty once the
  // prefix is cut.
  if (rest.size() > 4 && rest.rfind("alt+", 0) == 0) {
    k.alt = true;
    rest = rest.substr(4);
  }
  // The names are tried after the prefix is gone, so "alt+up" becomes the up key with alt set.
  if (auto it = named.find(rest); it != named.end()) {
    k.kind = it->second;
    // Space is the one named key that also carries its character.
    if (k.kind == KeyKind::space) k.characters = " ";
    return k;
  }
  if (rest.size() == 6 && rest.rfind("ctrl+", 0) == 0 && rest[5] >= 'a' && rest[5] <= 'z') {
    // Letters map to 1 to 26, so "ctrl+c" gives 3, the ASCII control code. This relies on KeyKind
    // using those numbers.
    k.kind = static_cast<KeyKind>(rest[5] - 'a' + 1);
    return k;
  }
  k.kind = KeyKind::characters;
  k.characters = rest;
  return k;
}

std::vector<loop::Message> runEffect(const loop::Effect& effect) {
  std::vector<loop::Message> out;
  if (!effect) return out;
  loop::Message m = effect();
  // A batch is flattened depth first, which keeps the messages in the order of its effects. Timers
  // are called here as well, unlike in deliver.
  if (const auto* b = m.as<loop::BatchMessage>()) {
    for (const auto& e : b->effects) {
      auto more = runEffect(e);
      out.insert(out.end(), more.begin(), more.end());
    }
  } else if (!m.empty()) {
    out.push_back(std::move(m));
  }
  return out;
}

bool yieldsQuit(const loop::Effect& effect) {
  for (const auto& m : runEffect(effect)) {
    if (m.is<loop::QuitMessage>()) return true;
  }
  return false;
}

DefaultDelegate groceryDelegate() {
  DefaultDelegate d;
  const KeyBinding choose = newKeyBinding({"enter"}, "enter", "choose");
  const KeyBinding remove = newKeyBinding({"x", "backspace"}, "x", "delete");
  d.shortHelpEntries = {choose, remove};
  d.fullHelpEntries = {{choose, remove}};
  return d;
}

style::Style groceryTitleStyle() {
  return style::Style().foreground("#FFFDF5").background("#25A065").padding({0, 1});
}

std::vector<KeyBinding> groceryExtraBindings() {
  return {newKeyBinding({"s"}, "s", "toggle spinner"),    newKeyBinding({"a"}, "a", "add item"),
          newKeyBinding({"T"}, "T", "toggle title"),      newKeyBinding({"S"}, "S", "toggle status"),
          newKeyBinding({"P"}, "P", "toggle pagination"), newKeyBinding({"H"}, "H", "toggle help")};
}

std::vector<std::string> lines(const std::string& text) {
  std::vector<std::string> out;
  // Each line is stored as a string of its own, so the result does not depend on the text staying
  // alive.
  for (auto line : text::splitLines(text)) out.emplace_back(line);
  return out;
}

std::string padTo(const std::string& line, int width) {
  const int missing = width - text::displayWidth(line);
  // Width is counted in columns, not bytes: "↑/k" has five bytes but three columns, so padding to
  // 8 adds five blanks. A wider line comes back whole.
  return missing > 0 ? line + std::string(static_cast<std::size_t>(missing), ' ') : line;
}

void deliver(ListView& list, const loop::Effect& effect) {
  // The kind is known without running the effect, so a timer is skipped before it is called;
  // inside a batch its neighbours still run.
  if (!effect || effect.kind() == loop::Effect::Kind::timer) return;
  if (effect.kind() == loop::Effect::Kind::batch) {
    for (const loop::Effect& e : effect.effects()) deliver(list, e);
    return;
  }
  const loop::Message m = effect();
  if (!m.empty()) deliver(list, list.update(m));
}

void type(ListView& list, std::initializer_list<const char*> names) {
  for (const char* name : names) deliver(list, list.update(key(name)));
}

std::vector<std::string> visibleTexts(const ListView& list) {
  std::vector<std::string> out;
  for (int i = 0; i < list.state().visibleCount(); ++i) out.emplace_back(list.state().visibleText(i));
  return out;
}

}  // namespace vantor::list::testing
