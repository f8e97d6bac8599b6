// A markdown viewer: a file, or standard input, rendered for the terminal's
// width and scrolled. Rendered again when the window changes width.
//
//   build/release/examples/vantor_example_markdown examples/sample.md
//   git log -5 | build/release/examples/vantor_example_markdown
//
// up/k, down/j, pgup/b, pgdown/f/space, home/g and end/G scroll; q quits.
// With the document on standard input the keys come from the terminal
// (/dev/tty), as the event loop reads them by default.

#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <iostream>
#include <iterator>
#include <string>
#include <utility>
#include <vector>

#include <vantor/list/key_binding.hpp>
#include <vantor/loop/event_loop.hpp>
#include <vantor/loop/key.hpp>
#include <vantor/loop/message.hpp>
#include <vantor/markdown/renderer.hpp>
#include <vantor/style/style.hpp>
#include <vantor/style/terminal_output.hpp>
#include <vantor/text/block.hpp>

namespace {

using namespace vantor;

// Reads a whole document into memory and shows it as a scrolling page above a status line. main
// picks the source and hands it to Viewer, whose update turns window sizes and keys into a page
// and a scroll position, and whose frame draws from that state without changing it. The page is
// laid out only when a size message brings a new width, so none of the document can show before
// the first one.
struct Keys {
  list::KeyBinding up = list::newKeyBinding({"up", "k"}, "\u2191/k", "up");
  list::KeyBinding down = list::newKeyBinding({"down", "j"}, "\u2193/j", "down");
  list::KeyBinding pageUp = list::newKeyBinding({"pgup", "b"}, "b", "page up");
  list::KeyBinding pageDown = list::newKeyBinding({"pgdown", "f", " "}, "f", "page down");
  list::KeyBinding top = list::newKeyBinding({"home", "g"}, "g", "top");
  list::KeyBinding bottom = list::newKeyBinding({"end", "G"}, "G", "bottom");
  list::KeyBinding quit = list::newKeyBinding({"q", "esc", "ctrl+c"}, "q", "quit");
};

const style::Style statusStyle =
    style::Style().foreground(style::ColourPair{.light = "#909090", .dark = "#626262"});

class Viewer {
 public:
  Viewer(style::Output output, std::string name, std::string source)
      : output_(output), name_(std::move(name)), source_(std::move(source)) {}

  static loop::Effect Init() { return loop::enterAltScreen(); }

  loop::Effect update(const loop::Message& msg) {
    if (const auto* size = msg.as<loop::WindowSizeEvent>()) {
      // A change of height alone keeps the page, since line breaks depend only on the width.
      if (size->width != width_) render(size->width);
      height_ = std::max(size->height - 1, 1);  // the last line is the status line
    } else if (const auto* key = msg.as<loop::KeyEvent>()) {
      if (list::matches(*key, keys_.quit)) return loop::quit();
      if (list::matches(*key, keys_.up)) top_ -= 1;
      if (list::matches(*key, keys_.down)) top_ += 1;
      if (list::matches(*key, keys_.pageUp)) top_ -= height_;
      if (list::matches(*key, keys_.pageDown)) top_ += height_;
      if (list::matches(*key, keys_.top)) top_ = 0;
      if (list::matches(*key, keys_.bottom)) top_ = lastTop();
    }
    // The keys above may overshoot, and a new size may leave fewer lines or more rows, so the
    // limits are applied once here. With 100 lines and 23 rows, page down from 70 gives 93,
    // brought back to 77.
    top_ = std::clamp(top_, 0, lastTop());
    return {};
  }

  std::pair<Viewer, loop::Effect> Update(const loop::Message& msg) && {
    // Runs before the return, which moves *this away: the effect must come from the model while it
    // is still whole.
    loop::Effect effect = update(msg);
    return {std::move(*this), std::move(effect)};
  }

  // The lines in view, kept with the widths the rendering measured, and
  // the status line.
  [[nodiscard]] text::Block frame() const {
    text::Block out;
    const int lines = static_cast<int>(page_.height());
    for (int row = 0; row < height_; ++row) {
      if (row > 0) out.newLine();
      const std::size_t line = static_cast<std::size_t>(top_) + static_cast<std::size_t>(row);
      // Rows past the end of the page stay blank, which keeps the status line at the bottom under
      // a short document.
      if (line < page_.height()) out.append(page_.line(line), page_.lineWidth(line));
    }
    out.newLine();
    const int last = std::min(top_ + height_, lines);
    // A page that fits counts as fully seen; this test also keeps a page of no lines out of the
    // division, as height_ is at least 1. With 100 lines and 23 rows, the top reads 23% and the
    // end 100%.
    const int percent = lines <= height_ ? 100 : 100 * last / lines;
    const std::string status = " " + name_ + " \u2022 lines " + std::to_string(top_ + 1) + "\u2013" +
                               std::to_string(last) + " of " + std::to_string(lines) + " \u2022 " +
                               std::to_string(percent) + "% \u2022 q quits";
    out.appendAfter(statusStyle.render(output_, text::Block(status)));
    return out;
  }
  [[nodiscard]] std::string View() const { return frame().text(); }

 private:
  // Ten lines in 23 rows would give -13; the floor of 0 keeps the clamp's bounds in order.
  [[nodiscard]] int lastTop() const { return std::max(static_cast<int>(page_.height()) - height_, 0); }

  void render(int width) {
    width_ = width;
    const markdown::NewRendererResult made = markdown::Renderer::create(
        {.style = output_.darkBackground ? "dark" : "light", .backgroundIsDark = {}, .wordWrap = width});
    markdown::RenderResult rendered = made.renderer->render(source_);
    // A failed rendering becomes the page itself, so the error is read and scrolled like a
    // document.
    page_ = text::Block(rendered.error.empty() ? rendered.text : "could not render: " + rendered.error);
  }

  style::Output output_;
  std::string name_;
  // Kept unrendered, because each new width lays the page out again from the source.
  std::string source_;
  Keys keys_;
  text::Block page_;
  int width_ = 0;
  int height_ = 1;
  // Index of the first page line in view, counted from 0; the status line adds 1.
  int top_ = 0;
};

std::string readAll(std::istream& in) {
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

}  // namespace

int main(int argc, char** argv) {
  std::string name = "standard input";
  std::string source;
  if (argc == 2) {
    std::ifstream file(argv[1], std::ios::binary);
    if (!file) {
      (void)std::fprintf(stderr, "markdown: cannot read %s\n", argv[1]);
      return 2;
    }
    name = argv[1];
    source = readAll(file);
  } else if (argc == 1 && isatty(STDIN_FILENO) == 0) {
    source = readAll(std::cin);
  } else {
    (void)std::fprintf(stderr, "usage: %s FILE, or a document on standard input\n", argv[0]);
    return 2;
  }
  loop::EventLoop program(Viewer(style::detectOutput(1), std::move(name), std::move(source)));
  // 1 means the loop failed; 2, above, means there was no document to show.
  return program.run().error.empty() ? 0 : 1;
}
