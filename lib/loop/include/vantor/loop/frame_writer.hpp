#pragma once
/// @file
/// Turns frames into terminal output: only changed lines are rewritten, the
/// whole update goes out in one write. A frame comes as its lines with their
/// widths, so nothing is measured here: only a changed line wider than the
/// terminal is cut.

#include <chrono>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <vantor/text/block.hpp>

namespace vantor::loop {

/// Draws frames relative to the cursor: after each draw the cursor rests at
/// the start of the frame's last line, where the next draw picks it up. Once
/// the screen was cleared with the cursor sent home (reset(): the alternate
/// screen), the frame stands at the screen's top, and a full repaint (after
/// a resize) starts from the home position and clears what lies below the
/// frame, so it never depends on where the terminal left the cursor.
class FrameWriter {
 public:
  /// `write` receives the bytes of one frame at a time.
  explicit FrameWriter(std::function<void(std::string_view)> write);

  /// The terminal's size; 0 means unknown (nothing is cut). Forces a full
  /// repaint.
  void setSize(int columns, int rows);
  /// The next draw rewrites every line, even an unchanged frame (what was on
  /// the screen may be gone).
  void forceRepaint() { repaint_ = true; }
  /// The screen was cleared and the cursor sent home: nothing drawn is left,
  /// and frames stand at the screen's top from now on.
  void reset();
  /// Draws `frame` unless it equals the last one drawn, and keeps it as the
  /// last frame: the writer alone holds what is on the screen. Returns
  /// whether anything was written. A frame handed over is taken, not copied.
  bool draw(text::Block&& frame);
  bool draw(const text::Block& frame);  ///< The same for a frame kept by the caller (copied).
  /// The same for a frame as text, measured once here.
  bool draw(std::string_view frame) { return draw(text::Block(frame)); }
  /// Bytes that a draw would write, without writing (benchmarks, tests).
  [[nodiscard]] std::string diff(const text::Block& frame) const;
  /// The same for a frame as text.
  [[nodiscard]] std::string diff(std::string_view frame) const { return diff(text::Block(frame)); }

 private:
  /// The bytes that draw `frame` over the last one, into `out` (emptied
  /// first; left empty when nothing changed).
  void render(const text::Block& frame, std::string& out) const;
  /// The first line of a frame that fits the terminal's rows.
  [[nodiscard]] std::size_t firstShown(const text::Block& frame) const;

  std::function<void(std::string_view)> write_;
  int columns_ = 0;
  int rows_ = 0;
  bool repaint_ = true;
  bool drawn_ = false;
  bool atTop_ = false;         ///< frames stand at the screen's top (since reset())
  text::Block last_;           ///< the last frame drawn
  std::size_t lastFirst_ = 0;  ///< its first line shown
  std::string bytes_;          ///< the bytes of the frame being drawn
};

/// Holds frames to a rate: a frame asked for after a quiet period may be drawn
/// at once, one asked for sooner waits until `interval` after the last draw.
/// Pure bookkeeping over time points handed in, so no timer runs while idle.
class FramePacer {
 public:
  using Clock = std::chrono::steady_clock;             ///< The clock of the time points handed in.
  static constexpr Clock::duration kDefaultInterval =  ///< One frame per 1/60 s.
      std::chrono::duration_cast<Clock::duration>(std::chrono::nanoseconds(1'000'000'000 / 60));

  /// A pacer of `interval`.
  explicit FramePacer(Clock::duration interval = kDefaultInterval) : interval_(interval) {}

  /// A new frame is wanted at `now`. True: draw it now (call drawn()). False:
  /// it is pending until deadline(); a newer request replaces it.
  bool request(Clock::time_point now);
  /// The moment a pending frame is due; nullopt when nothing is pending.
  [[nodiscard]] std::optional<Clock::time_point> deadline() const;
  /// A pending frame is due at `now`.
  [[nodiscard]] bool due(Clock::time_point now) const;
  void drawn(Clock::time_point now);  ///< A frame was drawn at `now`.

 private:
  Clock::duration interval_;
  std::optional<Clock::time_point> lastDraw_;
  bool pending_ = false;
};

}  // namespace vantor::loop
