#pragma once
/// @file
/// TextInput: a one-line text input with a prompt, a character limit, a visible
/// window that follows the cursor, a blinking cursor and pasting from the
/// clipboard. A value with update() and view(): the text is held as characters
/// (code points), and positions count characters, not bytes.
///
/// Copies share their identity, the running blink timer and the paste in
/// flight, as successive states of one input do; everything else of a copy
/// is its own.

#include <atomic>
#include <chrono>
#include <cstddef>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <vantor/list/key_binding.hpp>
#include <vantor/loop/message.hpp>
#include <vantor/style/style.hpp>
#include <vantor/text/block.hpp>

namespace vantor::list {

/// Starts the blink timer of the input with this identity (0: of any focused
/// input). focus() yields it.
struct BlinkStart {
  int id = 0;  ///< The input's identity.
};
/// Yielded when a blink timer runs out; flips the phase only when it names the
/// input and its newest timer.
struct BlinkTick {
  int id = 0;        ///< The input's identity.
  int sequence = 0;  ///< The blink timer's number; only the newest is taken.
};
/// Yielded by the paste effect: the clipboard's text, or nullopt when it could
/// not be read (which changes nothing). Id 0 goes to any focused input.
struct PasteResult {
  int id = 0;                       ///< The input's identity.
  std::optional<std::string> text;  ///< The text read, or nullopt when the clipboard could not be read.
};

/// The editing keys. A key acts by the first binding, in this order, that
/// holds its name; any other key inserts its characters. The word-wise moves
/// and deletes take any Unicode white space (text::isWhiteSpace, no-break
/// spaces included) for the blanks between words.
struct TextInputKeyMap {
  KeyBinding deleteWordBackward;       ///< alt+backspace, ctrl+w
  KeyBinding deleteCharacterBackward;  ///< backspace, ctrl+h
  KeyBinding wordBackward;             ///< alt+left, alt+b
  KeyBinding characterBackward;        ///< left, ctrl+b
  KeyBinding wordForward;              ///< alt+right, alt+f
  KeyBinding characterForward;         ///< right, ctrl+f
  KeyBinding lineStart;                ///< home, ctrl+a
  KeyBinding deleteCharacterForward;   ///< delete, ctrl+d
  KeyBinding lineEnd;                  ///< end, ctrl+e
  KeyBinding deleteAfterCursor;        ///< ctrl+k
  KeyBinding deleteBeforeCursor;       ///< ctrl+u
  KeyBinding paste;                    ///< ctrl+v
  KeyBinding deleteWordForward;        ///< alt+delete, alt+d
};
/// The standard editing keys, as the comments of TextInputKeyMap say.
TextInputKeyMap defaultTextInputKeyMap();

/// Whether the blinking cursor shows now.
enum class CursorPhase { visible, hidden };

/// The styles of a text input.
struct TextInputStyles {
  style::Style prompt{};  ///< The prompt before the text.
  /// The cursor's colour: the cursor cell is drawn in reverse video with it
  /// in the visible phase, and plainly in the hidden one.
  style::Style cursor{};
};

/// How a text input starts.
struct TextInputOptions {
  std::string prompt = "> ";   ///< Drawn before the text.
  std::size_t charLimit = 64;  ///< characters; 0: no limit
  int width = 0;               ///< field width in cells; 0 or less: the whole text is visible
  /// 0 (or less): a steady cursor, always in its visible phase while focused,
  /// with no timer.
  std::chrono::milliseconds blinkInterval{530};
  bool focused = true;       ///< Whether it starts focused, taking keys.
  TextInputStyles styles{};  ///< The prompt's and the cursor's styles.
  /// Reads the clipboard for the paste key, on the effect's task; nullopt is
  /// a failure. Absent: the system clipboard.
  std::function<std::optional<std::string>()> readClipboard{};
};

/// Typed or pasted text as it may enter an input: U+FFFD (and so every byte
/// that is not UTF-8) and the control characters 0-31 and 127-159 dropped,
/// except carriage return, line feed and tab, which each become one blank.
/// At most `maxCharacters` characters are kept (0: all).
std::u32string sanitizeInput(std::string_view utf8, std::size_t maxCharacters = 0);

/// A one-line text input: see the file's description.
class TextInput {
 public:
  /// An input with these options, empty.
  explicit TextInput(TextInputOptions options = {});

  /// The text, as UTF-8 and as characters.
  [[nodiscard]] std::string value() const;
  /// The text as characters (code points).
  [[nodiscard]] const std::u32string& characters() const { return text_; }
  /// Replaces the text (sanitised, cut to the limit) and puts the cursor at
  /// its end.
  void setValue(std::string_view utf8);
  /// Empty text, cursor at 0.
  void reset();
  /// Inserts sanitised text at the cursor, as much as the limit leaves room
  /// for, and moves the cursor after it; false when nothing went in.
  bool insert(std::string_view utf8);

  /// Where the cursor stands, in characters from the start.
  [[nodiscard]] std::size_t cursor() const { return cursor_; }
  void setCursor(std::size_t position);          ///< kept within 0..length
  void cursorEnd() { setCursor(text_.size()); }  ///< The cursor to the end of the text.

