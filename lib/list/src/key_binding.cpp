/*
 * Builds key bindings from key names and tests pressed keys against them. setKeys() parses the
 * names into key events, and keys() turns those events back into names.
 */
#include <vantor/list/key_binding.hpp>

#include <algorithm>

namespace vantor::list {

void KeyBinding::setKeys(const std::vector<std::string>& names) {
  keys_.clear();
  keys_.reserve(names.size());
  for (const std::string& name : names) keys_.push_back(loop::parseKey(name));
  hasKeys_ = true;
}

// nullopt means no keys were set, while setKeys() with no names gives an empty list.
std::optional<std::vector<std::string>> KeyBinding::keys() const {
  if (!hasKeys_) return std::nullopt;
  std::vector<std::string> names;
  names.reserve(keys_.size());
  for (const loop::KeyEvent& key : keys_) names.push_back(loop::keyName(key));
  return names;
}

KeyBinding newKeyBinding(const std::vector<std::string>& keys, std::string helpKey,
                         std::string helpDescription) {
  KeyBinding b;
  b.setKeys(keys);
  b.setHelp(std::move(helpKey), std::move(helpDescription));
  return b;
}

// Null bindings are skipped, and an empty list matches nothing.
bool matchesAny(const loop::KeyEvent& key, std::initializer_list<const KeyBinding*> bindings) {
  return std::any_of(bindings.begin(), bindings.end(),
                     [&](const KeyBinding* b) { return b != nullptr && b->holds(key); });
}

}  // namespace vantor::list
