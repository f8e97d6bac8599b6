// The loop's core driven by hand: times are made up, no terminal, no thread
// and no sleep. Each step's actions are read back as short texts.
#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <utility>
#include <variant>
#include <vector>

#include <vantor/loop/core.hpp>
#include <vantor/loop/key.hpp>
#include <vantor/loop/message.hpp>

namespace vantor::loop {
namespace {

using namespace std::chrono_literals;

// The fake clock: a time `ms` milliseconds (fractions allowed) after zero.
Clock::time_point at(double ms) {
  return Clock::time_point(
      std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double, std::milli>(ms)));
}

KeyEvent key(std::string characters) {
  return KeyEvent{.kind = KeyKind::characters, .characters = std::move(characters), .alt = false};
}

// What the model saw, shared by its copies and the test.
struct Seen {
  std::vector<std::string> messages;
  int views = 0;
};

std::string describe(const Message& message) {
  if (const auto* k = message.as<KeyEvent>()) return keyName(*k);
  if (const auto* size = message.as<WindowSizeEvent>()) {
    return "size " + std::to_string(size->width) + "x" + std::to_string(size->height);
  }
  if (message.is<EnterAltScreenMessage>()) return "alt";
  if (const auto* text = message.as<std::string>()) return *text;
  return "?";
}

// Records every message; `react` gives the effect for one; its frame shows
// the last message seen.
struct Recorder {
  std::shared_ptr<Seen> seen = std::make_shared<Seen>();
  std::function<Effect()> init;
  std::function<Effect(const Message&)> react;

