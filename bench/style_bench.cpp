// Rendering cost of the styles drawn on every frame: a selected row with its
// left border, the title with coloured padding, and the whole-screen frame.
#include <benchmark/benchmark.h>

#include <string>

#include <vantor/style/style.hpp>

namespace {

using vantor::style::ColourPair;
using vantor::style::Output;
using vantor::style::Style;

const Output trueColour{.profile = vantor::colour::Profile::trueColour, .darkBackground = true};

void selectedRow(benchmark::State& state) {
  const Style s = Style()
                      .border(vantor::style::normalBorder())
                      .borderLeft(true)
                      .borderLeftForeground(ColourPair{"#F793FF", "#AD58B4"})
                      .foreground(ColourPair{"#EE6FF8", "#EE6FF8"})
                      .paddingLeft(1);
  for (auto _ : state) benchmark::DoNotOptimize(s.render(trueColour, "Weißwurst"));
}
BENCHMARK(selectedRow);

void title(benchmark::State& state) {
  const Style s = Style().foreground("#FFFDF5").background("#25A065").padding({0, 1});
  for (auto _ : state) benchmark::DoNotOptimize(s.render(trueColour, "Groceries"));
}
BENCHMARK(title);

void screenFrame(benchmark::State& state) {
  std::string screen;
  for (int i = 0; i < 22; ++i) screen += std::string(76, 'x') + (i < 21 ? "\n" : "");
  const Style s = Style().padding({1, 2});
  for (auto _ : state) benchmark::DoNotOptimize(s.render(trueColour, screen));
}
BENCHMARK(screenFrame);

}  // namespace
