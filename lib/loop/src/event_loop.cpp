#include <vantor/loop/event_loop.hpp>

#include <unistd.h>
#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdint>
#include <deque>
#include <exception>
#include <optional>
#include <string_view>
#include <typeinfo>
#include <utility>
#include <vector>

#include <vantor/loop/frame_writer.hpp>
#include <vantor/loop/key.hpp>
#include <vantor/term/colour_query.hpp>
#include <vantor/term/signals.hpp>
#include <vantor/term/terminal.hpp>
#include <vantor/term/wait.hpp>

#include "fault_stack.hpp"
#include "runtime.hpp"

namespace vantor::loop {

namespace {

using detail::Clock;

constexpr std::string_view kHideCursor = "\x1b[?25l";
constexpr std::string_view kShowCursor = "\x1b[?25h";
constexpr std::string_view kEnterAltScreen = "\x1b[?1049h\x1b[2J\x1b[H";
constexpr std::string_view kLeaveAltScreen = "\x1b[?1049l";
constexpr std::size_t kReadSize = 256;
// How long the first frame may wait for the task effects Init asked for.
// Drawing it before the alternate screen is entered would leave it (and any
// scrolling it caused) on the user's normal screen. The limit only bounds
// how long a slow Init task keeps the screen empty.
constexpr auto kFirstFrameHold = std::chrono::seconds(1);

// Messages the loop posts to itself; they never reach Update.
struct LoopError {
  std::string text;
};
struct Fault {
  std::string text;
  std::string type;
  std::string origin;  // "Init", "Update", "View", "an effect", "the event loop"
  std::vector<void*> stack;
};
struct EffectFault {
  Fault fault;
};
// Posted after the message of a task asked for at start (Init's), so the
// loop knows when the first frame may be drawn.
struct StartTaskDone {};
// Posted after the message of a task whose frame is held for it.
struct HeldTaskDone {
  std::uint64_t hold = 0;
};

// The fault being handled, with the stack recorded where it was thrown.
// Call inside a catch block only.
Fault currentFault(std::string origin) {
  Fault fault{.text = "unknown exception",
              .type = detail::currentExceptionType(),
              .origin = std::move(origin),
              .stack = {}};
  try {
    throw;
  } catch (const std::exception& caught) {
    fault.text = caught.what();
    fault.stack = detail::currentExceptionStack(&caught);
  } catch (...) {
    fault.stack = detail::currentExceptionStack(nullptr);
  }
  return fault;
}

// Runs one task effect on a worker and posts what it yields; then, when a
// frame waits for it (`hold` not 0), that it is done.
detail::WorkerPool::Job taskJob(Effect task, std::shared_ptr<detail::Inbox> inbox, bool atStart,
                                std::uint64_t hold) {
  return [task = std::move(task), inbox = std::move(inbox), atStart, hold] {
    try {
      Message message = task();
      if (!message.empty()) inbox->post(std::move(message));
    } catch (...) {
      inbox->post(EffectFault{currentFault("an effect")});
    }
    if (atStart) inbox->post(StartTaskDone{});
    if (hold != 0) inbox->post(HeldTaskDone{hold});
  };
}

}  // namespace

struct EventLoop::State {
  Erased model;
  Options options;
};

namespace detail {

// One run of the loop. Everything here belongs to the update thread; other
// threads reach it only through the inbox.
class Run {
 public:
  Run(EventLoop::Erased& model, const Options& options)
      : model_(model), options_(options), out_(options.outputFd) {}

  RunResult run();

 private:
  struct Ready {
    Message message;
    bool atStart = false;  // asked for by Init: the first frame waits for it
  };

  bool setUp(std::string& error);
  void loop();
  void waitAndCollect();
  void serviceDeadlines();
  [[nodiscard]] std::optional<Clock::time_point> nextDeadline();
  void collectSignals();
  void collectInput();
  void hangUp();
  void resume();
  void deliverDecoded(DecodeResult decoded);
  void handle(const Ready& ready);
  // Returns how many tasks it started; those report to `hold` when not 0.
  int startEffect(const Effect& effect, bool atStart, std::uint64_t hold = 0);
  void startDone();
  void requestFrame(text::Block frame);
  void drawNow(const text::Block& frame);
  void releaseFirstFrame();
  void releaseTaskHold();
  void finish();
  static void report(const Fault& fault);

