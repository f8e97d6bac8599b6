// TextInput: editing, sanitising, the visible window, blinking and drawing.

#include <vantor/list/text_input.hpp>

#include <algorithm>
#include <atomic>

#include <vantor/clipboard/clipboard.hpp>
#include <vantor/loop/key.hpp>
#include <vantor/text/text.hpp>

namespace vantor::list {

using loop::Effect;
using loop::Message;

namespace {

// Process-wide, so one input never takes another's ticks or pastes.
std::atomic<int> nextInputId{1};  // NOLINT(cppcoreguidelines-avoid-non-const-global-variables)

bool blank(char32_t c) { return text::isWhiteSpace(c); }

}  // namespace

std::u32string sanitizeInput(std::string_view utf8, std::size_t maxCharacters) {
  std::u32string out;
  while (!utf8.empty() && (maxCharacters == 0 || out.size() < maxCharacters)) {
    const text::DecodedRune d = text::decodeRune(utf8);
    utf8.remove_prefix(static_cast<std::size_t>(std::max(d.length, 1)));
    const char32_t c = d.valid ? d.rune : U'\uFFFD';
    if (c == U'\r' || c == U'\n' || c == U'\t') {
      out.push_back(U' ');
    } else if (c != U'\uFFFD' && c >= 32 && (c < 127 || c > 159)) {
      out.push_back(c);
    }
  }
  return out;
}

TextInputKeyMap defaultTextInputKeyMap() {
  TextInputKeyMap k;
  k.deleteWordBackward = newKeyBinding({"alt+backspace", "ctrl+w"}, "", "");
  k.deleteCharacterBackward = newKeyBinding({"backspace", "ctrl+h"}, "", "");
  k.wordBackward = newKeyBinding({"alt+left", "alt+b"}, "", "");
  k.characterBackward = newKeyBinding({"left", "ctrl+b"}, "", "");
  k.wordForward = newKeyBinding({"alt+right", "alt+f"}, "", "");
  k.characterForward = newKeyBinding({"right", "ctrl+f"}, "", "");
  k.lineStart = newKeyBinding({"home", "ctrl+a"}, "", "");
  k.deleteCharacterForward = newKeyBinding({"delete", "ctrl+d"}, "", "");
  k.lineEnd = newKeyBinding({"end", "ctrl+e"}, "", "");
  k.deleteAfterCursor = newKeyBinding({"ctrl+k"}, "", "");
  k.deleteBeforeCursor = newKeyBinding({"ctrl+u"}, "", "");
  k.paste = newKeyBinding({"ctrl+v"}, "", "");
  k.deleteWordForward = newKeyBinding({"alt+delete", "alt+d"}, "", "");
  return k;
}

TextInput::TextInput(TextInputOptions options)
    : charLimit_(options.charLimit),
      width_(options.width),
      prompt_(std::move(options.prompt)),
      readClipboard_(std::move(options.readClipboard)),
      id_(nextInputId.fetch_add(1, std::memory_order_relaxed)),
      focused_(options.focused),
      phase_(options.focused ? CursorPhase::visible : CursorPhase::hidden),
      blinkInterval_(options.blinkInterval) {
  setStyles(std::move(options.styles));
}

// --- text and cursor ---------------------------------------------------------

std::string TextInput::value() const { return text::encodeUtf8(text_); }

void TextInput::setValue(std::string_view utf8) {
  text_ = sanitizeInput(utf8, charLimit_);
  cursor_ = text_.size();
  measure();
  fitWindow();
}

void TextInput::reset() {
  text_.clear();
  cursor_ = 0;
  measure();
  fitWindow();
}

bool TextInput::insert(std::string_view utf8) {
  if (charLimit_ > 0 && text_.size() >= charLimit_) return false;
  const std::u32string admitted = sanitizeInput(utf8, charLimit_ > 0 ? charLimit_ - text_.size() : 0);
  if (admitted.empty()) return false;
  text_.insert(cursor_, admitted);
  cursor_ += admitted.size();
  measure();
  fitWindow();
  return true;
}

void TextInput::setCursor(std::size_t position) {
  cursor_ = std::min(position, text_.size());
  fitWindow();
}

void TextInput::setCharLimit(std::size_t limit) {
  charLimit_ = limit;
  if (limit > 0 && text_.size() > limit) {
    text_.resize(limit);
    cursor_ = std::min(cursor_, text_.size());
    measure();
  }
  fitWindow();
}

void TextInput::setWidth(int cells) {
  width_ = cells;
  fitWindow();
}

void TextInput::setStyles(TextInputStyles styles) {
  styles_ = std::move(styles);
  cursorCell_ = styles_.cursor.reverse(true);
}

// Blanks before the cursor, then the word before those; the blank before the
// word stays. At the start of the text everything before the cursor goes.
void TextInput::deleteWordBackward() {
  std::size_t i = cursor_;
  while (i > 0 && blank(text_[i - 1])) --i;
  while (i > 0 && !blank(text_[i - 1])) --i;
  text_.erase(i, cursor_ - i);
  cursor_ = i;
}

// The character under the cursor, the blanks after it, then the word after
// those; the cursor stays.
void TextInput::deleteWordForward() {
  const std::size_t n = text_.size();
  std::size_t i = cursor_;
  if (i < n) ++i;
  while (i < n && blank(text_[i])) ++i;
  while (i < n && !blank(text_[i])) ++i;
  text_.erase(cursor_, i - cursor_);
}

Effect TextInput::handleKey(const loop::KeyEvent& key) {
  const std::size_t before = cursor_;
  const std::size_t n = text_.size();
  const TextInputKeyMap& k = keys_;
  Effect effect;
  if (k.deleteWordBackward.holds(key)) {
    deleteWordBackward();
  } else if (k.deleteCharacterBackward.holds(key)) {
    if (cursor_ > 0) text_.erase(--cursor_, 1);
  } else if (k.wordBackward.holds(key)) {
    while (cursor_ > 0 && blank(text_[cursor_ - 1])) --cursor_;
    while (cursor_ > 0 && !blank(text_[cursor_ - 1])) --cursor_;
  } else if (k.characterBackward.holds(key)) {
    if (cursor_ > 0) --cursor_;
  } else if (k.wordForward.holds(key)) {
    while (cursor_ < n && blank(text_[cursor_])) ++cursor_;
    while (cursor_ < n && !blank(text_[cursor_])) ++cursor_;
  } else if (k.characterForward.holds(key)) {
    if (cursor_ < n) ++cursor_;
  } else if (k.lineStart.holds(key)) {
    cursor_ = 0;
  } else if (k.deleteCharacterForward.holds(key)) {
    if (cursor_ < n) text_.erase(cursor_, 1);
  } else if (k.lineEnd.holds(key)) {
    cursor_ = n;
  } else if (k.deleteAfterCursor.holds(key)) {
    text_.erase(cursor_);
  } else if (k.deleteBeforeCursor.holds(key)) {
    text_.erase(0, cursor_);
    cursor_ = 0;
  } else if (k.paste.holds(key)) {
    effect = pasteEffect();
  } else if (k.deleteWordForward.holds(key)) {
    deleteWordForward();
  } else if (key.kind == loop::KeyKind::characters || key.kind == loop::KeyKind::space) {
    // Typed text is measured and fitted by insert(), and moves the cursor.
    if (insert(key.characters)) return showCursor();
  }
  if (text_.size() != n) measure();  // an edit: every one changes the length
  fitWindow();
  if (cursor_ != before) return showCursor();
  return effect;
}

bool TextInput::takesKey(const loop::KeyEvent& key) const {
  if (!focused_) return false;
  if (key.kind == loop::KeyKind::characters || key.kind == loop::KeyKind::space) return true;
  const TextInputKeyMap& k = keys_;
  return matchesAny(key, k.deleteWordBackward, k.deleteCharacterBackward, k.wordBackward, k.characterBackward,
                    k.wordForward, k.characterForward, k.lineStart, k.deleteCharacterForward, k.lineEnd,
                    k.deleteAfterCursor, k.deleteBeforeCursor, k.paste, k.deleteWordForward);
}

// --- the visible window ------------------------------------------------------

void TextInput::measure() {
  const std::size_t n = text_.size();
  cells_.assign(n, 0);
  std::string utf8;
  std::vector<std::size_t> starts;
  starts.reserve(n);
  for (const char32_t c : text_) {
    starts.push_back(utf8.size());
    // Measured as drawn: one that could reorder or hide what the screen
    // shows is drawn as U+FFFD (text::printable).
    text::appendUtf8(utf8, text::shownAsReplacement(c) ? U'\uFFFD' : c);
  }
  std::size_t k = 0;
  for (std::size_t at = 0; at < utf8.size();) {
    const text::DisplayUnit unit = text::nextDisplayUnit(std::string_view(utf8).substr(at));
    while (k < n && starts[k] < at) ++k;
    if (k < n) cells_[k] += unit.width;
    at += std::max<std::size_t>(unit.length, 1);
  }
}

int TextInput::cells(std::size_t from, std::size_t to) const {
  int w = 0;
  for (std::size_t i = from; i < to && i < cells_.size(); ++i) w += cells_[i];
  return w;
}

// The window holds as many whole characters as fit the field; a wide
// character that would cross the field's edge stays outside.
void TextInput::fitWindow() {
  const std::size_t n = text_.size();
  if (width_ <= 0 || cells(0, n) <= width_) {
    windowStart_ = 0;
    windowEnd_ = n;
    return;
  }
  windowEnd_ = std::min(windowEnd_, n);
  windowStart_ = std::min(windowStart_, windowEnd_);
  if (cursor_ < windowStart_) {
    windowStart_ = cursor_;
    int w = 0;
    std::size_t end = windowStart_;
    while (end < n && w + cells_[end] <= width_) w += cells_[end++];
    windowEnd_ = end;
  } else if (cursor_ >= windowEnd_) {
    // The cursor cell follows the window: the field's extra column holds a
    // narrow one, a wide one takes a column of the field as well.
    windowEnd_ = cursor_;
    const int cell = cursor_ < n ? cells_[cursor_] : 1;
    const int budget = std::min(width_, width_ + 1 - cell);
    int w = 0;
    std::size_t start = windowEnd_;
    while (start > 0 && w + cells_[start - 1] <= budget) w += cells_[--start];
    windowStart_ = start;
  } else {
    // The window stays, but an edit inside it, or a narrower field, may have
    // made it too wide: give up characters after the cursor, then before it.
    int w = cells(windowStart_, windowEnd_);
    while (w > width_ && windowEnd_ > cursor_ + 1) w -= cells_[--windowEnd_];
    while (w > width_ && windowStart_ < cursor_) w -= cells_[windowStart_++];
  }
}

// --- focus and blinking ------------------------------------------------------

Effect TextInput::focus() {
  focused_ = true;
  phase_ = CursorPhase::visible;
  // Delivered at once by the loop itself: no worker thread for a message.
  return loop::message(BlinkStart{id_});
}

void TextInput::blur() {
  focused_ = false;
  phase_ = CursorPhase::hidden;
  stopBlinkTimer();
}

Effect TextInput::showCursor() {
  phase_ = CursorPhase::visible;
  return startBlinkTimer();
}

void TextInput::setBlinkInterval(std::chrono::milliseconds interval) {
  blinkInterval_ = interval;
  if (blinks()) return;
  stopBlinkTimer();
  if (focused_) phase_ = CursorPhase::visible;
}

void TextInput::stopBlinkTimer() {
  blinkTimer_.cancel();
  blinkTimer_ = {};
  ++blinkSequence_;  // a tick already on its way is stale
}

// A timer value: the loop's deadline queue serves it, so a blinking cursor
// holds no thread, and cancelling it (a newer timer, blur) delivers nothing.
Effect TextInput::startBlinkTimer() {
  stopBlinkTimer();
  if (!blinks()) return {};  // a steady cursor: nothing ever wakes for it
  Effect timer = loop::after(blinkInterval_, BlinkTick{.id = id_, .sequence = blinkSequence_});
  blinkTimer_ = timer.timer();
  return timer;
}

Effect TextInput::pasteEffect() {
  if (const std::shared_ptr<PasteSlot> running = paste_.lock(); running && !running->done.load()) return {};
  auto slot = std::make_shared<PasteSlot>();
  paste_ = slot;
  return [read = readClipboard_, id = id_, slot = std::move(slot)]() -> Message {
    std::optional<std::string> text = read ? read() : clipboard::readText().text;
    slot->done.store(true);
    return PasteResult{.id = id, .text = std::move(text)};
  };
}

Effect TextInput::update(const Message& msg) {
  if (!focused_) return {};
  if (const auto* key = msg.as<loop::KeyEvent>()) return handleKey(*key);
  if (const auto* paste = msg.as<PasteResult>()) {
    if ((paste->id != 0 && paste->id != id_) || !paste->text) return {};
    const std::size_t before = cursor_;
    (void)insert(*paste->text);
    return cursor_ != before ? showCursor() : Effect{};
  }
  if (const auto* start = msg.as<BlinkStart>()) {
    if (start->id != 0 && start->id != id_) return {};
    return startBlinkTimer();
  }
  if (const auto* tick = msg.as<BlinkTick>()) {
    if (tick->id != id_ || tick->sequence != blinkSequence_ || !blinks()) return {};
    phase_ = phase_ == CursorPhase::visible ? CursorPhase::hidden : CursorPhase::visible;
    return startBlinkTimer();
  }
  return {};
}

// --- drawing -----------------------------------------------------------------

text::Block TextInput::draw(const style::Output& output) const {
  text::Block out;
  drawTo(out, output);
  return out;
}

void TextInput::drawTo(text::Block& out, const style::Output& output) const {
  // Each piece takes the columns its characters do in the whole text.
  const auto piece = [&](std::size_t from, std::size_t to) {
    std::string utf8 = text::printable(text::encodeUtf8(std::u32string_view(text_).substr(from, to - from)));
    return std::pair{std::move(utf8), cells(from, to)};
  };
  styles_.prompt.renderTo(out, output, prompt_, text::displayWidth(prompt_));
  const std::size_t start = windowStart_;
  const std::size_t end = windowEnd_;
  const bool inside = cursor_ >= start && cursor_ < end;
  const std::size_t cursorAt = std::max(cursor_, start);

  const auto [before, beforeWidth] = piece(start, std::min(cursorAt, end));
  out.append(before, beforeWidth);
  // The cursor cell: the character under the cursor, or a blank after the
  // text.
  const bool onCharacter = cursorAt < text_.size();
  const auto [under, underWidth] =
      onCharacter ? piece(cursorAt, cursorAt + 1) : std::pair{std::string(" "), 1};
  if (phase_ == CursorPhase::visible) {
    cursorCell_.renderTo(out, output, under, underWidth);
  } else {
    out.append(under, underWidth);
  }
  if (inside) {
    const auto [after, afterWidth] = piece(cursorAt + 1, end);
    out.append(after, afterWidth);
  }

  // The field, plus one column for the cursor at the end of the text. A
  // cursor cell after the visible part takes its own width of that, so a
  // wide character there does not push the line past it.
  const int visible = cells(start, end);
  if (width_ > 0 && visible <= width_) out.appendSpaces(width_ + 1 - visible - (inside ? 0 : underWidth));
}

}  // namespace vantor::list
