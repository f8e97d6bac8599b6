#pragma once
// KeyBinding: the keys of one action and the two texts help shows for it.

#include <initializer_list>
#include <optional>
#include <string>
#include <vector>

#include <vantor/loop/key.hpp>

namespace vantor::list {

struct KeyBinding {
  std::optional<std::vector<std::string>> keys;  // absent until set
  std::string helpKey;
  std::string helpDescription;
  bool disabled = false;

  void setKeys(std::vector<std::string> names) { keys = std::move(names); }
  void setHelp(std::string key, std::string description) {
    helpKey = std::move(key);
    helpDescription = std::move(description);
  }
  void setEnabled(bool on) { disabled = !on; }
  // A binding without keys can never fire, so it also counts as off.
  [[nodiscard]] bool isEnabled() const { return !disabled && keys.has_value(); }
  // Removes the keys and both help texts; `disabled` stays.
  void clearBinding() {
    keys.reset();
    helpKey.clear();
    helpDescription.clear();
  }
  // True when enabled and one of the keys equals `name` exactly.
  [[nodiscard]] bool holds(const std::string& name) const;
};

KeyBinding newKeyBinding(std::vector<std::string> keys, std::string helpKey, std::string helpDescription);

// True when one of the bindings is enabled and names the key exactly: the
// comparison is case-sensitive and whole ("alt+b" is not "b"). The key name
// is computed once however many bindings are tested.
bool matchesAny(const loop::KeyEvent& key, std::initializer_list<const KeyBinding*> bindings);
bool matches(const loop::KeyEvent& key, const KeyBinding& binding);
template <class... Bindings>
bool matchesAny(const loop::KeyEvent& key, const KeyBinding& first, const Bindings&... rest) {
  return matchesAny(key, {&first, &rest...});
}

}  // namespace vantor::list
