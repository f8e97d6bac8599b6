#include <vantor/loop/core.hpp>

#include <algorithm>
#include <deque>
#include <exception>
#include <map>
#include <new>
#include <unordered_map>

#include <vantor/loop/frame_writer.hpp>

#include "current_fault.hpp"
#include "fault_stack.hpp"
#include "overloaded.hpp"

namespace vantor::loop {

namespace detail {

Fault currentFault(std::string origin) {
  Fault fault{.text = "unknown exception",
              .type = detail::currentExceptionType(),
              .origin = std::move(origin),
              .stack = {},
              .outOfMemory = false};
  try {
    throw;
  } catch (const std::bad_alloc& caught) {
    fault.text = caught.what();
    fault.stack = detail::currentExceptionStack(&caught);
    fault.outOfMemory = true;
  } catch (const std::exception& caught) {
    fault.text = caught.what();
    fault.stack = detail::currentExceptionStack(&caught);
  } catch (...) {
    fault.stack = detail::currentExceptionStack(nullptr);
  }
  return fault;
}

}  // namespace detail

namespace {

// A year stands for "never" and keeps deadlines from overflowing.
constexpr auto kNever = std::chrono::hours(24 * 365);

// Timer effects waiting for their deadline.
class TimerQueue {
 public:
  void add(Clock::time_point due, Message message, TimerHandle handle) {
    heap_.push_back(Entry{due, added_++, std::move(message), std::move(handle)});
    std::push_heap(heap_.begin(), heap_.end(), Later{});
  }
  // The earliest deadline of a timer not cancelled.
  [[nodiscard]] std::optional<Clock::time_point> next() {
    dropCancelled();
    if (heap_.empty()) return std::nullopt;
    return heap_.front().due;
  }
  struct Due {
    Message message;
    TimerHandle handle;
  };
  // The timers due at `now`, in deadline order, then the order they were
  // added; cancelled timers are dropped.
  std::vector<Due> takeDue(Clock::time_point now) {
    std::vector<Due> due;
    for (dropCancelled(); !heap_.empty() && heap_.front().due <= now; dropCancelled()) {
      std::pop_heap(heap_.begin(), heap_.end(), Later{});
      due.push_back({std::move(heap_.back().message), std::move(heap_.back().handle)});
      heap_.pop_back();
    }
    return due;
  }
  void cancelAll() {
    for (const Entry& entry : heap_) entry.handle.cancel();
    heap_.clear();
  }

 private:
  struct Entry {
    Clock::time_point due;
    std::uint64_t order = 0;
    Message message;
    TimerHandle handle;
  };
  struct Later {
    bool operator()(const Entry& a, const Entry& b) const {
      return a.due != b.due ? a.due > b.due : a.order > b.order;
    }
  };
  void dropCancelled() {
    while (!heap_.empty() && heap_.front().handle.cancelled()) {
      std::pop_heap(heap_.begin(), heap_.end(), Later{});
      heap_.pop_back();
    }
  }
  std::vector<Entry> heap_;  // the earliest at the front
  std::uint64_t added_ = 0;
};

struct Ready {
  Event event;
  bool atStart = false;  // asked for at start: the first frame waits for it
  // The timer it comes from: one cancelled before its message is handled,
  // or left when the run ends, delivers nothing and reads as cancelled.
  TimerHandle timer{};
};

struct TaskEntry {
  std::string key;
  bool atStart = false;
  std::uint64_t hold = 0;  // the frame hold it belongs to, 0 for none
};

// The pending frame waits for the tasks a message started, until `until`.
struct TaskHold {
  Clock::time_point until;
  int outstanding = 0;
  std::uint64_t id = 0;
};

}  // namespace

using detail::currentFault;

struct Core::State {
  State(Program p, CoreOptions o)
      : program(std::move(p)),
        options(o),
        pacer(std::chrono::duration_cast<Clock::duration>(options.frameInterval)) {}

