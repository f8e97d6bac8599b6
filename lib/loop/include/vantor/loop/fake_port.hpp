#pragma once
/// @file
/// A terminal port for tests, of a program or of the shell: a script of what
/// happens when (keys typed, signals, a hang-up, a resize, a terminal that
/// stops taking output and starts again, a write that fails), on a clock of
/// its own that jumps from one happening to the next, or to the time-out the
/// shell waits with. So a whole run (EventLoop::run(port)) takes no
/// pseudo-terminal, its deadlines are exact and no test sleeps: what a
/// program drew is written(). Only the wake descriptor (the loop's inbox:
/// tasks and posts) is real; with nothing left in the script and no time-out
/// the port waits for it in real time, at most 20 s, and then fails the run
/// ("the run waits for ever"), so a test that forgot its quit ends.

#include <chrono>
#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include <vantor/loop/port.hpp>

namespace vantor::loop {

/// A terminal port whose happenings are scripted: see the file's description.
class FakePort final : public TerminalPort {
 public:
  /// The terminal the port stands for.
  struct Settings {
    int columns = 40;              ///< Its width.
    int rows = 10;                 ///< Its height.
    bool inputIsTerminal = true;   ///< Whether keys come from a terminal.
    bool outputIsTerminal = true;  ///< Whether frames go to a terminal (else the size is not asked).
  };
  /// A port of this terminal, at the start of its clock.
  explicit FakePort(Settings settings);

  // ---- the script, in the port's time since it was made ----
  /// The terminal sends `bytes`, all readable at once from then on.
  FakePort& type(Clock::duration at, std::string bytes);
  FakePort& signal(Clock::duration at, PortSignal signal);  ///< A signal arrives.
  /// The terminal's input ends (a hang-up).
  FakePort& hangUp(Clock::duration at);
  /// The window changes size; SIGWINCH comes with it.
  FakePort& resize(Clock::duration at, int columns, int rows);
  /// From `at` the output takes `bytes` more, then nothing (0: nothing at
  /// once), until it is let go again.
  FakePort& stallOutput(Clock::duration at, std::size_t bytes = 0);
  FakePort& resumeOutput(Clock::duration at);  ///< From `at` the output takes everything again.
  /// From `at` every write fails with `error`.
  FakePort& failWrites(Clock::duration at, std::string error);
  /// Anything else at `at`, on the update thread, between the shell's waits.
  FakePort& at(Clock::duration at, std::function<void(FakePort&)> happening);

  // ---- what the shell did ----
  /// The port's time since it was made.
  [[nodiscard]] Clock::duration elapsed() const { return now_ - start_; }
  /// Every byte the output took.
  [[nodiscard]] const std::string& written() const { return written_; }
  /// Whether the cursor is hidden now, as the shell last said.
  [[nodiscard]] bool cursorHidden() const { return cursorHidden_; }
  /// Whether the alternate screen is on now, as the shell last said.
  [[nodiscard]] bool altScreen() const { return altScreen_; }
  /// Whether the shell last said a frame was left unfinished.
  [[nodiscard]] bool frameUnfinished() const { return frameUnfinished_; }
  /// When restoreMode() was called, since start; nullopt: not yet.
  [[nodiscard]] std::optional<Clock::duration> restoredAt() const { return restoredAt_; }
  /// Bytes offered to the output and not taken, over the run.
  [[nodiscard]] std::size_t refused() const { return refused_; }

  /// TerminalPort
  Clock::time_point now() override { return now_; }
  PortReady wait(bool input, bool output, int wakeFd, std::optional<Clock::duration> timeout) override;
  PortRead read(std::span<char> buffer) override;
  std::optional<PortSignal> takeSignal() override;
  PortWrite write(std::string_view bytes) override;
  /// Notes what the shell says.
  void frameUnfinished(bool unfinished) override { frameUnfinished_ = unfinished; }
  std::optional<WindowSizeEvent> size(std::string& error) override;
  /// As Settings say.
  [[nodiscard]] bool inputIsTerminal() const override { return settings_.inputIsTerminal; }
  /// As Settings say.
  [[nodiscard]] bool outputIsTerminal() const override { return settings_.outputIsTerminal; }
  void screenChanged(bool cursorHidden, bool altScreen) override {
    cursorHidden_ = cursorHidden;
    altScreen_ = altScreen;
  }
  void restoreMode() override { restoredAt_ = elapsed(); }

 private:
  struct Happening {
    Clock::duration at;
    std::size_t order = 0;
    std::function<void(FakePort&)> apply;
  };
  FakePort& add(Clock::duration at, std::function<void(FakePort&)> apply);
  [[nodiscard]] PortReady readyNow(bool input, bool output, int wakeFd) const;

  Settings settings_;
  Clock::time_point start_;
  Clock::time_point now_;
  std::vector<Happening> script_;  ///< in time order
  std::string input_;
  bool inputEnded_ = false;
  std::vector<PortSignal> signals_;
  std::optional<std::size_t> outputRoom_;  ///< nullopt: takes everything
  std::string writeError_;
  std::string written_;
  std::size_t refused_ = 0;
  bool cursorHidden_ = false;
  bool altScreen_ = false;
  bool frameUnfinished_ = false;
  std::optional<Clock::duration> restoredAt_;
};

}  // namespace vantor::loop
