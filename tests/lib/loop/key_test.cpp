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
    {"\x1b[Oa", "alt+ctrl+up"},
    {"\x1b[1;5B", "ctrl+down"},
    {"\x1b[1;7B", "alt+ctrl+down"},
    {"\x1b[1;5C", "ctrl+right"},
    {"\x1b[Oc", "alt+ctrl+right"},
    {"\x1b[1;5D", "ctrl+left"},
    {"\x1b[1;7D", "alt+ctrl+left"},
    {"\x1b[7^", "ctrl+home"},
    {"\x1b\x1b[7^", "alt+ctrl+home"},
    {"\x1b[1;5F", "ctrl+end"},
    {"\x1b[1;7F", "alt+ctrl+end"},
    {"\x1b[OA", "shift+up"},
    {"\x1b\x1b[a", "alt+shift+up"},
    {"\x1b[b", "shift+down"},
    {"\x1b[1;4B", "alt+shift+down"},
    {"\x1b[1;2C", "shift+right"},
    {"\x1b\x1b[c", "alt+shift+right"},
    {"\x1b[OD", "shift+left"},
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
      {"\x1bOx", {"alt+O", "alt+x"}},    // not a sequence: alt for the group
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
       {"q"}},                              // the sequence ends at its final byte
      {"\x1b\x1b[", {"alt+esc", "alt+["}},  // three characters: not dropped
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
      {"\x1b[1\x01q", {}},  // no final byte: the group is dropped whole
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

// ---- input cut by the size of a read ----

struct Reads {
  const char* what;
  std::vector<std::pair<std::string, bool>> reads;  // bytes, and whether the read filled its buffer
  std::vector<std::string> names;                   // every key, in order, after a final flush
  bool invalid = false;
  bool stillHeld = false;  // after the flush: a character's start waits on
};

std::vector<std::string> namesOf(const DecodeResult& result) {
  std::vector<std::string> out;
  for (const KeyEvent& key : result.keys) out.push_back(keyName(key));
  return out;
}