  Step start(std::optional<WindowSizeEvent> size);
  Step step(std::vector<Event> events);
  void handle(Ready ready);
  void deliver(const Message& message, bool atStart);
  void finishTask(TaskFinished& finished);
  void startEffect(const Effect& effect, bool atStart, bool fromUpdate);
  void supersede(TaskId id);
  void supersedeKey(const std::string& key);
  std::uint64_t joinHold();
  void startDone();
  void holdDone(std::uint64_t hold);
  void draw();
  void end(bool finalFrame);
  Step settle();
  [[nodiscard]] bool ending() const { return quit || outcome.fault || !outcome.error.empty(); }

  Program program;
  CoreOptions options;
  Clock::time_point now{};

  std::deque<Ready> ready;
  TimerQueue timers;
  std::map<TaskId, TaskEntry> tasks;  // started and not yet ended
  std::unordered_map<std::string, TaskId> keyed;
  TaskId lastTask = 0;

  // The actions of the step being made; a task started and superseded in the
  // same step leaves an empty slot and never reaches the shell.
  std::vector<std::optional<Action>> actions;
  std::unordered_map<TaskId, std::size_t> startedNow;

  FramePacer pacer;
  bool dirty = true;     // Update ran since the last View
  bool repaint = false;  // the next frame is drawn whole
  bool altScreen = false;
  std::optional<Clock::time_point> firstFrameHold;
  int startOutstanding = 0;  // what Init asked for, not yet handled
  std::optional<TaskHold> taskHold;
  std::uint64_t lastHold = 0;
  std::optional<Clock::time_point> deferredSince;  // the frame waits for messages delivered at once

