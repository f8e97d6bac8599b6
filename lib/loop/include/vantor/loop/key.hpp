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
DecodeResult decodeInput(std::string_view bytes);

}  // namespace vantor::loop
