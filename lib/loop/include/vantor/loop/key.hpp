#pragma once
// Key events and the decoder that turns terminal input into them. The decoder
// does no I/O: it is fed the bytes of one read.

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace vantor::term {
class OwedAnswers;
class AnswerFilter;
}  // namespace vantor::term

namespace vantor::loop {

// Control keys carry their byte code (0..31, 127); the rest are named kinds.
enum class KeyKind : std::int16_t {
  // 0..31 and 127 are the control keys by code.
  null = 0,
  tab = 9,
  enter = 13,
  escape = 27,
  backspace = 127,
  space = 1000,
  characters,
  up,
  down,
  right,
  left,
  shiftTab,
  home,
  end,
  pgUp,
  pgDown,
  ctrlPgUp,
  ctrlPgDown,
  deleteKey,
  insert,
  ctrlUp,
  ctrlDown,
  ctrlRight,
  ctrlLeft,
  ctrlHome,
  ctrlEnd,
  shiftUp,
  shiftDown,
  shiftRight,
  shiftLeft,
  shiftHome,
  shiftEnd,
  ctrlShiftUp,
  ctrlShiftDown,
  ctrlShiftLeft,
  ctrlShiftRight,
  ctrlShiftHome,
  ctrlShiftEnd,
  f1,
  f2,
  f3,
  f4,
  f5,
  f6,
  f7,
  f8,
  f9,
  f10,
  f11,
  f12,
  f13,
  f14,
  f15,
  f16,
  f17,
  f18,
  f19,
  f20,
};

// The name of a kind ("ctrl+c", "enter", "up", " " for space); empty for the
// character kind, whose events are named by their characters.
std::string_view kindName(KeyKind kind);

struct KeyEvent {
  KeyKind kind = KeyKind::characters;
  std::string characters;  // one character (UTF-8); " " for space
  bool alt = false;
  friend bool operator==(const KeyEvent&, const KeyEvent&) = default;
};
// "alt+" when alt is set, then the characters or the kind's name. Made
// where a key is shown; keys are compared as values (sameKey).
std::string keyName(const KeyEvent& key);
// The key a name stands for, so that keyName(parseKey(name)) == name: "alt+"
// sets alt, a kind's name gives that kind, and anything else the character
// kind with the rest as its characters (a name of two characters or more
// stands for no key the decoder makes, and so matches none).
KeyEvent parseKey(std::string_view name);
// The same key: kind and alt, and the characters of the character kind.
inline bool sameKey(const KeyEvent& a, const KeyEvent& b) {
  return a.kind == b.kind && a.alt == b.alt &&
         (a.kind != KeyKind::characters || a.characters == b.characters);
}

// One escape sequence of the decoder's table: the whole group `bytes` gives
// a key of `kind`, with Alt when `alt` is set.
struct KeySequence {
  KeyKind kind;
  std::string_view bytes;
  bool alt;
};
// The table the decoder matches groups against (183 sequences).
std::span<const KeySequence> keySequences();

struct MouseEvent {
  std::string raw;  // the three bytes after ESC [M
};

// X10 mouse reports (ESC [ M and three bytes of any value) taken out of
// input wherever they stand, so the keys around them are decoded as keys
// (a report's bytes are no UTF-8: a column past 95 is a byte above 127).
struct MouseSplit {
  std::string keys;  // the input without the reports
  std::vector<MouseEvent> reports;
  std::string unfinished;  // a report cut off at the end (ESC [ M and at most two bytes)
};
MouseSplit splitMouseReports(std::string_view bytes);

struct DecodeResult {
  std::vector<KeyEvent> keys;
  std::vector<MouseEvent> mouse;
  bool invalidUtf8 = false;  // "could not decode rune": no key of the read is delivered
};
// Decodes the bytes of one read on their own. Mouse reports are taken out
// first (one cut off at the end is dropped). The rest is cut into groups of
// characters: an ESC begins a new group unless the group so far is exactly
// one ESC (so "j ESC [B" is "j" and "down", and "ESC ESC [A" is "alt+up");
// a group is decoded whole against the sequence table, or character by
// character.
DecodeResult decodeInput(std::string_view bytes);

// Decodes terminal input read by read, so that a character or an escape
// sequence that the size of a read cut in two is decoded whole once the rest
// arrives, while a key on its own is never held back. At most
// kLongestHeld bytes are held, so the work per read stays bounded however
// the input comes.
class InputDecoder {
 public:
  static constexpr std::size_t kLongestHeld = 256;
  // How long an unfinished escape sequence waits for its rest. The rest of
  // a full read is normally in the terminal's buffer already; this only
  // bounds the wait when it never comes.
  static constexpr std::chrono::milliseconds kSequenceGrace{50};

  InputDecoder();
  // Takes the late answers `owed` counts out of the input first (see
  // term::AnswerFilter).
  explicit InputDecoder(term::OwedAnswers& owed);
  InputDecoder(InputDecoder&&) noexcept;
  InputDecoder& operator=(InputDecoder&&) noexcept;
  InputDecoder(const InputDecoder&) = delete;
  InputDecoder& operator=(const InputDecoder&) = delete;
  ~InputDecoder();

  // Decodes `bytes` after whatever is held from before. An unfinished UTF-8
  // character at the end is held for the next read (with the escape group it
  // belongs to); it waits for its rest however long that takes, and is
  // invalid input only once a byte comes that cannot continue it. When
  // `more` is set, the read filled its buffer and the rest is most likely on
  // its way: an unfinished escape sequence (or mouse report) at the end is
  // held as well. A short read is decoded whole, so a lone ESC is "esc" at
  // once.
  DecodeResult feed(std::string_view bytes, bool more);
  // Decodes what is held as it stands, because the rest did not come in
  // time; an unfinished character stays held.
  DecodeResult flush();
  // How long what is held may wait before flush(); nullopt when nothing
  // waits for a time (nothing is held, or only a character's start).
  [[nodiscard]] std::optional<std::chrono::milliseconds> waitFor() const;
  [[nodiscard]] bool holding() const;
  // The bytes held, here and in the answer filter.
  [[nodiscard]] std::size_t held() const;

 private:
  std::string held_;
  bool heldMouse_ = false;  // held_ ends with a mouse report cut off
  std::unique_ptr<term::AnswerFilter> answers_;
};

}  // namespace vantor::loop