  const char* phase = "the event loop";  // what runs, for fault reports
  bool started = false;
  bool quit = false;
  bool finished = false;
  Outcome outcome;
  Stats stats;
};

Step Core::State::start(std::optional<WindowSizeEvent> size) {
  started = true;
  try {
    phase = "Init";
    const Effect effect = program.init();
    phase = "the event loop";
    startEffect(effect, true, false);
    // The first frame waits for the size too: one laid out for no size
    // would be replaced at once, and the pacer would hold its replacement a
    // whole frame interval.
    if (size) {
      ready.push_back({Message(*size), true});
      ++startOutstanding;
    }
    if (startOutstanding > 0) {
      firstFrameHold = now + std::chrono::duration_cast<Clock::duration>(options.firstFrameHold);
    }
  } catch (...) {
    outcome.fault = currentFault(phase);
  }
  return settle();
}

Step Core::State::step(std::vector<Event> events) {
  try {
    for (TimerQueue::Due& due : timers.takeDue(now)) {
      ready.push_back({std::move(due.message), false, std::move(due.handle)});
    }
    for (Event& event : events) ready.push_back({std::move(event)});
    // What is at hand now; what effects deliver at once waits for the next
    // step, after the shell had a look at the input.
    for (std::size_t count = ready.size(); count > 0 && !ending(); --count) {
      Ready next = std::move(ready.front());
      ready.pop_front();
      if (next.timer && next.timer.cancelled()) continue;
      handle(std::move(next));
    }
  } catch (...) {
    outcome.fault = currentFault(phase);
  }
  return settle();
}

void Core::State::handle(Ready next) {
  std::visit(detail::Overloaded{[&](const Message& message) { deliver(message, next.atStart); },
                                [&](TaskFinished& done) { finishTask(done); },
                                // A task that threw is a fault, superseded or not:
                                // hiding it would hide the bug.
                                [&](TaskFailed& failed) { outcome.fault = std::move(failed.fault); },
                                [&](RunFailed& failed) {
                                  outcome.error =
                                      failed.error.empty() ? "unknown error" : std::move(failed.error);
                                },
                                [&](const ScreenLost&) {
                                  repaint = true;
                                  dirty = true;
                                }},
             next.event);
}

void Core::State::deliver(const Message& message, bool atStart) {
  if (message.is<QuitMessage>()) {
    quit = true;
    return;
  }
  if (message.is<EnterAltScreenMessage>() && !altScreen) {
    altScreen = true;
    actions.emplace_back(EnterAltScreen{});
    repaint = true;
  }
  if (const auto* size = message.as<WindowSizeEvent>()) {
    actions.emplace_back(Resize{size->width, size->height});
    repaint = true;
  }
  phase = "Update";
  const Effect effect = program.update(message);
  phase = "the event loop";
  ++stats.updates;
  dirty = true;
  startEffect(effect, false, true);
  if (atStart) startDone();
}

void Core::State::finishTask(TaskFinished& done) {
  const auto found = tasks.find(done.id);
  if (found == tasks.end()) return;  // superseded: nothing of it is delivered
  const TaskEntry entry = std::move(found->second);
  tasks.erase(found);
  if (const auto key = keyed.find(entry.key); key != keyed.end() && key->second == done.id) keyed.erase(key);
  ++stats.tasksCompleted;
  // The message first: tasks it starts join the hold this one belonged to.
  if (!done.message.empty()) deliver(done.message, false);
  if (entry.atStart) startDone();
  if (entry.hold != 0) holdDone(entry.hold);
}

void Core::State::startEffect(const Effect& effect, bool atStart, bool fromUpdate) {
  switch (effect.kind()) {
    case Effect::Kind::none:
      return;
    case Effect::Kind::batch:
      for (const Effect& inner : effect.effects()) startEffect(inner, atStart, fromUpdate);
      return;
    case Effect::Kind::message:
      ready.push_back({effect(), atStart});
      startOutstanding += atStart ? 1 : 0;
      return;
    case Effect::Kind::timer: {
      Message message = effect();  // nothing once cancelled
      const Effect::Duration delay = std::min<Effect::Duration>(effect.delay(), kNever);
      if (!message.empty()) timers.add(now + delay, std::move(message), effect.timer());
      return;
    }
    case Effect::Kind::cancel:
      supersedeKey(effect.key());
      return;
    case Effect::Kind::task: {
      const TaskId id = ++lastTask;
      ++stats.tasks;
      TaskEntry entry{.key = effect.key(), .atStart = atStart, .hold = 0};
      if (atStart) {
        ++startOutstanding;
      } else if (fromUpdate && !firstFrameHold && options.taskFrameHold > std::chrono::nanoseconds::zero()) {
        entry.hold = joinHold();
      }
      tasks.emplace(id, std::move(entry));
      startedNow.emplace(id, actions.size());
      actions.emplace_back(StartTask{id, effect});
      // The older task goes after the newer one joined the hold, so a burst
      // of rematches keeps one hold instead of starting a new one per key.
      if (!effect.key().empty()) {
        const auto [slot, fresh] = keyed.try_emplace(effect.key(), id);
        if (!fresh) supersede(std::exchange(slot->second, id));
      }
      return;
    }
  }
}

void Core::State::supersede(TaskId id) {
  const auto found = tasks.find(id);
  if (found == tasks.end()) return;
  const TaskEntry entry = std::move(found->second);
  tasks.erase(found);
  ++stats.tasksSuperseded;
  if (const auto inStep = startedNow.find(id); inStep != startedNow.end()) {
    actions[inStep->second].reset();
    startedNow.erase(inStep);
    ++stats.tasksDropped;
  } else {
    actions.emplace_back(StopTask{id});
  }
  if (entry.atStart) startDone();
  if (entry.hold != 0) holdDone(entry.hold);
}

void Core::State::supersedeKey(const std::string& key) {
  const auto found = keyed.find(key);
  if (found == keyed.end()) return;
  const TaskId id = found->second;
  keyed.erase(found);
  supersede(id);
}

std::uint64_t Core::State::joinHold() {
  if (!taskHold) {
    const auto hold = std::min<std::chrono::nanoseconds>(options.taskFrameHold, kNever);
    taskHold = TaskHold{
        .until = now + std::chrono::duration_cast<Clock::duration>(hold), .outstanding = 0, .id = ++lastHold};
  }
  ++taskHold->outstanding;
  return taskHold->id;
}

void Core::State::startDone() {
  if (--startOutstanding <= 0) {
    startOutstanding = 0;
    firstFrameHold.reset();
  }
}

void Core::State::holdDone(std::uint64_t hold) {
  // A hold that ran out (or a later one) has nothing to do with it.
  if (taskHold && taskHold->id == hold && --taskHold->outstanding <= 0) taskHold.reset();
}

void Core::State::draw() {
  phase = "View";
  Frame frame = program.view();
  phase = "the event loop";
  ++stats.views;
  dirty = false;
  // The frame's work is done whether or not it changes the screen, so View
  // runs at most once per interval however many messages come. What is on
  // the screen is the frame writer's to know: it alone keeps the last frame
  // and writes only what changed, nothing for an unchanged frame.
  pacer.drawn(now);
  deferredSince.reset();
  actions.emplace_back(Draw{std::move(frame), repaint});
  repaint = false;
  ++stats.frames;
}

void Core::State::end(bool finalFrame) {
  if (finalFrame) {
    try {
      draw();
    } catch (...) {
      outcome.fault = currentFault(phase);
    }
  }
  // Nothing the run started outlives it: timers are cancelled, tasks still
  // queued or running are stopped and what they yield is ignored.
  timers.cancelAll();
  for (const auto& [id, entry] : tasks) {
    actions.emplace_back(StopTask{id});
    ++stats.tasksAbandoned;
  }
  tasks.clear();
  keyed.clear();
  for (const Ready& left : ready) {
    if (left.timer) left.timer.cancel();
  }
  ready.clear();
  taskHold.reset();
  firstFrameHold.reset();
  finished = true;
}

Step Core::State::settle() {
  Step out;
  if (!finished) {
    if (outcome.fault || !outcome.error.empty()) {
      end(false);  // no final frame after a fault or an error
    } else if (quit) {
      end(true);
    } else {
      if (firstFrameHold && now >= *firstFrameHold) firstFrameHold.reset();
      if (taskHold && now >= taskHold->until) taskHold.reset();
      // Messages delivered at once (a quit, a spinner's first tick) are
      // handled in the next step, right after a look at the input: the
      // frame waits for them rather than be replaced at once, unless they
      // keep coming for a whole interval.
      const bool waiting = !ready.empty() && now - deferredSince.value_or(now) < options.frameInterval;
      if (!ready.empty() && !deferredSince) deferredSince = now;
      if (dirty && !firstFrameHold && !taskHold && !waiting && pacer.request(now)) {
        try {
          draw();
        } catch (...) {
          outcome.fault = currentFault(phase);
          end(false);
        }
      }
      if (ready.empty()) deferredSince.reset();
    }
  }
  out.actions.reserve(actions.size());
  for (std::optional<Action>& action : actions) {
    if (!action) continue;
    if (std::holds_alternative<StartTask>(*action)) ++stats.tasksStarted;
    out.actions.push_back(std::move(*action));
  }
  actions.clear();
  startedNow.clear();
  out.finished = finished;
  if (finished) return out;

  const auto consider = [&out](std::optional<Clock::time_point> candidate) {
    if (candidate && (!out.wakeAt || *candidate < *out.wakeAt)) out.wakeAt = candidate;
  };
  if (!ready.empty()) consider(now);
  consider(timers.next());
  consider(firstFrameHold);
  if (taskHold) consider(taskHold->until);
  if (dirty && !firstFrameHold && !taskHold) consider(pacer.deadline());
  return out;
}

Core::Core(Program program, CoreOptions options)
    : state_(std::make_unique<State>(std::move(program), options)) {}
Core::~Core() = default;
Core::Core(Core&&) noexcept = default;
Core& Core::operator=(Core&&) noexcept = default;

Step Core::start(Clock::time_point now, std::optional<WindowSizeEvent> size) {
  if (state_->started) return {.actions = {}, .wakeAt = std::nullopt, .finished = state_->finished};
  state_->now = now;
  return state_->start(size);
}

Step Core::step(Clock::time_point now, std::vector<Event> events) {
  if (!state_->started || state_->finished) {
    return {.actions = {}, .wakeAt = std::nullopt, .finished = state_->finished};
  }
  state_->now = std::max(state_->now, now);
  return state_->step(std::move(events));
}

bool Core::finished() const { return state_->finished; }
const Outcome& Core::outcome() const { return state_->outcome; }
const Stats& Core::stats() const { return state_->stats; }

}  // namespace vantor::loop
