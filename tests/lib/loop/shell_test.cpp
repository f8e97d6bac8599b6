// The event loop's shell through a fake terminal port: keys split across
// reads and the escape wait, hang-ups, a continue after a stop, a terminal
// that stops reading, failed writes, resizes and timers, all on the port's
// own clock, so every deadline is exact and nothing sleeps.

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstddef>
#include <functional>
#include <future>
#include <memory>
#include <new>
#include <random>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include <vantor/loop/event_loop.hpp>
#include <vantor/loop/fake_port.hpp>
#include <vantor/loop/key.hpp>
#include <vantor/loop/message.hpp>

#include "visible.hpp"

namespace vantor::loop {
namespace {

using namespace std::chrono_literals;
using vantor::test_support::visible;

std::size_t countOf(std::string_view text, std::string_view part) {
  std::size_t count = 0;
  for (std::size_t at = text.find(part); at != std::string_view::npos; at = text.find(part, at + 1)) ++count;
  return count;
}

struct Tick {
  std::string name;
};

// Logs what Update sees with the port's time ("key:down@120"); "q" quits,
// "!" finds no memory.
struct ShellModel {
  std::shared_ptr<std::vector<std::string>> log = std::make_shared<std::vector<std::string>>();
  FakePort* port = nullptr;
  std::function<Effect()> init;
  std::string typed;

