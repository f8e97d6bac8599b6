#pragma once
// The event loop: runs a model (Init, Update, View) against a terminal.

#include <chrono>
#include <concepts>
#include <functional>
#include <memory>
#include <string>
#include <utility>

#include <vantor/loop/message.hpp>
#include <vantor/text/block.hpp>

namespace vantor::loop {

namespace detail {
class Run;
}

// A model is a value: Update consumes it and returns the one to keep.
template <class M>
concept Model = std::movable<M> && requires(M m, const Message& msg) {
  { m.Init() } -> std::convertible_to<Effect>;
  { std::move(m).Update(msg) } -> std::convertible_to<std::pair<M, Effect>>;
  { std::as_const(m).View() } -> std::convertible_to<std::string>;
};

// A model that also gives its frame as lines with their widths (the bytes
// View gives), which the frame writer takes without measuring them again.
template <class M>
concept FramedModel = Model<M> && requires(const M m) {
  { m.frame() } -> std::convertible_to<text::Block>;
};

struct Options {
  // -1: standard input when it is a terminal, else "/dev/tty".
  int inputFd = -1;
  int outputFd = 1;
  // Catch SIGINT, SIGTERM and SIGWINCH, and restore the terminal on SIGSEGV,
  // SIGBUS, SIGFPE, SIGILL and SIGABRT before dying of them (tests running
  // several loops in one process may switch this off).
  bool handleSignals = true;
  // Frames come at most once per interval; one asked for after a quieter
  // spell is drawn at once.
  std::chrono::nanoseconds frameInterval{1'000'000'000 / 60};
  // How long the frame of a message that started tasks waits for their
  // messages, so a key whose result comes at once (a filter's matches) is
  // drawn once, with the result; 0 draws it without waiting.
  std::chrono::nanoseconds taskFrameHold = std::chrono::milliseconds(4);
};

struct RunResult {
  std::string error;  // empty: the run ended normally (quit, signal, fault, end of input)
};

// Runs a model on the calling thread, the update thread, which waits in one
// select() over the terminal, the signal pipe and a wake pipe, with the next
// timer or frame deadline as its time-out. Keys are read, decoded and
// handed to Update on that thread; effects are served by their kind (see
// Effect): immediate messages and batches on the update thread, timers from
// a deadline queue, tasks on worker threads that are reused and post what
// they yield back through the wake pipe.
class EventLoop {
 public:
  template <Model M>
  explicit EventLoop(M model, Options options = {}) : EventLoop(erase(std::move(model)), options) {}
  ~EventLoop();
  EventLoop(const EventLoop&) = delete;
  EventLoop& operator=(const EventLoop&) = delete;

  // Runs the model until a quit message, an interrupt or termination signal,
  // a fault or an error. An exception escaping Init, Update, View or an
  // effect is a fault: the terminal is restored, "Caught panic:" and the
  // fault's text go to the output, and its type, origin and the stack where
  // it was thrown to standard error; the run returns without an error.
  // At the end pending timers are cancelled and idle workers joined; tasks
  // still running are not waited for, and what they yield is dropped. No
  // thread the loop started touches the loop after run() returns. Call once.
  RunResult run();

 private:
  friend class detail::Run;
  struct Erased {
    std::function<Effect()> init;
    std::function<Effect(const Message&)> update;
    std::function<text::Block()> view;
  };
  template <Model M>
  static Erased erase(M model) {
    auto held = std::make_shared<M>(std::move(model));
    return {[held] { return Effect(held->Init()); },
            [held](const Message& msg) {
              auto [next, effect] = std::move(*held).Update(msg);
              *held = std::move(next);
              return Effect(std::move(effect));
            },
            [held] {
              if constexpr (FramedModel<M>) {
                return text::Block(std::as_const(*held).frame());
              } else {
                return text::Block(std::string(std::as_const(*held).View()));
              }
            }};
  }
  EventLoop(Erased model, Options options);

  struct State;
  std::unique_ptr<State> state_;
};

}  // namespace vantor::loop
