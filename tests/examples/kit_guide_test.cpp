// A program tested as docs/KIT.md shows it: its Update fed by hand, its
// effects run here and now, and a whole run on the fake terminal port.

#include <chrono>
#include <string>
#include <utility>

#include <gtest/gtest.h>

#include <vantor/loop/event_loop.hpp>
#include <vantor/loop/fake_port.hpp>
#include <vantor/loop/key.hpp>
#include <vantor/loop/message.hpp>

namespace {

using namespace vantor;
using namespace std::chrono_literals;

struct Tick {};

// Keeps the keys typed, and counts the seconds once "t" starts a timer.
struct Counter {
  std::string typed;
  int ticks = 0;

  static loop::Effect Init() { return loop::enterAltScreen(); }
  std::pair<Counter, loop::Effect> Update(const loop::Message& msg) && {
    loop::Effect effect;
    if (const auto* key = msg.as<loop::KeyEvent>()) {
      if (loop::sameKey(*key, loop::parseKey("q"))) return {std::move(*this), loop::quit()};
      if (loop::sameKey(*key, loop::parseKey("t"))) effect = loop::after(1s, Tick{});
      typed += loop::keyName(*key);
    } else if (msg.is<Tick>()) {
      ++ticks;
      effect = loop::after(1s, Tick{});  // the next second
    }
    return {std::move(*this), std::move(effect)};
  }
  [[nodiscard]] std::string View() const { return "typed " + typed + ", ticks " + std::to_string(ticks); }
};

TEST(KitGuide, UpdateByHand) {
  auto [counter, effect] =
      Counter{}.Update(loop::KeyEvent{.kind = loop::KeyKind::characters, .characters = "t"});
  EXPECT_EQ(counter.typed, "t");
  ASSERT_EQ(effect.kind(), loop::Effect::Kind::timer);
  EXPECT_EQ(effect.delay(), std::chrono::steady_clock::duration(1s));
  // A timer's message, here and now, without waiting for it.
  auto [next, again] = std::move(counter).Update(effect());
  EXPECT_EQ(next.ticks, 1);
  EXPECT_EQ(again.kind(), loop::Effect::Kind::timer);
}

TEST(KitGuide, AWholeRunOnTheFakePort) {
  loop::FakePort port({.columns = 40, .rows = 5});
  port.type(10ms, "ab").type(20ms, "t").type(3500ms, "q");  // the port's own clock: no test waits
  loop::EventLoop program(Counter{}, loop::Options{.handleSignals = false});
  const loop::RunResult result = program.run(port);
  EXPECT_EQ(result.error, "");
  EXPECT_NE(port.written().find("typed abt, ticks 3"), std::string::npos) << "three seconds after the t";
  EXPECT_FALSE(port.altScreen()) << "the screen given back";
  EXPECT_TRUE(port.restoredAt().has_value()) << "the terminal's mode put back";
}

}  // namespace
