// A to-do list on the list facility, written as a program of one's own:
// tasks as items, a row delegate of its own that draws "[x] title" with the
// filter's matches underlined, and keys of its own (space ticks a task off,
// n adds one, x removes one) kept out of the filter while it is typed.
//
//   build/release/examples/vantor_example_todo
//
// "/" filters, "?" shows every key, "q" quits.

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include <vantor/list/key_binding.hpp>
#include <vantor/list/list_view.hpp>
#include <vantor/list/row_delegate.hpp>
#include <vantor/list/text_input.hpp>
#include <vantor/loop/event_loop.hpp>
#include <vantor/loop/key.hpp>
#include <vantor/loop/message.hpp>
#include <vantor/style/style.hpp>
#include <vantor/style/terminal_output.hpp>
#include <vantor/text/block.hpp>

namespace {

using namespace vantor;

// An item is anything with a filter value; the list asks for it once, when
// the item enters the list.
struct Task : list::Item {
  std::string title;
  bool done = false;
  Task(std::string t, bool d) : title(std::move(t)), done(d) {}
  [[nodiscard]] std::string FilterValue() const override { return title; }
};

// The program's own keys. The row keys are shown by the delegate's help,
// the list-wide one by the list's additional help: a binding given to both
// would be shown twice.
struct Keys {
  list::KeyBinding toggle = list::newKeyBinding({" "}, "space", "done");  // " " is space's name
  list::KeyBinding remove = list::newKeyBinding({"x", "delete"}, "x", "remove");
  list::KeyBinding add = list::newKeyBinding({"n"}, "n", "new task");
  list::KeyBinding confirm = list::newKeyBinding({"enter"}, "enter", "add");
  list::KeyBinding dismiss = list::newKeyBinding({"esc"}, "esc", "cancel");
};

// One line a task: a pointer on the selected row, the box, and the title
// with the characters the filter matched underlined.
class TaskDelegate : public list::RowDelegate {
 public:
  explicit TaskDelegate(std::shared_ptr<const Keys> keys) : keys_(std::move(keys)) {}

  [[nodiscard]] std::unique_ptr<list::RowDelegate> clone() const override {
    return std::make_unique<TaskDelegate>(*this);
  }
  [[nodiscard]] int height() const override { return 1; }
  [[nodiscard]] int spacing() const override { return 0; }

  void draw(text::Block& out, const style::Output& output, const list::Row& row) const override {
    static const style::Style pointer = style::Style().foreground("#EE6FF8");
    static const style::Style open = style::Style();
    static const style::Style finished = style::Style().faint(true).strikethrough(true);
    static const style::Style dimmed = style::Style().foreground("#777777");
    static const style::Style matched = style::Style().underline(true);
    const auto* task = static_cast<const Task*>(row.item);
    const std::string_view lead = row.selected ? "> " : "  ";
    const std::string_view box = task->done ? "[x] " : "[ ] ";
    pointer.renderTo(out, output, lead, 2);
    out.append(box, 4);
    // Matches are byte offsets into the row's text, the task's filter value,
    // which is the title drawn here.
    const style::Style& title = row.dimmed ? dimmed : task->done ? finished : open;
    list::drawMatchedLine(out, output, row.text, row.width - 6, row.matches, title, matched, style::Style());
  }

  // The delegate only draws; the program takes the keys itself (ticking a
  // task off replaces its item, which a delegate's reaction cannot).
  [[nodiscard]] list::RowReaction update(const loop::Message& /*msg*/,
                                         const list::Selection& /*selection*/) const override {
    return {};
  }
  [[nodiscard]] std::vector<list::KeyBinding> shortHelp() const override {
    return {keys_->toggle, keys_->remove};
  }
  [[nodiscard]] std::vector<std::vector<list::KeyBinding>> fullHelp() const override {
    return {{keys_->toggle, keys_->remove}};
  }

 private:
  std::shared_ptr<const Keys> keys_;
};

const style::Style margin = style::Style().padding({1, 2});

class Todo {
 public:
  explicit Todo(style::Output output) : output_(output) {}

  // Without the alternate screen the program would draw inline, below the
  // shell's prompt, and leave its last frame there.
  static loop::Effect Init() { return loop::enterAltScreen(); }