  EventLoop::Erased& model_;
  const Options& options_;
  const int out_;

  term::Input input_ = term::Input::borrow(-1);
  bool outputIsTerminal_ = false;
  bool inputIsTerminal_ = false;
  std::optional<term::RawMode> rawMode_;
  std::optional<term::SignalPipe> signals_;
  std::optional<term::TerminalRestore> restore_;
  std::shared_ptr<detail::Inbox> inbox_;
  detail::WorkerPool workers_;
  detail::TimerQueue timers_;
  std::deque<Ready> ready_;

  // Late answers to the colour questions are taken out of the keys.
  InputDecoder decoder_{term::standardOutputColours().owed()};
  bool reading_ = true;
  std::optional<Clock::time_point> heldInputDeadline_;

  FrameWriter writer_{[this](std::string_view bytes) { term::writeAll(out_, bytes); }};
  FramePacer pacer_{std::chrono::duration_cast<Clock::duration>(options_.frameInterval)};
  std::optional<text::Block> pending_;  // a frame held back by the pacer or the first-frame hold
  bool altScreen_ = false;
  std::optional<Clock::time_point> firstFrameHold_;
  int startOutstanding_ = 0;  // Init's effects not yet handled
  // The pending frame waits for the tasks a message started, until `until`.
  struct TaskHold {
    Clock::time_point until;
    int outstanding = 0;
    std::uint64_t id = 0;
  };
  std::optional<TaskHold> taskHold_;
  std::uint64_t lastHoldId_ = 0;

