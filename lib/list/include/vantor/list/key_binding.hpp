#pragma once
// KeyBinding: the keys of one action and the two texts help shows for it.

#include <optional>
#include <string>
#include <vector>

#include <vantor/loop/key.hpp>

namespace vantor::list {

struct KeyBinding {
  std::optional<std::vector<std::string>> keys;
  std::string helpKey;
  std::string helpDescription;
  bool disabled = false;

  void setKeys(std::vector<std::string> names) { keys = std::move(names); }
  void setHelp(std::string key, std::string description) {
    helpKey = std::move(key);
    helpDescription = std::move(description);
  }
  void setEnabled(bool on) { disabled = !on; }
  [[nodiscard]] bool isEnabled() const { return !disabled && keys.has_value(); }
  // Removes the keys and both help texts; `disabled` stays.
  void clearBinding() {
    keys.reset();
    helpKey.clear();
    helpDescription.clear();
  }
};

KeyBinding newKeyBinding(std::vector<std::string> keys, std::string helpKey, std::string helpDescription);

// True when one of the bindings is enabled and names the key exactly.
bool matchesAny(const loop::KeyEvent& key, std::initializer_list<const KeyBinding*> bindings);
bool matches(const loop::KeyEvent& key, const KeyBinding& binding);

}  // namespace vantor::list
