/*
 * Makes key bindings and tests key events against them by name. An event becomes its name once,
 * which is then looked up in each binding's keys; a disabled binding holds no name, so switching
 * it off stops it matching.
 */
#include <algorithm>

#include <vantor/list/key_binding.hpp>

namespace vantor::list {

bool KeyBinding::holds(const std::string& name) const {
  if (!isEnabled()) return false;
  return std::find(keys->begin(), keys->end(), name) != keys->end();
}

KeyBinding newKeyBinding(std::vector<std::string> keys, std::string helpKey, std::string helpDescription) {
  KeyBinding b;
  b.setKeys(std::move(keys));
  b.setHelp(std::move(helpKey), std::move(helpDescription));
  return b;
}

// Null bindings are skipped, and an empty list matches nothing.
bool matchesAny(const loop::KeyEvent& key, std::initializer_list<const KeyBinding*> bindings) {
  const std::string name = loop::keyName(key);
  return std::any_of(bindings.begin(), bindings.end(),
                     [&](const KeyBinding* b) { return b != nullptr && b->holds(name); });
}

bool matches(const loop::KeyEvent& key, const KeyBinding& binding) { return matchesAny(key, {&binding}); }

}  // namespace vantor::list
