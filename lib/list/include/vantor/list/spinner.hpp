#pragma once
/// @file
/// Spinner: a frame that turns one step per interval while the spinner runs.
/// A value with update() and view(). Its steps are timers the event loop
/// serves, so a turning spinner holds no thread; each tick names the spinner
/// and its newest step, so ticks of another spinner, or of a chain stopped
/// and started again, are never taken.
///
/// Copies share their identity, as successive states of one spinner do.

#include <chrono>
#include <string>
#include <vector>

#include <vantor/loop/message.hpp>
#include <vantor/style/style.hpp>
#include <vantor/text/block.hpp>

namespace vantor::list {

/// A spinner's step, delivered by its timer.
struct SpinnerTick {
  std::chrono::steady_clock::time_point time;  ///< When the step was made.
  int id = 0;                                  ///< 0 is taken by every spinner
  int sequence = 0;                            ///< 0 is taken whatever the spinner's sequence
};

/// How a spinner turns and looks.
struct SpinnerOptions {
  std::vector<std::string> frames{"|", "/", "-", "\\"};  ///< at least one
  std::chrono::milliseconds interval{100};               ///< The time between steps.
  style::Style style{};                                  ///< The frames' style.
};

/// A frame that turns one step per interval while the spinner runs: see the file's description.
class Spinner {
 public:
  /// A spinner with these options, stopped, on its first frame.
  explicit Spinner(SpinnerOptions options = {});

  /// Runs the spinner and returns its first tick, delivered at once.
  [[nodiscard]] loop::Effect start();
  /// The tick already on its way still turns the frame once; no next one
  /// follows it.
  void stop() { running_ = false; }
  [[nodiscard]] bool running() const { return running_; }  ///< Whether it turns.

  /// A tick of this spinner's newest step turns the frame and, while the
  /// spinner runs, returns the next step: a timer of one interval. Anything
  /// else changes nothing.
  loop::Effect update(const loop::Message& msg);

  /// The current frame in the spinner's style: as a string, as its lines with
  /// their widths, or drawn onto a frame being built from its last line on.
  [[nodiscard]] std::string view(const style::Output& output) const { return draw(output).text(); }
  /// The same as its lines with their widths.
  [[nodiscard]] text::Block draw(const style::Output& output) const;
  /// The same drawn onto a frame being built, from its last line on.
  void drawTo(text::Block& out, const style::Output& output) const;
  [[nodiscard]] const std::string& frameText() const;                 ///< The current frame's text.
  [[nodiscard]] int frame() const { return frame_; }                  ///< The current frame's number.
  [[nodiscard]] int id() const { return id_; }                        ///< The identity its ticks name.
  [[nodiscard]] int sequence() const { return sequence_; }            ///< The newest step's number.
  [[nodiscard]] const style::Style& style() const { return style_; }  ///< The frames' style.
  void setStyle(style::Style style) { style_ = std::move(style); }    ///< The frames' style.

 private:
  std::vector<std::string> frames_;
  std::chrono::milliseconds interval_;
  style::Style style_;
  int id_;
  int frame_ = 0;
  int sequence_ = 0;
  bool running_ = false;
};

}  // namespace vantor::list
