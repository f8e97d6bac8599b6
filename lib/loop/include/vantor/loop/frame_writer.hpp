#pragma once
// Turns frames into terminal output: only changed lines are rewritten, the
// whole update goes out in one write.

#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace vantor::loop {

class FrameWriter {
 public:
  // `write` receives the bytes of one frame at a time.
  explicit FrameWriter(std::function<void(std::string_view)> write);

  void setSize(int columns, int rows);  // forces a full repaint
  void forceRepaint();
  // Draws `frame` unless it equals the last one drawn. Returns whether
  // anything was written.
  bool draw(std::string_view frame);
  // Bytes that a draw would write, without writing (benchmarks, tests).
  [[nodiscard]] std::string diff(std::string_view frame) const;

 private:
  std::function<void(std::string_view)> write_;
  int columns_ = 0;
  int rows_ = 0;
  bool repaint_ = true;
  std::string last_;
  std::vector<std::string> lastLines_;
};

}  // namespace vantor::loop