TEST(InputDecoder, KeysCutByAReadAreDecodedWhole) {
  const std::string full(255, 'k');
  const std::vector<Reads> cases = {
      {"a character cut in two", {{full + "\xc3", true}, {"\x9f", false}}, {}},
      {"three-byte character", {{"\xe6", false}, {"\x97\xa5", false}}, {"\xe6\x97\xa5"}},
      {"four bytes in three reads",
       {{"\xf0\x9f", false}, {"\x98", false}, {"\x80", false}},
       {"\xf0\x9f\x98\x80"}},
      {"a sequence cut in a full read", {{std::string(253, 'k') + "\x1b[", true}, {"B", false}}, {}},
      {"alt and a cut character stay together",
       {{std::string(254, 'k') + "\x1b\xc3", true}, {"\xa9", false}},
       {}},
      {"an unfinished control sequence", {{std::string(251, 'k') + "\x1b[200", true}, {"~x", false}}, {}},
      // A short read is decoded as it stands: a lone ESC is a key at once.
      {"a lone ESC", {{"\x1b", false}}, {"esc"}},
      {"ESC [ alone", {{"\x1b[", false}}, {"alt+["}},
      {"a sequence across short reads", {{"\x1b[", false}, {"B", false}}, {"alt+[", "B"}},
      // What a full read holds back and never gets is decoded by the flush.
      {"a held ESC never continued", {{std::string(255, 'k') + "\x1b", true}}, {}},
      // A lead byte waits for its continuation however long it takes; it
      // is invalid only once a byte comes that cannot continue it.
      {"a held character not finished yet", {{"ab\xc3", false}}, {"a", "b"}, false, true},
      {"a held character broken by the next byte", {{"ab\xc3", false}, {"x", false}}, {"a", "b"}, true},
      {"invalid input is not held", {{"a\xff", false}}, {}, true},
  };
  for (const Reads& c : cases) {
    InputDecoder decoder;
    std::vector<std::string> got;
    bool invalid = false;
    for (const auto& [bytes, more] : c.reads) {
      const DecodeResult result = decoder.feed(bytes, more);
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
    for (const auto& read : c.reads) whole += read.first;
    EXPECT_EQ(got, namesOf(decodeInput(whole))) << c.what;
    EXPECT_FALSE(decodeInput(whole).invalidUtf8) << c.what;
  }
}

// Set to drop them, bytes that are not UTF-8 are left out and the keys
// around them decoded, across reads as well.
TEST(InputDecoder, DroppingInvalidBytesKeepsTheKeysAroundThem) {
  const std::vector<Reads> cases = {
      {"a stray byte",
       {{"a\xff"
         "b",
         false}},
       {"a", "b"}},
      {"a continuation byte", {{"\x80x", false}}, {"x"}},
      {"an overlong form", {{"\xc0\xafy", false}}, {"y"}},
      {"a surrogate", {{"\xed\xa0\x80z", false}}, {"z"}},
      {"a lead byte broken by the next read", {{"a\xc3", false}, {"b", false}}, {"a", "b"}},
      {"a lead byte broken by another", {{"\xe2", false}, {"\xf0", false}, {"q", false}}, {"q"}},
      {"a character finished in the next read", {{"\xc3", false}, {"\xa9", false}}, {"\u00e9"}},
      {"beside a key sequence", {{"\xfe\x1b[A\xfe", false}}, {"up"}},
  };
  for (const Reads& c : cases) {
    InputDecoder decoder;
    decoder.setDropInvalid(true);
    std::vector<std::string> got;
    for (const auto& [bytes, more] : c.reads) {
      const DecodeResult result = decoder.feed(bytes, more);
      EXPECT_FALSE(result.invalidUtf8) << c.what;
      for (std::string& name : namesOf(result)) got.push_back(std::move(name));
    }
    for (std::string& name : namesOf(decoder.flush())) got.push_back(std::move(name));
    EXPECT_EQ(got, c.names) << c.what;
  }
}

TEST(InputDecoder, HoldsOnlyWhatCouldStillGrow) {
  InputDecoder decoder;
  const DecodeResult complete = decoder.feed(std::string(253, 'k') + "\x1b[A", true);
  EXPECT_FALSE(decoder.holding()) << "a finished sequence is not held";
  EXPECT_EQ(complete.keys.size(), 254U);
  const DecodeResult cut = decoder.feed(std::string(254, 'j') + "\x1b\x1b", true);
  EXPECT_TRUE(decoder.holding());
  EXPECT_EQ(cut.keys.size(), 254U) << "the characters before the cut are not held";
  const DecodeResult rest = decoder.feed("[A", false);
  EXPECT_EQ(namesOf(rest), std::vector<std::string>{"alt+up"});
  EXPECT_FALSE(decoder.holding());
}

// A sequence kept open read after read (parameter bytes without end) is held
// only up to a bound; then it is decoded as it stands (an unrecognised
// sequence, dropped) and what follows comes as keys.
TEST(InputDecoder, HoldsAnOpenSequenceOnlySoLong) {
  InputDecoder decoder;
  std::size_t keys = decoder.feed(std::string(254, 'k') + "\x1b[", true).keys.size();
  EXPECT_EQ(keys, 254U);
  for (int read = 0; read < 8; ++read) {
    keys += decoder.feed(std::string(256, '1'), true).keys.size();
  }
  EXPECT_GT(keys, 254U + 6U * 256U) << "all but about one read's worth comes through";
  EXPECT_LT(keys, 254U + 8U * 256U) << "the open sequence is dropped";
}

// What is held waits for a time only when the rest is most likely on its
// way (a sequence cut by a full read); a character's start waits without one.
TEST(InputDecoder, OnlyACutSequenceWaitsForATime) {
  InputDecoder decoder;
  EXPECT_EQ(decoder.waitFor(), std::nullopt);
  (void)decoder.feed(std::string(255, 'k') + "\x1b", true);
  EXPECT_EQ(decoder.waitFor(), InputDecoder::kSequenceGrace);
  EXPECT_EQ(namesOf(decoder.flush()), std::vector<std::string>{"esc"});
  (void)decoder.feed("\xc3", false);
  EXPECT_TRUE(decoder.holding());
  EXPECT_EQ(decoder.waitFor(), std::nullopt) << "a character waits however long its rest takes";
  EXPECT_EQ(namesOf(decoder.feed("\xa9", false)), std::vector<std::string>{"\xc3\xa9"});
  // A mouse report cut by a full read waits like a sequence, though its
  // bytes may look like a character's start.
  (void)decoder.feed(std::string(253, 'k') + "\x1b[M\xe8", true);
  EXPECT_EQ(decoder.waitFor(), InputDecoder::kSequenceGrace);
  const DecodeResult rest = decoder.feed("!!", false);
  ASSERT_EQ(rest.mouse.size(), 1U);
  EXPECT_EQ(rest.mouse[0].raw, "\xe8!!");
  EXPECT_FALSE(decoder.holding());
}

// Input that begins with ESC and whose every read ends inside a character
// (a group that never ends, each read cut mid-character): the hold stays
// within its bound, so every read is decoded in bounded work and the whole
// megabyte in time linear in its size; no character is lost.
TEST(InputDecoder, TheHoldIsBoundedOnAMegabyteThatNeverEndsAGroup) {
  std::string input = "\x1b";
  while (input.size() < (std::size_t{1} << 20U)) input += "\xc3\xa9";  // é
  const std::size_t characters = (input.size() - 1) / 2;
  InputDecoder decoder;
  std::size_t keys = 0;
  std::size_t mostHeld = 0;
  const auto start = std::chrono::steady_clock::now();
  for (std::size_t at = 0; at < input.size(); at += 256) {
    const DecodeResult result = decoder.feed(std::string_view(input).substr(at, 256), true);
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
