/*
 * Turns the bytes a terminal sends into key events and mouse reports, and gives keys their names.
 * Feed and flush put the bytes held from earlier reads in front and run decode, which cuts one
 * Token at a time off the data through escapeToken or characterToken and acts on its kind. What
 * spans reads lives in held_, mode_ and stringHead_: an unfinished piece is held and decoded again
 * from its start, while strings and overlong sequences are skipped by mode. When waitFor gives a
 * time and it passes without input, flush settles what the held bytes mean.
 */
#include <vantor/loop/key.hpp>

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <iterator>
#include <optional>

#include <vantor/term/answers.hpp>
#include <vantor/text/text.hpp>

namespace vantor::loop {

namespace {

// Every escape sequence that names a special key, as data. The decoder finds a
// sequence it has read whole among `bytes`.
constexpr std::array<KeySequence, 183> kSequences{{
    {KeyKind::up, "\x1b[A", false},
    {KeyKind::up, "\x1bOA", false},
    {KeyKind::up, "\x1b[1;3A", true},
    {KeyKind::up, "\x1b\x1b[A", true},
    {KeyKind::down, "\x1b[B", false},
    {KeyKind::down, "\x1bOB", false},
    {KeyKind::down, "\x1b[1;3B", true},
    {KeyKind::down, "\x1b\x1b[B", true},
    {KeyKind::right, "\x1b[C", false},
    {KeyKind::right, "\x1bOC", false},
    {KeyKind::right, "\x1b[1;3C", true},
    {KeyKind::right, "\x1b\x1b[C", true},
    {KeyKind::left, "\x1b[D", false},
    {KeyKind::left, "\x1bOD", false},
    {KeyKind::left, "\x1b[1;3D", true},
    {KeyKind::left, "\x1b\x1b[D", true},
    {KeyKind::shiftTab, "\x1b[Z", false},
    {KeyKind::home, "\x1b[1~", false},
    {KeyKind::home, "\x1b[H", false},
    {KeyKind::home, "\x1b[7~", false},
    {KeyKind::home, "\x1b[1;3H", true},
    {KeyKind::home, "\x1b\x1b[7~", true},
    {KeyKind::end, "\x1b[4~", false},
    {KeyKind::end, "\x1b[F", false},
    {KeyKind::end, "\x1b[8~", false},
    {KeyKind::end, "\x1b[1;3F", true},
    {KeyKind::end, "\x1b\x1b[8~", true},
    {KeyKind::pgUp, "\x1b[5~", false},
    {KeyKind::pgUp, "\x1b[5;3~", true},
    {KeyKind::pgUp, "\x1b\x1b[5~", true},
    {KeyKind::pgDown, "\x1b[6~", false},
    {KeyKind::pgDown, "\x1b[6;3~", true},
    {KeyKind::pgDown, "\x1b\x1b[6~", true},
    {KeyKind::ctrlPgUp, "\x1b[5;5~", false},
    {KeyKind::ctrlPgUp, "\x1b[5^", false},
    {KeyKind::ctrlPgUp, "\x1b[5;7~", true},
    {KeyKind::ctrlPgUp, "\x1b\x1b[5^", true},
    {KeyKind::ctrlPgDown, "\x1b[6;5~", false},
    {KeyKind::ctrlPgDown, "\x1b[6^", false},
    {KeyKind::ctrlPgDown, "\x1b[6;7~", true},
    {KeyKind::ctrlPgDown, "\x1b\x1b[6^", true},
    {KeyKind::deleteKey, "\x1b[3~", false},
    {KeyKind::deleteKey, "\x1b[3;3~", true},
    {KeyKind::deleteKey, "\x1b\x1b[3~", true},
    {KeyKind::insert, "\x1b[2~", false},
    {KeyKind::insert, "\x1b\x1b[2~", true},
    {KeyKind::ctrlUp, "\x1b[1;5A", false},
    {KeyKind::ctrlUp, "\x1b[Oa", true},
    {KeyKind::ctrlUp, "\x1b[1;7A", true},
    {KeyKind::ctrlDown, "\x1b[1;5B", false},
    {KeyKind::ctrlDown, "\x1b[Ob", true},
    {KeyKind::ctrlDown, "\x1b[1;7B", true},
    {KeyKind::ctrlRight, "\x1b[1;5C", false},
    {KeyKind::ctrlRight, "\x1b[Oc", true},
    {KeyKind::ctrlRight, "\x1b[1;7C", true},
    {KeyKind::ctrlLeft, "\x1b[1;5D", false},
    {KeyKind::ctrlLeft, "\x1b[Od", true},
    {KeyKind::ctrlLeft, "\x1b[1;7D", true},
    {KeyKind::ctrlHome, "\x1b[1;5H", false},
    {KeyKind::ctrlHome, "\x1b[7^", false},
    {KeyKind::ctrlHome, "\x1b[1;7H", true},
    {KeyKind::ctrlHome, "\x1b\x1b[7^", true},
    {KeyKind::ctrlEnd, "\x1b[1;5F", false},
    {KeyKind::ctrlEnd, "\x1b[8^", false},
    {KeyKind::ctrlEnd, "\x1b[1;7F", true},
    {KeyKind::ctrlEnd, "\x1b\x1b[8^", true},
    {KeyKind::shiftUp, "\x1b[1;2A", false},
    {KeyKind::shiftUp, "\x1b[OA", false},
    {KeyKind::shiftUp, "\x1b[a", false},
    {KeyKind::shiftUp, "\x1b[1;4A", true},
    {KeyKind::shiftUp, "\x1b\x1b[a", true},
    {KeyKind::shiftDown, "\x1b[1;2B", false},
    {KeyKind::shiftDown, "\x1b[OB", false},
    {KeyKind::shiftDown, "\x1b[b", false},
    {KeyKind::shiftDown, "\x1b[1;4B", true},
    {KeyKind::shiftDown, "\x1b\x1b[b", true},
    {KeyKind::shiftRight, "\x1b[1;2C", false},
    {KeyKind::shiftRight, "\x1b[OC", false},
    {KeyKind::shiftRight, "\x1b[c", false},
    {KeyKind::shiftRight, "\x1b[1;4C", true},
    {KeyKind::shiftRight, "\x1b\x1b[c", true},
    {KeyKind::shiftLeft, "\x1b[1;2D", false},
    {KeyKind::shiftLeft, "\x1b[OD", false},
    {KeyKind::shiftLeft, "\x1b[d", false},
    {KeyKind::shiftLeft, "\x1b[1;4D", true},
    {KeyKind::shiftLeft, "\x1b\x1b[d", true},
    {KeyKind::shiftHome, "\x1b[1;2H", false},
    {KeyKind::shiftHome, "\x1b[7$", false},
    {KeyKind::shiftHome, "\x1b[1;4H", true},
    {KeyKind::shiftHome, "\x1b\x1b[7$", true},
    {KeyKind::shiftEnd, "\x1b[1;2F", false},
    {KeyKind::shiftEnd, "\x1b[8$", false},
    {KeyKind::shiftEnd, "\x1b[1;4F", true},
    {KeyKind::shiftEnd, "\x1b\x1b[8$", true},
    {KeyKind::ctrlShiftUp, "\x1b[1;6A", false},
    {KeyKind::ctrlShiftUp, "\x1b[1;8A", true},
    {KeyKind::ctrlShiftDown, "\x1b[1;6B", false},
    {KeyKind::ctrlShiftDown, "\x1b[1;8B", true},
    {KeyKind::ctrlShiftLeft, "\x1b[1;6D", false},
    {KeyKind::ctrlShiftLeft, "\x1b[1;8D", true},
    {KeyKind::ctrlShiftRight, "\x1b[1;6C", false},
    {KeyKind::ctrlShiftRight, "\x1b[1;8C", true},
    {KeyKind::ctrlShiftHome, "\x1b[1;6H", false},
    {KeyKind::ctrlShiftHome, "\x1b[7@", false},
    {KeyKind::ctrlShiftHome, "\x1b[1;8H", true},
    {KeyKind::ctrlShiftHome, "\x1b\x1b[7@", true},
    {KeyKind::ctrlShiftEnd, "\x1b[1;6F", false},
    {KeyKind::ctrlShiftEnd, "\x1b[8@", false},
    {KeyKind::ctrlShiftEnd, "\x1b[1;8F", true},
    {KeyKind::ctrlShiftEnd, "\x1b\x1b[8@", true},
    {KeyKind::f1, "\x1b[[A", false},
    {KeyKind::f1, "\x1bOP", false},
    {KeyKind::f1, "\x1b[11~", false},
    {KeyKind::f1, "\x1b[1;3P", true},
    {KeyKind::f1, "\x1b\x1b[11~", true},
    {KeyKind::f2, "\x1b[[B", false},
    {KeyKind::f2, "\x1bOQ", false},
    {KeyKind::f2, "\x1b[12~", false},
    {KeyKind::f2, "\x1b[1;3Q", true},
    {KeyKind::f2, "\x1b\x1b[12~", true},
    {KeyKind::f3, "\x1b[[C", false},
    {KeyKind::f3, "\x1bOR", false},
    {KeyKind::f3, "\x1b[13~", false},
    {KeyKind::f3, "\x1b[1;3R", true},
    {KeyKind::f3, "\x1b\x1b[13~", true},
    {KeyKind::f4, "\x1b[[D", false},
    {KeyKind::f4, "\x1bOS", false},
    {KeyKind::f4, "\x1b[14~", false},
    {KeyKind::f4, "\x1b[1;3S", true},
    {KeyKind::f4, "\x1b\x1b[14~", true},
    {KeyKind::f5, "\x1b[[E", false},
    {KeyKind::f5, "\x1b[15~", false},
    {KeyKind::f5, "\x1b[15;3~", true},
    {KeyKind::f5, "\x1b\x1b[15~", true},
    {KeyKind::f6, "\x1b[17~", false},
    {KeyKind::f6, "\x1b[17;3~", true},
    {KeyKind::f6, "\x1b\x1b[17~", true},
    {KeyKind::f7, "\x1b[18~", false},
    {KeyKind::f7, "\x1b[18;3~", true},
    {KeyKind::f7, "\x1b\x1b[18~", true},
    {KeyKind::f8, "\x1b[19~", false},
    {KeyKind::f8, "\x1b[19;3~", true},
    {KeyKind::f8, "\x1b\x1b[19~", true},
    {KeyKind::f9, "\x1b[20~", false},
    {KeyKind::f9, "\x1b[20;3~", true},
    {KeyKind::f9, "\x1b\x1b[20~", true},
    {KeyKind::f10, "\x1b[21~", false},
    {KeyKind::f10, "\x1b[21;3~", true},
    {KeyKind::f10, "\x1b\x1b[21~", true},
    {KeyKind::f11, "\x1b[23~", false},
    {KeyKind::f11, "\x1b[23;3~", true},
    {KeyKind::f11, "\x1b\x1b[23~", true},
    {KeyKind::f12, "\x1b[24~", false},
    {KeyKind::f12, "\x1b[24;3~", true},
    {KeyKind::f12, "\x1b\x1b[24~", true},
    {KeyKind::f13, "\x1b[1;2P", false},
    {KeyKind::f13, "\x1b[25~", false},
    {KeyKind::f13, "\x1b[25;3~", true},
    {KeyKind::f13, "\x1b\x1b[25~", true},
    {KeyKind::f14, "\x1b[1;2Q", false},
    {KeyKind::f14, "\x1b[26~", false},
    {KeyKind::f14, "\x1b[26;3~", true},
    {KeyKind::f14, "\x1b\x1b[26~", true},
    {KeyKind::f15, "\x1b[1;2R", false},
    {KeyKind::f15, "\x1b[28~", false},
    {KeyKind::f15, "\x1b[28;3~", true},
    {KeyKind::f15, "\x1b\x1b[28~", true},
    {KeyKind::f16, "\x1b[1;2S", false},
    {KeyKind::f16, "\x1b[29~", false},
    {KeyKind::f16, "\x1b[29;3~", true},
    {KeyKind::f16, "\x1b\x1b[29~", true},
    {KeyKind::f17, "\x1b[15;2~", false},
    {KeyKind::f17, "\x1b[31~", false},
    {KeyKind::f17, "\x1b\x1b[31~", true},
    {KeyKind::f18, "\x1b[17;2~", false},
    {KeyKind::f18, "\x1b[32~", false},
    {KeyKind::f18, "\x1b\x1b[32~", true},
    {KeyKind::f19, "\x1b[18;2~", false},
    {KeyKind::f19, "\x1b[33~", false},
    {KeyKind::f19, "\x1b\x1b[33~", true},
    {KeyKind::f20, "\x1b[19;2~", false},
    {KeyKind::f20, "\x1b[34~", false},
    {KeyKind::f20, "\x1b\x1b[34~", true},
}};

// Names of the control keys 0..31, by code.
constexpr std::array<std::string_view, 32> kControlNames{
    "ctrl+@", "ctrl+a", "ctrl+b", "ctrl+c", "ctrl+d",  "ctrl+e", "ctrl+f", "ctrl+g",
    "ctrl+h", "tab",    "ctrl+j", "ctrl+k", "ctrl+l",  "enter",  "ctrl+n", "ctrl+o",
    "ctrl+p", "ctrl+q", "ctrl+r", "ctrl+s", "ctrl+t",  "ctrl+u", "ctrl+v", "ctrl+w",
    "ctrl+x", "ctrl+y", "ctrl+z", "esc",    "ctrl+\\", "ctrl+]", "ctrl+^", "ctrl+_",
};

// Names of the special keys, in the order of their kinds from `up`.
constexpr std::array<std::string_view, 51> kSpecialNames{
    "up",
    "down",
    "right",
    "left",
    "shift+tab",
    "home",
    "end",
    "pgup",
    "pgdown",
    "ctrl+pgup",
    "ctrl+pgdown",
    "delete",
    "insert",
    "ctrl+up",
    "ctrl+down",
    "ctrl+right",
    "ctrl+left",
    "ctrl+home",
    "ctrl+end",
    "shift+up",
    "shift+down",
    "shift+right",
    "shift+left",
    "shift+home",
    "shift+end",
    "ctrl+shift+up",
    "ctrl+shift+down",
    "ctrl+shift+left",
    "ctrl+shift+right",
    "ctrl+shift+home",
    "ctrl+shift+end",
    "f1",
    "f2",
    "f3",
    "f4",
    "f5",
    "f6",
    "f7",
    "f8",
    "f9",
    "f10",
    "f11",
    "f12",
    "f13",
    "f14",
    "f15",
    "f16",
    "f17",
    "f18",
    "f19",
    "f20",
};
// kindName indexes the names by distance from `up`, so a kind added without its name must not
// build. This checks the count alone: two names swapped would still pass.
static_assert(static_cast<int>(KeyKind::f20) - static_cast<int>(KeyKind::up) + 1 ==
              static_cast<int>(kSpecialNames.size()));

constexpr char kEsc = '\x1b';
constexpr char kBel = '\a';
constexpr char kCan = '\x18';
constexpr char kSub = '\x1a';

bool cancels(char byte) { return byte == kCan || byte == kSub; }
// The three byte classes of a control sequence do not overlap, and bytes from 0x80 up fall in none
// of them whether char is signed or not. A UTF-8 character therefore breaks a sequence off.
bool isParameter(char byte) { return byte >= 0x30 && byte <= 0x3F; }
bool isIntermediate(char byte) { return byte >= 0x20 && byte <= 0x2F; }
bool isFinal(char byte) { return byte >= 0x40 && byte <= 0x7E; }
// ESC ], P, X, ^ and _ begin OSC, DCS, SOS, PM and APC strings.
bool beginsString(char byte) {
  return byte == ']' || byte == 'P' || byte == 'X' || byte == '^' || byte == '_';
}

// The table sorted by bytes, so a sequence is found by binary search.
std::span<const KeySequence* const> sortedSequences() {
  // Built once, on first use. The pointers lead into kSequences, which lives as long as the
  // program, so a sequence found here may be kept.
  static const std::array<const KeySequence*, kSequences.size()> sorted = [] {
    std::array<const KeySequence*, kSequences.size()> out{};
    for (std::size_t i = 0; i < kSequences.size(); ++i) out[i] = &kSequences[i];
    std::sort(out.begin(), out.end(),
              [](const KeySequence* a, const KeySequence* b) { return a->bytes < b->bytes; });
    return out;
  }();
  return sorted;
}

const KeySequence* findSequence(std::string_view bytes) {
  const std::span<const KeySequence* const> sorted = sortedSequences();
  // Finds the first entry not below `bytes`, which may merely begin with them: ESC [ 1 lands on
  // ESC [ 1 1 ~. Hence the test for equality, which lets a bare prefix match nothing.
  const auto found =
      std::lower_bound(sorted.begin(), sorted.end(), bytes,
                       [](const KeySequence* entry, std::string_view b) { return entry->bytes < b; });
  return found != sorted.end() && (*found)->bytes == bytes ? *found : nullptr;
}

KeyEvent characterEvent(char32_t rune, std::string_view bytes, bool alt) {
  KeyEvent event;
  event.alt = alt;
  // A control code is its own kind: byte 3 becomes kind 3, which kindName calls ctrl+c. Such keys
  // carry no characters.
  if (rune < 32 || rune == 127) {
    event.kind = static_cast<KeyKind>(rune);
  } else if (rune == U' ') {
    // Space has a kind of its own but still carries its character, unlike the control keys.
    event.kind = KeyKind::space;
    event.characters = " ";
  } else {
    event.kind = KeyKind::characters;
    event.characters = std::string(bytes);
  }
  return event;
}

// A cursor position report: ESC [ digits ; digits R.
bool isPositionReport(std::string_view sequence) {
  // The shortest report, ESC [ 1 ; 1 R, has six bytes.
  if (sequence.size() < 6 || !sequence.starts_with("\x1b[") || sequence.back() != 'R') return false;
  // Takes off ESC [ in front and R behind: from the 8 bytes of ESC [ 2 4 ; 8 0 R the 5 of "24;80"
  // remain. A second semicolon fails the digit test below.
  const std::string_view body = sequence.substr(2, sequence.size() - 3);
  const std::size_t semicolon = body.find(';');
  if (semicolon == std::string_view::npos || semicolon == 0 || semicolon + 1 == body.size()) return false;
  return std::all_of(body.begin(), body.begin() + static_cast<std::ptrdiff_t>(semicolon),
                     [](char c) { return c >= '0' && c <= '9'; }) &&
         std::all_of(body.begin() + static_cast<std::ptrdiff_t>(semicolon) + 1, body.end(),
                     [](char c) { return c >= '0' && c <= '9'; });
}

// What one piece of input at the front of the data is.
struct Token {
  enum class Kind : std::uint8_t {
    key,         // `key`
    mouse,       // `mouse`
    dropped,     // a sequence nothing names, or one cancelled
    string,      // the introducer of a string: its body follows
    unfinished,  // more input may still change what it is
    invalid,     // not UTF-8
  };
  Kind kind = Kind::dropped;
  // Stays 0 for unfinished and invalid pieces; decode does not step by it for those.
  std::size_t length = 0;  // bytes taken
  KeyEvent key{};
  // A view into the data being decoded, so it must be copied before that data goes.
  std::string_view mouse;
};

Token token(Token::Kind kind, std::size_t length = 0) {
  Token out;
  out.kind = kind;
  out.length = length;
  return out;
}

Token keyToken(KeyEvent key, std::size_t length) {
  Token out = token(Token::Kind::key, length);
  out.key = std::move(key);
  return out;
}

// Alt comes from the table entry, not from counting ESC bytes: ESC [ 1 ; 3 A and ESC ESC [ A both
// give alt+up.
Token tableKey(const KeySequence& sequence, std::size_t length) {
  return keyToken({sequence.kind, "", sequence.alt}, length);
}

Token dropped(std::size_t length) { return token(Token::Kind::dropped, length); }
Token unfinished() { return token(Token::Kind::unfinished); }

// A character (`prefix` bytes of ESC before it giving it Alt).
Token characterToken(std::string_view data, std::size_t prefix) {
  const std::string_view bytes = data.substr(prefix);
  const text::DecodedRune decoded = text::decodeRune(bytes);
  // A character cut short by the end of the read is unfinished, even in a flush, because no key
  // can be made of half of it. It stays held, and decodeInput looks for that at the end.
  if (!decoded.valid) {
    return token(text::isUnfinishedRune(bytes) ? Token::Kind::unfinished : Token::Kind::invalid);
  }
  const auto length = static_cast<std::size_t>(decoded.length);
  // The event gets the character's bytes without the ESC, but the length counts both: alt+é takes
  // three bytes.
  return keyToken(characterEvent(decoded.rune, bytes.substr(0, length), prefix > 0), prefix + length);
}

// A control sequence whose parameters begin at `from` (after ESC [, or
// ESC ESC [ for one with Alt), ended at its final byte. `asItStands`: no
// more input will come.
Token controlSequence(std::string_view data, std::size_t from, bool alt, term::OwedAnswers* owed,
                      bool asItStands) {
  const std::size_t size = data.size();
  // Tested before the general scan, where M would be a final byte and the three bytes after it
  // would be decoded as keys. They are taken unread, since they may be ESC or no valid UTF-8. A
  // report cut short is dropped whole in a flush for the same reason.
  if (!alt && from < size && data[from] == 'M') {
    // An X10 mouse report: three bytes of any value follow.
    if (size < from + 4) return asItStands ? dropped(size) : unfinished();
    Token report = token(Token::Kind::mouse, from + 4);
    report.mouse = data.substr(from + 1, 3);
    return report;
  }
  // The second [ is itself a final byte, so the scan below would stop there and leave the letter
  // to be typed as a character.
  if (from < size && data[from] == '[') {
    // The Linux console's function keys: ESC [ [ and one letter.
    if (size < from + 2) return asItStands ? dropped(size) : unfinished();
    const char last = data[from + 1];
    // The ESC is left in the data, as it begins the next piece.
    if (last == kEsc) return dropped(from + 1);
    if (const KeySequence* sequence = findSequence(data.substr(0, from + 2))) {
      return tableKey(*sequence, from + 2);
    }
    return dropped(from + 2);
  }
  // Runs over parameters and intermediates to the byte that ends the sequence, then looks up
  // everything from the first ESC. For ESC [ 1 ; 5 A the scan passes "1;5", stops at A and finds
  // ctrl+up by all six bytes.
  for (std::size_t at = from; at < size; ++at) {
    const char byte = data[at];
    if (isParameter(byte)) continue;
    if (isIntermediate(byte)) {
      // Some keys of the table end at an intermediate byte (ESC [ 7 $).
      if (const KeySequence* sequence = findSequence(data.substr(0, at + 1)))
        return tableKey(*sequence, at + 1);
      continue;
    }
    if (isFinal(byte)) {
      const std::string_view sequence = data.substr(0, at + 1);
      // Reports and keys can be spelled alike: ESC [ 1 ; 3 R is alt+f3 in the table and also row
      // 1, column 3. While a position answer is owed the bytes are taken as that answer and give
      // no key; otherwise the table decides. This test must stay ahead of the lookup.
      if (!alt && owed != nullptr && owed->positions() > 0 && isPositionReport(sequence)) {
        owed->positionArrived();
        return dropped(at + 1);
      }
      if (const KeySequence* found = findSequence(sequence)) return tableKey(*found, at + 1);
      return dropped(at + 1);
    }
    // CAN and SUB cancel it and go with it; an ESC begins what comes next;
    // any other byte has no place in it and is decoded on its own.
    return dropped(cancels(byte) ? at + 1 : at);
  }
  return asItStands ? dropped(size) : unfinished();
}

// The piece of input that begins with the ESC at the front of `data`.
Token escapeToken(std::string_view data, term::OwedAnswers* owed, bool asItStands) {
  const std::size_t size = data.size();
  // A lone ESC may be the escape key or the start of a sequence. It is held until more bytes come
  // or a flush says that none will.
  if (size == 1) {
    if (asItStands) return keyToken({KeyKind::escape, "", false}, 1);
    return unfinished();
  }
  const char next = data[1];
  if (next == '[') {
    if (size == 2 && asItStands) return characterToken(data, 1);  // alt+[
    return controlSequence(data, 2, false, owed, asItStands);
  }
  if (next == kEsc) {
    // Two ESCs may begin a key with Alt, as in ESC ESC [ A. If anything but [ follows they are
    // alt+esc, and the rest is decoded on its own: ESC ESC x gives alt+esc, then x.
    Token altEsc = keyToken({KeyKind::escape, "", true}, 2);
    if (size == 2) return asItStands ? altEsc : unfinished();
    // ESC ESC [ and nothing more: alt+esc, then "[".
    if (data[2] == '[' && !(asItStands && size == 3)) return controlSequence(data, 3, true, owed, asItStands);
    return altEsc;
  }
  // ESC O takes exactly one more byte, so three bytes are enough to look up, as for f1 in ESC O P.
  if (next == 'O') {
    if (size == 2) return asItStands ? characterToken(data, 1) : unfinished();
    if (cancels(data[2])) return dropped(3);
    if (const KeySequence* sequence = findSequence(data.substr(0, 3))) return tableKey(*sequence, 3);
    return characterToken(data.substr(0, 2), 1);  // alt+O; what follows is a key of its own
  }
  if (beginsString(next)) {
    // In a flush the introducer alone is a key: ESC ] becomes alt+]. Once a byte follows, it
    // begins a string, and the two bytes are taken so that decode can skip the body by mode, over
    // several reads if need be.
    if (size == 2) return asItStands ? characterToken(data, 1) : unfinished();
    return token(Token::Kind::string, 2);
  }
  if (cancels(next)) return dropped(2);
  // Whatever else follows the ESC is a character or control key with Alt: ESC a gives alt+a.
  return characterToken(data, 1);
}

}  // namespace

// The entries come in the order the table is written, not the sorted order used for lookup.
std::span<const KeySequence> keySequences() { return kSequences; }

std::string_view kindName(KeyKind kind) {
  const int code = static_cast<int>(kind);
  // The lower bound matters too, as a kind cast from a negative number would otherwise index far
  // outside the array.
  if (code >= 0 && code < 32) {
    return kControlNames[static_cast<std::size_t>(code)];
  }
  if (kind == KeyKind::backspace) {
    return "backspace";
  }
  if (kind == KeyKind::space) {
    return " ";
  }
  const int first = static_cast<int>(KeyKind::up);
  if (code >= first && code <= static_cast<int>(KeyKind::f20)) {
    return kSpecialNames[static_cast<std::size_t>(code - first)];
  }
  return "";  // the character kind, and values that name no kind
}

// Alt is put in front of a name that may hold other modifiers: ESC [ 1 ; 7 A gives "alt+ctrl+up".
std::string keyName(const KeyEvent& key) {
  std::string name = key.alt ? "alt+" : "";
  if (key.kind == KeyKind::characters) {
    name += key.characters;
  } else {
    name += kindName(key.kind);
  }
  return name;
}

DecodeResult InputDecoder::feed(std::string_view bytes) {
  DecodeResult result;
  if (held_.empty()) {
    decode(bytes, false, result);
  } else {
    // The held bytes are moved out first because decode works on a view of `data` and may assign
    // held_ on the way. Joined to the new bytes, a split sequence reads as one: ESC [ in one read
    // and A in the next give `up`.
    std::string data = std::move(held_);
    held_.clear();
    data.append(bytes);
    decode(data, false, result);
  }
  return result;
}

// Meant for when no more input is expected for now: a held ESC becomes the escape key. A string or
// overlong sequence still under way stays so, since nothing is held for it and decode gets no
// bytes.
DecodeResult InputDecoder::flush() {
  DecodeResult result;
  if (mode_ == Mode::stringEscape) {
    // The string ended at its ESC, and nothing came after it.
    held_.clear();
    endString();
    return result;
  }
  std::string data = std::move(held_);
  held_.clear();
  decode(data, true, result);
  return result;
}

std::optional<std::chrono::nanoseconds> InputDecoder::waitFor() const {
  // A time is given where a flush can settle the matter. Half a character, with or without an ESC
  // before it, waits for its remaining bytes without limit, as flushing would just hold it again;
  // hence the test of the second byte against 0x80.
  const bool escape =
      mode_ == Mode::stringEscape || (!held_.empty() && held_[0] == kEsc &&
                                      (held_.size() == 1 || static_cast<unsigned char>(held_[1]) < 0x80));
  if (!escape) return std::nullopt;
  // With an answer owed the held bytes may be its beginning. Flushing ESC [ too soon would make
  // alt+[ of it and type the rest of the answer as characters, so the longer of the two waits is
  // used.
  if (settings_.owed != nullptr && settings_.owed->any()) return std::max(settings_.escapeWait, kAnswerWait);
  return settings_.escapeWait;
}

// The mode counts as well, because a string or overlong sequence is under way without any byte
// held.
bool InputDecoder::holding() const { return !held_.empty() || mode_ != Mode::input; }

void InputDecoder::endString() {
  // A colour answer that came after its question gave up.
  if (settings_.owed != nullptr && (stringHead_ == "]10;" || stringHead_ == "]11;")) {
    settings_.owed->colourArrived();
  }
  stringHead_.clear();
  mode_ = Mode::input;
}

// Drops the string under way from `at`: to BEL, ST (ESC \), or an ESC that
// begins something else, CAN or SUB. Returns where input goes on.
std::size_t InputDecoder::skipString(std::string_view data, std::size_t at) {
  const std::size_t size = data.size();
  if (mode_ == Mode::stringEscape) {
    // `at` is the ESC that ended the last read, held for this one.
    if (at + 1 >= size) {
      // No new byte came with this read, so it is still open whether a backslash follows: the ESC
      // is held again.
      held_.assign(1, kEsc);
      return size;
    }
    endString();
    // A backslash completes the terminator and goes with it. With any other byte the ESC is left
    // in place, to be decoded as the start of the next piece.
    return data[at + 1] == '\\' ? at + 2 : at;
  }
  for (std::size_t i = at; i < size; ++i) {
    const char byte = data[i];
    // Keeps the introducer, put there by decode, and the first three bytes after it. That is just
    // enough for endString to tell "]11;" from other strings; the rest of the body is not stored.
    if (stringHead_.size() < 4) stringHead_ += byte;
    if (byte == kBel || cancels(byte)) {
      endString();
      return i + 1;
    }
    if (byte == kEsc) {
      // The byte that would tell a terminator from a new sequence is in the next read, so the mode
      // remembers that this ESC was met inside a string.
      if (i + 1 == size) {
        mode_ = Mode::stringEscape;
        held_.assign(1, kEsc);
        return size;
      }
      endString();
      return data[i + 1] == '\\' ? i + 2 : i;
    }
  }
  // The mode is left as it is, so the next read goes on dropping the body.
  return size;
}

// Each turn either moves `at` forward, leaves a skipping mode for plain input, or returns, so the
// loop ends. Keys and mouse reports go to separate lists, each in input order; the order between
// the two is not kept.
void InputDecoder::decode(std::string_view data, bool asItStands, DecodeResult& result) {
  std::size_t at = 0;
  while (at < data.size()) {
    if (mode_ == Mode::string || mode_ == Mode::stringEscape) {
      at = skipString(data, at);
      continue;
    }
    if (mode_ == Mode::longSequence) {
      // Parameter and intermediate bytes to the final one, which goes too.
      while (at < data.size() && (isParameter(data[at]) || isIntermediate(data[at]))) ++at;
      // The first byte that is neither parameter nor intermediate ends the skipping. A final byte,
      // CAN or SUB belongs to the sequence and goes; an ESC or any other byte is decoded as fresh
      // input.
      if (at < data.size()) {
        mode_ = Mode::input;
        if (isFinal(data[at]) || cancels(data[at])) ++at;
      }
      continue;
    }
    const std::string_view rest = data.substr(at);
    const Token piece =
        rest[0] == kEsc ? escapeToken(rest, settings_.owed, asItStands) : characterToken(rest, 0);
    switch (piece.kind) {
      case Token::Kind::key:
        result.keys.push_back(piece.key);
        break;
      case Token::Kind::mouse:
        // Copied, as the view points into data that feed or flush lets go on return.
        result.mouse.push_back({std::string(piece.mouse)});
        break;
      case Token::Kind::dropped:
        break;
      case Token::Kind::string:
        mode_ = Mode::string;
        // For an operating system command this is the ], the first of the bytes endString
        // compares.
        stringHead_.assign(1, rest[1]);
        break;
      case Token::Kind::unfinished:
        // Keeps held_ from growing without bound on a sequence that does not end. The bytes so far
        // are let go unheld, and the mode carries the skipping into the next read.
        if (rest.size() > kLongestHeld) {
          // Only a control sequence grows this long: it is dropped to its end.
          mode_ = Mode::longSequence;
          return;
        }
        held_.assign(rest);
        return;
      case Token::Kind::invalid:
        if (dropInvalid_) {
          // The byte that begins no character goes, with an ESC before it
          // (alt on no character is no key); decoding goes on after it.
          at += rest[0] == kEsc ? std::size_t{2} : std::size_t{1};
          continue;
        }
        // Invalid input delivers nothing of its read.
        result = {};
        result.invalidUtf8 = true;
        held_.clear();
        return;
    }
    // Moves past the piece. For a string that is the introducer, so skipString begins at the first
    // byte of the body.
    at += piece.length;
  }
}

// Decodes input that is complete: the flush after the feed turns an ESC at the very end into the
// escape key instead of leaving it held.
DecodeResult decodeInput(std::string_view bytes) {
  InputDecoder decoder;
  DecodeResult result = decoder.feed(bytes);
  if (result.invalidUtf8) return result;
  DecodeResult last = decoder.flush();
  // An unfinished character at the very end: nothing more will finish it.
  if (last.invalidUtf8 || decoder.held() > 0) return {.keys = {}, .mouse = {}, .invalidUtf8 = true};
  // What the flush gave stood last in the input, so it goes after what the feed gave.
  result.keys.insert(result.keys.end(), std::make_move_iterator(last.keys.begin()),
                     std::make_move_iterator(last.keys.end()));
  result.mouse.insert(result.mouse.end(), std::make_move_iterator(last.mouse.begin()),
                      std::make_move_iterator(last.mouse.end()));
  return result;
}

}  // namespace vantor::loop