  Effect Init() { return init ? init() : Effect{}; }
  std::pair<Recorder, Effect> Update(const Message& message) && {
    seen->messages.push_back(describe(message));
    Effect effect = react ? react(message) : Effect{};
    return {std::move(*this), std::move(effect)};
  }
  [[nodiscard]] std::string View() const {
    ++seen->views;
    return seen->messages.empty() ? "start" : seen->messages.back();
  }
};

// A step's actions as texts: "start 3", "stop 3", "alt", "resize 80x24",
// "draw <frame>" ("draw! <frame>" for a full repaint).
std::vector<std::string> actions(const Step& step) {
  std::vector<std::string> out;
  for (const Action& action : step.actions) {
    if (const auto* start = std::get_if<StartTask>(&action))
      out.push_back("start " + std::to_string(start->id));
    if (const auto* stop = std::get_if<StopTask>(&action)) out.push_back("stop " + std::to_string(stop->id));
    if (std::holds_alternative<EnterAltScreen>(action)) out.emplace_back("alt");
    if (const auto* size = std::get_if<Resize>(&action)) {
      out.push_back("resize " + std::to_string(size->columns) + "x" + std::to_string(size->rows));
    }
    if (const auto* draw = std::get_if<Draw>(&action))
      out.push_back((draw->repaint ? "draw! " : "draw ") + draw->frame.text());
  }
  return out;
}

using Texts = std::vector<std::string>;

// The task of a StartTask action, run here.
Message runTask(const Step& step, TaskId id) {
  for (const Action& action : step.actions) {
    if (const auto* start = std::get_if<StartTask>(&action); start != nullptr && start->id == id) {
      return start->task();
    }
  }
  ADD_FAILURE() << "no task " << id;
  return {};
}

// ---- pacing ------------------------------------------------------------------

TEST(CorePacing, AFrameAfterAQuietSpellIsDrawnAtOnceAndABurstIsHeldToTheInterval) {
  Recorder model;
  Core core(model);
  EXPECT_EQ(actions(core.start(at(0), std::nullopt)), Texts{"draw start"}) << "nothing to wait for";

  Step step = core.step(at(1000), {Message(key("a"))});
  EXPECT_EQ(actions(step), Texts{"draw a"}) << "a second after the last frame";
  step = core.step(at(1002), {Message(key("b"))});
  EXPECT_TRUE(actions(step).empty()) << "2 ms after a frame: held";
  ASSERT_TRUE(step.wakeAt);
  EXPECT_EQ(*step.wakeAt,
            at(1000) + std::chrono::duration_cast<Clock::duration>(std::chrono::nanoseconds(16'666'666)));
  step = core.step(at(1005), {Message(key("c"))});
  EXPECT_TRUE(actions(step).empty());
  const int views = model.seen->views;
  step = core.step(*step.wakeAt);
  EXPECT_EQ(actions(step), Texts{"draw c"}) << "the newest frame, when due, without more input";
  EXPECT_EQ(model.seen->views, views + 1) << "View once for the two held messages";
  EXPECT_FALSE(step.wakeAt) << "nothing pending: no wake-up";
}

// A key every millisecond for a second gives at most 60 frames (and one at
// the start), each at least an interval after the one before.
TEST(CorePacing, AtMostSixtyFramesASecond) {
  Recorder model;
  Core core(model);
  (void)core.start(at(0), std::nullopt);
  std::vector<Clock::time_point> drawn;
  std::optional<Clock::time_point> wake;
  for (int ms = 100; ms < 1100; ++ms) {
    if (wake && *wake <= at(ms)) {
      const Step woken = core.step(*wake);
      if (!actions(woken).empty()) drawn.push_back(*wake);
      wake = woken.wakeAt;
    }
    const Step step = core.step(at(ms), {Message(key(std::to_string(ms)))});  // every frame new
    if (!actions(step).empty()) drawn.push_back(at(ms));
    wake = step.wakeAt;
  }
  EXPECT_LE(drawn.size(), 61U);
  EXPECT_GE(drawn.size(), 55U) << "held frames are drawn when due, not dropped";
  for (std::size_t i = 1; i < drawn.size(); ++i) {
    EXPECT_GE(drawn[i] - drawn[i - 1], std::chrono::nanoseconds(16'666'666)) << "frame " << i;
  }
  EXPECT_EQ(core.stats().updates, 1000U);
  EXPECT_LE(core.stats().views, core.stats().frames + 1);
}

// Everything waiting is handed to Update first; View runs once, for the
// frame. A step in which nothing reached Update calls View not at all.
TEST(CorePacing, ViewRunsOncePerFrameNotPerMessage) {
  Recorder model;
  Core core(model);
  (void)core.start(at(0), std::nullopt);
  std::vector<Event> burst;
  for (const char* k : {"a", "b", "c", "d", "e", "f"}) burst.emplace_back(Message(key(k)));
  EXPECT_EQ(actions(core.step(at(500), std::move(burst))), Texts{"draw f"});
  EXPECT_EQ(model.seen->messages.size(), 6U);
  EXPECT_EQ(model.seen->views, 2) << "the first frame and this one";
  (void)core.step(at(1000));
  EXPECT_EQ(model.seen->views, 2) << "no message, no View";
}

// A frame equal to the last one is handed over all the same: what is on the
// screen is the frame writer's to know (it writes nothing for it, see the
// frame writer's tests), and the core keeps no copy of any frame. It still
// was a frame's work, so the next change waits for its interval like any
// other.
TEST(CorePacing, AnUnchangedFrameIsHandedOverAndPacedLikeAnyOther) {
  Recorder model;
  Core core(model);
  (void)core.start(at(0), std::nullopt);
  EXPECT_EQ(actions(core.step(at(100), {Message(key("a"))})), Texts{"draw a"});
  EXPECT_EQ(actions(core.step(at(200), {Message(key("a"))})), Texts{"draw a"}) << "the same frame";
  EXPECT_EQ(model.seen->views, 3);
  const Step held = core.step(at(205), {Message(key("b"))});
  EXPECT_TRUE(actions(held).empty());
  ASSERT_TRUE(held.wakeAt);
  EXPECT_EQ(actions(core.step(*held.wakeAt)), Texts{"draw b"});
}

// ---- timers ------------------------------------------------------------------------

TEST(CoreTimers, DeliverInDeadlineOrderThenTheOrderMadeAndNeverWhenCancelled) {
  Recorder model;
  model.init = [] {
    Effect never = after(50ms, std::string("never"));
    never.timer().cancel();
    return batch({after(300ms, std::string("third")), after(100ms, std::string("first")), never,
                  after(100ms, std::string("second")), after(300ms, std::string("fourth"))});
  };
  Core core(model);
  Step step = core.start(at(0), std::nullopt);
  ASSERT_TRUE(step.wakeAt);
  EXPECT_EQ(*step.wakeAt, at(100)) << "a cancelled timer is no deadline";
  step = core.step(at(100));
  EXPECT_EQ(model.seen->messages, (Texts{"first", "second"}));
  ASSERT_TRUE(step.wakeAt);
  EXPECT_EQ(*step.wakeAt, at(300));
  step = core.step(at(299));
  EXPECT_EQ(model.seen->messages.size(), 2U) << "not yet";
  (void)core.step(at(450));
  EXPECT_EQ(model.seen->messages, (Texts{"first", "second", "third", "fourth"}));
}

TEST(CoreTimers, NoneAfterTheEnd) {
  Recorder model;
  TimerHandle pending;
  model.react = [&pending](const Message& message) -> Effect {
    if (describe(message) == "t") {
      Effect timer = after(50ms, std::string("late"));
      pending = timer.timer();
      return timer;
    }
    if (describe(message) == "q") return quit();
    return {};
  };
  Core core(model);
  (void)core.start(at(0), std::nullopt);
  (void)core.step(at(100), {Message(key("t"))});
  const Step quitting = core.step(at(110), {Message(key("q"))});
  EXPECT_FALSE(quitting.finished) << "the quit effect is delivered in the next step";
  ASSERT_TRUE(quitting.wakeAt);
  EXPECT_EQ(*quitting.wakeAt, at(110)) << "at once";
  const Step last = core.step(at(111));
  EXPECT_TRUE(last.finished);
  EXPECT_TRUE(pending.cancelled()) << "the run cancels what it leaves";
  const Step after = core.step(at(1000));
  EXPECT_TRUE(after.finished);
  EXPECT_TRUE(actions(after).empty());
  EXPECT_EQ(model.seen->messages, (Texts{"t", "q"})) << "the quit and the timer never reach Update";
}

// A timer already due when its step begins is cancelled by what comes
// before it in that step: a message that cancels it, or the end of the run.
// Either way it delivers nothing and its handle reads as cancelled.
TEST(CoreTimers, ADueTimerStoppedEarlierInItsStepDeliversNothing) {
  Recorder model;
  TimerHandle second;
  TimerHandle late;
  model.init = [&second] {
    Effect b = after(50ms, std::string("b"));
    second = b.timer();
    return batch({after(50ms, std::string("a")), b});
  };
  model.react = [&second, &late](const Message& message) -> Effect {
    if (describe(message) == "a") second.cancel();
    if (describe(message) == "t") {
      Effect timer = after(50ms, std::string("late"));
      late = timer.timer();
      return batch({timer, quit()});  // the quit comes first in the next step
    }
    return {};
  };
  Core core(model);
  (void)core.start(at(0), std::nullopt);
  (void)core.step(at(60));
  EXPECT_EQ(model.seen->messages, (Texts{"a"})) << "b was cancelled by a, due in the same step";
  EXPECT_TRUE(second.cancelled());
  (void)core.step(at(100), {Message(key("t"))});
  const Step last = core.step(at(200));
  EXPECT_TRUE(last.finished);
  EXPECT_TRUE(late.cancelled()) << "due, but left when the run ended";
  EXPECT_EQ(model.seen->messages, (Texts{"a", "t"}));
}

// ---- holds -----------------------------------------------------------------------------

// The first frame waits for what Init asked for (the switch to the
// alternate screen) and for the size, and then is drawn whole.
TEST(CoreHolds, TheFirstFrameWaitsForInitsEffectAndTheSize) {
  Recorder model;
  model.init = [] { return enterAltScreen(); };
  Core core(model);
  Step step = core.start(at(0), WindowSizeEvent{80, 24});
  EXPECT_TRUE(actions(step).empty());
  ASSERT_TRUE(step.wakeAt);
  EXPECT_EQ(*step.wakeAt, at(0)) << "what Init delivers at once comes next, after a look at the input";
  step = core.step(at(0.1));
  EXPECT_EQ(actions(step), (Texts{"alt", "resize 80x24", "draw! size 80x24"}));
  EXPECT_EQ(model.seen->views, 1) << "no View for the frame nobody saw";
}

TEST(CoreHolds, TheFirstFrameWaitsForAnInitTaskAtMostASecond) {
  for (const bool answers : {true, false}) {
    SCOPED_TRACE(answers ? "the task answers" : "the task is slow");
    Recorder model;
    model.init = [] { return Effect([] { return Message(std::string("ready")); }); };
    Core core(model);
    Step step = core.start(at(0), std::nullopt);
    EXPECT_EQ(actions(step), Texts{"start 1"});
    ASSERT_TRUE(step.wakeAt);
    EXPECT_EQ(*step.wakeAt, at(1000));
    if (answers) {
      EXPECT_EQ(actions(core.step(at(3), {TaskFinished{1, runTask(step, 1)}})), Texts{"draw ready"});
    } else {
      EXPECT_TRUE(actions(core.step(at(999))).empty());
      EXPECT_EQ(actions(core.step(at(1000))), Texts{"draw start"});
    }
  }
}

// The frame of a key that started a task waits for the task's message, at
// most the task hold, so a result that comes at once is drawn once, with it.
TEST(CoreHolds, AKeysFrameWaitsForItsTaskOnlyTheHold) {
  for (const bool quick : {true, false}) {
    SCOPED_TRACE(quick ? "the task answers in 1 ms" : "the task takes longer than the hold");
    Recorder model;
    model.react = [](const Message& message) -> Effect {
      if (describe(message) == "t") return [] { return Message(std::string("done")); };
      return {};
    };
    Core core(model);
    (void)core.start(at(0), std::nullopt);
    const Step step = core.step(at(100), {Message(key("t"))});
    EXPECT_EQ(actions(step), Texts{"start 1"}) << "no frame yet";
    ASSERT_TRUE(step.wakeAt);
    EXPECT_EQ(*step.wakeAt, at(104));
    if (quick) {
      EXPECT_EQ(actions(core.step(at(101), {TaskFinished{1, runTask(step, 1)}})), Texts{"draw done"});
      EXPECT_EQ(model.seen->views, 2) << "the key's frame was never made";
    } else {
      EXPECT_EQ(actions(core.step(at(104))), Texts{"draw t"});
      EXPECT_EQ(actions(core.step(at(200), {TaskFinished{1, runTask(step, 1)}})), Texts{"draw done"});
    }
  }
}

// A message an effect delivers at once (a spinner's first tick, a quit) is
// handled in the next step; the frame waits for it rather than be replaced
// at once, unless such messages keep coming for a whole interval.
TEST(CoreHolds, AFrameWaitsForMessagesDeliveredAtOnce) {
  Recorder model;
  model.react = [](const Message& message) -> Effect {
    const std::string name = describe(message);
    if (name == "s") return loop::message(std::string("tick"));
    if (name == "loop" || name == "again") return loop::message(std::string("again"));
    return {};
  };
  Core core(model);
  (void)core.start(at(0), std::nullopt);
  Step step = core.step(at(100), {Message(key("s"))});
  EXPECT_TRUE(actions(step).empty());
  ASSERT_TRUE(step.wakeAt);
  EXPECT_EQ(*step.wakeAt, at(100));
  EXPECT_EQ(actions(core.step(at(100.1))), Texts{"draw tick"}) << "one frame, with the tick";
  EXPECT_EQ(model.seen->views, 2);

  step = core.step(at(200), {Message(key("loop"))});
  double t = 200;
  int frames = 0;
  while (t < 240) {
    t += 1;
    step = core.step(at(t));
    frames += static_cast<int>(actions(step).size());
  }
  EXPECT_GE(frames, 1) << "an endless chain does not keep the screen from changing";
}

TEST(CoreHolds, ALostScreenIsDrawnWholeEvenUnchanged) {
  Recorder model;
  Core core(model);
  (void)core.start(at(0), std::nullopt);
  EXPECT_EQ(actions(core.step(at(100), {ScreenLost{}})), Texts{"draw! start"});
}

// ---- tasks and keys ------------------------------------------------------------------------

// "r" starts a rematch keyed "filter", "o" an unkeyed task, "c" cancels the
// key. Each task yields its name.
Recorder keyedModel() {
  Recorder model;
  auto made = std::make_shared<int>(0);
  model.react = [made](const Message& message) -> Effect {
    const std::string name = describe(message);
    if (name == "r") {
      const std::string result = "match " + std::to_string(++*made);
      return keyedTask("filter", [result](const work::StopToken&) { return Message(result); });
    }
    if (name == "o") return [] { return Message(std::string("other")); };
    if (name == "c") return cancelTask("filter");
    return {};
  };
  return model;
}

TEST(CoreTasks, ATaskSupersededInTheStepThatMadeItNeverStarts) {
  Recorder model = keyedModel();
  Core core(model);
  (void)core.start(at(0), std::nullopt);
  const Step step =
      core.step(at(100), {Message(key("r")), Message(key("o")), Message(key("r")), Message(key("r"))});
  EXPECT_EQ(actions(step), (Texts{"start 2", "start 4"})) << "only the newest of the key, and the other";
  EXPECT_EQ(core.stats().tasks, 4U);
  EXPECT_EQ(core.stats().tasksStarted, 2U);
  EXPECT_EQ(core.stats().tasksSuperseded, 2U);
  EXPECT_EQ(core.stats().tasksDropped, 2U);
}

// A running task that a newer one supersedes is asked to stop, and what it
// yields is never delivered, even when it comes after the newer one's.
TEST(CoreTasks, ASupersededTasksMessageIsNeverDelivered) {
  Recorder model = keyedModel();
  Core core(model);
  (void)core.start(at(0), std::nullopt);
  const Step first = core.step(at(100), {Message(key("r"))});
  ASSERT_EQ(actions(first), Texts{"start 1"});
  const Step second = core.step(at(101), {Message(key("r"))});
  EXPECT_EQ(actions(second), (Texts{"start 2", "stop 1"}));
  (void)core.step(at(102), {TaskFinished{2, runTask(second, 2)}, TaskFinished{1, runTask(first, 1)}});
  EXPECT_EQ(model.seen->messages, (Texts{"r", "r", "match 2"}));
  EXPECT_EQ(core.stats().tasksCompleted, 1U);

  const Step third = core.step(at(200), {Message(key("r")), Message(key("o"))});
  EXPECT_EQ(actions(third), (Texts{"start 3", "start 4"}));
  EXPECT_EQ(actions(core.step(at(201), {Message(key("c"))})), Texts{"stop 3"}) << "cancelled by key";
  EXPECT_TRUE(actions(core.step(at(202), {Message(key("c"))})).empty()) << "nothing left of the key";
  (void)core.step(at(300), {TaskFinished{3, runTask(third, 3)}, TaskFinished{4, runTask(third, 4)}});
  EXPECT_EQ(model.seen->messages.back(), "other") << "the unkeyed task is untouched";
  EXPECT_EQ(std::count(model.seen->messages.begin(), model.seen->messages.end(), "match 3"), 0);
}

// A burst of rematches in separate steps keeps the one hold of the first:
// each newer task takes the place of the one it supersedes, so the frame is
// not held past the hold however fast the keys come.
TEST(CoreTasks, SupersedingKeepsTheHoldItFound) {
  Recorder model = keyedModel();
  Core core(model);
  (void)core.start(at(0), std::nullopt);
  Step step = core.step(at(100), {Message(key("r"))});
  ASSERT_TRUE(step.wakeAt);
  EXPECT_EQ(*step.wakeAt, at(104));
  step = core.step(at(102), {Message(key("r"))});
  ASSERT_TRUE(step.wakeAt);
  EXPECT_EQ(*step.wakeAt, at(104)) << "the hold is not lengthened";
  EXPECT_EQ(actions(core.step(at(103), {TaskFinished{2, runTask(step, 2)}})), Texts{"draw match 2"})
      << "the newest task's end releases the frame";
}

// ---- the model ---------------------------------------------------------------------------

// Counts what happens to it: a model the loop updates where it is held is
// never moved or copied for a message, and its Update (the program's own
// way in) is not called at all.
struct Counts {
  int moves = 0;
  int copies = 0;
  int inPlace = 0;
  int byValue = 0;
};

template <bool InPlace>
struct Counted {
  std::shared_ptr<Counts> counts = std::make_shared<Counts>();
  std::string last = "start";

