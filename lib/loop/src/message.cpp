#include <vantor/loop/message.hpp>

#include <algorithm>
#include <memory>

namespace vantor::loop {

Effect batch(std::vector<Effect> effects) {
  std::erase_if(effects, [](const Effect& effect) { return !effect; });
  if (effects.empty()) {
    return {};
  }
  // Shared so that copies of the batch effect do not copy the list.
  auto held = std::make_shared<const std::vector<Effect>>(std::move(effects));
  return [held]() -> Message { return BatchMessage{*held}; };
}

Effect quit() {
  return []() -> Message { return QuitMessage{}; };
}

Effect enterAltScreen() {
  return []() -> Message { return EnterAltScreenMessage{}; };
}

}  // namespace vantor::loop
