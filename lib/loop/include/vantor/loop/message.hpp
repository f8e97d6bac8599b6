#pragma once
/// @file
/// Messages and effects: the only way anything reaches a model.

#include <any>
#include <atomic>
#include <chrono>
#include <concepts>
#include <cstddef>
#include <functional>
#include <memory>
#include <span>
#include <string>
#include <type_traits>
#include <utility>
#include <variant>
#include <vector>

#include <vantor/work/stop_token.hpp>

namespace vantor::loop {

/// A type-erased value delivered to Update. An empty Message is "nothing"
/// (an effect that yields nothing delivers no message).
class Message {
 public:
  Message() = default;
  /// Implicit on purpose, and constrained so it never stands in for the copy
  /// and move constructors.
  template <class T>
  requires(!std::is_same_v<std::decay_t<T>, Message>)
      // NOLINTNEXTLINE(google-explicit-constructor,bugprone-forwarding-reference-overload)
      Message(T&& value)
      : value_(std::forward<T>(value)) {}

  template <class T>
  [[nodiscard]] const T* as() const {  ///< The value when it is a `T`, else null.
    return std::any_cast<T>(&value_);
  }
  template <class T>
  [[nodiscard]] bool is() const {  ///< Whether the value is a `T`.
    return as<T>() != nullptr;
  }
  [[nodiscard]] bool empty() const { return !value_.has_value(); }  ///< Whether it holds nothing.

 private:
  std::any value_;
};

/// The cancel handle of one timer effect, shared by every copy of the effect
/// and by whoever may want to stop it (a status message stops the timer of
/// the message it replaces). Thread-safe. A default handle belongs to no
/// timer: cancel() does nothing and cancelled() is true.
class TimerHandle {
 public:
  TimerHandle() = default;
  /// A live handle of a timer not yet cancelled.
  static TimerHandle create();

  /// The timer, if still pending, then delivers nothing. Any thread, any
  /// number of times.
  void cancel() const;
  [[nodiscard]] bool cancelled() const;  ///< Whether it was cancelled (a default handle counts as cancelled).
  /// Whether the handle belongs to a timer at all.
  explicit operator bool() const { return state_ != nullptr; }
  /// Two handles are equal when they belong to the same timer.
  friend bool operator==(const TimerHandle&, const TimerHandle&) = default;

 private:
  std::shared_ptr<std::atomic<bool>> state_;
};

/// A deferred action, as a value the event loop inspects and serves:
///
///   none     no effect (the default; false in a condition);
///   task     a callable returning a Message, run on a worker of the loop's
///            bounded pool, concurrently with other tasks; its message
///            arrives when it finishes. A task may carry a key (keyedTask):
///            a newer task with the same key supersedes it, and nothing of a
///            superseded task is delivered;
///   batch    several effects (see batch()), flattened on the update thread:
///            a batch starts no thread of its own;
///   message  a message delivered at once, without any thread (quit, the
///            switch to the alternate screen, a spinner's first tick);
///   timer    a message delivered after a delay from the loop's deadline
///            queue; no thread waits for it. Its TimerHandle cancels it;
///   cancel   supersedes the task of a key, if one is queued or running,
///            with nothing (cancelTask).
///
/// An effect captures nothing of the model. A callable returning a Message
/// converts to a task implicitly, so a lambda can be returned as an Effect.
class Effect {
 public:
  /// What an effect is (see the class).
  enum class Kind { none, task, batch, message, timer, cancel };
  using Task = std::function<Message()>;  ///< A task's callable.
  /// A task handed the token that tells it it was superseded (or the run
  /// ended), so a long one can stop early.
  using StoppableTask = std::function<Message(const work::StopToken&)>;
  using Duration = std::chrono::steady_clock::duration;  ///< A timer's delay.

