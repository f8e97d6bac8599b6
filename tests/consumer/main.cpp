// Draws a styled box and a spinner's first two frames with vantor's kit, in
// the 256-colour profile, and throws and catches an exception of its own:
// the program keeps the C++ runtime's throw, whatever it links of the kit.

#include <cstdio>
#include <stdexcept>
#include <string>

#include <vantor/colour/colour.hpp>
#include <vantor/list/spinner.hpp>
#include <vantor/loop/message.hpp>
#include <vantor/style/style.hpp>

int main() {
  using namespace vantor;
  const style::Output output{.profile = colour::Profile::ansi256, .darkBackground = true};

  const style::Style box =
      style::Style().border(style::normalBorder()).borderForeground("63").padding({0, 1}).bold(true);
  std::string out = box.render(output, "a kit others can take") + "\n";

  list::Spinner spinner(list::SpinnerOptions{.style = style::Style().foreground("#04B575")});
  out += "spinner: " + spinner.view(output);
  const loop::Message tick = spinner.start()();  // the first tick, here and now
  (void)spinner.update(tick);
  out += " then " + spinner.view(output) + "\n";

  try {
    throw std::runtime_error("caught by the consumer");
  } catch (const std::exception& caught) {
    out += std::string(caught.what()) + "\n";
  }
  return std::fputs(out.c_str(), stdout) < 0 ? 1 : 0;
}
