// The shell around the core: the waiting, the reading, the writing, the
// signals and the worker threads, all of the terminal through its port.
// Everything the loop decides is the core's.

#include <vantor/loop/event_loop.hpp>

#include <unistd.h>
#include <algorithm>
#include <array>
#include <atomic>
#include <memory>
#include <new>
#include <optional>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include <vantor/loop/frame_writer.hpp>
#include <vantor/loop/key.hpp>
#include <vantor/loop/port.hpp>
#include <vantor/term/colour_query.hpp>
#include <vantor/term/terminal.hpp>

#include "current_fault.hpp"
#include "fault_stack.hpp"
#include "overloaded.hpp"
#include "runtime.hpp"
#include "screen_bytes.hpp"
#include "terminal_port.hpp"

namespace vantor::loop {

namespace {

constexpr std::size_t kReadSize = 256;
// At the end of a run, a terminal that takes none of the bytes left for
// this long is given up on (one that stopped reading), and one that keeps
// taking them slowly for longer than the cap.
constexpr Clock::duration kEndStall = std::chrono::milliseconds(250);
constexpr Clock::duration kEndCap = std::chrono::seconds(2);

}  // namespace

struct EventLoop::State {
  Program program;
  Options options;
  std::shared_ptr<detail::Inbox> inbox;
  std::string inboxError;
};

namespace detail {

// One run. Everything here belongs to the update thread; worker threads
// reach it only through the inbox.
class Shell {
 public:
  Shell(Program program, const Options& options, TerminalPort& port, std::shared_ptr<Inbox> inbox)
      : options_(options),
        port_(port),
        core_(std::move(program), options.core),
        pool_(options.pool != nullptr ? *options.pool : work::Pool::shared()),
        inbox_(std::move(inbox)) {
    decoder_.setDropInvalid(options.dropInvalidInput);
  }

  RunResult run();

 private:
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
  void finish(const std::optional<Fault>& fault);
  static void report(const Fault& fault);

  // Output: bytes go out as the terminal takes them, and the loop never
  // waits for it to take them. While some are still to go, the newest
  // frame waits, so what is queued never grows past one frame.
  void send(std::string_view bytes);
  void flushOutput();
  // As much of `bytes` as the output takes now, without waiting; a failure
  // ends the output (outputFailed_).
  std::size_t writeNow(std::string_view bytes);
  void draw(Draw& draw);
  // Hands a frame to the writer, now.
  void writeFrame(Draw& frame);
  void drawHeld();
  void drainAtEnd();
  [[nodiscard]] bool outputPending() const { return sent_ < pending_.size(); }

  const Options& options_;
  TerminalPort& port_;
  Core core_;
  work::Pool& pool_;
  std::shared_ptr<Inbox> inbox_;

  // Late answers to the colour questions are taken out of the keys.
  InputDecoder decoder_{{.escapeWait = options_.escapeWait, .owed = &term::standardOutputColours().owed()}};
  bool reading_ = true;
  std::optional<Clock::time_point> heldInputDeadline_;

