// A counter: the smallest program on the kit. "+" and "-" change it, "q" quits.
#include <string>
#include <string_view>
#include <utility>

#include <vantor/loop/event_loop.hpp>
#include <vantor/loop/key.hpp>
#include <vantor/style/style.hpp>
#include <vantor/style/terminal_output.hpp>

using namespace vantor;

bool pressed(const loop::KeyEvent& key, std::string_view name) {
  return loop::sameKey(key, loop::parseKey(name));
}

struct Counter {
  style::Output output;  // what every render draws on: colour profile, background
  int count = 0;

  // The whole screen, given back as it was at the end.
  static loop::Effect Init() { return loop::enterAltScreen(); }

  std::pair<Counter, loop::Effect> Update(const loop::Message& msg) && {
    if (const auto* key = msg.as<loop::KeyEvent>()) {
      if (pressed(*key, "+")) ++count;
      if (pressed(*key, "-")) --count;
      if (pressed(*key, "q") || pressed(*key, "ctrl+c")) return {*this, loop::quit()};
    }
    return {*this, {}};
  }

  [[nodiscard]] std::string View() const {
    static const style::Style box =
        style::Style().border(style::normalBorder()).borderForeground("63").padding({0, 2}).bold(true);
    return box.render(output, "count: " + std::to_string(count)) + "\n+/- change it \u2022 q quits";
  }
};

int main() {
  loop::EventLoop program(Counter{.output = style::detectOutput(1)});
  return program.run().error.empty() ? 0 : 1;
}
