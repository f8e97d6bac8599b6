// The picker run by the loop's core with the picker's own loop options, the
// tasks run by hand: a key's frame is drawn in the step that took the key,
// before its matches are made, and the matches in the frame after they come.

#include "picker.hpp"

#include <unistd.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include <vantor/loop/core.hpp>
#include <vantor/loop/key.hpp>
#include <vantor/work/pool.hpp>

namespace pick {
namespace {

namespace loop = vantor::loop;

// The loop updates the picker where it is held, moving none per message.
static_assert(loop::InPlaceModel<Picker>);
static_assert(loop::FramedModel<Picker>);

struct Driven {
  std::vector<loop::StartTask> pending;  // started by the core, not run yet
  std::vector<std::string> frames;       // the frames drawn, in order
};

void take(const loop::Step& step, Driven& run) {
  for (const loop::Action& action : step.actions) {
    if (const auto* start = std::get_if<loop::StartTask>(&action)) run.pending.push_back(*start);
    if (const auto* draw = std::get_if<loop::Draw>(&action)) run.frames.push_back(draw->frame.text());
  }
}

// Runs the pending tasks on this thread and hands their ends to the core.
std::vector<loop::Event> finish(Driven& run) {
  std::vector<loop::Event> events;
  for (const loop::StartTask& task : run.pending) {
    events.emplace_back(
        loop::TaskFinished{.id = task.id, .message = task.task.run(vantor::work::StopToken())});
  }
  run.pending.clear();
  return events;
}

bool holds(const std::string& frame, const std::string& text) {
  return frame.find(text) != std::string::npos;
}

TEST(PickerLoop, AKeysFrameComesBeforeItsMatches) {
  // Enough lines that their ranking is not made on the update thread, in
  // a file of no name.
  char path[] = "/tmp/vantor-pick-loop-XXXXXX";
  const int file = ::mkstemp(path);
  ASSERT_GE(file, 0);
  ::unlink(path);
  std::string input;
  for (int i = 0; i < 8000; ++i) {
    input += std::string(i % 2 == 0 ? "even" : "odd") + " line " + std::to_string(i) +
             " of the input, long enough to count\n";
  }
  ASSERT_EQ(::write(file, input.data(), input.size()), static_cast<ssize_t>(input.size()));
  ASSERT_EQ(::lseek(file, 0, SEEK_SET), 0);

  auto outcome = std::make_shared<Outcome>();
  const loop::Options options = loopOptions();
  EXPECT_EQ(options.core.taskFrameHold.count(), 0) << "no frame waits for a task";
  loop::Core core(Picker(vantor::style::Output{}, std::make_shared<LineReader>(file), "", outcome),
                  options.core);
  auto now = loop::Clock::now();
  Driven run;
  take(core.start(now, loop::WindowSizeEvent{.width = 80, .height = 24}), run);
  // Every line read and shown.
  for (int round = 0; round < 10 && (run.frames.empty() || !holds(run.frames.back(), "8000 lines"));
       ++round) {
    now += std::chrono::milliseconds(100);
    take(core.step(now, finish(run)), run);
  }
  ASSERT_FALSE(run.frames.empty());
  ASSERT_TRUE(holds(run.frames.back(), "8000 lines")) << run.frames.back();
  ASSERT_TRUE(run.pending.empty() || run.pending.size() == 1);  // at most the read that finds the end
  (void)finish(run);

  run.frames.clear();
  now += std::chrono::seconds(1);
  take(core.step(now, {loop::Message(loop::KeyEvent{.kind = loop::KeyKind::characters, .characters = "v"})}),
       run);
  ASSERT_EQ(run.pending.size(), 1U) << "the ranking, started";
  ASSERT_EQ(run.frames.size(), 1U) << "drawn in the same step";
  EXPECT_TRUE(holds(run.frames[0], "Filter: v")) << run.frames[0];
  EXPECT_TRUE(holds(run.frames[0], "8000 lines")) << "over the old matches: " << run.frames[0];

  now += std::chrono::milliseconds(100);
  take(core.step(now, finish(run)), run);
  ASSERT_EQ(run.frames.size(), 2U);
  EXPECT_TRUE(holds(run.frames[1], "4000 lines")) << run.frames[1];

  // Typed again, the kept matches come in the key's own frame, with no task.
  now += std::chrono::seconds(1);
  take(core.step(now, {loop::Message(loop::KeyEvent{.kind = loop::KeyKind::backspace, .characters = {}})}),
       run);
  now += std::chrono::milliseconds(100);
  take(core.step(now, finish(run)), run);
  now += std::chrono::seconds(1);
  run.frames.clear();
  take(core.step(now, {loop::Message(loop::KeyEvent{.kind = loop::KeyKind::characters, .characters = "v"})}),
       run);
  EXPECT_TRUE(run.pending.empty());
  ASSERT_EQ(run.frames.size(), 1U);
  EXPECT_TRUE(holds(run.frames[0], "Filter: v") && holds(run.frames[0], "4000 lines")) << run.frames[0];
  ::close(file);
}

}  // namespace
}  // namespace pick
