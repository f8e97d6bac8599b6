#pragma once
/// @file
/// The event loop's logic, apart from any terminal, thread or clock: a state
/// machine that is fed what happened (messages, the ends of tasks, failures)
/// with the time it happened, and answers with what to do.
///
/// It owns the model, the timers, the frame pacing and holds, the tasks in
/// flight by id and key, and the end of the run; it reads no clock and
/// touches no descriptor. The shell (EventLoop) waits, reads, writes and runs
/// the tasks, and feeds the core; a test feeds it by hand with times of its
/// own choosing.
///
/// A step handles everything that is waiting, in order, with Update, and
/// only then decides on a frame: View is called when a frame is due (never
/// for a message whose frame a newer one would replace before it is drawn),
/// and once more for the final frame.

#include <chrono>
#include <concepts>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <type_traits>
#include <utility>
#include <variant>
#include <vector>

#include <vantor/loop/message.hpp>
#include <vantor/text/block.hpp>

namespace vantor::loop {

using Clock = std::chrono::steady_clock;  ///< The clock the loop measures time with.
/// What a Draw carries: the frame's lines with their widths, the bytes View
/// returns, so the frame writer measures none of them again.
using Frame = text::Block;
using TaskId = std::uint64_t;  ///< Names a task the core started.

/// A model is a value: Update consumes it and returns the one to keep.
template <class M>
concept Model = std::movable<M> && requires(M m, const Message& msg) {
  { m.Init() } -> std::convertible_to<Effect>;
  { std::move(m).Update(msg) } -> std::convertible_to<std::pair<M, Effect>>;
  { std::as_const(m).View() } -> std::convertible_to<std::string>;
};

/// A model that also gives its frame as lines with their widths (the bytes
/// View gives), which the frame writer takes without measuring them again.
template <class M>
concept FramedModel = Model<M> && requires(const M m) {
  { m.frame() } -> std::convertible_to<text::Block>;
};

/// A model that can also be updated where it is held: update(msg) makes the
/// change Update would and returns its effect, so the loop moves no model
/// out and back for a message. Update stays what a program calls.
template <class M>
concept InPlaceModel = Model<M> && requires(M m, const Message& msg) {
  { m.update(msg) } -> std::convertible_to<Effect>;
};

/// A model with its type erased: the three calls the loop makes.
struct Program {
  std::function<Effect()> init;  ///< Init: the first effect.
  /// Update where the model is held: a message in, an effect out.
  std::function<Effect(const Message&)> update;
  std::function<Frame()> view;  ///< View: the frame.

