// The event loop driven through a pseudo-terminal with a small test model.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>
#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <csignal>
#include <cstdlib>
#include <exception>
#include <functional>
#include <future>
#include <memory>
#include <mutex>
#include <stdexcept>
#include <string>
#include <string_view>
#include <thread>
#include <utility>
#include <vector>

#include <vantor/loop/event_loop.hpp>
#include <vantor/loop/key.hpp>
#include <vantor/loop/message.hpp>

#include "pty.hpp"
#include "thread_count.hpp"
#include "visible.hpp"

namespace vantor::loop {

// Outside the anonymous namespace and not inlined, so the function has a
// name in the stack of a fault report.
namespace probe {
[[gnu::noinline]] void raiseTheFault(const std::string& text) { throw std::runtime_error(text); }
}  // namespace probe

namespace {

using namespace std::chrono_literals;
// Only a guard against hanging: every wait ends as soon as its condition holds.
constexpr auto kPatience = 20s;

using vantor::test_support::visible;

std::size_t countOf(std::string_view text, std::string_view part) {
  std::size_t count = 0;
  for (std::size_t at = text.find(part); at != std::string_view::npos; at = text.find(part, at + 1)) {
    ++count;
  }
  return count;
}

// The harness's pseudo-terminal, its output side drained into a string by a
// thread. Output processing is switched off so the bytes the loop writes are
// the bytes read here.
class Pty {
 public:
  Pty() : terminal_({.rows = 10, .columns = 40, .outputProcessing = false}) {
    drain_ = std::thread([this] {
      char buffer[512];
      for (;;) {
        const ssize_t n = ::read(terminal_.master(), buffer, sizeof buffer);
        if (n <= 0) {
          break;  // the slave side is closed
        }
        {
          const std::lock_guard lock(mutex_);
          output_.append(buffer, static_cast<std::size_t>(n));
        }
        changed_.notify_all();
      }
    });
  }
  ~Pty() {
    terminal_.closeSlave();
    drain_.join();
  }
  Pty(const Pty&) = delete;
  Pty& operator=(const Pty&) = delete;

  [[nodiscard]] int slave() const { return terminal_.slave(); }
  void type(std::string_view bytes) const { terminal_.send(bytes); }
  void resize(int columns, int rows) const { terminal_.setSize(columns, rows); }
  [[nodiscard]] termios mode() const { return terminal_.mode(); }
  bool waitFor(std::string_view part) {
    std::unique_lock lock(mutex_);
    return changed_.wait_for(lock, kPatience, [&] { return output_.find(part) != std::string::npos; });
  }
  // Waits until the output ends with `tail` (the drain thread may lag).
  bool waitForEnding(std::string_view tail) {
    std::unique_lock lock(mutex_);
    return changed_.wait_for(lock, kPatience, [&] { return output_.ends_with(tail); });
  }
  [[nodiscard]] std::string output() {
    const std::lock_guard lock(mutex_);
    return output_;
  }

 private:
  test_support::PseudoTerminal terminal_;
  std::thread drain_;
  std::mutex mutex_;
  std::condition_variable changed_;
  std::string output_;
};

using test_support::sameMode;

// What the model saw, shared by every copy of the model and the test.
class Log {
 public:
  void add(std::string entry) {
    {
      const std::lock_guard lock(mutex_);
      entries_.push_back(std::move(entry));
    }
    changed_.notify_all();
  }
  void viewed() {
    const std::lock_guard lock(mutex_);
    ++views_;
  }
  bool waitFor(std::string_view entry, std::ptrdiff_t times = 1) {
    std::unique_lock lock(mutex_);
    return changed_.wait_for(lock, kPatience,
                             [&] { return std::count(entries_.begin(), entries_.end(), entry) >= times; });
  }
  [[nodiscard]] std::vector<std::string> entries() {
    const std::lock_guard lock(mutex_);
    return entries_;
  }
  [[nodiscard]] std::vector<std::string> keys() {
    const std::lock_guard lock(mutex_);
    std::vector<std::string> out;
    for (const std::string& entry : entries_) {
      if (entry.starts_with("key:")) {
        out.push_back(entry.substr(4));
      }
    }
    return out;
  }
  [[nodiscard]] int views() {
    const std::lock_guard lock(mutex_);
    return views_;
  }