  /// Focus: only a focused input takes messages and blinks. focus() shows the
  /// cursor and returns the effect that starts its blinking (BlinkStart, as
  /// an immediate message); blur() hides it and stops the blinking, so
  /// nothing wakes for it any more.
  [[nodiscard]] loop::Effect focus();
  /// Hides the cursor and stops its blinking; the input takes no keys until focused again.
  void blur();
  /// Cancels the pending blink timer and keeps the focus: for an owner that
  /// stops drawing the input and handing it messages while it stays focused.
  /// The next cursor move, or focus(), starts blinking again.
  void stopBlinking() { stopBlinkTimer(); }
  /// Whether a blink timer is pending (one that has not been cancelled).
  [[nodiscard]] bool blinkPending() const { return blinkTimer_ && !blinkTimer_.cancelled(); }
  [[nodiscard]] bool focused() const { return focused_; }  ///< Whether it takes keys.

  /// Lowering the limit below the length cuts the text.
  void setCharLimit(std::size_t limit);
  /// The most characters the text may hold (0: no limit).
  [[nodiscard]] std::size_t charLimit() const { return charLimit_; }
  void setWidth(int cells);  ///< The field's width in cells (0 or less: the whole text shows).
  [[nodiscard]] int width() const { return width_; }  ///< The field's width in cells.
  /// The visible part: characters [windowStart, windowEnd).
  [[nodiscard]] std::size_t windowStart() const { return windowStart_; }
  /// The visible part's end (see windowStart()).
  [[nodiscard]] std::size_t windowEnd() const { return windowEnd_; }

  /// Where the paste key reads from (absent: the system clipboard).
  void setClipboard(std::function<std::optional<std::string>()> read) { readClipboard_ = std::move(read); }
  [[nodiscard]] const std::string& prompt() const { return prompt_; }  ///< Drawn before the text.
  void setStyles(TextInputStyles styles);  ///< The prompt's and the cursor's styles.
  /// The prompt's and the cursor's styles.
  [[nodiscard]] const TextInputStyles& styles() const { return styles_; }
  [[nodiscard]] TextInputKeyMap& keys() { return keys_; }  ///< The editing keys; an owner may rebind them.
  [[nodiscard]] const TextInputKeyMap& keys() const { return keys_; }  ///< The editing keys.

  /// The identity its messages name (BlinkStart, BlinkTick, PasteResult).
  [[nodiscard]] int id() const { return id_; }
  [[nodiscard]] CursorPhase cursorPhase() const { return phase_; }  ///< Whether the cursor shows now.
  /// Numbers the newest blink timer; a tick of any other is ignored.
  [[nodiscard]] int blinkSequence() const { return blinkSequence_; }
  /// The cursor's blink interval (0: steady).
  [[nodiscard]] std::chrono::milliseconds blinkInterval() const { return blinkInterval_; }
  /// Whether the cursor blinks at all.
  [[nodiscard]] bool blinks() const { return blinkInterval_.count() > 0; }
  /// A new interval (0: steady) takes effect with the next cursor move or
  /// focus; a steady cursor is shown at once and its pending timer cancelled.
  void setBlinkInterval(std::chrono::milliseconds interval);

  /// Keys (while focused), PasteResult and the blink messages; everything
  /// else changes nothing. A move of the cursor shows it and restarts the
  /// blink timer; the paste key returns the paste effect, unless a paste is
  /// still running (then it does nothing: one clipboard command at a time).
  loop::Effect update(const loop::Message& msg);
  /// Whether update() would act on `key`: focused, and a key that types or
  /// an editing key that is on.
  [[nodiscard]] bool takesKey(const loop::KeyEvent& key) const;

  /// Prompt, visible part, cursor cell and the blanks that fill the field:
  /// prompt width + field width + 1 columns when the field width is above 0
  /// and the visible part fits it, widths measured by lib/text's rule (a
  /// cluster, an emoji sequence, is one character): as a string, as its
  /// lines with their widths, or drawn onto a frame being built from its
  /// last line on.
  [[nodiscard]] std::string view(const style::Output& output) const { return draw(output).text(); }
  /// The same as its lines with their widths.
  [[nodiscard]] text::Block draw(const style::Output& output) const;
  /// The same drawn onto a frame being built, from its last line on.
  void drawTo(text::Block& out, const style::Output& output) const;

 private:
  loop::Effect handleKey(const loop::KeyEvent& key);
  loop::Effect showCursor();
  loop::Effect startBlinkTimer();
  void stopBlinkTimer();
  [[nodiscard]] loop::Effect pasteEffect();
  void deleteWordBackward();
  void deleteWordForward();
  /// The columns of each character after an edit (measure), and of a span.
  void measure();
  [[nodiscard]] int cells(std::size_t from, std::size_t to) const;
  void fitWindow();

  std::u32string text_;
  /// The columns each character adds as lib/text measures the text: a
  /// cluster's width on its first character, 0 on the marks and joined
  /// characters after it.
  std::vector<int> cells_;
  std::size_t cursor_ = 0;
  std::size_t windowStart_ = 0;
  std::size_t windowEnd_ = 0;
  std::size_t charLimit_;
  int width_;
  std::string prompt_;
  TextInputStyles styles_;
  style::Style cursorCell_;  ///< styles_.cursor in reverse video
  TextInputKeyMap keys_ = defaultTextInputKeyMap();
  std::function<std::optional<std::string>()> readClipboard_;

  int id_;
  bool focused_;
  CursorPhase phase_;
  int blinkSequence_ = 0;
  std::chrono::milliseconds blinkInterval_;
  loop::TimerHandle blinkTimer_;  ///< the pending blink's timer
  /// Shared with the paste effect, which marks it done when it has read the
  /// clipboard; gone when the effect was dropped without running.
  struct PasteSlot {
    std::atomic<bool> done{false};
  };
  std::weak_ptr<PasteSlot> paste_;
};

}  // namespace vantor::list