  /// The three calls of `model`, which it holds from now on (updated in place when it is an InPlaceModel,
  /// drawn as its frame() when it is a FramedModel).
  template <Model M>
  static Program of(M model) {
    auto held = std::make_shared<M>(std::move(model));
    return {[held] { return Effect(held->Init()); },
            [held](const Message& msg) {
              if constexpr (InPlaceModel<M>) {
                return Effect(held->update(msg));
              } else {
                auto [next, effect] = std::move(*held).Update(msg);
                *held = std::move(next);
                return Effect(std::move(effect));
              }
            },
            [held] {
              if constexpr (FramedModel<M>) {
                return Frame(std::as_const(*held).frame());
              } else {
                return Frame(std::string(std::as_const(*held).View()));
              }
            }};
  }
};

/// An exception that escaped the model or an effect.
struct Fault {
  std::string text;          ///< what() of a std::exception, else "unknown exception"
  std::string type;          ///< demangled
  std::string origin;        ///< "Init", "Update", "View", "an effect", "the event loop"
  std::vector<void*> stack;  ///< where it was thrown, when recorded
  bool outOfMemory = false;  ///< a std::bad_alloc: memory could not be had
};

// ---- what the shell tells the core --------------------------------------

/// A task the core started ended; `message` is what it yielded (empty:
/// nothing). The end of a task the core superseded is ignored.
struct TaskFinished {
  TaskId id = 0;    ///< The task.
  Message message;  ///< What it yielded.
};
/// A task threw: the run ends with the fault.
struct TaskFailed {
  TaskId id = 0;  ///< The task.
  Fault fault;    ///< What it threw.
};
/// The run cannot go on: a read failed, the input was not UTF-8, the size
/// could not be read. The run ends with this error, without a final frame.
struct RunFailed {
  std::string error;  ///< What went wrong ("read: ...", "could not decode rune").
};
/// What was on the screen is gone (the program was stopped and continued):
/// the next frame is drawn whole, even unchanged.
struct ScreenLost {};
/// A key, a size, a signal's quit, or any message: handled in order.
using Event = std::variant<Message, TaskFinished, TaskFailed, RunFailed, ScreenLost>;

// ---- what the core tells the shell --------------------------------------

/// Run the task on a worker, handing it the stop token of this id; report its
/// end as TaskFinished (or TaskFailed) with this id.
struct StartTask {
  TaskId id = 0;  ///< The task's id, for its end.
  Effect task;    ///< The task effect to run.
};
/// The task was superseded, or the run ends: take it off the queue, or ask it
/// to stop. Whatever it yields is ignored.
struct StopTask {
  TaskId id = 0;  ///< The task.
};
/// Switch to the alternate screen and clear it (once per run).
struct EnterAltScreen {};
/// Frames are cut to this size now.
struct Resize {
  int columns = 0;  ///< Columns.
  int rows = 0;     ///< Rows.
};
/// Draw this frame now: every frame View made, handed over; the frame writer,
/// which keeps the last one drawn, writes what changed (nothing when the frame
/// is unchanged). After an EnterAltScreen, a Resize or a ScreenLost the first
/// Draw is a full repaint, whatever the frame.
struct Draw {
  Frame frame;           ///< The frame: its lines with their widths.
  bool repaint = false;  ///< Draw every line, as if the screen were empty.
};
/// What the shell is asked to do.
using Action = std::variant<StartTask, StopTask, EnterAltScreen, Resize, Draw>;

/// What a step asks of the shell, and when to step again.
struct Step {
  std::vector<Action> actions;  ///< to be done in this order
  /// Step again at this time, whether or not anything happens; at or before
  /// the time of this step: at once, after a look at the input. None: only
  /// when something happens.
  std::optional<Clock::time_point> wakeAt;
  /// The run is over once the actions are done.
  bool finished = false;
};

/// How a run ended: neither set is a normal end (quit, signal, end of input).
struct Outcome {
  std::string error;           ///< Why the run could not go on; empty for none.
  std::optional<Fault> fault;  ///< The fault that ended it, if one did.
};

/// What a run did, for measurements and tests.
struct Stats {
  std::uint64_t updates = 0;          ///< Update calls
  std::uint64_t views = 0;            ///< View calls
  std::uint64_t frames = 0;           ///< Draw actions: the frames View made
  std::uint64_t tasks = 0;            ///< task effects met
  std::uint64_t tasksStarted = 0;     ///< handed to the shell
  std::uint64_t tasksCompleted = 0;   ///< ended, their message delivered
  std::uint64_t tasksSuperseded = 0;  ///< replaced by a newer task of their key (or cancelled)
  std::uint64_t tasksDropped =
      0;  ///< of those, never handed to the shell: superseded in the step that made them
  std::uint64_t tasksAbandoned = 0;  ///< still running when the run ended
  /// Filled by the shell: the longest time a running task took to return,
  /// on its worker, after it was asked to stop.
  std::chrono::nanoseconds longestStop{0};
};

/// How the core paces frames and holds them.
struct CoreOptions {
  /// Frames come at most once per interval; one asked for after a quieter
  /// spell is drawn at once.
  std::chrono::nanoseconds frameInterval{1'000'000'000 / 60};
  /// How long the frame of a message that started tasks waits for their
  /// messages (so a key whose result comes at once is drawn once, with it);
  /// 0 draws it without waiting.
  std::chrono::nanoseconds taskFrameHold = std::chrono::milliseconds(4);
  /// How long the first frame waits for what Init asked for and for the
  /// first size: drawn before the switch to the alternate screen it would
  /// stay on the user's normal screen; the limit only bounds how long a slow
  /// Init task keeps the screen empty.
  std::chrono::nanoseconds firstFrameHold = std::chrono::seconds(1);
};

/// The event loop's logic, apart from any terminal, thread or clock: see the file's description.
class Core {
 public:
  /// (Core itself is ruled out first, so that asking whether a Core can be
  /// moved does not ask whether it is a Model.)
  template <class M>
  requires(!std::is_same_v<M, Core> && Model<M>) explicit Core(M model, CoreOptions options = {})
      : Core(Program::of(std::move(model)), options) {}
  /// A core running `program`.
  Core(Program program, CoreOptions options);
  ~Core();
  Core(const Core&) = delete;
  Core& operator=(const Core&) = delete;
  Core(Core&&) noexcept;             ///< Moved.
  Core& operator=(Core&&) noexcept;  ///< Moved.

  /// Begins the run: Init and its effect, then `size`, when the terminal's
  /// size is known, as the first WindowSizeEvent. Call once, first.
  Step start(Clock::time_point now, std::optional<WindowSizeEvent> size);
  /// What happened since the last step, in order, seen at `now` (times never
  /// go back). What the last step left over comes first (messages effects
  /// deliver at once), then the timers due at `now`, then `events`; each is
  /// handled in turn, then a frame is drawn if one is due. Messages that
  /// effects of this step deliver at once wait for the next one (wakeAt says
  /// so). After the end it does nothing.
  Step step(Clock::time_point now, std::vector<Event> events = {});

  [[nodiscard]] bool finished() const;           ///< Whether the run is over.
  [[nodiscard]] const Outcome& outcome() const;  ///< How the run ended.
  [[nodiscard]] const Stats& stats() const;      ///< What the run did so far.

 private:
  struct State;
  std::unique_ptr<State> state_;
};

}  // namespace vantor::loop
