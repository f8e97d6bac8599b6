// The instructions of one frame, for callgrind: the grocery list at 80x24 in
// true colour, "j" and "k" in turn, each through the model's Update, its
// frame (View's lines with their widths) and the frame writer, as the event
// loop runs them. Each step is a function
// of its own, so callgrind's inclusive counts give each part per frame:
//
//   bench/frame-cost        (runs this under callgrind and prints the table)
//
// Usage: vantor-frame-cost [FRAMES] [filter]; "filter" types "/" first, so
// the keys are filter keystrokes ("c" and backspace) instead of moves.

#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>
#include <utility>

#include <vantor/colour/colour.hpp>
#include <vantor/loop/frame_writer.hpp>
#include <vantor/loop/key.hpp>
#include <vantor/loop/message.hpp>
#include <vantor/style/style.hpp>
#include <vantor/text/block.hpp>

#include "root/tui/randomitems.hpp"
#include "root/tui/tui.hpp"

namespace {

namespace tui = vantor::root::tui;
using vantor::loop::KeyEvent;
using vantor::loop::KeyKind;

// One message through Update, where the model is held, as the event loop
// hands it over.
void send(tui::model& m, const vantor::loop::Message& msg);

// The tasks among an effect (a filter keystroke's matching) run at once and
// their messages go to Update, as a worker's would; timers are left.
void runTasks(tui::model& m, const vantor::loop::Effect& effect) {
  using Kind = vantor::loop::Effect::Kind;
  if (effect.kind() == Kind::task) {
    send(m, effect());
  } else if (effect.kind() == Kind::batch) {
    for (const auto& inner : effect.effects()) runTasks(m, inner);
  }
}

void send(tui::model& m, const vantor::loop::Message& msg) { runTasks(m, m.update(msg)); }

// Out of line, so callgrind counts each step on its own.
[[gnu::noinline]] void frameUpdate(tui::model& m, const KeyEvent& key) { send(m, key); }

// What the event loop asks of the model: its frame, as lines with their
// widths (the bytes of View).
[[gnu::noinline]] vantor::text::Block frameView(const tui::model& m) { return m.frame(); }

// The frame handed over, as the event loop hands it.
[[gnu::noinline]] std::size_t frameWrite(vantor::loop::FrameWriter& writer, vantor::text::Block&& frame) {
  const std::size_t size = frame.text().size();
  return writer.draw(std::move(frame)) ? size : 0;
}

[[gnu::noinline]] std::size_t measuredFrames(tui::model m, vantor::loop::FrameWriter& writer, int frames,
                                             const KeyEvent (&keys)[2]) {
  std::size_t written = 0;
  for (int n = 0; n < frames; ++n) {
    frameUpdate(m, keys[n % 2]);
    written += frameWrite(writer, frameView(m));
  }
  return written;
}

}  // namespace

int main(int argc, char** argv) {
  const int frames = argc > 1 ? std::atoi(argv[1]) : 1000;  // NOLINT(cert-err34-c): a count for a tool
  const bool filter = argc > 2 && std::string_view(argv[2]) == "filter";
  tui::seedProcessRandom(1);
  tui::model m = tui::NewModel(
      vantor::style::Output{.profile = vantor::colour::Profile::trueColour, .darkBackground = true});
  send(m, vantor::loop::WindowSizeEvent{.width = 80, .height = 24});
  if (filter) frameUpdate(m, KeyEvent{KeyKind::characters, "/", false});
  vantor::loop::FrameWriter writer([](std::string_view) {});
  writer.setSize(80, 24);
  (void)writer.draw(m.frame());
  const KeyEvent moves[2] = {{KeyKind::characters, "j", false}, {KeyKind::characters, "k", false}};
  const KeyEvent typing[2] = {{KeyKind::characters, "c", false}, {KeyKind::backspace, "", false}};
  const std::size_t written = measuredFrames(std::move(m), writer, frames, filter ? typing : moves);
  std::printf("%d frames, %zu bytes of frames drawn\n", frames, written);
  return 0;
}
