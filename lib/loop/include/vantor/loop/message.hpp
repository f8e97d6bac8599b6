#pragma once
// Messages and effects: the only way anything reaches a model.

#include <any>
#include <functional>
#include <string>
#include <utility>
#include <vector>

namespace vantor::loop {

// A type-erased value delivered to Update. An empty Message is "nothing"
// (an effect that yields nothing delivers no message).
class Message {
 public:
  Message() = default;
  template <class T>
    requires(!std::is_same_v<std::decay_t<T>, Message>)
  // Implicit on purpose, and constrained so it never stands in for the copy
  // and move constructors.
  Message(T&& value) : value_(std::forward<T>(value)) {}  // NOLINT(google-explicit-constructor,bugprone-forwarding-reference-overload)

  template <class T>
  [[nodiscard]] const T* as() const {
    return std::any_cast<T>(&value_);
  }
  template <class T>
  [[nodiscard]] bool is() const {
    return as<T>() != nullptr;
  }
  [[nodiscard]] bool empty() const { return !value_.has_value(); }

 private:
  std::any value_;
};

// A deferred action run on a task of its own; it must capture nothing of the
// model. An empty Effect is "no effect".
using Effect = std::function<Message()>;

// Combines effects, dropping absent ones; nothing left gives no effect, a
// single one is still a batch.
Effect batch(std::vector<Effect> effects);
struct BatchMessage {
  std::vector<Effect> effects;
};

struct QuitMessage {};
Effect quit();

struct EnterAltScreenMessage {};
Effect enterAltScreen();

struct WindowSizeEvent {
  int width = 0;
  int height = 0;
};

}  // namespace vantor::loop
