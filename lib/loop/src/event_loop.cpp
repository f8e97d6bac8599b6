// The shell around the core: the terminal, the waiting, the signals and the
// worker threads. Everything the loop decides is the core's.

#include <vantor/loop/event_loop.hpp>

#include <unistd.h>
#include <algorithm>
#include <array>
#include <atomic>
#include <cerrno>
#include <memory>
#include <optional>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include <vantor/loop/frame_writer.hpp>
#include <vantor/loop/key.hpp>
#include <vantor/term/colour_query.hpp>
#include <vantor/term/signals.hpp>
#include <vantor/term/terminal.hpp>
#include <vantor/term/wait.hpp>

#include "current_fault.hpp"
#include "fault_stack.hpp"
#include "overloaded.hpp"
#include "runtime.hpp"

namespace vantor::loop {

namespace {

constexpr std::string_view kHideCursor = "\x1b[?25l";
constexpr std::string_view kShowCursor = "\x1b[?25h";
constexpr std::string_view kEnterAltScreen = "\x1b[?1049h\x1b[2J\x1b[H";
constexpr std::string_view kLeaveAltScreen = "\x1b[?1049l";
constexpr std::size_t kReadSize = 256;

}  // namespace

struct EventLoop::State {
  Program program;
  Options options;
};

namespace detail {

// One run. Everything here belongs to the update thread; worker threads
// reach it only through the inbox.
class Shell {
 public:
  Shell(Program program, const Options& options)
      : options_(options),
        core_(std::move(program),
              CoreOptions{.frameInterval = options.frameInterval, .taskFrameHold = options.taskFrameHold}),
        pool_(options.pool != nullptr ? *options.pool : work::Pool::shared()) {}

  RunResult run();

 private:
  bool setUp(std::string& error);
  void perform(Step& step);
  std::vector<Event> waitAndCollect(std::optional<Clock::time_point> wakeAt);
  void collectSignals(std::vector<Event>& events);
  void collectInput(std::vector<Event>& events);
  void deliverDecoded(DecodeResult decoded, std::vector<Event>& events);
  void hangUp(std::vector<Event>& events);
  void resume(std::vector<Event>& events);
  void taskEnded(const Event& event);
  void startTask(StartTask& start);
  void stopTask(TaskId id);
  void finish();
  static void report(const Fault& fault);

  const Options& options_;
  Core core_;
  work::Pool& pool_;
  int out_ = -1;

  term::Input input_ = term::Input::borrow(-1);
  bool outputIsTerminal_ = false;
  bool inputIsTerminal_ = false;
  std::optional<term::RawMode> rawMode_;
  std::optional<term::SignalPipe> signals_;
  std::optional<term::TerminalRestore> restore_;
  std::shared_ptr<Inbox> inbox_;

  // Late answers to the colour questions are taken out of the keys.
  InputDecoder decoder_{term::standardOutputColours().owed()};
  bool reading_ = true;
  std::optional<Clock::time_point> heldInputDeadline_;

  FrameWriter writer_{[this](std::string_view bytes) { term::writeAll(out_, bytes); }};
  bool altScreen_ = false;

  // Tasks handed to the pool and not yet ended.
  struct Running {
    work::Pool::JobId job = 0;
    work::StopSource stop;
    std::optional<Clock::time_point> stopAsked;
    // When the task returned, on its worker (for Stats::longestStop).
    std::shared_ptr<std::atomic<Clock::rep>> ended = std::make_shared<std::atomic<Clock::rep>>(0);
  };
  std::unordered_map<TaskId, Running> running_;
  std::chrono::nanoseconds longestStop_{0};

