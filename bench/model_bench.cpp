// The grocery list as the event loop drives it: one frame of View, and one
// key press (Update, then View), at 80x24 with the 24 items of a start.
// True colour draws the colours as given; 256 colours reduce every hex colour
// to a palette entry, which is what most terminals without COLORTERM get.

#include <benchmark/benchmark.h>

#include <string>
#include <utility>

#include <vantor/colour/colour.hpp>
#include <vantor/loop/key.hpp>
#include <vantor/loop/message.hpp>
#include <vantor/style/style.hpp>

#include "root/tui/randomitems.hpp"
#include "root/tui/tui.hpp"

namespace {

namespace tui = vantor::root::tui;
using vantor::colour::Profile;

tui::model startedModel(Profile profile) {
  tui::seedProcessRandom(1);
  tui::model m = tui::NewModel(vantor::style::Output{.profile = profile, .darkBackground = true});
  auto [sized, effect] = std::move(m).Update(vantor::loop::WindowSizeEvent{.width = 80, .height = 24});
  benchmark::DoNotOptimize(effect);
  return std::move(sized);
}

void modelView(benchmark::State& state) {
  const tui::model m = startedModel(static_cast<Profile>(state.range(0)));
  for (auto _ : state) {
    std::string screen = m.View();
    benchmark::DoNotOptimize(screen);
  }
  state.SetLabel(state.range(0) == static_cast<int>(Profile::trueColour) ? "true colour" : "256 colours");
}
BENCHMARK(modelView)->Arg(static_cast<int>(Profile::trueColour))->Arg(static_cast<int>(Profile::ansi256));

// "j" and "k" in turn, so the selection moves and comes back.
void modelKeyPress(benchmark::State& state) {
  tui::model m = startedModel(static_cast<Profile>(state.range(0)));
  const vantor::loop::KeyEvent keys[] = {{vantor::loop::KeyKind::characters, "j", false},
                                         {vantor::loop::KeyKind::characters, "k", false}};
  std::size_t n = 0;
  for (auto _ : state) {
    auto [next, effect] = std::move(m).Update(keys[n++ % 2]);
    m = std::move(next);
    benchmark::DoNotOptimize(effect);
    std::string screen = m.View();
    benchmark::DoNotOptimize(screen);
  }
  state.SetLabel(state.range(0) == static_cast<int>(Profile::trueColour) ? "true colour" : "256 colours");
}
BENCHMARK(modelKeyPress)->Arg(static_cast<int>(Profile::trueColour))->Arg(static_cast<int>(Profile::ansi256));

}  // namespace