  Effect Init() { return init ? init() : Effect{}; }
  std::pair<ShellModel, Effect> Update(const Message& message) && {
    std::string what = "other";
    Effect effect;
    if (const auto* key = message.as<KeyEvent>()) {
      what = "key:" + keyName(*key);
      typed += keyName(*key);
      if (keyName(*key) == "q") effect = quit();
      if (keyName(*key) == "!") throw std::bad_alloc();
    } else if (const auto* size = message.as<WindowSizeEvent>()) {
      what = "size:" + std::to_string(size->width) + "x" + std::to_string(size->height);
    } else if (const auto* tick = message.as<Tick>()) {
      what = "tick:" + tick->name;
    } else if (message.is<EnterAltScreenMessage>()) {
      what = "alt";
    }
    log->push_back(
        what + "@" +
        std::to_string(std::chrono::duration_cast<std::chrono::milliseconds>(port->elapsed()).count()));
    return {std::move(*this), std::move(effect)};
  }
  [[nodiscard]] std::string View() const { return "keys:" + typed; }
};

struct ShellCase {
  const char* name;
  std::function<void(FakePort&)> script;
  // What Update saw, with the port's time in milliseconds; empty: `check`
  // says what matters.
  std::vector<std::string> seen{};
  std::string error{};  // the run's
  std::function<void(const FakePort&, const std::vector<std::string>&)> check{};
  FakePort::Settings settings{};
  std::function<Effect()> init{};
  Options options{.handleSignals = false};
};

void PrintTo(const ShellCase& c, std::ostream* os) { *os << c.name; }

class Shell : public ::testing::TestWithParam<ShellCase> {};

TEST_P(Shell, RunsTheScript) {
  const ShellCase& c = GetParam();
  FakePort port(c.settings);
  c.script(port);
  ShellModel model;
  model.port = &port;
  model.init = c.init;
  const auto log = model.log;
  EventLoop loop(std::move(model), c.options);
  const RunResult result = loop.run(port);
  EXPECT_EQ(result.error, c.error);
  if (!c.seen.empty()) {
    EXPECT_EQ(*log, c.seen);
  }
  if (c.check) c.check(port, *log);
  // Every way out: the cursor back, the main screen, the mode restored.
  EXPECT_FALSE(port.cursorHidden());
  EXPECT_FALSE(port.altScreen());
  EXPECT_TRUE(port.restoredAt().has_value());
}

void terminateAt(FakePort& port, Clock::duration at) { port.signal(at, PortSignal::terminate); }

// A task for Init that ends only once the script lets it go, on the port's
// clock, so the first frame's hold is what ends the wait. The script makes
// it (it runs before Init) and Init takes it from here.
struct HeldTask {
  std::promise<void> release;
  std::shared_future<void> released = release.get_future().share();
  [[nodiscard]] Effect effect() const {
    return Effect([released = released] {
      released.wait();
      return Message();
    });
  }
};
std::shared_ptr<HeldTask>& heldTask() {
  static std::shared_ptr<HeldTask> task;
  return task;
}

// Forty down-arrows cut in pieces of 1 to 16 bytes, 2 ms apart.
void fortyArrowsInPieces(FakePort& port) {
  std::string arrows;
  for (int i = 0; i < 40; ++i) arrows += "\x1b[B";
  std::mt19937 random(40);
  Clock::duration at = 10ms;
  for (std::size_t from = 0; from < arrows.size(); at += 2ms) {
    const std::size_t length = std::uniform_int_distribution<std::size_t>(1, 16)(random);
    port.type(at, arrows.substr(from, length));
    from += length;
  }
  terminateAt(port, at + 100ms);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, Shell,
    ::testing::Values(
        // ---- keys across reads: only an unfinished sequence waits, 25 ms ----
        ShellCase{.name = "escAloneIsEscOnceTheWaitIsOver",
                  .script =
                      [](FakePort& p) {
                        p.type(100ms, "\x1b");
                        terminateAt(p, 200ms);
                      },
                  .seen = {"size:40x10@0", "key:esc@125"}},
        ShellCase{.name = "escWaitsAsLongAsTheOptionsSay",
                  .script =
                      [](FakePort& p) {
                        p.type(100ms, "\x1b").type(110ms, "[B");
                        terminateAt(p, 200ms);
                      },
                  .seen = {"size:40x10@0", "key:esc@105", "key:[@110", "key:B@110"},
                  .options = {.handleSignals = false, .escapeWait = 5ms}},
        ShellCase{.name = "anArrowSplitAfterItsEsc",
                  .script =
                      [](FakePort& p) {
                        p.type(100ms, "\x1b").type(120ms, "[B");
                        terminateAt(p, 200ms);
                      },
                  .seen = {"size:40x10@0", "key:down@120"}},
        ShellCase{.name = "aCtrlArrowSplitInThree",
                  .script =
                      [](FakePort& p) {
                        p.type(100ms, "j\x1b").type(115ms, "[1;").type(130ms, "5A");
                        terminateAt(p, 200ms);
                      },
                  .seen = {"size:40x10@0", "key:j@100", "key:ctrl+up@130"}},
        ShellCase{.name = "theRestTooLateIsKeysOfItsOwn",
                  .script =
                      [](FakePort& p) {
                        p.type(100ms, "\x1b").type(130ms, "[B");
                        terminateAt(p, 200ms);
                      },
                  .seen = {"size:40x10@0", "key:esc@125", "key:[@130", "key:B@130"}},
        ShellCase{.name = "ss3InTwoWrites",
                  .script =
                      [](FakePort& p) {
                        p.type(100ms, "\x1bO").type(100ms + 1us, "B");
                        terminateAt(p, 200ms);
                      },
                  .seen = {"size:40x10@0", "key:down@100"}},
        ShellCase{.name = "fortyArrowsInPieces",
                  .script = fortyArrowsInPieces,
                  .check =
                      [](const FakePort&, const std::vector<std::string>& seen) {
                        EXPECT_EQ(
                            std::count_if(seen.begin(), seen.end(),
                                          [](const std::string& s) { return s.starts_with("key:down@"); }),
                            40);
                        EXPECT_EQ(seen.size(), 41U) << "the size and forty arrows, nothing else";
                      }},
        ShellCase{.name = "altOnOneCharacter",
                  .script =
                      [](FakePort& p) {
                        p.type(50ms, "\x1bxjjj");
                        terminateAt(p, 100ms);
                      },
                  .seen = {"size:40x10@0", "key:alt+x@50", "key:j@50", "key:j@50", "key:j@50"}},
        ShellCase{.name = "aStringAcrossReadsIsNoKeys",
                  .script =
                      [](FakePort& p) {
                        p.type(50ms, "a\x1b]11;rgb:aa").type(150ms, "aa/aaaa/aaaa\ab");
                        terminateAt(p, 200ms);
                      },
                  .seen = {"size:40x10@0", "key:a@50", "key:b@150"}},
        // ---- ways out ----
        ShellCase{.name = "aHangUpEndsTheRun",
                  .script = [](FakePort& p) { p.hangUp(50ms); },
                  .seen = {"size:40x10@0"},
                  .check =
                      [](const FakePort& port, const std::vector<std::string>&) {
                        EXPECT_EQ(port.restoredAt(), Clock::duration(50ms));
                      }},
        ShellCase{
            .name = "theEndOfAPipeOnlyEndsTheKeys",
            .script =
                [](FakePort& p) {
                  p.type(20ms, "a").hangUp(50ms);
                  terminateAt(p, 300ms);
                },
            .seen = {"size:40x10@0", "key:a@20"},
            .check =
                [](const FakePort& port, const std::vector<std::string>&) {
                  EXPECT_EQ(port.restoredAt(), Clock::duration(300ms));
                },
            .settings = {.columns = 40, .rows = 10, .inputIsTerminal = false, .outputIsTerminal = true}},
        ShellCase{.name = "aFailureToAllocateIsAnErrorNotAFault",
                  .script = [](FakePort& p) { p.type(50ms, "!"); },
                  .seen = {"size:40x10@0"},
                  .error = "out of memory (std::bad_alloc from Update)",
                  .check =
                      [](const FakePort& port, const std::vector<std::string>&) {
                        EXPECT_EQ(port.written().find("Caught panic"), std::string::npos)
                            << visible(port.written());
                      }},
        ShellCase{
            .name = "aWriteThatFailsEndsTheRunWithItsError",
            .script =
                [](FakePort& p) { p.failWrites(50ms, "write: No space left on device").type(60ms, "a"); },
            .seen = {"size:40x10@0", "key:a@60"},
            .error = "write: No space left on device"},
        // ---- a terminal that stops reading ----
        ShellCase{
            .name = "keysAndSignalsAreTakenWhileTheTerminalReadsNothing",
            .script =
                [](FakePort& p) {
                  p.stallOutput(50ms).type(60ms, "abc");
                  terminateAt(p, 100ms);
                },
            .seen = {"size:40x10@0", "key:a@60", "key:b@60", "key:c@60"},
            .check =
                [](const FakePort& port, const std::vector<std::string>&) {
                  ASSERT_TRUE(port.restoredAt().has_value());
                  // The end gives up on the bytes left within its bound.
                  EXPECT_LE(*port.restoredAt(), Clock::duration(100ms + 250ms));
                  EXPECT_GT(port.refused(), 0U);
                }},
        ShellCase{
            .name = "aTerminalBehindAtTheEndGetsTheScreenBackFirst",
            .script =
                [](FakePort& p) {
                  p.stallOutput(50ms, 8).type(60ms, "abc");
                  terminateAt(p, 100ms);
                  p.resumeOutput(200ms);
                },
            .seen = {"alt@0", "size:40x10@0", "key:a@60", "key:b@60", "key:c@60"},
            .check =
                [](const FakePort& port, const std::vector<std::string>&) {
                  // The frame the terminal had begun, cut, then CAN and the
                  // bytes that put the screen back; the final frame never.
                  EXPECT_TRUE(port.written().ends_with("\x18\x1b[?25h\x1b[?1049l"))
                      << visible(port.written());
                  EXPECT_EQ(port.written().find("keys:abc"), std::string::npos) << visible(port.written());
                  EXPECT_EQ(port.restoredAt(), Clock::duration(200ms));
                },
            .init = [] { return enterAltScreen(); }},
        ShellCase{
            .name = "aSignalWhileTheEndWaitsForTheTerminal",
            .script =
                [](FakePort& p) {
                  p.stallOutput(50ms).type(60ms, "a");
                  terminateAt(p, 100ms);
                  p.signal(150ms, PortSignal::interrupt);
                },
            .seen = {"size:40x10@0", "key:a@60"},
            .check =
                [](const FakePort& port, const std::vector<std::string>&) {
                  EXPECT_EQ(port.restoredAt(), Clock::duration(100ms + 250ms));
                }},
        ShellCase{
            .name = "afterAStallOnlyTheNewestFrameIsDrawn",
            .script =
                [](FakePort& p) {
                  p.stallOutput(50ms).type(60ms, "a").type(80ms, "b").type(100ms, "c").resumeOutput(200ms);
                  terminateAt(p, 300ms);
                },
            .seen = {"size:40x10@0", "key:a@60", "key:b@80", "key:c@100"},
            .check =
                [](const FakePort& port, const std::vector<std::string>&) {
                  EXPECT_EQ(countOf(port.written(), "keys:a\r"), 1U) << visible(port.written());
                  EXPECT_EQ(countOf(port.written(), "keys:ab\r"), 0U) << "replaced while it waited";
                  EXPECT_EQ(countOf(port.written(), "keys:abc\r"), 1U);
                  EXPECT_TRUE(port.written().ends_with("\x1b[?25h")) << visible(port.written());
                }},
        ShellCase{
            .name = "aFrameCutByTheTerminalIsFinishedFirst",
            .script =
                [](FakePort& p) {
                  p.stallOutput(50ms, 4).type(60ms, "ab").resumeOutput(100ms);
                  p.at(80ms, [](FakePort& port) {
                    EXPECT_TRUE(port.frameUnfinished()) << "the port was told the frame waits";
                  });
                  terminateAt(p, 200ms);
                },
            .seen = {"size:40x10@0", "key:a@60", "key:b@60"},
            .check =
                [](const FakePort& port, const std::vector<std::string>&) {
                  // The bytes of the frame in order, whole, then the cursor.
                  EXPECT_NE(port.written().find("\r\x1b[2Kkeys:ab\r\x1b[?25h"), std::string::npos)
                      << visible(port.written());
                  EXPECT_FALSE(port.frameUnfinished());
                }},
        // ---- the screen ----
        ShellCase{
            .name = "aContinueRepaintsTheWholeScreen",
            .script =
                [](FakePort& p) {
                  p.type(50ms, "a").signal(100ms, PortSignal::continued);
                  terminateAt(p, 150ms);
                },
            .seen = {"size:40x10@0", "key:a@50"},
            .check =
                [](const FakePort& port, const std::vector<std::string>&) {
                  EXPECT_EQ(countOf(port.written(), "keys:a\r"), 2U) << "drawn again, unchanged";
                }},
        ShellCase{
            .name = "aResizeIsANewSize",
            .script =
                [](FakePort& p) {
                  p.resize(50ms, 60, 20);
                  terminateAt(p, 100ms);
                },
            .seen = {"size:40x10@0", "size:60x20@50"}},
        ShellCase{
            .name = "theFirstFrameWaitsForInitAsLongAsTheOptionsSay",
            .script =
                [](FakePort& p) {
                  auto task = heldTask() = std::make_shared<HeldTask>();
                  p.at(40ms,
                       [](FakePort& port) {
                         EXPECT_EQ(port.written().find("keys:"), std::string::npos)
                             << visible(port.written());
                       })
                      .at(60ms,
                          [](FakePort& port) {
                            EXPECT_NE(port.written().find("keys:"), std::string::npos) << "drawn at 50 ms";
                          })
                      .at(100ms, [task](FakePort&) { task->release.set_value(); });
                  terminateAt(p, 200ms);
                },
            .init = [] { return heldTask()->effect(); },
            .options = {.handleSignals = false, .core = {.firstFrameHold = 50ms}}},
        ShellCase{.name = "aTimerFiresAtItsDeadline",
                  .script = [](FakePort& p) { terminateAt(p, 500ms); },
                  .seen = {"size:40x10@0", "tick:late@100"},
                  .init = [] { return after(100ms, Message(Tick{"late"})); }}),
    [](const auto& param) { return std::string(param.param.name); });

// Messages posted from another thread arrive, each once and in order, among
// the loop's own; one posted before the run waits for it.
TEST(Poster, PostsFromAnotherThreadArriveInOrder) {
  FakePort port({});
  ShellModel model;
  model.port = &port;
  const auto log = model.log;
  EventLoop loop(std::move(model), Options{.handleSignals = false});
  loop.post(Message(Tick{"early"}));
  const Poster poster = loop.poster();
  std::thread streaming([poster] {
    for (int i = 0; i < 100; ++i) poster.post(Message(Tick{std::to_string(i)}));
    poster.post(Message(QuitMessage{}));
  });
  const RunResult result = loop.run(port);
  streaming.join();
  EXPECT_EQ(result.error, "");
  std::vector<std::string> ticks;
  for (const std::string& entry : *log) {
    if (entry.starts_with("tick:")) ticks.push_back(entry.substr(5, entry.find('@') - 5));
  }
  ASSERT_EQ(ticks.size(), 101U);
  EXPECT_EQ(ticks.front(), "early");
  for (int i = 0; i < 100; ++i) EXPECT_EQ(ticks[static_cast<std::size_t>(i) + 1], std::to_string(i));
  // After the run, a post goes nowhere.
  poster.post(Message(Tick{"late"}));
}

}  // namespace
}  // namespace vantor::loop