 private:
  std::mutex mutex_;
  std::condition_variable changed_;
  std::vector<std::string> entries_;
  int views_ = 0;
};

std::string describe(const Message& message) {
  if (const auto* key = message.as<KeyEvent>()) {
    return "key:" + keyName(*key);
  }
  if (const auto* size = message.as<WindowSizeEvent>()) {
    return "size:" + std::to_string(size->width) + "x" + std::to_string(size->height);
  }
  if (message.is<EnterAltScreenMessage>()) {
    return "alt";
  }
  if (const auto* text = message.as<std::string>()) {
    return "msg:" + *text;
  }
  return "other";
}

// Records every message; "q" quits. `react` may add effects or throw.
struct TestModel {
  std::shared_ptr<Log> log = std::make_shared<Log>();
  std::function<Effect()> init;
  std::function<Effect(const Message&)> react;
  std::string typed;

  Effect Init() { return init ? init() : Effect{}; }
  std::pair<TestModel, Effect> Update(const Message& message) && {
    log->add(describe(message));
    Effect effect = react ? react(message) : Effect{};
    if (const auto* key = message.as<KeyEvent>()) {
      typed += keyName(*key);
      if (keyName(*key) == "q") {
        effect = quit();
      }
    }
    return {std::move(*this), std::move(effect)};
  }
  [[nodiscard]] std::string View() const {
    log->viewed();
    return "keys:" + typed;
  }
};

// Runs the loop on a thread of its own; the test thread types and watches.
class LoopRun {
 public:
  template <Model M>
  LoopRun(M model, Options options)
      : result_(std::async(std::launch::async, [model = std::move(model), options]() mutable {
          EventLoop loop(std::move(model), options);
          return loop.run();
        })) {}
  RunResult wait() {
    if (result_.wait_for(kPatience) != std::future_status::ready) {
      ADD_FAILURE() << "the run did not end";
      std::abort();
    }
    return result_.get();
  }

 private:
  std::future<RunResult> result_;
};

// Standard error, taken into a pipe while the object lives.
class CapturedStderr {
 public:
  CapturedStderr() {
    int ends[2] = {-1, -1};
    if (::pipe(ends) != 0) throw std::runtime_error("pipe failed");
    saved_ = ::dup(STDERR_FILENO);
    ::dup2(ends[1], STDERR_FILENO);
    ::close(ends[1]);
    read_ = ends[0];
    drain_ = std::thread([this] {
      char buffer[512];
      for (ssize_t n = 0; (n = ::read(read_, buffer, sizeof buffer)) > 0;) {
        text_.append(buffer, static_cast<std::size_t>(n));
      }
    });
  }
  ~CapturedStderr() { (void)finish(); }
  CapturedStderr(const CapturedStderr&) = delete;
  CapturedStderr& operator=(const CapturedStderr&) = delete;
  // Puts standard error back and returns what was written meanwhile.
  const std::string& finish() {
    if (saved_ >= 0) {
      ::dup2(saved_, STDERR_FILENO);  // the pipe's last writer goes: the drain ends
      ::close(saved_);
      saved_ = -1;
      drain_.join();
      ::close(read_);
    }
    return text_;
  }

