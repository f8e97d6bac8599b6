#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <iostream>
#include <optional>
#include <ostream>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include <vantor/loop/key.hpp>
#include <vantor/term/answers.hpp>

#include "visible.hpp"

namespace vantor::loop {
namespace {

// Shows escape bytes visibly in failure messages.
using vantor::test_support::visible;

}  // namespace

// Readable failure output for key events.
void PrintTo(const KeyEvent& key, std::ostream* out) {
  *out << "{kind " << static_cast<int>(key.kind) << " \"" << keyName(key) << "\"}";
}

namespace {

std::vector<std::string> names(std::string_view input) {
  const DecodeResult result = decodeInput(input);
  EXPECT_FALSE(result.invalidUtf8) << visible(input);
  EXPECT_TRUE(result.mouse.empty()) << visible(input);
  std::vector<std::string> out;
  for (const KeyEvent& key : result.keys) {
    out.push_back(keyName(key));
  }
  return out;
}

struct Named {
  std::string_view input;
  std::string_view name;
};

// One sequence of every special key, and one of its Alt sequences where it
// has one.
constexpr Named kSpecialKeys[] = {
    {"\x1b[A", "up"},
    {"\x1b\x1b[A", "alt+up"},
    {"\x1bOB", "down"},
    {"\x1b[1;3B", "alt+down"},
    {"\x1b[C", "right"},
    {"\x1b\x1b[C", "alt+right"},
    {"\x1bOD", "left"},
    {"\x1b[1;3D", "alt+left"},
    {"\x1b[Z", "shift+tab"},
    {"\x1b[7~", "home"},
    {"\x1b[1;3H", "alt+home"},
    {"\x1b[F", "end"},
    {"\x1b\x1b[8~", "alt+end"},
    {"\x1b[5~", "pgup"},
    {"\x1b[5;3~", "alt+pgup"},
    {"\x1b[6~", "pgdown"},
    {"\x1b\x1b[6~", "alt+pgdown"},
    {"\x1b[5^", "ctrl+pgup"},
    {"\x1b[5;7~", "alt+ctrl+pgup"},
    {"\x1b[6;5~", "ctrl+pgdown"},
    {"\x1b\x1b[6^", "alt+ctrl+pgdown"},
    {"\x1b[3~", "delete"},
    {"\x1b[3;3~", "alt+delete"},
    {"\x1b[2~", "insert"},
    {"\x1b\x1b[2~", "alt+insert"},
    {"\x1b[1;5A", "ctrl+up"},
    {"\x1b[1;7A", "alt+ctrl+up"},
    {"\x1b[1;5B", "ctrl+down"},
    {"\x1b[1;7B", "alt+ctrl+down"},
    {"\x1b[1;5C", "ctrl+right"},
    {"\x1b[1;7C", "alt+ctrl+right"},
    {"\x1b[1;5D", "ctrl+left"},
    {"\x1b[1;7D", "alt+ctrl+left"},
    {"\x1b[7^", "ctrl+home"},
    {"\x1b\x1b[7^", "alt+ctrl+home"},
    {"\x1b[1;5F", "ctrl+end"},
    {"\x1b[1;7F", "alt+ctrl+end"},
    {"\x1b[1;2A", "shift+up"},
    {"\x1b\x1b[a", "alt+shift+up"},
    {"\x1b[b", "shift+down"},
    {"\x1b[1;4B", "alt+shift+down"},
    {"\x1b[1;2C", "shift+right"},
    {"\x1b\x1b[c", "alt+shift+right"},
    {"\x1b[d", "shift+left"},
    {"\x1b[1;4D", "alt+shift+left"},
    {"\x1b[7$", "shift+home"},
    {"\x1b[1;4H", "alt+shift+home"},
    {"\x1b[1;2F", "shift+end"},
    {"\x1b\x1b[8$", "alt+shift+end"},
    {"\x1b[1;6A", "ctrl+shift+up"},
    {"\x1b[1;8A", "alt+ctrl+shift+up"},
    {"\x1b[1;6B", "ctrl+shift+down"},
    {"\x1b[1;8B", "alt+ctrl+shift+down"},
    {"\x1b[1;6D", "ctrl+shift+left"},
    {"\x1b[1;8D", "alt+ctrl+shift+left"},
    {"\x1b[1;6C", "ctrl+shift+right"},
    {"\x1b[1;8C", "alt+ctrl+shift+right"},
    {"\x1b[7@", "ctrl+shift+home"},
    {"\x1b[1;8H", "alt+ctrl+shift+home"},
    {"\x1b[1;6F", "ctrl+shift+end"},
    {"\x1b\x1b[8@", "alt+ctrl+shift+end"},
    {"\x1b[[A", "f1"},
    {"\x1b[1;3P", "alt+f1"},
    {"\x1bOQ", "f2"},
    {"\x1b\x1b[12~", "alt+f2"},
    {"\x1b[13~", "f3"},
    {"\x1b[1;3R", "alt+f3"},
    {"\x1bOS", "f4"},
    {"\x1b\x1b[14~", "alt+f4"},
    {"\x1b[[E", "f5"},
    {"\x1b[15;3~", "alt+f5"},
    {"\x1b[17~", "f6"},
    {"\x1b\x1b[17~", "alt+f6"},
    {"\x1b[18~", "f7"},
    {"\x1b[18;3~", "alt+f7"},
    {"\x1b[19~", "f8"},
    {"\x1b\x1b[19~", "alt+f8"},
    {"\x1b[20~", "f9"},
    {"\x1b[20;3~", "alt+f9"},
    {"\x1b[21~", "f10"},
    {"\x1b\x1b[21~", "alt+f10"},
    {"\x1b[23~", "f11"},
    {"\x1b[23;3~", "alt+f11"},
    {"\x1b[24~", "f12"},
    {"\x1b\x1b[24~", "alt+f12"},
    {"\x1b[1;2P", "f13"},
    {"\x1b[25;3~", "alt+f13"},
    {"\x1b[26~", "f14"},
    {"\x1b\x1b[26~", "alt+f14"},
    {"\x1b[1;2R", "f15"},
    {"\x1b[28;3~", "alt+f15"},
    {"\x1b[29~", "f16"},
    {"\x1b\x1b[29~", "alt+f16"},
    {"\x1b[15;2~", "f17"},
    {"\x1b\x1b[31~", "alt+f17"},
    {"\x1b[32~", "f18"},
    {"\x1b\x1b[32~", "alt+f18"},
    {"\x1b[18;2~", "f19"},
    {"\x1b\x1b[33~", "alt+f19"},
    {"\x1b[34~", "f20"},
    {"\x1b\x1b[34~", "alt+f20"},
};

TEST(KeyDecoder, EverySpecialKeyPlainAndWithAlt) {
  for (const Named& key : kSpecialKeys) {
    EXPECT_EQ(names(key.input), std::vector<std::string>{std::string(key.name)}) << visible(key.input);
  }
}

TEST(KeyDecoder, TableHasEveryKindAndEachEntryDecodesToItself) {
  const auto table = keySequences();
  EXPECT_EQ(table.size(), 183U);
  std::set<std::string_view> bytes;
  std::set<int> plainKinds;
  for (const KeySequence& entry : table) {
    EXPECT_TRUE(bytes.insert(entry.bytes).second) << "twice: " << visible(entry.bytes);
    if (!entry.alt) {
      plainKinds.insert(static_cast<int>(entry.kind));
    }
    const DecodeResult result = decodeInput(entry.bytes);
    if (entry.bytes.starts_with("\x1b[O")) {
      // The focus-out report ends at its O: the letter after it is a key.
      ASSERT_EQ(result.keys.size(), 1U) << visible(entry.bytes);
      EXPECT_EQ(keyName(result.keys[0]), entry.bytes.substr(3)) << visible(entry.bytes);
      continue;
    }
    ASSERT_EQ(result.keys.size(), 1U) << visible(entry.bytes);
    EXPECT_EQ(result.keys[0], (KeyEvent{entry.kind, "", entry.alt})) << visible(entry.bytes);
  }
  // Every one of the 51 special kinds has a sequence without Alt.
  EXPECT_EQ(plainKinds.size(), 51U);
  EXPECT_EQ(*plainKinds.begin(), static_cast<int>(KeyKind::up));
  EXPECT_EQ(*plainKinds.rbegin(), static_cast<int>(KeyKind::f20));
}

struct Decoding {
  std::string_view input;
  std::vector<std::string> names;
};

TEST(KeyDecoder, GroupsAndCharacters) {
  const std::vector<Decoding> cases = {
      {"\x1b", {"esc"}},
      {"\x1b\x1b", {"alt+esc"}},
      {"\x1b[", {"alt+["}},
      {"\x1b"
       "f",
       {"alt+f"}},
      {"\x1b\x7f", {"alt+backspace"}},
      {"\x1b ", {"alt+ "}},
      {"\x1bOx", {"alt+O", "x"}},        // not a key of the table: alt+O, then x
      {"\x1b\x1b[A", {"alt+up"}},        // one group
      {"\x1b[A\x1b[B", {"up", "down"}},  // two groups
      {"\x1b[A\x1b", {"up", "esc"}},
      {"\x1b\x1b\x1b", {"alt+esc", "esc"}},  // the third ESC starts a new group
      // An ESC after ordinary characters begins a group of its own: two keys
      // typed fast, or repeated, share a read and must stay two keys.
      {"a\x1b[A", {"a", "up"}},
      {"ab\x1b[A", {"a", "b", "up"}},
      {"j\x1b[B", {"j", "down"}},
      {"x\x1b[A", {"x", "up"}},
      {"G\x1b[7~", {"G", "home"}},
      {"q\x1b", {"q", "esc"}},
      {"k\x1b\x1b[A", {"k", "alt+up"}},
      {"\x1b[A\x1b\x1b[B", {"up", "alt+down"}},
      {"\x1b[99z", {}},  // unrecognised control sequence
      {"\x1b\x1b[99z", {}},
      {"\x1b[1;", {}},  // a sequence cut by the read
      {"\x1b[99z"
       "q",
       {"q"}},                          // the sequence ends at its final byte
      {"\x1b\x1b[", {"alt+esc", "["}},  // not dropped: alt on one character
      {"a b\r\n", {"a", " ", "b", "enter", "ctrl+j"}},
      {"\t", {"tab"}},
      {"\x7f", {"backspace"}},
      {"\x08", {"ctrl+h"}},
      {"Tt", {"T", "t"}},
      {"/?", {"/", "?"}},
      {"\xc3\xa9\xe6\x97\xa5\xf0\x9f\x98\x80", {"\xc3\xa9", "\xe6\x97\xa5", "\xf0\x9f\x98\x80"}},
      {"\x1b\xc3\xa9", {"alt+\xc3\xa9"}},
      {"", {}},
  };
  for (const Decoding& c : cases) {
    EXPECT_EQ(names(c.input), c.names) << visible(c.input);
  }
}

// A control sequence ends at its final byte; what follows in the same read
// (a key typed right after it) is decoded as keys of its own.
TEST(KeyDecoder, KeysAfterASequenceInTheSameGroup) {
  const std::vector<Decoding> cases = {
      {"\x1b[Aa", {"up", "a"}},
      {"\x1b[Aab", {"up", "a", "b"}},
      {"\x1b[A\xc3\xa9", {"up", "\xc3\xa9"}},
      {"\x1b\x1b[Ba", {"alt+down", "a"}},
      {"\x1b[1;5Cq", {"ctrl+right", "q"}},
      {"\x1b[3~x", {"delete", "x"}},
      {"\x1bOAx", {"up", "x"}},           // a sequence of the table that is no control sequence
      {"\x1b[[Ax", {"f1", "x"}},          // one whose "[" would end a control sequence
      {"\x1b[7$j", {"shift+home", "j"}},  // one with no final byte
      {"\x1b[99zq", {"q"}},               // an unrecognised sequence is dropped, not what follows
      {"\x1b[1;2;3 ~ab", {"a", "b"}},     // parameters, an intermediate byte, the final byte
      {"\x1b\x1b[99zq", {"q"}},
      {"\x1b[1\x01q", {"ctrl+a", "q"}},  // a byte with no place in it ends it unfinished
      {"j\x1b[Bk\x1b[Aa", {"j", "down", "k", "up", "a"}},
  };
  for (const Decoding& c : cases) {
    EXPECT_EQ(names(c.input), c.names) << visible(c.input);
  }
}

TEST(KeyDecoder, EventFields) {
  const DecodeResult result = decodeInput(
      " x\x03\x1b"
      "b");
  // " x" and ctrl+c are one group; the ESC after it starts a new one.
  const std::vector<KeyEvent> expected = {
      {KeyKind::space, " ", false},
      {KeyKind::characters, "x", false},
      {static_cast<KeyKind>(3), "", false},
      {KeyKind::characters, "b", true},
  };
  EXPECT_EQ(result.keys, expected);
}

TEST(KeyDecoder, InvalidUtf8DeliversNothing) {
  const std::string_view cases[] = {
      "\xff",
      "abc\x80",           // stray continuation byte after good input
      "\xc3",              // cut two-byte form
      "\xe6\x97",          // cut three-byte form
      "\xc0\xaf",          // overlong
      "\xe0\x80\xaf",      // overlong
      "\xed\xa0\x80",      // surrogate
      "\xf4\x90\x80\x80",  // above U+10FFFF
      "\x1b[A\xfe",
  };
  for (const std::string_view input : cases) {
    const DecodeResult result = decodeInput(input);
    EXPECT_TRUE(result.invalidUtf8) << visible(input);
    EXPECT_TRUE(result.keys.empty()) << visible(input);
    EXPECT_TRUE(result.mouse.empty()) << visible(input);
  }
}

// A report is ESC [ M and three bytes of any value, wherever it stands;
// what is around it is decoded as keys.
TEST(KeyDecoder, MouseReportsAreTakenOutWhereverTheyStand) {
  struct Case {
    std::string_view input;
    std::vector<std::string> mouse;
    std::vector<std::string> keys;
  };
  const std::vector<Case> cases = {
      {"\x1b[M !!", {" !!"}, {}},
      {"\x1b[M!!!\x1b[M#$%", {"!!!", "#$%"}, {}},
      {"abc\x1b[Mdef", {"def"}, {"a", "b", "c"}},
      {"x\x1b[Mabc", {"abc"}, {"x"}},
      {"\x1b[Mab", {}, {}},  // cut off at the end of the read: dropped
      {"\x1b[Mabcd", {"abc"}, {"d"}},
      // Column 200 is the byte 232, no UTF-8 on its own: the key after it
      // still comes, and nothing is invalid.
      {"\x1b[M \xe8!j", {" \xe8!"}, {"j"}},
      {"k\x1b[M \xe8!\x1b[A", {" \xe8!"}, {"k", "up"}},
  };
  for (const Case& c : cases) {
    const DecodeResult result = decodeInput(c.input);
    EXPECT_FALSE(result.invalidUtf8) << visible(c.input);
    std::vector<std::string> raw;
    for (const MouseEvent& event : result.mouse) {
      raw.push_back(event.raw);
    }
    EXPECT_EQ(raw, c.mouse) << visible(c.input);
    std::vector<std::string> keys;
    for (const KeyEvent& key : result.keys) {
      keys.push_back(keyName(key));
    }
    EXPECT_EQ(keys, c.keys) << visible(c.input);
  }
}

// ---- alt on one character, strings, cancelled sequences ----

// ESC and one character is that character with Alt; the rest of the read
// is keys of their own.
TEST(KeyDecoder, AltTakesOneCharacter) {
  const std::vector<Decoding> cases = {
      {"\x1bxjjj", {"alt+x", "j", "j", "j"}},
      {"hello\x1b"
       "bbad",
       {"h", "e", "l", "l", "o", "alt+b", "b", "a", "d"}},
      {"\x1b\xc3\xa9\xc3\xa9", {"alt+\xc3\xa9", "\xc3\xa9"}},
      {"\x1b\x1b"
       "ab",
       {"alt+esc", "a", "b"}},
      {"\x1bO"
       "Ax",
       {"up", "x"}},
      {"\x1b\x7f\x7f", {"alt+backspace", "backspace"}},
  };
  for (const Decoding& c : cases) {
    EXPECT_EQ(names(c.input), c.names) << visible(c.input);
  }
}

// OSC, DCS, SOS, PM and APC strings are dropped to their terminator, whatever
// they hold; CAN and SUB cancel a sequence under way and go with it; focus
// reports are dropped. Only the keys around them are left.
TEST(KeyDecoder, StringsCancelledSequencesAndFocusReportsAreNoKeys) {
  const std::vector<Decoding> cases = {
      {"ab\x1b]0;x\acdefgh", {"a", "b", "c", "d", "e", "f", "g", "h"}},
      {"ab\x1bP1$r0m\x1b\\cd", {"a", "b", "c", "d"}},
      {"a\x1bXsos\x1b\\b\x1b^pm\ac\x1b_apc\x1b\\d", {"a", "b", "c", "d"}},
      {"\x1b]11;rgb:aaaa/aaaa/aaaa\x1b[A", {"up"}},  // an ESC ends a string and begins what follows
      {"\x1b]2;\xff\xfe title\a"
       "j",
       {"j"}},                   // what a string holds is never decoded
      {"\x1b]0;x\x18j", {"j"}},  // CAN cancels a string
      {"ab\x1b[1\x18"
       "cd",
       {"a", "b", "c", "d"}},
      {"ab\x1b[1;5\x1a"
       "cd",
       {"a", "b", "c", "d"}},
      {"a\x1bO\x18"
       "b",
       {"a", "b"}},
      {"a\x1b\x18"
       "b",
       {"a", "b"}},
      {"\x18\x1a", {"ctrl+x", "ctrl+z"}},  // on their own they are keys
      {"ab\x1b[Icd\x1b[Oef", {"a", "b", "c", "d", "e", "f"}},
      {"\x1b[O"
       "A",
       {"A"}},
      {"\x1b[>0;276;0c\x1b[?1;2$y"
       "k",
       {"k"}},  // answers of other questions
  };
  for (const Decoding& c : cases) {
    EXPECT_EQ(names(c.input), c.names) << visible(c.input);
  }
}

// ---- input read by read ----

struct Reads {
  const char* what;
  std::vector<std::string> reads;
  std::vector<std::string> names;  // every key, in order, after a final flush
  bool invalid = false;
  bool stillHeld = false;  // after the flush: a character's start waits on
};

std::vector<std::string> namesOf(const DecodeResult& result) {
  std::vector<std::string> out;
  for (const KeyEvent& key : result.keys) out.push_back(keyName(key));
  return out;
}

// Reads one after another, none waiting past its time, then a flush.
TEST(InputDecoder, KeysCutByAReadAreDecodedWhole) {
  const std::string full(255, 'k');
  const std::vector<Reads> cases = {
      {"a character cut in two", {full + "\xc3", "\x9f"}, {}},
      {"three-byte character", {"\xe6", "\x97\xa5"}, {"\xe6\x97\xa5"}},
      {"four bytes in three reads", {"\xf0\x9f", "\x98", "\x80"}, {"\xf0\x9f\x98\x80"}},
      {"a sequence cut after its ESC", {"\x1b", "[B"}, {"down"}},
      {"a sequence cut after ESC [", {"\x1b[", "1;5A"}, {"ctrl+up"}},
      {"a sequence cut in its parameters", {"j\x1b[1;", "5", "A", "k"}, {"j", "ctrl+up", "k"}},
      {"an SS3 key in two", {"\x1bO", "B"}, {"down"}},
      {"alt and a key of the table", {"\x1b\x1b", "[A"}, {"alt+up"}},
      {"alt and a cut character stay together", {std::string(254, 'k') + "\x1b\xc3", "\xa9"}, {}},
      {"a mouse report in pieces", {"\x1b[", "M ", "!!j"}, {"j"}},
      {"a string over many reads", {"a\x1b]11;rgb:", "aaaa/aaaa", "/aaaa\x1b", "\\b"}, {"a", "b"}},
      {"a string to BEL over reads",
       {"\x1bP", "1$r", "0m",
        "\a"
        "c"},
       {"c"}},
      {"a string ended by ESC, then a key", {"\x1b]0;t\x1b", "[Aj"}, {"up", "j"}},
      // What never gets its rest is decoded as it stands by the flush.
      {"a lone ESC", {"\x1b"}, {"esc"}},
      {"ESC [ alone", {"\x1b["}, {"alt+["}},
      {"ESC O alone", {"\x1bO"}, {"alt+O"}},
      {"ESC ] alone", {"\x1b]"}, {"alt+]"}},
      {"ESC ESC alone", {"\x1b\x1b"}, {"alt+esc"}},
      {"an unfinished control sequence", {"\x1b[1;"}, {}},
      {"a string's ESC never continued", {"\x1b]0;t\x1b"}, {}},
      // A lead byte waits for its continuation however long it takes; it
      // is invalid only once a byte comes that cannot continue it.
      {"a held character not finished yet", {"ab\xc3"}, {"a", "b"}, false, true},
      {"a held character broken by the next byte", {"ab\xc3", "x"}, {"a", "b"}, true},
      {"invalid input is not held", {"a\xff"}, {}, true},
  };
  for (const Reads& c : cases) {
    InputDecoder decoder;
    std::vector<std::string> got;
    bool invalid = false;
    for (const std::string& bytes : c.reads) {
      const DecodeResult result = decoder.feed(bytes);
      invalid = invalid || result.invalidUtf8;
      for (std::string& name : namesOf(result)) got.push_back(std::move(name));
    }
    const DecodeResult last = decoder.flush();
    invalid = invalid || last.invalidUtf8;
    for (std::string& name : namesOf(last)) got.push_back(std::move(name));
    EXPECT_EQ(decoder.holding(), c.stillHeld) << c.what;
    EXPECT_EQ(invalid, c.invalid) << c.what;
    if (!c.names.empty() || c.invalid) {
      EXPECT_EQ(got, c.names) << c.what;
      continue;
    }
    // Cut or not, the keys are those of the whole input in one read.
    std::string whole;
    for (const std::string& read : c.reads) whole += read;
    EXPECT_EQ(got, namesOf(decodeInput(whole))) << c.what;
    EXPECT_FALSE(decodeInput(whole).invalidUtf8) << c.what;
  }
}

// Set to drop them, bytes that are not UTF-8 are left out and the keys
// around them decoded, across reads as well.
TEST(InputDecoder, DroppingInvalidBytesKeepsTheKeysAroundThem) {
  const std::vector<Reads> cases = {
      {"a stray byte",
       {"a\xff"
        "b"},
       {"a", "b"}},
      {"a continuation byte", {"\x80x"}, {"x"}},
      {"an overlong form", {"\xc0\xafy"}, {"y"}},
      {"a surrogate", {"\xed\xa0\x80z"}, {"z"}},
      {"a lead byte broken by the next read", {"a\xc3", "b"}, {"a", "b"}},
      {"a lead byte broken by another", {"\xe2", "\xf0", "q"}, {"q"}},
      {"a character finished in the next read", {"\xc3", "\xa9"}, {"\u00e9"}},
      {"beside a key sequence", {"\xfe\x1b[A\xfe"}, {"up"}},
      {"after an ESC", {"\x1b\xffq"}, {"q"}},
  };
  for (const Reads& c : cases) {
    InputDecoder decoder;
    decoder.setDropInvalid(true);
    std::vector<std::string> got;
    for (const std::string& bytes : c.reads) {
      const DecodeResult result = decoder.feed(bytes);
      EXPECT_FALSE(result.invalidUtf8) << c.what;
      for (std::string& name : namesOf(result)) got.push_back(std::move(name));
    }
    for (std::string& name : namesOf(decoder.flush())) got.push_back(std::move(name));
    EXPECT_EQ(got, c.names) << c.what;
  }
}

TEST(InputDecoder, HoldsOnlyWhatCouldStillGrow) {
  InputDecoder decoder;
  const DecodeResult complete = decoder.feed(std::string(253, 'k') + "\x1b[A");
  EXPECT_FALSE(decoder.holding()) << "a finished sequence is not held";
  EXPECT_EQ(complete.keys.size(), 254U);
  const DecodeResult cut = decoder.feed(std::string(254, 'j') + "\x1b\x1b");
  EXPECT_TRUE(decoder.holding());
  EXPECT_EQ(decoder.held(), 2U);
  EXPECT_EQ(cut.keys.size(), 254U) << "the characters before the cut are not held";
  const DecodeResult rest = decoder.feed("[A");
  EXPECT_EQ(namesOf(rest), std::vector<std::string>{"alt+up"});
  EXPECT_FALSE(decoder.holding());
  // A string under way holds nothing: its bytes are dropped as they come.
  (void)decoder.feed("\x1b]11;" + std::string(300, 'a'));
  EXPECT_TRUE(decoder.holding());
  EXPECT_EQ(decoder.held(), 0U);
}

// A sequence kept open read after read (parameter bytes without end) is held
// only up to a bound; past it, it is dropped up to its final byte without
// being held, and what follows comes as keys.
TEST(InputDecoder, HoldsAnOpenSequenceOnlySoLong) {
  InputDecoder decoder;
  std::size_t keys = decoder.feed(std::string(254, 'k') + "\x1b[").keys.size();
  EXPECT_EQ(keys, 254U);
  std::size_t mostHeld = decoder.held();
  for (int read = 0; read < 8; ++read) {
    keys += decoder.feed(std::string(256, '1')).keys.size();
    mostHeld = std::max(mostHeld, decoder.held());
  }
  EXPECT_LE(mostHeld, InputDecoder::kLongestHeld);
  EXPECT_EQ(keys, 254U) << "its parameter bytes are no keys";
  EXPECT_EQ(namesOf(decoder.feed("1;2~xy")), (std::vector<std::string>{"x", "y"}));
  EXPECT_FALSE(decoder.holding());
}

// Past the bound a string is still dropped to its terminator, over as many
// reads as it takes: a 70,000-byte answer leaves nothing for the keys.
TEST(InputDecoder, ALongStringIsDroppedWhole) {
  InputDecoder decoder;
  const std::string answer = "\x1b]11;rgb:" + std::string(70'000, 'a') + "\x1b\\";
  std::vector<std::string> got;
  for (std::size_t at = 0; at < answer.size(); at += 256) {
    for (std::string& name : namesOf(decoder.feed(std::string_view(answer).substr(at, 256)))) {
      got.push_back(std::move(name));
    }
    EXPECT_LE(decoder.held(), 1U);
  }
  for (std::string& name : namesOf(decoder.feed("j"))) got.push_back(std::move(name));
  EXPECT_EQ(got, std::vector<std::string>{"j"});
}

// Only an escape sequence that a read leaves unfinished waits for a time
// (the loop's escape wait); a character's start and a string under way wait
// without one.
TEST(InputDecoder, OnlyAnUnfinishedSequenceWaitsForATime) {
  constexpr std::chrono::nanoseconds wait = std::chrono::milliseconds(7);
  InputDecoder decoder({.escapeWait = wait, .owed = nullptr});
  EXPECT_EQ(decoder.waitFor(), std::nullopt);
  (void)decoder.feed("k\x1b");
  EXPECT_EQ(decoder.waitFor(), wait);
  EXPECT_EQ(namesOf(decoder.flush()), std::vector<std::string>{"esc"});
  EXPECT_EQ(decoder.waitFor(), std::nullopt);
  (void)decoder.feed("\xc3");
  EXPECT_TRUE(decoder.holding());
  EXPECT_EQ(decoder.waitFor(), std::nullopt) << "a character waits however long its rest takes";
  EXPECT_EQ(namesOf(decoder.feed("\xa9")), std::vector<std::string>{"\xc3\xa9"});
  (void)decoder.feed("\x1b\xc3");
  EXPECT_EQ(decoder.waitFor(), std::nullopt) << "alt and a character's start";
  EXPECT_EQ(namesOf(decoder.feed("\xa9")), std::vector<std::string>{"alt+\xc3\xa9"});
  (void)decoder.feed("\x1b]0;title");
  EXPECT_EQ(decoder.waitFor(), std::nullopt) << "a string waits for its terminator";
  EXPECT_TRUE(namesOf(decoder.flush()).empty());
  (void)decoder.feed("\a");
  // A mouse report cut off waits like a sequence, though its bytes may look
  // like a character's start.
  (void)decoder.feed("\x1b[M\xe8");
  EXPECT_EQ(decoder.waitFor(), wait);
  const DecodeResult rest = decoder.feed("!!");
  ASSERT_EQ(rest.mouse.size(), 1U);
  EXPECT_EQ(rest.mouse[0].raw, "\xe8!!");
  EXPECT_FALSE(decoder.holding());
}

// Input that begins with ESC and whose every read ends inside a character:
// the hold stays within its bound, so every read is decoded in bounded work
// and the whole megabyte in time linear in its size; no character is lost.
TEST(InputDecoder, TheHoldIsBoundedOnAMegabyteCutInsideCharacters) {
  std::string input = "\x1b";
  while (input.size() < (std::size_t{1} << 20U)) input += "\xc3\xa9";  // é
  const std::size_t characters = (input.size() - 1) / 2;
  InputDecoder decoder;
  std::size_t keys = 0;
  std::size_t mostHeld = 0;
  const auto start = std::chrono::steady_clock::now();
  for (std::size_t at = 0; at < input.size(); at += 256) {
    const DecodeResult result = decoder.feed(std::string_view(input).substr(at, 256));
    ASSERT_FALSE(result.invalidUtf8) << "read at " << at;
    keys += result.keys.size();
    mostHeld = std::max(mostHeld, decoder.held());
  }
  keys += decoder.flush().keys.size();
  const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  EXPECT_LE(mostHeld, InputDecoder::kLongestHeld);
  EXPECT_EQ(keys, characters) << "one key per character, the ESC giving the first its Alt";
  EXPECT_FALSE(decoder.holding());
  std::cout << "1 MiB beginning with ESC, every read cut inside a character: " << seconds << " s, at most "
            << mostHeld << " bytes held\n";
  RecordProperty("held", static_cast<int>(mostHeld));
}

// ---- answers the terminal owes ----

struct LateCase {
  const char* name;
  int colours;    // owed before
  int positions;  // owed before
  std::vector<std::string> reads;
  std::vector<std::string> keys;  // after a final flush
  int coloursLeft;
  int positionsLeft;
};

void PrintTo(const LateCase& c, std::ostream* os) { *os << c.name; }

class LateAnswers : public ::testing::TestWithParam<LateCase> {};

// Late answers never reach the keys and are counted off as they come; a
// position report is the report only while one is owed.
TEST_P(LateAnswers, AreDroppedAndTheKeysAroundThemKept) {
  const LateCase& c = GetParam();
  term::OwedAnswers owed;
  owed.owe(c.colours, c.positions);
  InputDecoder decoder({.escapeWait = InputDecoder::kEscapeWait, .owed = &owed});
  std::vector<std::string> got;
  for (const std::string& read : c.reads) {
    for (std::string& name : namesOf(decoder.feed(read))) got.push_back(std::move(name));
  }
  for (std::string& name : namesOf(decoder.flush())) got.push_back(std::move(name));
  EXPECT_EQ(got, c.keys);
  EXPECT_EQ(owed.colours(), c.coloursLeft);
  EXPECT_EQ(owed.positions(), c.positionsLeft);
  EXPECT_FALSE(decoder.holding());
}

const std::string kWhite = "\x1b]11;rgb:ffff/ffff/ffff\x1b\\";
const std::string kPosition = "\x1b[24;1R";

INSTANTIATE_TEST_SUITE_P(
    Inputs, LateAnswers,
    ::testing::Values(
        LateCase{"nothingOwed", 0, 0, {kWhite + kPosition + "j"}, {"j"}, 0, 0},
        LateCase{"whole", 1, 1, {kWhite + kPosition}, {}, 0, 0},
        LateCase{"amongKeys", 1, 1, {"j" + kWhite + "k" + kPosition + "l"}, {"j", "k", "l"}, 0, 0},
        LateCase{"belEnds", 2, 0, {"\x1b]10;rgb:0000/0000/0000\a", "x"}, {"x"}, 1, 0},
        LateCase{"inPieces", 1, 1, {"\x1b]11;rgb:ff", "ff/ffff/", "ffff\x1b", "\\\x1b[24", ";1R"}, {}, 0, 0},
        LateCase{"aByteAtATime",
                 1,
                 1,
                 {"\x1b", "]", "1", "1", ";", "r", "g", "b", ":", "0", "\a", "\x1b", "[", "2", ";", "3", "R"},
                 {},
                 0,
                 0},
        // While a position is owed it is the report, not the key of that form.
        LateCase{"positionWhileOwed", 0, 1, {"\x1b[1;2R"}, {}, 0, 0},
        LateCase{"positionOnlyWhileOwed", 1, 0, {"\x1b[1;2R"}, {"f15"}, 1, 0},
        LateCase{"oneReportPerOwed", 0, 1, {"\x1b[1;3R\x1b[1;3R"}, {"alt+f3"}, 0, 0},
        // Keys that begin like an answer are keys.
        LateCase{"arrowKeys", 1, 1, {"\x1b[A\x1b[1;5A"}, {"up", "ctrl+up"}, 1, 1},
        LateCase{"altBracket", 1, 1, {"\x1b]"}, {"alt+]"}, 1, 1},
        LateCase{"loneEsc", 1, 1, {"\x1b"}, {"esc"}, 1, 1},
        LateCase{"altKeyAfterEsc", 1, 1, {"\x1b\x1b[A"}, {"alt+up"}, 1, 1},
        LateCase{"endedByAnotherEsc", 1, 1, {"\x1b]11;rgb:0000/0000/0000" + kPosition + "j"}, {"j"}, 0, 0},
        // However long, an answer is dropped to its end.
        LateCase{"tooLong", 1, 0, {"\x1b]11;" + std::string(300, 'a'), "\ak"}, {"k"}, 0, 0},
        LateCase{"otherStringsAreNoColours", 1, 0, {"\x1b]12;rgb:0/0/0\a"}, {}, 1, 0}),
    [](const auto& param) { return std::string(param.param.name); });

// While answers are owed the wait is longer: their pieces come over the
// slow link that made them late.
TEST(InputDecoder, WaitsLongerWhileAnswersAreOwed) {
  term::OwedAnswers owed;
  InputDecoder decoder({.escapeWait = std::chrono::milliseconds(5), .owed = &owed});
  (void)decoder.feed("\x1b");
  EXPECT_EQ(decoder.waitFor(), std::chrono::milliseconds(5));
  owed.owe(1, 0);
  EXPECT_EQ(decoder.waitFor(), InputDecoder::kAnswerWait);
}

TEST(KeyNames, EveryControlKeyByCode) {
  const std::vector<std::pair<int, std::string_view>> controls = {
      {0, "ctrl+@"},  {1, "ctrl+a"},  {2, "ctrl+b"},      {3, "ctrl+c"},  {4, "ctrl+d"},   {5, "ctrl+e"},
      {6, "ctrl+f"},  {7, "ctrl+g"},  {8, "ctrl+h"},      {9, "tab"},     {10, "ctrl+j"},  {11, "ctrl+k"},
      {12, "ctrl+l"}, {13, "enter"},  {14, "ctrl+n"},     {15, "ctrl+o"}, {16, "ctrl+p"},  {17, "ctrl+q"},
      {18, "ctrl+r"}, {19, "ctrl+s"}, {20, "ctrl+t"},     {21, "ctrl+u"}, {22, "ctrl+v"},  {23, "ctrl+w"},
      {24, "ctrl+x"}, {25, "ctrl+y"}, {26, "ctrl+z"},     {27, "esc"},    {28, "ctrl+\\"}, {29, "ctrl+]"},
      {30, "ctrl+^"}, {31, "ctrl+_"}, {127, "backspace"},
  };
  ASSERT_EQ(controls.size(), 33U);
  for (const auto& [code, name] : controls) {
    const std::string input(1, static_cast<char>(code));
    const DecodeResult result = decodeInput(input);
    ASSERT_EQ(result.keys.size(), 1U) << code;
    EXPECT_EQ(static_cast<int>(result.keys[0].kind), code);
    EXPECT_TRUE(result.keys[0].characters.empty()) << code;
    EXPECT_EQ(keyName(result.keys[0]), name) << code;
    EXPECT_EQ(kindName(static_cast<KeyKind>(code)), name) << code;
  }
}

TEST(KeyNames, KindsWithoutSequences) {
  EXPECT_EQ(kindName(KeyKind::space), " ");
  EXPECT_EQ(kindName(KeyKind::characters), "");
  EXPECT_EQ(keyName(KeyEvent{KeyKind::space, " ", true}), "alt+ ");
  EXPECT_EQ(keyName(KeyEvent{KeyKind::characters, "T", false}), "T");
  EXPECT_EQ(keyName(KeyEvent{KeyKind::left, "", true}), "alt+left");
  EXPECT_EQ(keyName(KeyEvent{KeyKind::deleteKey, "", false}), "delete");
  EXPECT_EQ(keyName(KeyEvent{KeyKind::ctrlShiftEnd, "", false}), "ctrl+shift+end");
}

}  // namespace
}  // namespace vantor::loop