  // Changes the model where the loop holds it (loop::InPlaceModel).
  loop::Effect update(const loop::Message& msg) {
    if (const auto* key = msg.as<loop::KeyEvent>()) {
      if (adding_) return typeTask(*key, msg);
      // What the list would act on now is the list's: every key that types
      // while a filter is typed, its own bindings otherwise. Only the rest
      // reaches the program's keys.
      if (!tasks_.takesKey(*key)) {
        if (list::matches(*key, keys_->toggle)) return toggleSelected();
        if (list::matches(*key, keys_->remove)) {
          tasks_.removeSelectedItem();
          return {};
        }
        if (list::matches(*key, keys_->add)) {
          adding_ = true;
          entry_.reset();
          return entry_.focus();
        }
      }
    }
    if (const auto* size = msg.as<loop::WindowSizeEvent>()) {
      const auto [horizontal, vertical] = margin.frameSize();
      tasks_.setSize(size->width - horizontal, size->height - vertical - 2);  // two lines for the entry
      entry_.setWidth(size->width - horizontal - static_cast<int>(entry_.prompt().size()) - 1);
    }
    // Timers, the filter's results, sizes: each part takes what is its own.
    return loop::batch({entry_.update(msg), tasks_.update(msg)});
  }

  std::pair<Todo, loop::Effect> Update(const loop::Message& msg) && {
    loop::Effect effect = update(msg);
    return {std::move(*this), std::move(effect)};
  }

  // The frame as lines with their widths (loop::FramedModel): the list, the
  // entry below it while a task is typed, and the margin around them.
  [[nodiscard]] text::Block frame() const {
    text::Block surface;
    tasks_.drawInto(surface, output_);
    if (adding_) {
      surface.newLine();
      surface.newLine();
      surface.appendSpaces(2);  // under the rows
      entry_.drawTo(surface, output_);
    }
    return margin.render(output_, std::move(surface));
  }
  [[nodiscard]] std::string View() const { return frame().text(); }

 private:
  static list::ListView makeList(const std::shared_ptr<Keys>& keys) {
    list::ItemList items;
    for (const auto& [title, done] :
         std::vector<std::pair<std::string, bool>>{{"Water the plants", true},
                                                   {"Book the train to Leeds", false},
                                                   {"Call the plumber", false},
                                                   {"Pay the phone bill", false},
                                                   {"Plan the picnic", false},
                                                   {"Return the library books", true}}) {
      items.push_back(std::make_shared<Task>(title, done));
    }
    list::ListView view(items, TaskDelegate(keys), 0, 0);
    view.setTitle("To do");
    view.setItemNames("task", "tasks");
    view.setAdditionalShortHelpKeys([keys] { return std::vector<list::KeyBinding>{keys->add}; });
    view.setAdditionalFullHelpKeys([keys] { return std::vector<list::KeyBinding>{keys->add}; });
    return view;
  }

  // While a task is typed every key is the entry's, but for the interrupt.
  loop::Effect typeTask(const loop::KeyEvent& key, const loop::Message& msg) {
    if (list::matches(key, tasks_.keys().interrupt)) return loop::quit();
    if (list::matches(key, keys_->confirm) || list::matches(key, keys_->dismiss)) {
      adding_ = false;
      entry_.blur();
      const std::string title = entry_.value();
      if (!list::matches(key, keys_->confirm) || title.empty()) return {};
      loop::Effect inserted = tasks_.insertItem(static_cast<int>(tasks_.state().items().size()),
                                                std::make_shared<Task>(title, false));
      return loop::batch({std::move(inserted), tasks_.newStatusMessage("Added \u201c" + title + "\u201d")});
    }
    return entry_.update(msg);
  }

  // A task is a value: ticking it off puts a new item in its place.
  loop::Effect toggleSelected() {
    const list::ListState& state = tasks_.state();
    const auto* task = static_cast<const Task*>(state.selectedItem().get());
    if (task == nullptr) return {};
    return tasks_.setItem(state.itemIndex(state.selectedIndex()),
                          std::make_shared<Task>(task->title, !task->done));
  }

  style::Output output_;
  std::shared_ptr<Keys> keys_ = std::make_shared<Keys>();
  list::ListView tasks_ = makeList(keys_);
  list::TextInput entry_{list::TextInputOptions{.prompt = "New task: ", .charLimit = 60}};
  bool adding_ = false;
};

}  // namespace

int main() {
  loop::EventLoop program(Todo(style::detectOutput(1)));
  return program.run().error.empty() ? 0 : 1;
}