  Counted() = default;
  Counted(const Counted& other) : counts(other.counts), last(other.last) { ++counts->copies; }
  Counted(Counted&& other) noexcept : counts(std::move(other.counts)), last(std::move(other.last)) {
    ++counts->moves;
  }
  Counted& operator=(const Counted& other) {
    if (this == &other) return *this;
    counts = other.counts;
    last = other.last;
    ++counts->copies;
    return *this;
  }
  Counted& operator=(Counted&& other) noexcept {
    counts = std::move(other.counts);
    last = std::move(other.last);
    ++counts->moves;
    return *this;
  }
  ~Counted() = default;

  Effect Init() { return {}; }  // NOLINT(readability-convert-member-functions-to-static)
  std::pair<Counted, Effect> Update(const Message& message) && {
    ++counts->byValue;
    last = describe(message);
    return {std::move(*this), Effect{}};
  }
  Effect update(const Message& message) requires InPlace {
    ++counts->inPlace;
    last = describe(message);
    return {};
  }
  [[nodiscard]] std::string View() const { return last; }
};

TEST(CoreModel, AModelThatUpdatesInPlaceIsNeverMovedForAMessage) {
  Counted<true> model;
  const auto counts = model.counts;
  Core core(std::move(model));
  (void)core.start(at(0), std::nullopt);
  const Counts before = *counts;
  EXPECT_EQ(actions(core.step(at(100), {Message(key("a")), Message(key("b"))})), Texts{"draw b"});
  EXPECT_EQ(counts->inPlace, 2);
  EXPECT_EQ(counts->byValue, 0);
  EXPECT_EQ(counts->moves, before.moves) << "no move out and back";
  EXPECT_EQ(counts->copies, before.copies);
}

TEST(CoreModel, AModelWithUpdateAloneStillRuns) {
  Counted<false> model;
  const auto counts = model.counts;
  Core core(std::move(model));
  (void)core.start(at(0), std::nullopt);
  EXPECT_EQ(actions(core.step(at(100), {Message(key("a"))})), Texts{"draw a"});
  EXPECT_EQ(counts->byValue, 1);
  EXPECT_EQ(counts->copies, 0) << "moved, never copied";
}

// ---- the end of a run -----------------------------------------------------------------------

// Quit: the final frame (View called for it, drawn whatever the pacer
// says), then the tasks still out are stopped; nothing comes after.
TEST(CoreEnd, QuitDrawsTheFinalFrameThenStopsWhatIsLeft) {
  Recorder model = keyedModel();
  model.react = [inner = model.react](const Message& message) -> Effect {
    if (describe(message) == "q") return quit();
    return inner(message);
  };
  Core core(model);
  (void)core.start(at(0), std::nullopt);
  (void)core.step(at(100), {Message(key("r")), Message(key("o"))});
  (void)core.step(at(105));  // the hold ran out: the frame of "o"
  const Step quitting = core.step(at(106), {Message(key("x")), Message(key("q")), Message(key("y"))});
  EXPECT_TRUE(actions(quitting).empty()) << "within the interval of the last frame";
  const int views = model.seen->views;
  const Step last = core.step(at(107), {Message(key("z"))});
  EXPECT_EQ(actions(last), (Texts{"draw y", "stop 1", "stop 2"})) << "the final frame is not held";
  EXPECT_TRUE(last.finished);
  EXPECT_EQ(model.seen->views, views + 1);
  EXPECT_EQ(model.seen->messages.back(), "y") << "nothing after the quit reaches Update";
  EXPECT_EQ(core.stats().tasksAbandoned, 2U);
  EXPECT_TRUE(core.outcome().error.empty());
  EXPECT_FALSE(core.outcome().fault);
  EXPECT_TRUE(actions(core.step(at(200), {TaskFinished{1, {}}, Message(key("z"))})).empty());
}

// A fault, a task's fault or an error ends the run without a final frame.
TEST(CoreEnd, AFaultOrAnErrorEndsWithoutAFinalFrame) {
  struct Case {
    std::string name;
    std::vector<Event> events;
    std::string error;
    std::string faultOrigin;
  };
  std::vector<Case> cases;
  cases.push_back({"Update throws", {Message(key("boom"))}, "", "Update"});
  cases.push_back({"a task threw",
                   {TaskFailed{7, Fault{.text = "bad", .type = "x", .origin = "an effect", .stack = {}}}},
                   "",
                   "an effect"});
  cases.push_back({"the input failed", {RunFailed{"could not decode rune"}}, "could not decode rune", ""});
  for (Case& c : cases) {
    SCOPED_TRACE(c.name);
    Recorder model;
    model.react = [](const Message& message) -> Effect {
      if (describe(message) == "boom") throw std::runtime_error("boom");
      return {};
    };
    Core core(model);
    (void)core.start(at(0), std::nullopt);
    const int views = model.seen->views;
    const Step last = core.step(at(100), std::move(c.events));
    EXPECT_TRUE(last.finished);
    EXPECT_TRUE(actions(last).empty()) << "no final frame";
    EXPECT_EQ(model.seen->views, views);
    EXPECT_EQ(core.outcome().error, c.error);
    ASSERT_EQ(core.outcome().fault.has_value(), !c.faultOrigin.empty());
    if (core.outcome().fault) {
      EXPECT_EQ(core.outcome().fault->origin, c.faultOrigin);
    }
  }
}

TEST(CoreEnd, AFaultInTheFinalViewIsReportedAsOne) {
  struct Breaking {
    std::shared_ptr<bool> broken = std::make_shared<bool>(false);
    // A member because the core calls it on the model.
    // NOLINTNEXTLINE(readability-convert-member-functions-to-static)
    Effect Init() { return {}; }
    std::pair<Breaking, Effect> Update(const Message&) && {
      Effect none;
      return {std::move(*this), std::move(none)};
    }
    [[nodiscard]] std::string View() const {
      if (*broken) throw std::logic_error("no view");
      return "ok";
    }
  };
  Breaking model;
  Core core(model);
  EXPECT_EQ(actions(core.start(at(0), std::nullopt)), Texts{"draw ok"});
  *model.broken = true;
  const Step last = core.step(at(100), {Message(QuitMessage{})});
  EXPECT_TRUE(last.finished);
  EXPECT_TRUE(actions(last).empty());
  ASSERT_TRUE(core.outcome().fault);
  EXPECT_EQ(core.outcome().fault->origin, "View");
  EXPECT_EQ(core.outcome().fault->text, "no view");
}

}  // namespace
}  // namespace vantor::loop
