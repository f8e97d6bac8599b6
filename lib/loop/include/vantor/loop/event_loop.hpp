#pragma once
// The event loop: runs a model (Init, Update, View) against a terminal.

#include <chrono>
#include <memory>
#include <string>
#include <type_traits>
#include <utility>

#include <vantor/loop/core.hpp>
#include <vantor/loop/message.hpp>
#include <vantor/work/pool.hpp>

namespace vantor::loop {

struct Options {
  // -1: standard input when it is a terminal, else "/dev/tty".
  int inputFd = -1;
  // Where frames are drawn; -1: the terminal keys are read from (so that a
  // program can keep its standard output for its result).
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
  // Where task effects run; null: work::Pool::shared().
  work::Pool* pool = nullptr;
  // Input bytes that are not UTF-8 end the run ("could not decode rune")
  // unless dropped: then they are left out and the keys around them are
  // delivered (for a program that a stray byte must not end).
  bool dropInvalidInput = false;
};

struct RunResult {
  std::string error;  // empty: the run ended normally (quit, signal, fault, end of input)
  Stats stats;
};

// Runs a model on the calling thread, the update thread: the shell around a
// Core. It waits in one select() over the terminal, the signal pipe and a
// wake pipe, with the core's next deadline as its time-out; reads and
// decodes keys, takes signals and the ends of tasks, feeds them to the core
// with the time, and does what the core answers: draws frames, runs tasks on
// the bounded pool (each with its stop token) and stops superseded ones.
class EventLoop {
 public:
  template <class M>
  requires(!std::is_same_v<M, EventLoop> && Model<M>) explicit EventLoop(M model, Options options = {})
      : EventLoop(Program::of(std::move(model)), options) {}
  EventLoop(Program program, Options options);
  ~EventLoop();
  EventLoop(const EventLoop&) = delete;
  EventLoop& operator=(const EventLoop&) = delete;
  EventLoop(EventLoop&&) = delete;
  EventLoop& operator=(EventLoop&&) = delete;

  // Runs the model until a quit message, an interrupt or termination signal,
  // a fault or an error. An exception escaping Init, Update, View or an
  // effect is a fault: the terminal is restored, "Caught panic:" and the
  // fault's text go to the output, and its type, origin and the stack where
  // it was thrown to standard error; the run returns without an error.
  // At the end pending timers are cancelled and tasks still queued or
  // running are stopped; running ones are not waited for, and what they
  // yield is dropped. No thread touches the loop after run() returns. Call
  // once.
  RunResult run();

 private:
  struct State;
  std::unique_ptr<State> state_;
};

}  // namespace vantor::loop
