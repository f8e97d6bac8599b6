#pragma once
/// @file
/// KeyBinding: the keys of one action and the two texts help shows for it.
/// The keys are held as keys, read from their names once when they are set,
/// and a key pressed is compared with them as a value: no name is made to
/// test a binding.

#include <initializer_list>
#include <optional>
#include <string>
#include <vector>

#include <vantor/loop/key.hpp>

namespace vantor::list {

/// The keys of one action and the two texts help shows for it: see the file's description.
class KeyBinding {
 public:
  std::string helpKey;          ///< What help shows for the keys ("↑/k").
  std::string helpDescription;  ///< What help says the action does ("up").
  bool disabled = false;        ///< Off: matches nothing, and help leaves it out.

  /// The keys these names stand for (loop::parseKey); a name no key has
  /// ("ctrl+shift+x", two characters) is kept and matches nothing.
  void setKeys(const std::vector<std::string>& names);
  /// The names of the keys, made from them (for help, a manual page);
  /// absent until keys are set.
  [[nodiscard]] std::optional<std::vector<std::string>> keys() const;
  /// Both help texts.
  void setHelp(std::string key, std::string description) {
    helpKey = std::move(key);
    helpDescription = std::move(description);
  }
  void setEnabled(bool on) { disabled = !on; }  ///< On or off.
  /// A binding without keys can never fire, so it also counts as off.
  [[nodiscard]] bool isEnabled() const { return !disabled && hasKeys_; }
  /// Removes the keys and both help texts; `disabled` stays.
  void clearBinding() {
    keys_.clear();
    hasKeys_ = false;
    helpKey.clear();
    helpDescription.clear();
  }
  /// True when enabled and one of the keys is `key`: whole and
  /// case-sensitive ("alt+b" is not "b", "T" is not "t").
  [[nodiscard]] bool holds(const loop::KeyEvent& key) const {
    if (disabled) return false;
    for (const loop::KeyEvent& bound : keys_) {
      if (loop::sameKey(bound, key)) return true;
    }
    return false;
  }

 private:
  std::vector<loop::KeyEvent> keys_;
  bool hasKeys_ = false;  ///< an empty list set is still a list
};

/// A binding of these keys (names, see loop::parseKey) with its help texts.
KeyBinding newKeyBinding(const std::vector<std::string>& keys, std::string helpKey,
                         std::string helpDescription);

/// True when one of the bindings is enabled and holds the key.
bool matchesAny(const loop::KeyEvent& key, std::initializer_list<const KeyBinding*> bindings);
/// True when the binding is enabled and holds the key.
inline bool matches(const loop::KeyEvent& key, const KeyBinding& binding) { return binding.holds(key); }
/// True when one of the bindings is enabled and holds the key.
template <class... Bindings>
bool matchesAny(const loop::KeyEvent& key, const KeyBinding& first, const Bindings&... rest) {
  return matchesAny(key, {&first, &rest...});
}

}  // namespace vantor::list
