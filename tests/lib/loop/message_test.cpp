/*
 * These tests treat effects as plain values: each one is built, inspected for its kind, key, delay
 * or timer handle, and then called by hand, so no loop runs and no time passes. Calling an effect
 * yields a Message, whose content is read with is<T>() and as<T>(). A batch yields a BatchMessage
 * that carries its effects unrun, so a test has to call those in turn to see their values. Copies
 * of a timer share one handle, which is the state that the cancellation test changes.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <string>
#include <vector>

#include <vantor/loop/message.hpp>

namespace vantor::loop {
namespace {

// The value is captured by copy, so the effect can run after this call has returned.
Effect yielding(int value) {
  return [value]() -> Message { return value; };
}

// What the effects of a batch yield, in order.
std::vector<int> yieldsOf(const Effect& effect) {
  const Message message = effect();
  const auto* batchMessage = message.as<BatchMessage>();
  EXPECT_NE(batchMessage, nullptr) << "a batch yields a BatchMessage";
  std::vector<int> values;
  // EXPECT_NE records a failure but carries on, and ASSERT_NE cannot be used in a function that
  // returns a value, so the null pointer is guarded here.
  if (batchMessage != nullptr) {
    for (const Effect& inner : batchMessage->effects) {
      EXPECT_TRUE(static_cast<bool>(inner)) << "absent effects are dropped";
      const Message yielded = inner();
      // A yield that is no int becomes -1 and keeps its place: an int 1 followed by a string gives
      // {1, -1}, which fails against {1, 2} at the right position.
      values.push_back(yielded.is<int>() ? *yielded.as<int>() : -1);
    }
  }
  return values;
}

TEST(Batch, NothingLeftIsNoEffect) {
  EXPECT_FALSE(static_cast<bool>(batch({})));
  EXPECT_FALSE(static_cast<bool>(batch({Effect{}, Effect{}, Effect{}})));
}

TEST(Batch, DropsAbsentEffectsAndKeepsOrder) {
  struct Case {
    std::vector<Effect> effects;
    std::vector<int> yields;
  };
  const std::vector<Case> cases = {
      {{yielding(7)}, {7}},  // one left is still a batch
      {{Effect{}, yielding(3), Effect{}}, {3}},
      {{yielding(1), Effect{}, yielding(2)}, {1, 2}},
      {{yielding(5), yielding(4), yielding(6)}, {5, 4, 6}},
  };
  for (const Case& c : cases) {
    const Effect combined = batch(c.effects);
    // ASSERT ends the test here, so yieldsOf never calls an absent effect.
    ASSERT_TRUE(static_cast<bool>(combined));
    EXPECT_EQ(yieldsOf(combined), c.yields);
  }
}

TEST(Batch, NestedBatchStaysABatchMessage) {
  const Effect outer = batch({batch({yielding(1)}), yielding(2)});
  const Message message = outer();
  const auto* batchMessage = message.as<BatchMessage>();
  ASSERT_NE(batchMessage, nullptr);
  ASSERT_EQ(batchMessage->effects.size(), 2U);
  // The inner batch has one effect, so a flattened result would also have size 2; only this check
  // tells nesting from flattening.
  EXPECT_TRUE(batchMessage->effects[0]().is<BatchMessage>());
}

TEST(Effects, QuitAndAltScreenYieldTheirMessages) {
  // The first call builds the effect and the second runs it.
  EXPECT_TRUE(quit()().is<QuitMessage>());
  EXPECT_FALSE(quit()().is<EnterAltScreenMessage>());
  EXPECT_TRUE(enterAltScreen()().is<EnterAltScreenMessage>());
  EXPECT_FALSE(enterAltScreen()().is<QuitMessage>());
}

TEST(Effects, KindsAndWhatTheyYieldWithoutALoop) {
  using Kind = Effect::Kind;
  const std::function<Message()> empty;
  EXPECT_EQ(Effect{}.kind(), Kind::none);
  EXPECT_EQ(Effect(empty).kind(), Kind::none) << "an empty callable is no effect";
  EXPECT_EQ(message(Message{}).kind(), Kind::none);
  EXPECT_FALSE(Effect{});

  const Effect task = [] { return std::string("done"); };  // a lambda converts to a task
  EXPECT_EQ(task.kind(), Kind::task);
  EXPECT_EQ(*task().as<std::string>(), "done");

  const Effect now = message(7);
  EXPECT_EQ(now.kind(), Kind::message);
  EXPECT_EQ(*now().as<int>(), 7);
  EXPECT_EQ(now.delay(), Effect::Duration::zero());
  EXPECT_FALSE(now.timer()) << "only a timer has a handle";

  const Effect later = after(std::chrono::milliseconds(530), 9);
  EXPECT_EQ(later.kind(), Kind::timer);
  EXPECT_EQ(later.delay(), std::chrono::milliseconds(530));
  EXPECT_EQ(*later().as<int>(), 9) << "fired by hand, without waiting";

  const Effect both = batch({now, later});
  EXPECT_EQ(both.kind(), Kind::batch);
  ASSERT_EQ(both.effects().size(), 2U);
  EXPECT_EQ(both.effects()[1].kind(), Kind::timer);
  EXPECT_TRUE(later.effects().empty());

  EXPECT_EQ(quit().kind(), Kind::message);
  EXPECT_EQ(enterAltScreen().kind(), Kind::message);
}

// A keyed task carries its key and is handed the stop token it is run
// with; a cancel carries the key it supersedes.
TEST(Effects, KeyedTasksAndCancelsCarryTheirKey) {
  using Kind = Effect::Kind;
  const Effect keyed = keyedTask("filter", [](const work::StopToken& stop) {
    return std::string(stop.stopRequested() ? "stopped" : "ran");
  });
  EXPECT_EQ(keyed.kind(), Kind::task);
  EXPECT_EQ(keyed.key(), "filter");
  EXPECT_EQ(*keyed().as<std::string>(), "ran") << "by hand: a token never stopped";
  const work::StopSource source;
  // The stop is requested before the run, so "stopped" can only come from the token handed to
  // run().
  source.request();
  EXPECT_EQ(*keyed.run(source.token()).as<std::string>(), "stopped");

  const Effect plain = [] { return 1; };
  EXPECT_EQ(plain.key(), "") << "a task of no key";
  // This callable takes no token, so even a stopped one leaves its result at 1.
  EXPECT_EQ(*plain.run(source.token()).as<int>(), 1);
  EXPECT_EQ(keyedTask("filter", {}).kind(), Kind::none) << "an empty task is no effect";

  const Effect cancel = cancelTask("filter");
  EXPECT_EQ(cancel.kind(), Kind::cancel);
  EXPECT_EQ(cancel.key(), "filter");
  // Run by hand, a cancel yields an empty message; what it carries is its kind and key.
  EXPECT_TRUE(cancel().empty());
  EXPECT_EQ(cancelTask("").kind(), Kind::none);
  EXPECT_EQ(message(3).key(), "");
}

TEST(Effects, ACancelledTimerYieldsNothingInEveryCopy) {
  const Effect timer = after(std::chrono::seconds(1), 1);
  const Effect copy = timer;  // NOLINT(performance-unnecessary-copy-initialization): copies share the handle
  // The batch is built before the cancel, so the later check on its effect shows that it shares
  // the handle too.
  const Effect inBatch = batch({timer});
  EXPECT_EQ(copy.timer(), timer.timer());
  // Handles compare by identity: an equal delay and value still give a different timer.
  EXPECT_NE(after(std::chrono::seconds(1), 1).timer(), timer.timer()) << "each timer has a handle of its own";
  EXPECT_FALSE(timer.timer().cancelled());
  copy.timer().cancel();
  EXPECT_TRUE(timer.timer().cancelled());
  EXPECT_TRUE(timer().empty());
  EXPECT_TRUE(inBatch.effects()[0]().empty());
  copy.timer().cancel();  // again: nothing more happens

  const TimerHandle none;
  EXPECT_FALSE(none);
  EXPECT_TRUE(none.cancelled()) << "a handle of no timer has nothing to deliver";
  none.cancel();
}

TEST(MessageValue, HoldsOneTypedValue) {
  const Message none;
  EXPECT_TRUE(none.empty());
  EXPECT_EQ(none.as<int>(), nullptr);

  const Message size = WindowSizeEvent{80, 24};
  EXPECT_FALSE(size.empty());
  ASSERT_TRUE(size.is<WindowSizeEvent>());
  EXPECT_EQ(size.as<WindowSizeEvent>()->width, 80);
  EXPECT_EQ(size.as<WindowSizeEvent>()->height, 24);
  // A request for a type other than the one held gives null, not a conversion.
  EXPECT_EQ(size.as<int>(), nullptr);

  const Message text = std::string("hello");
  ASSERT_TRUE(text.is<std::string>());
  EXPECT_EQ(*text.as<std::string>(), "hello");
}

}  // namespace
}  // namespace vantor::loop
