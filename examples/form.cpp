// A form of text inputs with focus: one input takes the keys at a time,
// tab and shift+tab (or down and up) move the focus, enter goes to the next
// field and, on the last, sends the form. What was typed is written to
// standard output once the terminal is given back; the screen is drawn on
// the terminal, so `form > answers.txt` works too.
//
//   build/release/examples/vantor_example_form
//
// esc or ctrl+c leaves without sending.

#include <unistd.h>

#include <cstdio>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include <vantor/list/help.hpp>
#include <vantor/list/key_binding.hpp>
#include <vantor/list/text_input.hpp>
#include <vantor/loop/event_loop.hpp>
#include <vantor/loop/key.hpp>
#include <vantor/loop/message.hpp>
#include <vantor/style/style.hpp>
#include <vantor/style/terminal_output.hpp>
#include <vantor/text/block.hpp>

namespace {

using namespace vantor;

struct Keys : list::HelpKeyMap {
  list::KeyBinding next = list::newKeyBinding({"tab", "down"}, "tab", "next");
  list::KeyBinding previous = list::newKeyBinding({"shift+tab", "up"}, "shift+tab", "previous");
  list::KeyBinding send = list::newKeyBinding({"enter"}, "enter", "send");
  list::KeyBinding quit = list::newKeyBinding({"esc", "ctrl+c"}, "esc", "quit");

  [[nodiscard]] std::vector<list::KeyBinding> shortHelp() const override {
    return {next, previous, send, quit};
  }
  [[nodiscard]] std::vector<std::vector<list::KeyBinding>> fullHelp() const override { return {shortHelp()}; }
};

const style::Style margin = style::Style().padding({1, 2});
const style::Style heading =
    style::Style().bold(true).foreground(style::ColourPair{.light = "#5A56E0", .dark = "#7571F9"});
const list::TextInputStyles focusedStyles{.prompt = style::Style().foreground("#EE6FF8"),
                                          .cursor = style::Style().foreground("#EE6FF8")};
const list::TextInputStyles blurredStyles{.prompt = style::Style().foreground("#777777"), .cursor = {}};

class Form {
 public:
  // Where the values go once the form is sent; shared with main(), which
  // writes them after the run, when the terminal is the shell's again.
  Form(style::Output output, std::shared_ptr<std::vector<std::string>> sent)
      : output_(output), sent_(std::move(sent)) {
    for (const char* label : {"Name     ", "Email    ", "Favourite"}) {
      fields_.emplace_back(list::TextInputOptions{
          .prompt = std::string(label) + " \u203a ", .charLimit = 40, .width = 30, .focused = false});
      fields_.back().setStyles(blurredStyles);
    }
  }

  // The alternate screen, and the first field's focus: its cursor shows and
  // starts to blink.
  loop::Effect Init() { return loop::batch({loop::enterAltScreen(), focusOn(0)}); }

  loop::Effect update(const loop::Message& msg) {
    if (const auto* key = msg.as<loop::KeyEvent>()) {
      if (list::matches(*key, keys_.quit)) return loop::quit();
      const bool last = focus_ + 1 == fields_.size();
      if (list::matches(*key, keys_.send) && last) {
        for (const list::TextInput& field : fields_) sent_->push_back(field.value());
        return loop::quit();
      }
      if (list::matches(*key, keys_.next) || list::matches(*key, keys_.send)) return focusOn(focus_ + 1);
      if (list::matches(*key, keys_.previous)) return focusOn(focus_ + fields_.size() - 1);
      // Only the focused input takes keys; the others leave them alone.
      return fields_[focus_].update(msg);
    }
    if (const auto* size = msg.as<loop::WindowSizeEvent>()) {
      help_.setWidth(size->width - margin.frameSize().first);
      return {};
    }
    // A blink names the input it belongs to: each field takes only its own.
    std::vector<loop::Effect> effects;
    for (list::TextInput& field : fields_) effects.push_back(field.update(msg));
    return loop::batch(std::move(effects));
  }

  std::pair<Form, loop::Effect> Update(const loop::Message& msg) && {
    loop::Effect effect = update(msg);
    return {std::move(*this), std::move(effect)};
  }

  [[nodiscard]] text::Block frame() const {
    text::Block surface;
    heading.renderTo(surface, output_, "Join the club", 13);
    for (const list::TextInput& field : fields_) {
      surface.newLine();
      surface.newLine();
      field.drawTo(surface, output_);
    }
    surface.newLine();
    surface.newLine();
    surface.appendAfter(help_.draw(output_, keys_));
    return margin.render(output_, std::move(surface));
  }
  [[nodiscard]] std::string View() const { return frame().text(); }

 private:
  // Blurs the field that has the focus (its cursor hides and stops
  // blinking, so nothing wakes for it) and focuses field `index`, wrapping.
  loop::Effect focusOn(std::size_t index) {
    fields_[focus_].blur();
    fields_[focus_].setStyles(blurredStyles);
    focus_ = index % fields_.size();
    fields_[focus_].setStyles(focusedStyles);
    return fields_[focus_].focus();
  }

  style::Output output_;
  std::shared_ptr<std::vector<std::string>> sent_;
  std::vector<list::TextInput> fields_;
  std::size_t focus_ = 0;
  Keys keys_;
  list::Help help_;
};

}  // namespace

int main() {
  auto sent = std::make_shared<std::vector<std::string>>();
  // Standard output is kept for the result (form > answers.txt), so the
  // frames go to the terminal the keys come from (outputFd -1), and the
  // output is the one found for it: the terminal on standard input, its
  // background read from COLORFGBG rather than asked.
  const style::Output output =
      style::detectOutput(STDIN_FILENO, {.background = style::Background::fromEnvironment});
  loop::EventLoop program(Form(output, sent), loop::Options{.outputFd = -1});
  const loop::RunResult result = program.run();
  if (!result.error.empty()) {
    (void)std::fprintf(stderr, "form: %s\n", result.error.c_str());
    return 1;
  }
  for (const std::string& value : *sent) std::printf("%s\n", value.c_str());
  return 0;
}