  Effect() = default;
  /// No effect, from `nullptr`.
  Effect(std::nullptr_t) {}  // NOLINT(google-explicit-constructor)
  /// A task from a callable returning a Message: implicit on purpose, so code
  /// returns lambdas as effects. An empty std::function gives no effect.
  template <class F>
  requires(!std::is_same_v<std::decay_t<F>, Effect> && std::is_invocable_r_v<Message, std::decay_t<F>&>)
      Effect(F&& task) {  // NOLINT(google-explicit-constructor,bugprone-forwarding-reference-overload)
    Task held(std::forward<F>(task));
    if (held) value_.emplace<TaskSpec>(TaskSpec{.plain = std::move(held), .stoppable = {}, .key = {}});
  }

  [[nodiscard]] Kind kind() const { return static_cast<Kind>(value_.index()); }  ///< What the effect is.
  explicit operator bool() const { return kind() != Kind::none; }                ///< False for no effect.

  /// A batch's effects, in order; empty for every other kind.
  [[nodiscard]] std::span<const Effect> effects() const;
  /// A timer's delay; zero for every other kind.
  [[nodiscard]] Duration delay() const;
  /// A timer's cancel handle; a default handle for every other kind.
  [[nodiscard]] TimerHandle timer() const;
  /// The key of a task (empty when it has none) or of a cancel; empty for
  /// every other kind.
  [[nodiscard]] const std::string& key() const;

  /// What the effect yields, here and now, without a loop (tests and tools):
  /// a task is run on the calling thread; an immediate message, and a timer's
  /// message, are returned at once without waiting (nothing for a cancelled
  /// timer); a batch yields a BatchMessage holding its effects; no effect and
  /// a cancel yield the empty message.
  Message operator()() const;
  /// The same, with a task handed `stop`.
  [[nodiscard]] Message run(const work::StopToken& stop) const;

 private:
  friend Effect batch(std::vector<Effect> effects);
  friend Effect message(Message value);
  friend Effect after(Duration delay, Message value);
  friend Effect keyedTask(std::string key, StoppableTask task);
  friend Effect cancelTask(std::string key);

  struct TaskSpec {
    Task plain;  ///< or
    StoppableTask stoppable;
    std::string key;
  };
  struct Timer {
    Duration delay{};
    Message message;
    TimerHandle handle;
  };
  struct Cancel {
    std::string key;
  };
  using Batch = std::shared_ptr<const std::vector<Effect>>;
  /// In the order of Kind.
  std::variant<std::monostate, TaskSpec, Batch, Message, Timer, Cancel> value_;
};

/// A task that a newer one with the same key supersedes: the loop takes it off
/// the queue if it has not started, or asks it to stop through `stop` if it
/// has, and drops whatever it yields. At most one task per key runs to its
/// end. An empty key is no key; an empty task is no effect.
Effect keyedTask(std::string key, Effect::StoppableTask task);
/// Supersedes the task of `key` with nothing. An empty key is no effect.
Effect cancelTask(std::string key);

/// Combines effects, dropping absent ones; nothing left gives no effect, a
/// single one is still a batch. Nested batches stay nested; the loop flattens
/// them when it starts them.
Effect batch(std::vector<Effect> effects);
/// Yielded by operator() of a batch effect.
struct BatchMessage {
  std::vector<Effect> effects;  ///< The batch's effects, in order.
};

/// Delivers `value` at once, without a thread. An empty message is no effect.
Effect message(Message value);
/// Delivers `value` once `delay` has passed, unless its handle (timer()) was
/// cancelled first. A delay of zero or less is due at once.
Effect after(Effect::Duration delay, Message value);

struct QuitMessage {};
/// Ends the run: its final frame is drawn, then the terminal is given back.
Effect quit();

struct EnterAltScreenMessage {};
/// Switches to the alternate screen (and clears it) once: what Init returns for a full-screen program, which
/// otherwise draws inline and leaves its last frame behind.
Effect enterAltScreen();

/// The window's size: first before the first frame, then after every change.
struct WindowSizeEvent {
  int width = 0;   ///< Columns.
  int height = 0;  ///< Rows.
};

}  // namespace vantor::loop
