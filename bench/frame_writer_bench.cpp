// The frame writer's diff of two 80x24 frames: one line changed, all changed.
#include <benchmark/benchmark.h>

#include <string>
#include <string_view>

#include <vantor/loop/frame_writer.hpp>

namespace {

// Draws a frame filled with 'a' into a writer whose output is dropped, then times the diff to the
// same frame filled with 'b', so building both frames and the first draw stay outside the timing.
std::string frameOf(char fill, int changedLine) {
  std::string frame;
  for (int row = 0; row < 24; ++row) {
    if (row > 0) {
      frame += '\n';
    }
    // With changedLine 11, row 11 takes the fill and the other 23 rows are dots in both frames;
    // with -1 every row takes it.
    const char c = (changedLine < 0 || row == changedLine) ? fill : '.';
    frame += "\x1b[38;5;42m";
    frame.append(70, c);
    frame += "\x1b[0m0123456789";
  }
  return frame;
}

void diffOfFrames(benchmark::State& state, int changedLine) {
  vantor::loop::FrameWriter writer([](std::string_view) {});
  writer.setSize(80, 24);
  writer.draw(frameOf('a', changedLine));
  const std::string next = frameOf('b', changedLine);
  for (auto _ : state) {
    std::string bytes = writer.diff(next);
    benchmark::DoNotOptimize(bytes);
  }
}

void BM_FrameDiffOneLineChanged(benchmark::State& state) { diffOfFrames(state, 11); }
void BM_FrameDiffAllLinesChanged(benchmark::State& state) { diffOfFrames(state, -1); }

}  // namespace

BENCHMARK(BM_FrameDiffOneLineChanged);
BENCHMARK(BM_FrameDiffAllLinesChanged);
