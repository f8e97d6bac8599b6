// A small program made of the list facility's components alone: a spinner
// that turns while the program pretends to work, and the help drawn from its
// key bindings, both run by the event loop. No list, and no groceries.
//
//   build/release/examples/vantor_example_spinner_help
//
// "s" pauses and resumes the spinner, "?" shows the full help, "q" quits.

#include <chrono>
#include <string>
#include <utility>
#include <vector>

#include <vantor/list/help.hpp>
#include <vantor/list/key_binding.hpp>
#include <vantor/list/spinner.hpp>
#include <vantor/loop/event_loop.hpp>
#include <vantor/loop/key.hpp>
#include <vantor/loop/message.hpp>
#include <vantor/style/style.hpp>
#include <vantor/style/terminal_output.hpp>
#include <vantor/text/block.hpp>

namespace {

using namespace vantor;

struct Keys : list::HelpKeyMap {
  list::KeyBinding pause = list::newKeyBinding({"s", " "}, "s", "pause or resume");
  list::KeyBinding help = list::newKeyBinding({"?"}, "?", "more");
  list::KeyBinding quit = list::newKeyBinding({"q", "esc", "ctrl+c"}, "q", "quit");

  [[nodiscard]] std::vector<list::KeyBinding> shortHelp() const override { return {pause, help, quit}; }
  [[nodiscard]] std::vector<std::vector<list::KeyBinding>> fullHelp() const override {
    return {{pause}, {help, quit}};
  }
};

const style::Style margin = style::Style().padding({1, 2});

list::Spinner makeSpinner() {
  return list::Spinner(list::SpinnerOptions{
      .frames = {"\u28fe", "\u28fd", "\u28fb", "\u28bf", "\u287f", "\u28df", "\u28ef", "\u28f7"},
      .interval = std::chrono::milliseconds(80),
      .style = style::Style().foreground(style::ColourPair{.light = "#5A56E0", .dark = "#7571F9"})});
}

list::Help makeHelp() {
  return list::Help(list::HelpOptions{
      .styles = {
          .key = style::Style().foreground(style::ColourPair{.light = "#909090", .dark = "#626262"}),
          .description = style::Style().foreground(style::ColourPair{.light = "#B2B2B2", .dark = "#4A4A4A"}),
          .separator = style::Style().foreground(style::ColourPair{.light = "#DDDADA", .dark = "#3C3C3C"})}});
}

struct Spinning {
  style::Output output;
  Keys keys;
  list::Spinner spinner = makeSpinner();
  list::Help help = makeHelp();

  loop::Effect Init() { return loop::batch({loop::enterAltScreen(), spinner.start()}); }

  std::pair<Spinning, loop::Effect> Update(const loop::Message& msg) && {
    loop::Effect effect = step(msg);
    return {std::move(*this), std::move(effect)};
  }

  [[nodiscard]] std::string View() const {
    // Built as lines that know their widths, so nothing is measured twice.
    text::Block screen = spinner.draw(output);
    const std::string_view state = spinner.running() ? " Spinning" : " Paused";
    screen.append(state, static_cast<int>(state.size()));
    screen.newLine();
    screen.newLine();
    screen.appendAfter(help.draw(output, keys));
    return margin.render(output, screen).text();
  }

 private:
  loop::Effect step(const loop::Message& msg) {
    if (const auto* key = msg.as<loop::KeyEvent>()) {
      if (list::matches(*key, keys.quit)) return loop::quit();
      if (list::matches(*key, keys.help)) help.setShowAll(!help.showAll());
      if (list::matches(*key, keys.pause)) {
        if (spinner.running()) {
          spinner.stop();
        } else {
          return spinner.start();
        }
      }
      return {};
    }
    if (const auto* size = msg.as<loop::WindowSizeEvent>()) {
      // The help gets the window less the margin.
      const auto [horizontal, vertical] = margin.frameSize();
      return help.update(
          loop::WindowSizeEvent{.width = size->width - horizontal, .height = size->height - vertical});
    }
    return spinner.update(msg);
  }
};

}  // namespace

int main() {
  // The output is decided once, before anything is drawn: the terminal is
  // asked for its colours once.
  Spinning model;
  model.output = style::detectOutput(1);
  loop::EventLoop eventLoop(std::move(model));
  const loop::RunResult result = eventLoop.run();
  return result.error.empty() ? 0 : 1;
}