  std::optional<Fault> fault_;  // of the shell itself
};

bool Shell::setUp(std::string& error) {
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
  out_ = options_.outputFd >= 0 ? options_.outputFd : input_.fd();
  outputIsTerminal_ = term::isTerminal(out_);
  inbox_ = Inbox::create(failure);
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

RunResult Shell::run() {
  std::string setUpError;
  if (!setUp(setUpError)) return {.error = setUpError, .stats = {}};

  if (restore_) restore_->setCursorHidden(true);
  term::writeAll(out_, kHideCursor);
  try {
    std::optional<WindowSizeEvent> size;
    if (outputIsTerminal_) {
      if (const std::optional<term::Size> known = term::size(out_)) size = {known->columns, known->rows};
    }
    Step step = core_.start(Clock::now(), size);
    perform(step);
    while (!step.finished) {
      std::vector<Event> events = waitAndCollect(step.wakeAt);
      step = core_.step(Clock::now(), std::move(events));
      perform(step);
    }
  } catch (...) {
    fault_ = currentFault("the event loop");
  }
  finish();
  Stats stats = core_.stats();
  stats.longestStop = longestStop_;
  const std::optional<Fault>& fault = fault_ ? fault_ : core_.outcome().fault;
  if (fault) {
    term::writeAll(out_, "Caught panic:\n\n" + fault->text + "\n\nRestoring terminal...\n\n");
    report(*fault);
    return {.error = {}, .stats = stats};
  }
  return {.error = core_.outcome().error, .stats = stats};
}

void Shell::perform(Step& step) {
  for (Action& action : step.actions) {
    std::visit(detail::Overloaded{[&](StartTask& start) { startTask(start); },
                                  [&](const StopTask& stop) { stopTask(stop.id); },
                                  [&](const EnterAltScreen&) {
                                    altScreen_ = true;
                                    if (restore_) restore_->setAltScreen(true);
                                    term::writeAll(out_, kEnterAltScreen);
                                    writer_.reset();
                                  },
                                  [&](const Resize& size) { writer_.setSize(size.columns, size.rows); },
                                  [&](Draw& draw) {
                                    if (draw.repaint) writer_.forceRepaint();
                                    writer_.draw(std::move(draw.frame));  // the writer keeps it
                                  }},
               action);
  }
}

std::vector<Event> Shell::waitAndCollect(std::optional<Clock::time_point> wakeAt) {
  std::vector<Event> events;
  std::optional<Clock::time_point> deadline = wakeAt;
  if (heldInputDeadline_ && (!deadline || *heldInputDeadline_ < *deadline)) deadline = heldInputDeadline_;
  std::optional<std::chrono::nanoseconds> timeout;
  if (deadline) {
    timeout = std::max(std::chrono::nanoseconds::zero(),
                       std::chrono::duration_cast<std::chrono::nanoseconds>(*deadline - Clock::now()));
  }
  const std::array<int, 3> fds{reading_ ? input_.fd() : -1, signals_ ? signals_->fd() : -1, inbox_->fd()};
  const term::WaitResult result = term::waitReadable(fds, timeout);
  if (result.error) {
    events.emplace_back(RunFailed{result.error.message});
    return events;
  }
  // After an interruption the handler's byte may not be in the pipe yet
  // (sanitizers deliver signals late); looking costs one read.
  if (result.isReady(1) || result.interrupted) collectSignals(events);
  if (result.isReady(2)) {
    for (Event& event : inbox_->take()) {
      taskEnded(event);
      events.push_back(std::move(event));
    }
  }
  if (result.isReady(0)) {
    collectInput(events);
  } else if (heldInputDeadline_ && Clock::now() >= *heldInputDeadline_) {
    // Only once a look found nothing more to read: handling the keys before
    // the cut may well have taken longer than the grace.
    heldInputDeadline_.reset();
    deliverDecoded(decoder_.flush(), events);
  }
  return events;
}

void Shell::collectSignals(std::vector<Event>& events) {
  if (!signals_) return;
  while (const std::optional<term::Signal> signal = signals_->take()) {
    switch (*signal) {
      case term::Signal::interrupt:
      case term::Signal::terminate:
      case term::Signal::hangUp:
        events.emplace_back(Message(QuitMessage{}));
        break;
      case term::Signal::continued:
        resume(events);
        break;
      case term::Signal::windowChange: {
        if (!outputIsTerminal_) break;
        term::Error error;
        if (const std::optional<term::Size> size = term::size(out_, &error)) {
          events.emplace_back(Message(WindowSizeEvent{size->columns, size->rows}));
        } else {
          // term's text already says what was being read and why it failed.
          events.emplace_back(
              RunFailed{error ? error.message : std::string("the terminal size cannot be read")});
        }
        break;
      }
    }
  }
}

void Shell::collectInput(std::vector<Event>& events) {
  std::array<char, kReadSize> buffer{};
  const term::ReadResult result = term::readSome(input_.fd(), buffer);
  switch (result.status) {
    case term::ReadResult::Status::data:
      deliverDecoded(
          decoder_.feed(std::string_view(buffer.data(), result.count), result.count == buffer.size()),
          events);
      if (const std::optional<std::chrono::milliseconds> wait = decoder_.waitFor()) {
        heldInputDeadline_ = Clock::now() + *wait;
      } else {
        heldInputDeadline_.reset();
      }
      break;
    case term::ReadResult::Status::wouldBlock:
      break;
    case term::ReadResult::Status::endOfInput:  // no error: no more keys
      hangUp(events);
      break;
    case term::ReadResult::Status::failed:
      if (inputIsTerminal_ && result.code == EIO) {  // a hang-up, as some systems report it
        hangUp(events);
        break;
      }
      events.emplace_back(RunFailed{result.error.message});
      reading_ = false;
      break;
  }
}

// The end of a terminal's input is a hang-up (the window closed, the link
// dropped), whatever SIGHUP's disposition: the run ends as the quit keys end
// it. Other input (a pipe) just has no more keys.
void Shell::hangUp(std::vector<Event>& events) {
  reading_ = false;
  heldInputDeadline_.reset();
  deliverDecoded(decoder_.flush(), events);
  if (inputIsTerminal_) events.emplace_back(Message(QuitMessage{}));
}

// Continued after a stop: the signal handler has put the mode and the
// alternate screen back; the screen needs every line again.
void Shell::resume(std::vector<Event>& events) {
  if (altScreen_) writer_.reset();
  events.emplace_back(ScreenLost{});
}

void Shell::deliverDecoded(DecodeResult decoded, std::vector<Event>& events) {
  if (decoded.invalidUtf8) {
    events.emplace_back(RunFailed{"could not decode rune"});
    reading_ = false;
    return;
  }
  for (MouseEvent& event : decoded.mouse) events.emplace_back(Message(std::move(event)));
  for (KeyEvent& key : decoded.keys) events.emplace_back(Message(std::move(key)));
}

void Shell::taskEnded(const Event& event) {
  TaskId id = 0;
  if (const auto* finished = std::get_if<TaskFinished>(&event)) id = finished->id;
  if (const auto* failed = std::get_if<TaskFailed>(&event)) id = failed->id;
  const auto found = running_.find(id);
  if (found == running_.end()) return;
  if (found->second.stopAsked) {
    const Clock::time_point ended(Clock::duration(found->second.ended->load()));
    longestStop_ = std::max<std::chrono::nanoseconds>(longestStop_, ended - *found->second.stopAsked);
  }
  running_.erase(found);
}

void Shell::startTask(StartTask& start) {
  Running& entry = running_[start.id];
  entry.job = pool_.submit([task = std::move(start.task), stop = entry.stop.token(), inbox = inbox_,
                            ended = entry.ended, id = start.id] {
    try {
      Message message = task.run(stop);
      ended->store(Clock::now().time_since_epoch().count());
      inbox->post(TaskFinished{id, std::move(message)});
    } catch (...) {
      ended->store(Clock::now().time_since_epoch().count());
      inbox->post(TaskFailed{id, currentFault("an effect")});
    }
  });
  if (entry.job == 0) {
    // Not run (no thread to be had): to the model, a task that yielded
    // nothing, never a fault.
    running_.erase(start.id);
    inbox_->post(TaskFinished{start.id, {}});
  }
}

void Shell::stopTask(TaskId id) {
  const auto found = running_.find(id);
  if (found == running_.end()) return;
  if (pool_.cancel(found->second.job)) {
    running_.erase(found);  // never started: nothing of it will come
    return;
  }
  found->second.stop.request();
  if (!found->second.stopAsked) found->second.stopAsked = Clock::now();
}

void Shell::finish() {
  // Nothing the loop started outlives it holding its state: the core stopped
  // its tasks (this covers a fault of the shell itself), later posts go
  // nowhere, and tasks still running are not waited for.
  std::vector<TaskId> left;
  left.reserve(running_.size());
  for (const auto& [id, entry] : running_) left.push_back(id);
  for (const TaskId id : left) stopTask(id);
  inbox_->close();
  // The terminal first, while the handlers still cover it; then the handlers.
  term::writeAll(out_, kShowCursor);
  if (restore_) restore_->setCursorHidden(false);
  if (altScreen_) term::writeAll(out_, kLeaveAltScreen);
  if (restore_) restore_->setAltScreen(false);
  if (rawMode_) rawMode_->restore();
  signals_.reset();
  restore_.reset();
}

void Shell::report(const Fault& fault) {
  std::string text = fault.type + " from " + fault.origin + ": " + fault.text + "\n";
  if (fault.stack.empty()) {
    text += "(no stack: none was recorded where it was raised)\n";
  } else {
    text += describeStack(fault.stack);
  }
  term::writeAll(STDERR_FILENO, text);
}

}  // namespace detail

EventLoop::EventLoop(Program program, Options options)
    : state_(std::make_unique<State>(State{std::move(program), options})) {
  if (options.outputFd == 1) {
    term::standardOutputColours().enableCaching();
  }
}

EventLoop::~EventLoop() = default;

RunResult EventLoop::run() {
  detail::Shell shell(std::move(state_->program), state_->options);
  return shell.run();
}

}  // namespace vantor::loop
