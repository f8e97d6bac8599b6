#pragma once
// Key events and the decoder that turns terminal input into them. The decoder
// does no I/O: it is fed the bytes of one read.

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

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
// "alt+" when alt is set, then the characters or the kind's name.
std::string keyName(const KeyEvent& key);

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

struct DecodeResult {
  std::vector<KeyEvent> keys;
  std::vector<MouseEvent> mouse;
  bool invalidUtf8 = false;  // "could not decode rune": nothing is delivered
};
// Decodes the bytes of one read on their own. Characters are cut into
// groups: an ESC begins a new group unless the group so far is exactly one
// ESC (so "j ESC [B" is "j" and "down", and "ESC ESC [A" is "alt+up"); a
// group is decoded whole against the sequence table, or character by
// character.
DecodeResult decodeInput(std::string_view bytes);

// Decodes terminal input read by read, so that a character or an escape
// sequence that the size of a read cut in two is decoded whole once the rest
// arrives, while a key on its own is never held back.
class InputDecoder {
 public:
  // Decodes `bytes` after whatever is held from before. An unfinished UTF-8
  // character at the end is held for the next read (with the escape group it
  // belongs to). When `more` is set, the read filled its buffer and the rest
  // is most likely on its way: an unfinished escape sequence at the end is
  // held as well. A short read is decoded whole, so a lone ESC is "esc" at
  // once.
  DecodeResult feed(std::string_view bytes, bool more);
  // Decodes what is held as it stands, because the rest did not come: an
  // unfinished UTF-8 character is then invalid input.
  DecodeResult flush();
  [[nodiscard]] bool holding() const { return !held_.empty(); }

 private:
  std::string held_;
};

}  // namespace vantor::loop