 private:
  int saved_ = -1;
  int read_ = -1;
  std::thread drain_;
  std::string text_;
};

Options onPty(const Pty& pty) {
  return Options{.inputFd = pty.slave(), .outputFd = pty.slave(), .handleSignals = false};
}

TEST(EventLoop, StartsDrawsEntersAltScreenAndRestoresOnQuit) {
  Pty pty;
  const termios before = pty.mode();
  TestModel model;
  model.init = [] { return enterAltScreen(); };
  auto log = model.log;
  LoopRun run(model, onPty(pty));
  ASSERT_TRUE(log->waitFor("alt"));
  ASSERT_TRUE(log->waitFor("size:40x10"));
  // The frame after the switch repaints the cleared screen from its top.
  ASSERT_TRUE(pty.waitFor("\x1b[?1049h\x1b[2J\x1b[H\r\x1b[2Kkeys:\r")) << visible(pty.output());
  EXPECT_FALSE(sameMode(pty.mode(), before)) << "raw mode while running";
  pty.type("q");
  const RunResult result = run.wait();
  EXPECT_EQ(result.error, "");

  EXPECT_TRUE(pty.waitForEnding("keys:q\r\x1b[?25h\x1b[?1049l"))
      << "final frame, cursor, main screen: " << visible(pty.output());
  const std::string out = pty.output();
  // The first frame waits for Init's effect, so nothing lands on the normal
  // screen before the switch.
  EXPECT_TRUE(out.starts_with("\x1b[?25l\x1b[?1049h")) << visible(out);
  EXPECT_TRUE(sameMode(pty.mode(), before)) << "terminal mode restored";

  const std::vector<std::string> entries = log->entries();
  EXPECT_EQ(std::count(entries.begin(), entries.end(), "other"), 0) << "quit never reaches Update";
  EXPECT_EQ(std::count(entries.begin(), entries.end(), "alt"), 1);
  // View runs for frames, not for messages: never more often than a frame
  // is drawn, and the final frame has its own.
  EXPECT_EQ(static_cast<std::uint64_t>(log->views()), result.stats.views);
  EXPECT_LE(result.stats.views, result.stats.frames + 1);
  EXPECT_EQ(result.stats.updates, entries.size());
}

// Drawn on the terminal keys are read from, so a program can keep its
// standard output for its result.
TEST(EventLoop, DrawsOnTheInputTerminalWhenAskedTo) {
  Pty pty;
  TestModel model;
  auto log = model.log;
  LoopRun run(model, Options{.inputFd = pty.slave(), .outputFd = -1, .handleSignals = false});
  ASSERT_TRUE(log->waitFor("size:40x10")) << "the size is the input terminal's";
  ASSERT_TRUE(pty.waitFor("keys:"));
  pty.type("q");
  EXPECT_EQ(run.wait().error, "");
  EXPECT_TRUE(pty.waitForEnding("keys:q\r\x1b[?25h")) << visible(pty.output());
}

TEST(EventLoop, EnteringTheAltScreenTwiceSwitchesOnce) {
  Pty pty;
  TestModel model;
  model.init = [] { return batch({enterAltScreen(), enterAltScreen()}); };
  auto log = model.log;
  LoopRun run(model, onPty(pty));
  ASSERT_TRUE(log->waitFor("alt", 2));  // the two effects finish in any order, before "q" or after
  ASSERT_TRUE(log->waitFor("size:40x10"));
  pty.type("q");
  EXPECT_EQ(run.wait().error, "");
  ASSERT_TRUE(pty.waitForEnding("\x1b[?1049l"));
  const std::vector<std::string> entries = log->entries();
  EXPECT_EQ(std::count(entries.begin(), entries.end(), "alt"), 2) << "both reach Update";
  EXPECT_EQ(countOf(pty.output(), "\x1b[?1049h"), 1U) << visible(pty.output());
  EXPECT_EQ(countOf(pty.output(), "\x1b[?1049l"), 1U) << visible(pty.output());
  EXPECT_TRUE(pty.output().starts_with("\x1b[?25l\x1b[?1049h"))
      << "the first frame waits for the effects of Init's batch too: " << visible(pty.output());
}

// The first frame waits for Init's effect only for a moment: an effect that
// takes long does not keep the screen empty.
TEST(EventLoop, FirstFrameDoesNotWaitLongForInitsEffect) {
  Pty pty;
  TestModel model;
  auto release = std::make_shared<std::promise<void>>();
  std::shared_future<void> released = release->get_future().share();
  model.init = [released] {
    return Effect([released] {
      released.wait_for(kPatience);
      return Message{};
    });
  };
  LoopRun run(model, onPty(pty));
  EXPECT_TRUE(pty.waitFor("keys:")) << visible(pty.output());
  release->set_value();
  pty.type("q");
  EXPECT_EQ(run.wait().error, "");
}

TEST(EventLoop, KeysArriveDecodedInOrder) {
  Pty pty;
  TestModel model;
  auto log = model.log;
  LoopRun run(model, onPty(pty));
  ASSERT_TRUE(pty.waitFor("keys:"));
  const std::vector<std::pair<std::string_view, std::string_view>> reads = {
      {"ab\x1b[A\x1b[1;3D", "alt+left"},
      {"\x03\r\x7f\x08\xc3\xa9", "\xc3\xa9"},
      {"\x1b", "esc"},
      {"\x1b[99z\x1b"
       "f",
       "alt+f"},  // the unrecognised sequence is dropped
      {" ", " "},
  };
  for (const auto& [bytes, last] : reads) {
    pty.type(bytes);
    ASSERT_TRUE(log->waitFor("key:" + std::string(last))) << visible(bytes);
  }
  pty.type("q");
  EXPECT_EQ(run.wait().error, "");
  const std::vector<std::string> expected = {"a",     "b",         "up",     "alt+left", "ctrl+c",
                                             "enter", "backspace", "ctrl+h", "\xc3\xa9", "esc",
                                             "alt+f", " ",         "q"};
  EXPECT_EQ(log->keys(), expected);
}

TEST(EventLoop, FaultInUpdateRestoresAndReports) {
  Pty pty;
  const termios before = pty.mode();
  TestModel model;
  model.init = [] { return enterAltScreen(); };
  model.react = [](const Message& message) -> Effect {
    if (const auto* key = message.as<KeyEvent>(); key != nullptr && keyName(*key) == "x") {
      throw std::runtime_error("boom");
    }
    return {};
  };
  auto log = model.log;
  LoopRun run(model, onPty(pty));
  ASSERT_TRUE(log->waitFor("alt"));
  ASSERT_TRUE(log->waitFor("size:40x10"));
  pty.type("a");
  ASSERT_TRUE(log->waitFor("key:a"));
  ASSERT_TRUE(pty.waitFor("keys:a"));
  const int views = log->views();
  pty.type("x");
  EXPECT_EQ(run.wait().error, "") << "a fault is no error";
  EXPECT_EQ(log->views(), views) << "no final frame after a fault";
  EXPECT_TRUE(pty.waitForEnding("\x1b[?25h\x1b[?1049lCaught panic:\n\nboom\n\nRestoring terminal...\n\n"))
      << visible(pty.output());
  EXPECT_TRUE(sameMode(pty.mode(), before));
}

// The stack printed is the one where the fault was thrown, not the loop's.
TEST(EventLoop, FaultReportShowsTheStackWhereItWasThrown) {
  Pty pty;
  TestModel model;
  model.react = [](const Message& message) -> Effect {
    if (const auto* key = message.as<KeyEvent>(); key != nullptr && keyName(*key) == "x") {
      probe::raiseTheFault("boom");
    }
    return {};
  };
  CapturedStderr captured;
  LoopRun run(model, onPty(pty));
  ASSERT_TRUE(pty.waitFor("keys:"));
  pty.type("x");
  EXPECT_EQ(run.wait().error, "");
  const std::string report = captured.finish();
  const std::string header = "std::runtime_error from Update: boom\n";
  ASSERT_TRUE(report.starts_with(header)) << report;
  // The first frame is the function that threw.
  const std::string firstFrame =
      report.substr(header.size(), report.find('\n', header.size()) - header.size());
  EXPECT_NE(firstFrame.find("#0 vantor::loop::probe::raiseTheFault("), std::string::npos) << report;
}

// Raised without going through a throw (an exception pointer made and
// rethrown), a fault has no recorded stack: the report says so and names
// what was caught and where, rather than showing the loop's own stack.
TEST(EventLoop, FaultWithoutARecordedStackSaysSo) {
  Pty pty;
  TestModel model;
  model.react = [](const Message& message) -> Effect {
    if (const auto* key = message.as<KeyEvent>(); key != nullptr && keyName(*key) == "x") {
      std::rethrow_exception(std::make_exception_ptr(std::logic_error("made")));
    }
    return {};
  };
  CapturedStderr captured;
  LoopRun run(model, onPty(pty));
  ASSERT_TRUE(pty.waitFor("keys:"));
  pty.type("x");
  EXPECT_EQ(run.wait().error, "");
  const std::string report = captured.finish();
  ASSERT_TRUE(report.starts_with("std::logic_error from Update: made\n")) << report;
#if defined(__GLIBCXX__)
  // libstdc++ makes the pointer without a throw.
  EXPECT_EQ(report,
            "std::logic_error from Update: made\n(no stack: none was recorded where it was raised)\n");
#else
  // libc++ makes it with a throw, whose stack is then shown.
  EXPECT_NE(report.find("#0 "), std::string::npos) << report;
#endif
}

TEST(EventLoop, FaultInAnEffectIsReportedLikeOne) {
  Pty pty;
  TestModel model;
  model.init = [] { return Effect([]() -> Message { throw std::runtime_error("effect broke"); }); };
  LoopRun run(model, onPty(pty));
  EXPECT_EQ(run.wait().error, "");
  EXPECT_TRUE(pty.waitForEnding("\x1b[?25hCaught panic:\n\neffect broke\n\nRestoring terminal...\n\n"))
      << visible(pty.output());
}

TEST(EventLoop, InvalidInputEndsTheRunWithAnError) {
  Pty pty;
  const termios before = pty.mode();
  TestModel model;
  auto log = model.log;
  LoopRun run(model, onPty(pty));
  ASSERT_TRUE(pty.waitFor("keys:"));
  pty.type("ok\xff");
  EXPECT_EQ(run.wait().error, "could not decode rune");
  EXPECT_TRUE(log->keys().empty()) << "nothing of that read is delivered";
  EXPECT_TRUE(pty.waitForEnding("\x1b[?25h")) << visible(pty.output());
  EXPECT_TRUE(sameMode(pty.mode(), before));
}

TEST(EventLoop, EndOfInputIsNoError) {
  Pty pty;
  int ends[2] = {-1, -1};
  ASSERT_EQ(::pipe(ends), 0);
  ASSERT_EQ(::write(ends[1], "a", 1), 1);
  ::close(ends[1]);  // the input ends after "a"

  auto release = std::make_shared<std::promise<void>>();
  std::shared_future<void> released = release->get_future().share();
  TestModel model;
  model.init = [released] {
    return Effect([released]() -> Message {
      released.wait_for(kPatience);
      return QuitMessage{};
    });
  };
  auto log = model.log;
  LoopRun run(model, Options{.inputFd = ends[0], .outputFd = pty.slave(), .handleSignals = false});
  ASSERT_TRUE(log->waitFor("key:a"));
  release->set_value();  // the loop still runs until it is told to quit
  EXPECT_EQ(run.wait().error, "");
  EXPECT_EQ(log->keys(), std::vector<std::string>{"a"});
  ::close(ends[0]);
}

TEST(EventLoop, EffectsRunConcurrentlyAndDeliverInFinishOrder) {
  Pty pty;
  auto delivered = std::make_shared<std::promise<void>>();
  std::shared_future<void> bDelivered = delivered->get_future().share();
  TestModel model;
  // The first effect finishes only after the second one's message arrived.
  model.init = [bDelivered] {
    return batch({
        [bDelivered]() -> Message {
          const bool inTime = bDelivered.wait_for(kPatience) == std::future_status::ready;
          return std::string(inTime ? "first" : "first, too late");
        },
        []() -> Message { return std::string("second"); },
    });
  };
  model.react = [delivered](const Message& message) -> Effect {
    if (const auto* text = message.as<std::string>()) {
      if (*text == "second") {
        delivered->set_value();
      } else {
        return quit();
      }
    }
    return {};
  };
  auto log = model.log;
  LoopRun run(model, onPty(pty));
  EXPECT_EQ(run.wait().error, "");
  std::vector<std::string> messages;
  for (const std::string& entry : log->entries()) {
    if (entry.starts_with("msg:")) {
      messages.push_back(entry);
    }
  }
  EXPECT_EQ(messages, (std::vector<std::string>{"msg:second", "msg:first"}));
}

TEST(EventLoop, FramesOfABurstAreHeldAndOnlyTheLatestDrawn) {
  Pty pty;
  TestModel model;
  auto log = model.log;
  Options options = onPty(pty);
  options.core.frameInterval = std::chrono::hours(1);  // nothing after the first frame is due in time
  LoopRun run(model, options);
  ASSERT_TRUE(pty.waitFor("keys:"));
  pty.type("abcdefgh");
  ASSERT_TRUE(log->waitFor("key:h"));
  pty.type("q");
  EXPECT_EQ(run.wait().error, "");
  ASSERT_TRUE(pty.waitForEnding("\x1b[?25h"));
  const std::string out = pty.output();
  EXPECT_EQ(countOf(out, "keys:"), 2U) << "the first frame and the final one: " << visible(out);
  EXPECT_NE(out.find("keys:abcdefghq"), std::string::npos) << visible(out);
}

// "t" starts a task; what the task yields is shown.
struct TaskModel {
  std::function<Message()> task;
  std::string shown = "none";