  FrameWriter writer_{[this](std::string_view bytes) { send(bytes); }};
  bool altScreen_ = false;
  bool cursorHidden_ = false;
  std::string pending_;  // written up to sent_
  std::size_t sent_ = 0;
  std::optional<Draw> heldFrame_;
  std::string outputError_;
  bool outputFailed_ = false;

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

RunResult Shell::run() {
  cursorHidden_ = true;
  port_.screenChanged(cursorHidden_, altScreen_);
  send(kHideCursor);
  try {
    std::optional<WindowSizeEvent> size;
    if (port_.outputIsTerminal()) {
      std::string ignored;
      size = port_.size(ignored);
    }
    Step step = core_.start(port_.now(), size);
    perform(step);
    while (!step.finished) {
      std::vector<Event> events = waitAndCollect(step.wakeAt);
      step = core_.step(port_.now(), std::move(events));
      perform(step);
    }
  } catch (...) {
    fault_ = currentFault("the event loop");
  }
  std::optional<Fault> fault = fault_ ? fault_ : core_.outcome().fault;
  std::string error = core_.outcome().error;
  // Memory that cannot be had is no bug of the program's: the run ends with
  // an error, as any other it cannot go on after.
  if (fault && fault->outOfMemory) {
    error = "out of memory (" + fault->type + " from " + fault->origin + ")";
    fault.reset();
  }
  finish(fault);
  Stats stats = core_.stats();
  stats.longestStop = longestStop_;
  if (fault) {
    report(*fault);
    return {.error = {}, .stats = stats};
  }
  return {.error = error, .stats = stats};
}

void Shell::perform(Step& step) {
  for (Action& action : step.actions) {
    std::visit(detail::Overloaded{[&](StartTask& start) { startTask(start); },
                                  [&](const StopTask& stop) { stopTask(stop.id); },
                                  [&](const EnterAltScreen&) {
                                    altScreen_ = true;
                                    port_.screenChanged(cursorHidden_, altScreen_);
                                    send(kEnterAltScreen);
                                    writer_.reset();
                                  },
                                  [&](const Resize& size) { writer_.setSize(size.columns, size.rows); },
                                  [&](Draw& frame) { draw(frame); }},
               action);
  }
}

void Shell::send(std::string_view bytes) {
  if (outputFailed_) return;
  if (outputPending()) {
    pending_.append(bytes);
    flushOutput();
    return;
  }
  // Nothing waits: the bytes go from where they are, and only what the
  // terminal does not take now is kept.
  const std::size_t taken = writeNow(bytes);
  if (taken < bytes.size()) {
    pending_.assign(bytes.substr(taken));
    sent_ = 0;
  }
  port_.frameUnfinished(outputPending());
}

void Shell::flushOutput() {
  if (outputPending() && !outputFailed_) sent_ += writeNow(std::string_view(pending_).substr(sent_));
  port_.frameUnfinished(outputPending());
  if (!outputPending()) {
    pending_.clear();
    sent_ = 0;
  }
}

std::size_t Shell::writeNow(std::string_view bytes) {
  std::size_t taken = 0;
  while (taken < bytes.size()) {
    const PortWrite written = port_.write(bytes.substr(taken));
    if (!written.error.empty()) {
      outputFailed_ = true;
      outputError_ = written.error;
      break;
    }
    if (written.taken == 0) break;
    taken += written.taken;
  }
  return taken;
}

void Shell::draw(Draw& frame) {
  if (outputPending()) {
    // The terminal has not taken the last frame yet: this one replaces any
    // that waits, and goes once the last is out.
    const bool repaint = frame.repaint || (heldFrame_ && heldFrame_->repaint);
    heldFrame_ = std::move(frame);
    heldFrame_->repaint = repaint;
    return;
  }
  // A frame written now is newer than any still held (one left from before a
  // continue dropped what was queued): that one must never follow it.
  heldFrame_.reset();
  writeFrame(frame);
}

void Shell::writeFrame(Draw& frame) {
  if (frame.repaint) writer_.forceRepaint();
  writer_.draw(std::move(frame.frame));  // the writer keeps it
}

void Shell::drawHeld() {
  if (!heldFrame_ || outputPending()) return;
  Draw frame = std::move(*heldFrame_);
  heldFrame_.reset();
  draw(frame);
}

std::vector<Event> Shell::waitAndCollect(std::optional<Clock::time_point> wakeAt) {
  std::vector<Event> events;
  if (outputFailed_) {
    events.emplace_back(RunFailed{outputError_});
    return events;
  }
  std::optional<Clock::time_point> deadline = wakeAt;
  if (heldInputDeadline_ && (!deadline || *heldInputDeadline_ < *deadline)) deadline = heldInputDeadline_;
  std::optional<Clock::duration> timeout;
  if (deadline) timeout = std::max(Clock::duration::zero(), *deadline - port_.now());
  const PortReady ready = port_.wait(reading_, outputPending(), inbox_->fd(), timeout);
  if (!ready.error.empty()) {
    events.emplace_back(RunFailed{ready.error});
    return events;
  }
  if (ready.output) {
    flushOutput();
    drawHeld();
    if (outputFailed_) events.emplace_back(RunFailed{outputError_});
  }
  if (ready.signal) collectSignals(events);
  if (ready.wake) {
    for (Event& event : inbox_->take()) {
      taskEnded(event);
      events.push_back(std::move(event));
    }
  }
  if (ready.input) {
    collectInput(events);
  } else if (heldInputDeadline_ && port_.now() >= *heldInputDeadline_) {
    // Only once a look found nothing more to read: handling the keys before
    // the cut may well have taken longer than the wait.
    heldInputDeadline_.reset();
    deliverDecoded(decoder_.flush(), events);
  }
  return events;
}

void Shell::collectSignals(std::vector<Event>& events) {
  while (const std::optional<PortSignal> signal = port_.takeSignal()) {
    switch (*signal) {
      case PortSignal::interrupt:
      case PortSignal::terminate:
      case PortSignal::hangUp:
        events.emplace_back(Message(QuitMessage{}));
        break;
      case PortSignal::continued:
        resume(events);
        break;
      case PortSignal::windowChange: {
        if (!port_.outputIsTerminal()) break;
        std::string error;
        if (const std::optional<WindowSizeEvent> size = port_.size(error)) {
          events.emplace_back(Message(*size));
        } else {
          events.emplace_back(RunFailed{error});
        }
        break;
      }
    }
  }
}

void Shell::collectInput(std::vector<Event>& events) {
  std::array<char, kReadSize> buffer{};
  const PortRead result = port_.read(buffer);
  switch (result.status) {
    case PortRead::Status::data:
      deliverDecoded(decoder_.feed(std::string_view(buffer.data(), result.count)), events);
      if (const std::optional<std::chrono::nanoseconds> wait = decoder_.waitFor()) {
        heldInputDeadline_ = port_.now() + std::chrono::duration_cast<Clock::duration>(*wait);
      } else {
        heldInputDeadline_.reset();
      }
      break;
    case PortRead::Status::nothing:
      break;
    case PortRead::Status::end:  // no error: no more keys
      hangUp(events);
      break;
    case PortRead::Status::failed:
      if (result.hungUp) {
        hangUp(events);
        break;
      }
      events.emplace_back(RunFailed{result.error});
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
  if (port_.inputIsTerminal()) events.emplace_back(Message(QuitMessage{}));
}

// Continued after a stop: the signal handler has put the mode and the
// alternate screen back; the screen needs every line again, and bytes still
// queued for the screen that is gone are dropped.
void Shell::resume(std::vector<Event>& events) {
  if (altScreen_) {
    pending_.clear();
    sent_ = 0;
    port_.frameUnfinished(false);
    writer_.reset();
  }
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

void Shell::finish(const std::optional<Fault>& fault) {
  // Nothing the loop started outlives it holding its state: the core stopped
  // its tasks (this covers a fault of the shell itself), later posts go
  // nowhere, and tasks still running are not waited for.
  std::vector<TaskId> left;
  left.reserve(running_.size());
  for (const auto& [id, entry] : running_) left.push_back(id);
  for (const TaskId id : left) stopTask(id);
  inbox_->close();
  // The screen first, while the handlers still cover it; then the mode.
  if (altScreen_ && outputPending()) {
    // The terminal is behind: what it has not taken is for a screen about
    // to be left. The bytes that put it back go next instead, after CAN,
    // which ends whatever sequence the rest of a frame left it inside.
    pending_.resize(sent_);
    heldFrame_.reset();
    send("\x18");
  } else if (heldFrame_) {
    // A frame still waiting for the terminal is the last one: it goes first.
    Draw frame = std::move(*heldFrame_);
    heldFrame_.reset();
    writeFrame(frame);
  }
  send(kShowCursor);
  cursorHidden_ = false;
  if (altScreen_) send(kLeaveAltScreen);
  if (fault) send("Caught panic:\n\n" + fault->text + "\n\nRestoring terminal...\n\n");
  drainAtEnd();
  altScreen_ = false;
  port_.screenChanged(cursorHidden_, altScreen_);
  port_.restoreMode();
}

// What is left goes out as long as the terminal keeps taking it; one that
// stopped reading is given up on soon, so no way out waits on it.
void Shell::drainAtEnd() {
  const Clock::time_point start = port_.now();
  Clock::time_point progress = start;
  while (outputPending() && !outputFailed_) {
    const Clock::time_point now = port_.now();
    if (now - progress >= kEndStall || now - start >= kEndCap) break;
    const std::size_t before = sent_;
    const PortReady ready =
        port_.wait(false, true, -1, std::min(kEndStall - (now - progress), kEndCap - (now - start)));
    if (!ready.error.empty()) break;
    // The run is ending already: a signal now asks for nothing more.
    if (ready.signal) {
      while (port_.takeSignal()) {
      }
    }
    if (ready.output) flushOutput();
    if (sent_ != before) progress = port_.now();
  }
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

void Poster::post(Message message) const {
  if (inbox_) inbox_->post(Event(std::move(message)));
}

EventLoop::EventLoop(Program program, Options options)
    : state_(std::make_unique<State>(State{std::move(program), options, nullptr, {}})) {
  term::Error error;
  state_->inbox = detail::Inbox::create(error);
  state_->inboxError = error.message;
  if (options.outputFd == 1) {
    term::standardOutputColours().enableCaching();
  }
}

EventLoop::~EventLoop() {
  // A Poster kept beyond the loop posts into nothing, even when run() never ran.
  if (state_->inbox) state_->inbox->close();
}

Poster EventLoop::poster() const { return Poster(state_->inbox); }

void EventLoop::post(Message message) const { poster().post(std::move(message)); }

RunResult EventLoop::run() {
  if (!state_->inbox) return {.error = state_->inboxError, .stats = {}};
  std::string error;
  const std::unique_ptr<detail::DevicePort> port = detail::DevicePort::open(state_->options, error);
  if (!port) {
    state_->inbox->close();
    return {.error = error, .stats = {}};
  }
  return run(*port);
}

RunResult EventLoop::run(TerminalPort& port) {
  if (!state_->inbox) return {.error = state_->inboxError, .stats = {}};
  detail::Shell shell(std::move(state_->program), state_->options, port, state_->inbox);
  return shell.run();
}

}  // namespace vantor::loop
