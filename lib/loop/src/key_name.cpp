// A key's name read back into the key, so that bindings hold keys and
// compare them, and names are made only where they are shown.

#include <algorithm>
#include <array>
#include <string_view>
#include <utility>
#include <vector>

#include <vantor/loop/key.hpp>

namespace vantor::loop {

namespace {

constexpr std::string_view kAltPrefix = "alt+";

// Every kind that has a name, looked up by it: built once from kindName,
// so the names are written in one place.
const std::vector<std::pair<std::string_view, KeyKind>>& kindsByName() {
  static const std::vector<std::pair<std::string_view, KeyKind>> table = [] {
    std::vector<std::pair<std::string_view, KeyKind>> out;
    const auto add = [&out](KeyKind kind) { out.emplace_back(kindName(kind), kind); };
    for (int code = 0; code < 32; ++code) add(static_cast<KeyKind>(code));
    add(KeyKind::backspace);
    add(KeyKind::space);
    for (int code = static_cast<int>(KeyKind::up); code <= static_cast<int>(KeyKind::f20); ++code) {
      add(static_cast<KeyKind>(code));
    }
    std::sort(out.begin(), out.end());
    return out;
  }();
  return table;
}

}  // namespace

KeyEvent parseKey(std::string_view name) {
  KeyEvent key;
  if (name.starts_with(kAltPrefix)) {
    key.alt = true;
    name.remove_prefix(kAltPrefix.size());
  }
  const auto& table = kindsByName();
  const auto found = std::lower_bound(table.begin(), table.end(), name,
                                      [](const auto& entry, std::string_view n) { return entry.first < n; });
  if (!name.empty() && found != table.end() && found->first == name) {
    key.kind = found->second;
    if (key.kind == KeyKind::space) key.characters = " ";
    return key;
  }
  key.kind = KeyKind::characters;
  key.characters = std::string(name);
  return key;
}

}  // namespace vantor::loop