  const char* phase_ = "the event loop";  // what the update thread is running, for fault reports
  bool quit_ = false;
  std::string error_;
  std::optional<Fault> fault_;
};

bool Run::setUp(std::string& error) {
  term::Error failure;
  input_ = options_.inputFd >= 0 ? term::Input::borrow(options_.inputFd) : term::Input::open(failure);
  if (failure) {
    error = failure.message;
    return false;
  }
  if (!term::selectable(input_.fd(), failure)) {
    error = failure.message;
    return false;
  }
  outputIsTerminal_ = term::isTerminal(out_);
  inbox_ = detail::Inbox::create(failure);
  if (!inbox_) {
    error = failure.message;
    return false;
  }
  // Every handler in place before the mode changes: a signal at any moment
  // finds the terminal's state recorded and puts it back.
  if (options_.handleSignals) {
    // Best effort: without it the run still works, only an abrupt end
    // leaves the terminal as it was then.
    if (std::optional<term::TerminalRestore> restore = term::TerminalRestore::install(failure)) {
      restore_.emplace(std::move(*restore));
      restore_->claimScreen(out_, {.hideCursor = kHideCursor,
                                   .showCursor = kShowCursor,
                                   .enterAltScreen = kEnterAltScreen,
                                   .leaveAltScreen = kLeaveAltScreen});
    }
    failure = {};
    std::optional<term::SignalPipe> pipe = term::SignalPipe::install(failure);
    if (!pipe) {
      error = failure.message.empty() ? "unknown error" : failure.message;
      return false;
    }
    signals_.emplace(std::move(*pipe));
  }
  inputIsTerminal_ = term::isTerminal(input_.fd());
  if (inputIsTerminal_) {
    std::optional<term::RawMode> raw = term::RawMode::enable(input_.fd(), failure);
    if (!raw) {
      error = failure.message.empty() ? "unknown error" : failure.message;
      return false;
    }
    rawMode_.emplace(std::move(*raw));
  }
  return true;
}

RunResult Run::run() {
  std::string setUpError;
  if (!setUp(setUpError)) return {setUpError};

  if (restore_) restore_->setCursorHidden(true);
  term::writeAll(out_, kHideCursor);
  try {
    phase_ = "Init";
    const Effect initEffect = model_.init();
    phase_ = "the event loop";
    startEffect(initEffect, true);
    // The first frame waits for the terminal's size too: a frame laid out
    // for no size would be replaced at once, and the pacer would hold its
    // replacement a whole frame interval.
    if (outputIsTerminal_) {
      if (const std::optional<term::Size> size = term::size(out_)) {
        ready_.push_back({WindowSizeEvent{size->columns, size->rows}, true});
        ++startOutstanding_;
      }
    }
    phase_ = "View";
    text::Block first = model_.view();
    phase_ = "the event loop";
    if (startOutstanding_ > 0) {
      firstFrameHold_ = Clock::now() + kFirstFrameHold;
      pending_ = std::move(first);
    } else {
      drawNow(first);
    }
    loop();
    if (!fault_ && error_.empty()) {
      phase_ = "View";
      drawNow(model_.view());
    }
  } catch (...) {
    fault_ = currentFault(phase_);
  }
  finish();
  if (fault_) {
    term::writeAll(out_, "Caught panic:\n\n" + fault_->text + "\n\nRestoring terminal...\n\n");
    report(*fault_);
    return {};
  }
  return {error_};
}

void Run::loop() {
  while (!quit_ && error_.empty() && !fault_) {
    serviceDeadlines();
    waitAndCollect();
    // The messages at hand now, one at a time; what their effects deliver
    // at once waits for the next round, after a look at the input.
    for (std::size_t count = ready_.size(); count > 0 && !quit_ && error_.empty() && !fault_; --count) {
      Ready next = std::move(ready_.front());
      ready_.pop_front();
      handle(next);
    }
  }
}

void Run::serviceDeadlines() {
  const Clock::time_point now = Clock::now();
  if (firstFrameHold_ && now >= *firstFrameHold_) releaseFirstFrame();
  if (taskHold_ && now >= taskHold_->until) releaseTaskHold();
  if (pending_ && !firstFrameHold_ && !taskHold_ && pacer_.due(now)) {
    text::Block frame = std::move(*pending_);
    drawNow(frame);
  }
  for (Message& message : timers_.takeDue(now)) ready_.push_back({std::move(message)});
}

std::optional<Clock::time_point> Run::nextDeadline() {
  std::optional<Clock::time_point> next = timers_.next();
  const auto consider = [&next](std::optional<Clock::time_point> candidate) {
    if (candidate && (!next || *candidate < *next)) next = candidate;
  };
  consider(firstFrameHold_);
  if (taskHold_) consider(taskHold_->until);
  if (pending_ && !firstFrameHold_ && !taskHold_) consider(pacer_.deadline());
  consider(heldInputDeadline_);
  return next;
}

void Run::waitAndCollect() {
  std::optional<std::chrono::nanoseconds> timeout;
  if (!ready_.empty()) {
    timeout = std::chrono::nanoseconds::zero();  // only look: there is work at hand
  } else if (const std::optional<Clock::time_point> deadline = nextDeadline()) {
    timeout = std::max(std::chrono::nanoseconds::zero(),
                       std::chrono::duration_cast<std::chrono::nanoseconds>(*deadline - Clock::now()));
  }
  const std::array<int, 3> fds{reading_ ? input_.fd() : -1, signals_ ? signals_->fd() : -1, inbox_->fd()};
  const term::WaitResult result = term::waitReadable(fds, timeout);
  if (result.error) {
    error_ = result.error.message;
    return;
  }
  // After an interruption the handler's byte may not be in the pipe yet
  // (sanitizers deliver signals late); looking costs one read.
  if (result.isReady(1) || result.interrupted) collectSignals();
  if (result.isReady(2)) {
    for (Message& message : inbox_->take()) ready_.push_back({std::move(message)});
  }
  if (result.isReady(0)) {
    collectInput();
  } else if (heldInputDeadline_ && Clock::now() >= *heldInputDeadline_) {
    // Only once a look found nothing more to read: handling the keys before
    // the cut may well have taken longer than the grace.
    heldInputDeadline_.reset();
    deliverDecoded(decoder_.flush());
  }
}

void Run::collectSignals() {
  if (!signals_) return;
  while (const std::optional<term::Signal> signal = signals_->take()) {
    switch (*signal) {
      case term::Signal::interrupt:
      case term::Signal::terminate:
      case term::Signal::hangUp:
        ready_.push_back({QuitMessage{}});
        break;
      case term::Signal::continued:
        resume();
        break;
      case term::Signal::windowChange: {
        if (!outputIsTerminal_) break;
        term::Error error;
        if (const std::optional<term::Size> size = term::size(out_, &error)) {
          ready_.push_back({WindowSizeEvent{size->columns, size->rows}});
        } else {
          // term's text already says what was being read and why it failed.
          ready_.push_back(
              {LoopError{error ? error.message : std::string("the terminal size cannot be read")}});
        }
        break;
      }
    }
  }
}

void Run::collectInput() {
  std::array<char, kReadSize> buffer{};
  const term::ReadResult result = term::readSome(input_.fd(), buffer);
  switch (result.status) {
    case term::ReadResult::Status::data:
      deliverDecoded(
          decoder_.feed(std::string_view(buffer.data(), result.count), result.count == buffer.size()));
      if (const std::optional<std::chrono::milliseconds> wait = decoder_.waitFor()) {
        heldInputDeadline_ = Clock::now() + *wait;
      } else {
        heldInputDeadline_.reset();
      }
      break;
    case term::ReadResult::Status::wouldBlock:
      break;
    case term::ReadResult::Status::endOfInput:  // no error: no more keys
      hangUp();
      break;
    case term::ReadResult::Status::failed:
      if (inputIsTerminal_ && result.code == EIO) {  // a hang-up, as some systems report it
        hangUp();
        break;
      }
      ready_.push_back({LoopError{result.error.message.empty() ? "unknown error" : result.error.message}});
      reading_ = false;
      break;
  }
}

// The end of a terminal's input is a hang-up (the window closed, the link
// dropped), whatever SIGHUP's disposition: the run ends as the quit keys end
// it. Other input (a pipe) just has no more keys.
void Run::hangUp() {
  reading_ = false;
  heldInputDeadline_.reset();
  deliverDecoded(decoder_.flush());
  if (inputIsTerminal_) ready_.push_back({QuitMessage{}});
}

// Continued after a stop: the signal handler has put the mode and the
// alternate screen back; the screen needs every line again.
void Run::resume() {
  if (altScreen_) writer_.reset();
  phase_ = "View";
  text::Block frame = model_.view();
  phase_ = "the event loop";
  requestFrame(std::move(frame));
}

void Run::deliverDecoded(DecodeResult decoded) {
  if (decoded.invalidUtf8) {
    ready_.push_back({LoopError{"could not decode rune"}});
    reading_ = false;
    return;
  }
  for (MouseEvent& event : decoded.mouse) ready_.push_back({std::move(event)});
  for (KeyEvent& key : decoded.keys) ready_.push_back({std::move(key)});
}

void Run::handle(const Ready& ready) {
  const Message& message = ready.message;
  if (message.is<StartTaskDone>()) {
    startDone();
    return;
  }
  if (const auto* done = message.as<HeldTaskDone>()) {
    // A hold that ran out (or a later one) has nothing to do with it.
    if (taskHold_ && taskHold_->id == done->hold && --taskHold_->outstanding == 0) releaseTaskHold();
    return;
  }
  if (message.is<QuitMessage>()) {
    quit_ = true;
    return;
  }
  if (const auto* loopError = message.as<LoopError>()) {
    error_ = loopError->text;
    return;
  }
  if (const auto* effectFault = message.as<EffectFault>()) {
    fault_ = effectFault->fault;
    return;
  }
  if (const auto* batchMessage = message.as<BatchMessage>()) {
    // A task may still yield a batch the old way; it is started, not passed on.
    for (const Effect& effect : batchMessage->effects) startEffect(effect, false);
    return;
  }
  if (message.is<EnterAltScreenMessage>() && !altScreen_) {
    altScreen_ = true;
    if (restore_) restore_->setAltScreen(true);
    term::writeAll(out_, kEnterAltScreen);
    writer_.reset();
  }
  if (const auto* size = message.as<WindowSizeEvent>()) writer_.setSize(size->width, size->height);
  phase_ = "Update";
  const Effect effect = model_.update(message);
  phase_ = "View";
  text::Block frame = model_.view();
  phase_ = "the event loop";
  // Tasks started now report to the hold in force, or to a new one; the
  // first frame has a hold of its own.
  const bool holding = !firstFrameHold_ && options_.taskFrameHold > std::chrono::nanoseconds::zero();
  const std::uint64_t hold = !holding ? 0 : taskHold_ ? taskHold_->id : ++lastHoldId_;
  const int tasks = startEffect(effect, false, hold);
  if (tasks > 0 && holding) {
    if (!taskHold_) {
      taskHold_ = TaskHold{.until = Clock::now() + std::chrono::duration_cast<Clock::duration>(
                                                       std::min<std::chrono::nanoseconds>(
                                                           options_.taskFrameHold, std::chrono::hours(24))),
                           .outstanding = 0,
                           .id = hold};
    }
    taskHold_->outstanding += tasks;
  }
  requestFrame(std::move(frame));
  if (ready.atStart) startDone();
}

int Run::startEffect(const Effect& effect, bool atStart, std::uint64_t hold) {
  switch (effect.kind()) {
    case Effect::Kind::none:
      return 0;
    case Effect::Kind::batch: {
      int tasks = 0;
      for (const Effect& inner : effect.effects()) tasks += startEffect(inner, atStart, hold);
      return tasks;
    }
    case Effect::Kind::message:
      ready_.push_back({effect(), atStart});
      startOutstanding_ += atStart ? 1 : 0;
      return 0;
    case Effect::Kind::timer: {
      Message message = effect();  // nothing once cancelled
      // A year stands for "never" and keeps the deadline from overflowing.
      const Effect::Duration delay = std::min<Effect::Duration>(effect.delay(), std::chrono::hours(24 * 365));
      if (!message.empty()) timers_.add(Clock::now() + delay, std::move(message), effect.timer());
      return 0;
    }
    case Effect::Kind::task:
      startOutstanding_ += atStart ? 1 : 0;
      workers_.submit(taskJob(effect, inbox_, atStart, hold));
      return 1;
  }
  return 0;
}

void Run::startDone() {
  if (--startOutstanding_ == 0 && firstFrameHold_) releaseFirstFrame();
}

void Run::requestFrame(text::Block frame) {
  if (firstFrameHold_ || taskHold_ || !pacer_.request(Clock::now())) {
    pending_ = std::move(frame);
  } else {
    drawNow(frame);
  }
}

void Run::drawNow(const text::Block& frame) {
  pending_.reset();
  if (writer_.draw(frame)) pacer_.drawn(Clock::now());
}

void Run::releaseFirstFrame() {
  firstFrameHold_.reset();
  if (pending_) {
    text::Block frame = std::move(*pending_);
    drawNow(frame);
  }
}

// The held frame goes out now, or when the pacer lets it.
void Run::releaseTaskHold() {
  taskHold_.reset();
  if (pending_ && !firstFrameHold_ && pacer_.request(Clock::now())) {
    text::Block frame = std::move(*pending_);  // drawNow resets pending_
    drawNow(frame);
  }
}

void Run::finish() {
  // Nothing the loop started outlives it holding its state: timers are
  // dropped, later posts of tasks still running go nowhere, idle workers are
  // joined; busy ones are not waited for and end on their own.
  timers_.cancelAll();
  inbox_->close();
  workers_.shutdown();
  // The terminal first, while the handlers still cover it; then the handlers.
  term::writeAll(out_, kShowCursor);
  if (restore_) restore_->setCursorHidden(false);
  if (altScreen_) term::writeAll(out_, kLeaveAltScreen);
  if (restore_) restore_->setAltScreen(false);
  if (rawMode_) rawMode_->restore();
  signals_.reset();
  restore_.reset();
}

void Run::report(const Fault& fault) {
  std::string text = fault.type + " from " + fault.origin + ": " + fault.text + "\n";
  if (fault.stack.empty()) {
    text += "(no stack: none was recorded where it was raised)\n";
  } else {
    text += detail::describeStack(fault.stack);
  }
  term::writeAll(STDERR_FILENO, text);
}

}  // namespace detail

EventLoop::EventLoop(Erased model, Options options)
    : state_(std::make_unique<State>(State{std::move(model), options})) {
  if (options.outputFd == 1) {
    term::standardOutputColours().enableCaching();
  }
}

EventLoop::~EventLoop() = default;

RunResult EventLoop::run() {
  detail::Run run(state_->model, state_->options);
  return run.run();
}

}  // namespace vantor::loop