  // A member because the loop calls it on the model.
  // NOLINTNEXTLINE(readability-convert-member-functions-to-static)
  Effect Init() { return {}; }
  std::pair<TaskModel, Effect> Update(const Message& message) && {
    Effect effect;
    if (const auto* key = message.as<KeyEvent>()) {
      if (keyName(*key) == "t") {
        shown = "waiting";
        effect = Effect(task);
      } else if (keyName(*key) == "q") {
        effect = quit();
      }
    }
    if (const auto* text = message.as<std::string>()) shown = *text;
    return {std::move(*this), std::move(effect)};
  }
  [[nodiscard]] std::string View() const { return "shown:" + shown; }
};

// A key whose task answers at once is drawn once, with the answer: the
// frame in between would be replaced at once, and by the pacer's rule the
// replacement would wait a whole frame interval.
TEST(EventLoop, AKeysFrameWaitsForTheTaskTheKeyStarted) {
  Pty pty;
  TaskModel model;
  model.task = [] { return Message(std::string("done")); };
  Options options = onPty(pty);
  options.core.frameInterval = std::chrono::nanoseconds::zero();  // the pacer holds nothing
  options.core.taskFrameHold = std::chrono::hours(1);             // only the task's message ends the hold
  LoopRun run(model, options);
  ASSERT_TRUE(pty.waitFor("shown:none"));
  pty.type("t");
  ASSERT_TRUE(pty.waitFor("shown:done")) << visible(pty.output());
  pty.type("q");
  EXPECT_EQ(run.wait().error, "");
  EXPECT_EQ(pty.output().find("shown:waiting"), std::string::npos)
      << "the frame before the task's message is not drawn: " << visible(pty.output());
}

// A task that takes long holds the key's frame back only for the hold.
TEST(EventLoop, AKeysFrameWaitsForASlowTaskOnlyAMoment) {
  Pty pty;
  auto release = std::make_shared<std::promise<void>>();
  std::shared_future<void> released = release->get_future().share();
  TaskModel model;
  model.task = [released] {
    released.wait_for(kPatience);
    return Message(std::string("done"));
  };
  Options options = onPty(pty);
  options.core.frameInterval = std::chrono::nanoseconds::zero();
  options.core.taskFrameHold = std::chrono::milliseconds(10);
  LoopRun run(model, options);
  ASSERT_TRUE(pty.waitFor("shown:none"));
  pty.type("t");
  EXPECT_TRUE(pty.waitFor("shown:waiting")) << "drawn with the task still running: " << visible(pty.output());
  release->set_value();
  EXPECT_TRUE(pty.waitFor("shown:done")) << visible(pty.output());
  pty.type("q");
  EXPECT_EQ(run.wait().error, "");
}

TEST(EventLoop, AHeldFrameIsDrawnWhenDueWithoutMoreInput) {
  Pty pty;
  TestModel model;
  Options options = onPty(pty);
  options.core.frameInterval = std::chrono::milliseconds(300);
  LoopRun run(model, options);
  ASSERT_TRUE(pty.waitFor("keys:"));
  pty.type("z");
  EXPECT_TRUE(pty.waitFor("keys:z"));
  pty.type("q");
  EXPECT_EQ(run.wait().error, "");
}

TEST(EventLoop, EffectsFinishingAfterTheRunAreHarmless) {
  Pty pty;
  auto release = std::make_shared<std::promise<void>>();
  auto finished = std::make_shared<std::promise<void>>();
  std::shared_future<void> released = release->get_future().share();
  std::future<void> done = finished->get_future();
  TestModel model;
  model.init = [released, finished] {
    return Effect([released, finished]() -> Message {
      released.wait_for(kPatience);
      finished->set_value();
      return std::string("late");
    });
  };
  LoopRun run(model, onPty(pty));
  ASSERT_TRUE(pty.waitFor("keys:"));
  pty.type("q");
  EXPECT_EQ(run.wait().error, "") << "quitting does not wait for effects";
  release->set_value();
  EXPECT_EQ(done.wait_for(kPatience), std::future_status::ready);
}

// Waiting is the loop's: timers are served from its deadline queue, in
// deadline order, on the update thread, and a cancelled one delivers nothing.
TEST(EventLoop, TimersDeliverInDeadlineOrderWithoutAThread) {
  Pty pty;
  auto threadsAtInit = std::make_shared<int>(0);
  auto threadsAtLast = std::make_shared<int>(0);
  TestModel model;
  model.init = [threadsAtInit] {
    *threadsAtInit = test_support::threadCount();
    Effect never = after(std::chrono::milliseconds(5), std::string("never"));
    never.timer().cancel();
    return batch({after(std::chrono::milliseconds(60), std::string("third")),
                  after(std::chrono::milliseconds(10), std::string("first")), never,
                  after(std::chrono::milliseconds(30), std::string("second"))});
  };
  model.react = [threadsAtLast](const Message& message) -> Effect {
    if (const auto* text = message.as<std::string>(); text != nullptr && *text == "third") {
      *threadsAtLast = test_support::threadCount();
      return quit();
    }
    return {};
  };
  auto log = model.log;
  LoopRun run(model, onPty(pty));
  EXPECT_EQ(run.wait().error, "");
  std::vector<std::string> messages;
  for (const std::string& entry : log->entries()) {
    if (entry.starts_with("msg:")) messages.push_back(entry);
  }
  EXPECT_EQ(messages, (std::vector<std::string>{"msg:first", "msg:second", "msg:third"}));
  EXPECT_EQ(*threadsAtLast, *threadsAtInit) << "no thread was started to wait";
}

TEST(EventLoop, NoTimerFiresAfterTheRunReturns) {
  Pty pty;
  auto handles = std::make_shared<std::vector<TimerHandle>>();
  TestModel model;
  model.init = [handles] {
    const Effect soon = after(std::chrono::milliseconds(1), std::string("soon"));
    const Effect later = after(std::chrono::hours(1), std::string("later"));
    *handles = {soon.timer(), later.timer()};
    return batch({soon, later, quit()});  // the quit is handled before the timers are due
  };
  auto log = model.log;
  LoopRun run(model, onPty(pty));
  EXPECT_EQ(run.wait().error, "");
  for (const TimerHandle& handle : *handles) {
    EXPECT_TRUE(handle.cancelled()) << "the run cancels what it leaves";
  }
  for (const std::string& entry : log->entries()) EXPECT_FALSE(entry.starts_with("msg:")) << entry;
}

// One task after another, each started by the message of the one before:
// the workers are reused, so the threads stay few however many tasks run.
TEST(EventLoop, TasksRunOnReusedWorkers) {
  constexpr int kTasks = 60;
  Pty pty;
  auto most = std::make_shared<std::atomic<int>>(0);
  const auto task = [most](int n) {
    return Effect([most, n]() -> Message {
      int seen = most->load();
      const int now = test_support::threadCount();
      while (now > seen && !most->compare_exchange_weak(seen, now)) {
      }
      return n;
    });
  };
  auto before = std::make_shared<int>(0);
  TestModel model;
  model.init = [task, before] {
    *before = test_support::threadCount();
    return task(1);
  };
  model.react = [task](const Message& message) -> Effect {
    if (const auto* n = message.as<int>()) return *n < kTasks ? task(*n + 1) : quit();
    return {};
  };
  auto log = model.log;
  LoopRun run(model, onPty(pty));
  EXPECT_EQ(run.wait().error, "");
  const std::vector<std::string> entries = log->entries();
  EXPECT_EQ(std::count(entries.begin(), entries.end(), "other"), kTasks) << "every task's message arrived";
  EXPECT_LE(most->load(), *before + 5) << "workers are reused, not started per task";
}

// A character cut by the size of a read is decoded whole once the rest
// comes, and an ESC held at the end of a full read is a key soon after.
TEST(EventLoop, InputCutByTheReadSizeIsDecodedWhole) {
  Pty pty;
  TestModel model;
  auto log = model.log;
  LoopRun run(model, onPty(pty));
  ASSERT_TRUE(pty.waitFor("keys:"));
  pty.type(std::string(255, 'k') + "\xc3\x9f");
  ASSERT_TRUE(log->waitFor("key:\xc3\x9f"));
  pty.type(std::string(255, 'j') + "\x1b");
  ASSERT_TRUE(log->waitFor("key:esc"));
  pty.type("q");
  EXPECT_EQ(run.wait().error, "");
  const std::vector<std::string> keys = log->keys();
  ASSERT_EQ(keys.size(), 513U);
  EXPECT_EQ(std::count(keys.begin(), keys.end(), "k"), 255);
  EXPECT_EQ(std::count(keys.begin(), keys.end(), "j"), 255);
  EXPECT_EQ(keys[255], "\xc3\x9f");
  EXPECT_EQ(keys[511], "esc");
}

TEST(EventLoop, SignalsResizeAndTerminate) {
  Pty pty;
  const termios before = pty.mode();
  TestModel model;
  auto log = model.log;
  Options options = onPty(pty);
  options.handleSignals = true;
  LoopRun run(model, options);
  ASSERT_TRUE(log->waitFor("size:40x10"));
  pty.resize(50, 12);
  ASSERT_EQ(std::raise(SIGWINCH), 0);
  ASSERT_TRUE(log->waitFor("size:50x12"));
  ASSERT_EQ(std::raise(SIGTERM), 0);
  EXPECT_EQ(run.wait().error, "");
  EXPECT_TRUE(sameMode(pty.mode(), before));
  EXPECT_TRUE(pty.waitForEnding("\x1b[?25h")) << visible(pty.output());
}

}  // namespace
}  // namespace vantor::loop
