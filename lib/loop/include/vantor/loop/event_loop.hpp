#pragma once
/// @file
/// The event loop: runs a model (Init, Update, View) against a terminal.

#include <chrono>
#include <memory>
#include <string>
#include <type_traits>
#include <utility>

#include <vantor/loop/core.hpp>
#include <vantor/loop/key.hpp>
#include <vantor/loop/message.hpp>
#include <vantor/work/pool.hpp>

namespace vantor::loop {

/// How an EventLoop runs: where it reads and draws, its pacing, its pool.
struct Options {
  /// -1: standard input when it is a terminal, else "/dev/tty".
  int inputFd = -1;
  /// Where frames are drawn; -1: the terminal keys are read from (so that a
  /// program can keep its standard output for its result).
  int outputFd = 1;
  /// Handle the signals a run reacts to (SIGINT, SIGTERM, SIGHUP, SIGWINCH,
  /// SIGTSTP and SIGCONT), and put the terminal back on every other signal
  /// that ends the process before dying of it (term::TerminalRestore). Tests
  /// running several loops in one process may switch this off.
  bool handleSignals = true;
  /// The core's frame pacing and holds.
  CoreOptions core{};
  /// How long an escape sequence that a read leaves unfinished waits for its
  /// rest (a lone ESC is esc once it has passed): only a read that ends
  /// inside a sequence waits, so this is the latency of esc typed alone.
  std::chrono::nanoseconds escapeWait = InputDecoder::kEscapeWait;
  /// Where task effects run; null: work::Pool::shared().
  work::Pool* pool = nullptr;
  /// Input bytes that are not UTF-8 end the run ("could not decode rune")
  /// unless dropped: then they are left out and the keys around them are
  /// delivered (for a program that a stray byte must not end).
  bool dropInvalidInput = false;
};

/// How a run ended.
struct RunResult {
  std::string error;  ///< empty: the run ended normally (quit, signal, fault, end of input)
  Stats stats;        ///< What the run did.
};

namespace detail {
class Inbox;
}  // namespace detail

class TerminalPort;

/// Hands messages to a running loop's Update from any thread: a task that
/// streams what it finds, a thread of the program's own. Each posted message
/// is delivered once, in the order posted, among the loop's other messages;
/// one posted before the run starts waits for it, one posted after the run
/// ended is dropped. Copies reach the same loop, and a Poster may outlive the
/// loop it came from (it then posts into nothing). Thread-safe.
class Poster {
 public:
  Poster() = default;                ///< posts into nothing
  void post(Message message) const;  ///< Delivers `message` to the loop's Update (see the class).

 private:
  friend class EventLoop;
  explicit Poster(std::shared_ptr<detail::Inbox> inbox) : inbox_(std::move(inbox)) {}
  std::shared_ptr<detail::Inbox> inbox_;
};

/// Runs a model on the calling thread, the update thread: the shell around a
/// Core. It waits in one select() over the terminal (for input, and for the
/// output while a frame is still to be written), the signal pipe and a wake
/// pipe, with the core's next deadline as its time-out; reads and decodes
/// keys, takes signals and the ends of tasks, feeds them to the core with the
/// time, and does what the core answers: draws frames, runs tasks on the
/// bounded pool (each with its stop token) and stops superseded ones. All of
/// the terminal goes through a TerminalPort (port.hpp).
///
/// A terminal that stops reading (a frozen client, flow control) never holds
/// the loop: frames are written as far as the terminal takes them, and while
/// the rest waits the loop goes on with keys and signals, keeping only the
/// newest frame to draw once the terminal reads again. A write that fails
/// ends the run with its error ("write: <reason>").
class EventLoop {
 public:
  /// A loop running `model`, which it holds from now on.
  template <class M>
  requires(!std::is_same_v<M, EventLoop> && Model<M>) explicit EventLoop(M model, Options options = {})
      : EventLoop(Program::of(std::move(model)), options) {}
  /// A loop running a model whose type is erased.
  EventLoop(Program program, Options options);
  ~EventLoop();
  EventLoop(const EventLoop&) = delete;
  EventLoop& operator=(const EventLoop&) = delete;
  EventLoop(EventLoop&&) = delete;
  EventLoop& operator=(EventLoop&&) = delete;

  /// Runs the model until a quit message, an interrupt or termination signal,
  /// a fault or an error. An exception escaping Init, Update, View or an
  /// effect is a fault: the terminal is restored, "Caught panic:" and the
  /// fault's text go to the output, and its type, origin and the stack where
  /// it was thrown to standard error; the run returns without an error. A
  /// failure to allocate memory is no fault but an error ("out of memory
  /// (std::bad_alloc from Update)"). At the end pending timers are cancelled
  /// and tasks still queued or running are stopped; running ones are not
  /// waited for, and what they yield is dropped. What is left to write goes
  /// out while the terminal takes it (a terminal that takes nothing for
  /// 250 ms is given up on), then the mode is put back. No thread touches the
  /// loop after run() returns. Call once.
  RunResult run();
  /// The same on `port` instead of the terminal (a test's fake); the options
  /// that choose and set up the terminal (inputFd, outputFd, handleSignals)
  /// are the port's business then.
  RunResult run(TerminalPort& port);

  /// Posts `message` to this loop (see Poster); thread-safe.
  void post(Message message) const;
  [[nodiscard]] Poster poster() const;  ///< A Poster to this loop, for any thread.

 private:
  struct State;
  std::unique_ptr<State> state_;
};

}  // namespace vantor::loop
