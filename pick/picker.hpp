#pragma once
// The picker: a list of the lines read from a descriptor, filtered as the
// user types, run by the event loop on the terminal.
//
// The lines come in batches from a task that reads the next batch and is
// started again when its batch has been taken, so the screen is up, and
// counts, while the input is still coming. They are kept as texts alone in
// the list's item sequence (no object per line), which the matcher ranks and
// the rows draw from alike.

#include <memory>
#include <string>
#include <utility>

#include <vantor/list/key_binding.hpp>
#include <vantor/list/list_view.hpp>
#include <vantor/loop/event_loop.hpp>
#include <vantor/loop/message.hpp>
#include <vantor/style/style.hpp>
#include <vantor/text/block.hpp>

#include "lines.hpp"

namespace pick {

enum class Ending {
  chosen,          // enter on a line
  nothingMatched,  // enter with no line to choose
  cancelled,       // esc, ctrl+c, an interrupt or the terminal gone
  failed,          // the event loop could not run (error says why)
};

struct Options {
  std::string query;  // typed into the filter at the start
  int inputFd = 0;    // where the lines come from (not a terminal)
};

struct Outcome {
  Ending ending = Ending::cancelled;
  std::string line;        // the chosen line, as it was read
  std::string error;       // why the loop failed
  std::string inputError;  // why reading the lines stopped early, if it did
};

// Starts the first read, from the first update.
struct StartReading {};

// A batch the reading task took.
struct LinesRead {
  std::shared_ptr<const LineBatch> batch;
};

// The picker's own keys; the list's move keys are rebound to keys that type
// nothing, since every other key edits the filter.
struct PickerKeys {
  vantor::list::KeyBinding choose;
  vantor::list::KeyBinding cancel;
};
PickerKeys pickerKeys();

// The model the event loop runs. Copies share the reader and the outcome,
// as successive states of one run do.
class Picker {
 public:
  Picker(vantor::style::Output output, std::shared_ptr<LineReader> reader, const std::string& query,
         std::shared_ptr<Outcome> outcome);

  vantor::loop::Effect Init();
  std::pair<Picker, vantor::loop::Effect> Update(const vantor::loop::Message& msg) &&;
  // What Update does, to the picker where it is held: the event loop's way
  // in, which moves no picker for a message.
  vantor::loop::Effect update(const vantor::loop::Message& msg);
  [[nodiscard]] std::string View() const;
  [[nodiscard]] vantor::text::Block frame() const;

  [[nodiscard]] const vantor::list::ListView& list() const { return list_; }
  [[nodiscard]] bool reading() const { return reading_; }

 private:
  vantor::loop::Effect take(const LineBatch& batch);
  vantor::loop::Effect choose();
  [[nodiscard]] vantor::loop::Effect readNext() const;

  vantor::style::Output output_;
  vantor::list::ListView list_;
  PickerKeys keys_ = pickerKeys();
  std::shared_ptr<LineReader> reader_;
  std::shared_ptr<Outcome> outcome_;
  vantor::loop::Effect start_;  // what setting the list up asked for, for Init
  bool reading_ = true;
};

// How the event loop runs the picker: keys from the terminal and frames to
// it, a key's frame drawn at once, stray bytes dropped.
vantor::loop::Options loopOptions();

// Draws on the terminal (/dev/tty) and reads keys from it; returns once the
// user chose, gave up, or the run could not go on.
Outcome run(const Options& options);

}  // namespace pick
