#include <vantor/loop/key.hpp>

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>

#include <vantor/term/answers.hpp>
#include <vantor/text/text.hpp>

namespace vantor::loop {

namespace {

constexpr char32_t kEsc = 0x1b;

// Every escape sequence that names a special key, as data. The decoder matches
// a whole group of input against `bytes`.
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
static_assert(static_cast<int>(KeyKind::f20) - static_cast<int>(KeyKind::up) + 1 ==
              static_cast<int>(kSpecialNames.size()));

// One decoded character with the bytes it came from.
struct Character {
  char32_t rune;
  std::string_view bytes;
};

// The characters of some bytes, by the one strict decoder (no overlong
// forms, no surrogates, nothing above U+10FFFF); false at the first byte that
// is not UTF-8, unless such bytes are dropped.
bool decodeCharacters(std::string_view bytes, std::vector<Character>& out, bool dropInvalid) {
  while (!bytes.empty()) {
    const text::DecodedRune decoded = text::decodeRune(bytes);
    if (!decoded.valid) {
      if (!dropInvalid) return false;
      bytes.remove_prefix(1);
      continue;
    }
    const auto length = static_cast<std::size_t>(decoded.length);
    out.push_back({decoded.rune, bytes.substr(0, length)});
    bytes.remove_prefix(length);
  }
  return true;
}

// The longest sequence of the table that `bytes` begin with.
const KeySequence* findSequence(std::string_view bytes) {
  const KeySequence* found = nullptr;
  for (const KeySequence& sequence : kSequences) {
    if (bytes.starts_with(sequence.bytes) &&
        (found == nullptr || sequence.bytes.size() > found->bytes.size())) {
      found = &sequence;
    }
  }
  return found;
}

// Where the control sequence that begins `group` at `bracket` (the "[") ends:
// after its parameter bytes (0x30-0x3F) and intermediate bytes (0x20-0x2F)
// comes one final byte (0x40-0x7E), and the sequence is over. npos when the
// group ends first, or holds a byte that has no place in a control sequence.
std::size_t controlSequenceEnd(std::span<const Character> group, std::size_t bracket) {
  std::size_t i = bracket + 1;
  while (i < group.size() && group[i].rune >= 0x30 && group[i].rune <= 0x3F) ++i;
  while (i < group.size() && group[i].rune >= 0x20 && group[i].rune <= 0x2F) ++i;
  if (i < group.size() && group[i].rune >= 0x40 && group[i].rune <= 0x7E) return i + 1;
  return std::string_view::npos;
}

KeyEvent characterEvent(const Character& character, bool alt) {
  KeyEvent event;
  event.alt = alt;
  if (character.rune < 32 || character.rune == 127) {
    event.kind = static_cast<KeyKind>(character.rune);
  } else if (character.rune == U' ') {
    event.kind = KeyKind::space;
    event.characters = " ";
  } else {
    event.kind = KeyKind::characters;
    event.characters = std::string(character.bytes);
  }
  return event;
}

void decodeCharactersAsKeys(std::span<const Character> characters, bool alt, std::vector<KeyEvent>& out) {
  for (const Character& character : characters) {
    out.push_back(characterEvent(character, alt));
  }
}

// The bytes of some characters, which lie next to each other in the input.
std::string_view bytesOf(std::span<const Character> characters) {
  if (characters.empty()) return {};
  const char* first = characters.front().bytes.data();
  const char* last = characters.back().bytes.data() + characters.back().bytes.size();
  return {first, static_cast<std::size_t>(last - first)};
}

// One group: a key of the table, or a control sequence, and what follows
// either, each its own key ("up" then "a" typed fast share a group); an ESC
// with the characters after it, as those characters with Alt; or ordinary
// characters.
void decodeGroup(std::span<const Character> group, std::vector<KeyEvent>& out) {
  const std::string_view bytes = bytesOf(group);
  if (const KeySequence* sequence = findSequence(bytes)) {
    out.push_back({sequence->kind, "", sequence->alt});
    std::size_t taken = 0;
    for (std::size_t used = 0; used < sequence->bytes.size(); ++taken) used += group[taken].bytes.size();
    decodeCharactersAsKeys(group.subspan(taken), false, out);
    return;
  }
  const auto at = [&](std::size_t i) { return i < group.size() ? group[i].rune : char32_t{0}; };
  const bool csi = group.size() >= 3 && at(0) == kEsc && at(1) == U'[';
  const bool altCsi = group.size() >= 4 && at(0) == kEsc && at(1) == kEsc && at(2) == U'[';
  if (csi || altCsi) {
    const std::size_t bracket = csi ? 1 : 2;
    // An unrecognised control sequence is dropped; one not ended, whole.
    const std::size_t end = controlSequenceEnd(group, bracket);
    if (end != std::string_view::npos) decodeCharactersAsKeys(group.subspan(end), false, out);
    return;
  }
  bool alt = false;
  if (group.size() >= 2 && at(0) == kEsc) {
    alt = true;
    group = group.subspan(1);
  }
  decodeCharactersAsKeys(group, alt, out);
}

// Whether the ESC at `i` begins a new group, the current one beginning at
// `start`: it does unless the group so far is exactly one ESC, which it
// joins (ESC ESC [A is one key). Joining a group of ordinary characters
// would swallow the sequence: "j ESC [B" would read as "j", "esc", ...
template <class IsEsc>
bool beginsGroup(std::size_t i, std::size_t start, IsEsc isEsc) {
  if (i == start) return false;
  return !(i - start == 1 && isEsc(start));
}

// The length of an unfinished but so far valid UTF-8 character at the end
// of `bytes`; 0 when the last character is complete or already invalid.
std::size_t unfinishedUtf8(std::string_view bytes) {
  const std::size_t size = bytes.size();
  for (std::size_t back = 1; back <= 3 && back <= size; ++back) {
    const auto byte = static_cast<unsigned char>(bytes[size - back]);
    if ((byte & 0xC0U) == 0x80U) continue;  // a continuation byte: look further back
    return text::isUnfinishedRune(bytes.substr(size - back)) ? back : 0;
  }
  return 0;
}

// An escape group that more input could still turn into another key: the
// start of a sequence of the table, or a control sequence (ESC [ or
// ESC ESC [) that has not reached its final byte.
bool unfinishedEscape(std::string_view group) {
  for (const KeySequence& sequence : kSequences) {
    if (sequence.bytes.size() > group.size() && sequence.bytes.starts_with(group)) return true;
  }
  std::size_t bracket = std::string_view::npos;
  if (group.starts_with("\x1b[")) {
    bracket = 1;
  } else if (group.starts_with("\x1b\x1b[")) {
    bracket = 2;
  }
  if (bracket == std::string_view::npos) return false;
  const std::string_view rest = group.substr(bracket + 1);
  return std::all_of(rest.begin(), rest.end(), [](char c) { return c >= 0x20 && c <= 0x3F; });
}

// How many bytes at the end of `data` wait for the next read: an
// unfinished character always (with the escape group it belongs to, while
// that fits the bound), an unfinished escape sequence when the read was
// full. Never more than `room`, so the work per read stays bounded: input
// that keeps a sequence open (parameter bytes without end), or that begins
// with ESC and whose every read ends inside a character, would otherwise be
// held, and decoded again with every read, for as long as it comes.
std::size_t heldTail(std::string_view data, bool more, std::size_t room) {
  // The last group: ESC is one byte in UTF-8 and never part of another
  // character, so groups can be found on the bytes. Only the end can be
  // held, so only the end is searched.
  const std::size_t from = data.size() > room + 1 ? data.size() - room - 1 : 0;
  std::size_t lastGroup = from;
  for (std::size_t i = from; i < data.size(); ++i) {
    if (data[i] == '\x1b' && beginsGroup(i, lastGroup, [&](std::size_t k) { return data[k] == '\x1b'; })) {
      lastGroup = i;
    }
  }
  const bool escapeGroup = lastGroup < data.size() && data[lastGroup] == '\x1b';
  const std::size_t group = data.size() - lastGroup;
  if (const std::size_t unfinished = unfinishedUtf8(data); unfinished > 0) {
    // ESC followed by a character is that character with Alt: keep them together.
    return escapeGroup && group <= room ? group : unfinished;
  }
  if (more && escapeGroup && group <= room && unfinishedEscape(data.substr(lastGroup))) return group;
  return 0;
}

constexpr std::string_view kMouseReport = "\x1b[M";
constexpr std::size_t kMouseReportBytes = 3;

}  // namespace

std::span<const KeySequence> keySequences() { return kSequences; }

std::string_view kindName(KeyKind kind) {
  const int code = static_cast<int>(kind);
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

std::string keyName(const KeyEvent& key) {
  std::string name = key.alt ? "alt+" : "";
  if (key.kind == KeyKind::characters) {
    name += key.characters;
  } else {
    name += kindName(key.kind);
  }
  return name;
}

MouseSplit splitMouseReports(std::string_view bytes) {
  MouseSplit split;
  std::size_t start = 0;
  for (std::size_t at = bytes.find(kMouseReport); at != std::string_view::npos;
       at = bytes.find(kMouseReport, start)) {
    split.keys.append(bytes.substr(start, at - start));
    const std::size_t body = at + kMouseReport.size();
    if (bytes.size() - body < kMouseReportBytes) {
      split.unfinished = bytes.substr(at);
      return split;
    }
    split.reports.push_back({std::string(bytes.substr(body, kMouseReportBytes))});
    start = body + kMouseReportBytes;
  }
  split.keys.append(bytes.substr(start));
  return split;
}

namespace {

// The keys of input that holds no mouse report.
DecodeResult decodeKeys(std::string_view bytes, bool dropInvalid = false) {
  DecodeResult result;
  std::vector<Character> characters;
  if (!decodeCharacters(bytes, characters, dropInvalid)) {
    result.invalidUtf8 = true;
    return result;
  }
  std::size_t start = 0;
  const auto flush = [&](std::size_t end) {
    if (end == start) {
      return;
    }
    decodeGroup(std::span<const Character>(characters.data() + start, end - start), result.keys);
    start = end;
  };
  for (std::size_t i = 0; i < characters.size(); ++i) {
    if (characters[i].rune == kEsc &&
        beginsGroup(i, start, [&](std::size_t k) { return characters[k].rune == kEsc; })) {
      flush(i);
    }
  }
  flush(characters.size());
  return result;
}

DecodeResult withMouse(DecodeResult result, std::vector<MouseEvent> mouse) {
  // Invalid input delivers nothing of its read.
  if (!result.invalidUtf8) result.mouse = std::move(mouse);
  return result;
}

}  // namespace

DecodeResult decodeInput(std::string_view bytes) {
  MouseSplit split = splitMouseReports(bytes);
  return withMouse(decodeKeys(split.keys), std::move(split.reports));
}

InputDecoder::InputDecoder() = default;
InputDecoder::InputDecoder(term::OwedAnswers& owed) : answers_(std::make_unique<term::AnswerFilter>(owed)) {}
InputDecoder::InputDecoder(InputDecoder&&) noexcept = default;
InputDecoder& InputDecoder::operator=(InputDecoder&&) noexcept = default;
InputDecoder::~InputDecoder() = default;

DecodeResult InputDecoder::feed(std::string_view bytes, bool more) {
  std::string data = std::move(held_);
  held_.clear();
  if (answers_) {
    data += answers_->feed(bytes);
  } else {
    data.append(bytes);
  }
  MouseSplit split = splitMouseReports(data);
  // A report cut off by a full read waits for its rest; by a short one it
  // is dropped, like an unfinished sequence nothing names.
  const std::string mouseTail = more ? std::move(split.unfinished) : std::string();
  std::string& keys = split.keys;
  const std::size_t keep = heldTail(keys, more, kLongestHeld - mouseTail.size());
  held_.assign(keys, keys.size() - keep, keep);
  held_ += mouseTail;
  heldMouse_ = !mouseTail.empty();
  keys.resize(keys.size() - keep);
  return withMouse(decodeKeys(keys, dropInvalid_), std::move(split.reports));
}

DecodeResult InputDecoder::flush() {
  std::string data = std::move(held_);
  held_.clear();
  heldMouse_ = false;
  if (answers_) data += answers_->release();
  MouseSplit split = splitMouseReports(data);
  // A character's start still waits for its rest.
  const std::size_t keep = unfinishedUtf8(split.keys);
  held_.assign(split.keys, split.keys.size() - keep, keep);
  split.keys.resize(split.keys.size() - keep);
  return withMouse(decodeKeys(split.keys, dropInvalid_), std::move(split.reports));
}

std::optional<std::chrono::milliseconds> InputDecoder::waitFor() const {
  if (answers_ && answers_->waiting()) return term::AnswerFilter::kAnswerGrace;
  if (held_.empty() || (!heldMouse_ && unfinishedUtf8(held_) > 0)) return std::nullopt;
  return kSequenceGrace;
}

bool InputDecoder::holding() const { return !held_.empty() || (answers_ && answers_->waiting()); }

std::size_t InputDecoder::held() const { return held_.size() + (answers_ ? answers_->held() : 0); }

}  // namespace vantor::loop
