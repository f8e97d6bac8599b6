#include "picker.hpp"

#include <chrono>
#include <vector>

#include <vantor/colour/colour.hpp>
#include <vantor/list/row_delegate.hpp>
#include <vantor/loop/event_loop.hpp>
#include <vantor/loop/key.hpp>
#include <vantor/term/colour_query.hpp>
#include <vantor/term/terminal.hpp>

namespace pick {

using vantor::loop::Effect;
using vantor::loop::Message;
namespace list = vantor::list;
namespace loop = vantor::loop;

namespace {

list::ListView makeList() {
  list::DefaultDelegate rows;
  rows.showDescription = false;  // one line a row, nothing between rows
  rows.spacingLines = 0;
  list::ListView out(list::ItemSequence{}, rows, 0, 0);
  out.setItemNames("line", "lines");
  out.setSections({.title = true,
                   .filter = true,
                   .filtering = true,
                   .statusBar = true,
                   .pagination = false,
                   .help = false});
  // A steady cursor: once the input has ended nothing wakes the program.
  out.setFilterBlinkInterval(std::chrono::milliseconds(0));
  // Every key that types a character edits the filter, so the moves take
  // keys that type nothing; left and right move in the filter.
  list::ListKeyMap& keys = out.keys();
  keys.moveUp.setKeys({"up", "ctrl+p"});
  keys.moveDown.setKeys({"down", "ctrl+n"});
  keys.jumpToStart.setKeys({"home"});
  keys.jumpToEnd.setKeys({"end"});
  list::PaginatorKeyMap& pages = out.pageKeys();
  pages.previousPage.setKeys({"pgup"});
  pages.nextPage.setKeys({"pgdown"});
  return out;
}

}  // namespace

PickerKeys pickerKeys() {
  return {.choose = list::newKeyBinding({"enter"}, "enter", "choose"),
          .cancel = list::newKeyBinding({"esc", "ctrl+c"}, "esc", "cancel")};
}

Picker::Picker(vantor::style::Output output, std::shared_ptr<LineReader> reader, const std::string& query,
               std::shared_ptr<Outcome> outcome)
    : output_(output), list_(makeList()), reader_(std::move(reader)), outcome_(std::move(outcome)) {
  std::vector<Effect> start;
  start.push_back(list_.setFilterMode(list::FilterMode::live));
  start.push_back(list_.setScorer(list::Scorer::lines));
  if (!query.empty()) start.push_back(list_.setFilterText(query));
  start_ = loop::batch(std::move(start));
}

Effect Picker::Init() {
  // The first read starts from the first update, not from here: what Init
  // asks for holds the first frame (up to a second), and a producer that is
  // slow to write its first line must not keep the screen blank.
  return loop::batch(
      {loop::enterAltScreen(), std::move(start_), list_.startSpinner(), loop::message(StartReading{})});
}

Effect Picker::readNext() const {
  // The read waits on the input, on a worker; what it took comes back as a
  // message, and the next read starts when that has been handed over.
  return [reader = reader_]() -> Message {
    return LinesRead{std::make_shared<const LineBatch>(reader->next())};
  };
}

Effect Picker::take(const LineBatch& batch) {
  const std::vector<std::string_view> lines = batch.views();
  std::vector<Effect> effects;
  effects.push_back(list_.appendLines(lines));
  if (batch.last) {
    reading_ = false;
    list_.stopSpinner();
    outcome_->inputError = batch.error;
  } else {
    effects.push_back(readNext());
  }
  return loop::batch(std::move(effects));
}

Effect Picker::choose() {
  // Keys typed faster than the matcher (a paste, a script) reach enter
  // before their matches: the line chosen is the best for the text typed.
  (void)list_.settleFilter();
  const list::ListState& state = list_.state();
  if (state.hasSelection()) {
    outcome_->ending = Ending::chosen;
    outcome_->line = std::string(state.visibleText(state.selectedIndex()));
  } else {
    outcome_->ending = Ending::nothingMatched;
  }
  return loop::quit();
}

Effect Picker::update(const Message& msg) {
  if (const auto* read = msg.as<LinesRead>()) return take(*read->batch);
  if (msg.is<StartReading>()) return readNext();
  if (const auto* key = msg.as<loop::KeyEvent>()) {
    if (list::matches(*key, keys_.choose)) return choose();
    if (list::matches(*key, keys_.cancel)) {
      outcome_->ending = Ending::cancelled;
      return loop::quit();
    }
  }
  if (const auto* size = msg.as<loop::WindowSizeEvent>()) list_.setSize(size->width, size->height);
  return list_.update(msg);
}

std::pair<Picker, Effect> Picker::Update(const Message& msg) && {
  Effect effect = update(msg);
  return {std::move(*this), std::move(effect)};
}

vantor::text::Block Picker::frame() const { return list_.draw(output_); }

std::string Picker::View() const { return frame().text(); }

loop::Options loopOptions() {
  // Keys come from the terminal (standard input holds the lines) and frames
  // go to that same terminal, so standard output holds the chosen line alone.
  // A key's frame waits for nothing: the typed text is drawn at once, and
  // the matches in the frame after they come (a text typed before, or a
  // small search, has them in the same frame). Frames come at most every
  // 4 ms, so matches that come soon after the typed text are not held back
  // a whole 60 Hz interval. A stray byte that is not UTF-8 (a key sent in
  // another encoding, line noise) is dropped: it must not end the pick.
  return {
      .inputFd = -1,
      .outputFd = -1,
      .core = {.frameInterval = std::chrono::milliseconds(4), .taskFrameHold = std::chrono::nanoseconds(0)},
      .dropInvalidInput = true};
}

Outcome run(const Options& options) {
  auto outcome = std::make_shared<Outcome>();
  // The terminal is asked nothing: its background is taken from COLORFGBG
  // (dark when that is unset), so the first screen waits for no answer.
  const vantor::style::Output output{
      .profile = vantor::colour::detectProfile(vantor::colour::systemGetenv, true),
      .darkBackground = vantor::colour::isDark(
          vantor::term::fallbackBackground(vantor::colour::systemGetenv("COLORFGBG")))};
  loop::EventLoop eventLoop(
      Picker(output, std::make_shared<LineReader>(options.inputFd), options.query, outcome), loopOptions());
  const loop::RunResult result = eventLoop.run();
  if (!result.error.empty()) {
    outcome->ending = Ending::failed;
    outcome->error = result.error;
  }
  return *outcome;
}

}  // namespace pick
