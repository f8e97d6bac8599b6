/*
 * Checks when a pressed key matches a binding and how key names turn into keys and back. The
 * matching cases build a binding, put it through one change and press a key against it through
 * both matching calls. Two further tests cover the disabled flag across clearing and rekeying, and
 * matching against several bindings. The name tests rest on a round trip: a name is parsed into a
 * key event, and naming that event must give the same name, because bindings are made from names
 * while input arrives as events.
 */
#include <gtest/gtest.h>

#include <string_view>

#include <vantor/list/key_binding.hpp>
#include <vantor/loop/key.hpp>

#include "list_test_support.hpp"

namespace vantor::list {
namespace {

using testing::key;

// What happens to the binding between its making and the key press; the steps of a combined value
// run in the order its name gives.
enum class Change { none, disable, disableThenEnable, clear, clearThenSetKeys };

// One row of the matching table. The pressed key is given by name, like the bound ones, so a row
// such as "b" against "alt+b" compares two whole names.
struct MatchCase {
  const char* what;
  std::vector<std::string> keys;
  Change change;
  std::string pressed;
  bool expected;
};

KeyBinding prepared(const MatchCase& c) {
  KeyBinding b = newKeyBinding(c.keys, "help", "text");
  switch (c.change) {
    case Change::none:
      break;
    case Change::disable:
      b.setEnabled(false);
      break;
    case Change::disableThenEnable:
      b.setEnabled(false);
      b.setEnabled(true);
      break;
    case Change::clear:
      b.clearBinding();
      break;
    // Clearing takes the keys away but does not disable, so giving keys again is enough to make
    // the binding match; no call to enable it is needed.
    case Change::clearThenSetKeys:
      b.clearBinding();
      b.setKeys(c.keys);
      break;
  }
  return b;
}

class KeyBindingMatch : public ::testing::TestWithParam<MatchCase> {};

// A single binding must give the same answer whether it is asked directly or through a list of one
// pointer.
TEST_P(KeyBindingMatch, MatchesExactlyTheEnabledNames) {
  const MatchCase& c = GetParam();
  const KeyBinding b = prepared(c);
  EXPECT_EQ(matches(key(c.pressed), b), c.expected) << c.what;
  EXPECT_EQ(matchesAny(key(c.pressed), {&b}), c.expected) << c.what;
}

INSTANTIATE_TEST_SUITE_P(
    Rules, KeyBindingMatch,
    ::testing::Values(
        MatchCase{"second key of the list", {"x", "backspace"}, Change::none, "backspace", true},
        MatchCase{"alt is part of the name", {"b"}, Change::none, "alt+b", false},
        MatchCase{"alt binding wants alt", {"alt+b"}, Change::none, "b", false},
        MatchCase{"alt binding with alt", {"alt+b"}, Change::none, "alt+b", true},
        MatchCase{"ctrl+h is not backspace", {"x", "backspace"}, Change::none, "ctrl+h", false},
        MatchCase{"case matters", {"T"}, Change::none, "t", false},
        MatchCase{"no prefix matching", {"ctrl+c"}, Change::none, "c", false},
        MatchCase{"alt+up is not up", {"up"}, Change::none, "alt+up", false},
        MatchCase{"space key", {" "}, Change::none, " ", true},
        MatchCase{"disabled matches nothing", {"x", "backspace"}, Change::disable, "x", false},
        MatchCase{"enabled again", {"x", "backspace"}, Change::disableThenEnable, "backspace", true},
        MatchCase{"cleared matches nothing", {"x"}, Change::clear, "x", false},
        MatchCase{"keys given again", {"x"}, Change::clearThenSetKeys, "x", true}));

TEST(KeyBinding, EnabledNeedsKeysAndNoDisabledFlag) {
  KeyBinding b;
  EXPECT_FALSE(b.isEnabled()) << "a binding without keys";
  b.setKeys({"q"});
  EXPECT_TRUE(b.isEnabled());

  // Disabling comes before clearing so that the flag has something to survive: had clearing reset
  // it, the keys set below would enable the binding again.
  b.setEnabled(false);
  b.clearBinding();
  EXPECT_TRUE(b.disabled) << "clearing keeps the disabled flag";
  EXPECT_FALSE(b.keys().has_value());
  EXPECT_EQ(b.helpKey, "");
  EXPECT_EQ(b.helpDescription, "");
  b.setKeys({"q"});
  EXPECT_FALSE(b.isEnabled()) << "still disabled after new keys";

  b.setHelp("q", "quit");
  EXPECT_EQ(b.helpKey, "q");
  EXPECT_EQ(b.helpDescription, "quit");
}

// Both bindings hold esc, but the first is disabled. It must be passed over without ending the
// search, so esc matches through the second and matches nothing when the disabled one stands
// alone.
TEST(KeyBinding, MatchesAnyTakesTheFirstEnabledOfSeveral) {
  KeyBinding off = newKeyBinding({"esc"}, "esc", "clear filter");
  off.setEnabled(false);
  const KeyBinding quit = newKeyBinding({"q", "esc"}, "q", "quit");
  EXPECT_TRUE(matchesAny(key("esc"), off, quit));
  EXPECT_FALSE(matchesAny(key("esc"), off));
  EXPECT_FALSE(matchesAny(key("x"), {&off, &quit}));
}

// A binding holds keys read from their names: each name reads back as the key
// a terminal's input gives, and the key's name is the name given, so help and
// manuals show what was bound. A name no key has stays as given and matches
// no key.
TEST(KeyNames, ReadBackIntoTheKeysTheyName) {
  using loop::KeyKind;
  struct Case {
    std::string_view name;
    loop::KeyEvent key;
  };
  // Control keys carry their character code as the kind: c is the third letter, so ctrl+c is 3,
  // and ctrl+h is 8, a different key from backspace. Only one leading "alt+" becomes the flag:
  // "alt+alt+x" keeps "alt+x" as its text.
  const std::vector<Case> cases = {
      {"a", {KeyKind::characters, "a", false}},
      {"T", {KeyKind::characters, "T", false}},
      {"\u00e9", {KeyKind::characters, "\u00e9", false}},
      {" ", {KeyKind::space, " ", false}},
      {"alt+ ", {KeyKind::space, " ", true}},
      {"alt+b", {KeyKind::characters, "b", true}},
      {"ctrl+@", {KeyKind::null, "", false}},
      {"ctrl+c", {static_cast<KeyKind>(3), "", false}},
      {"ctrl+h", {static_cast<KeyKind>(8), "", false}},
      {"enter", {KeyKind::enter, "", false}},
      {"esc", {KeyKind::escape, "", false}},
      {"backspace", {KeyKind::backspace, "", false}},
      {"alt+backspace", {KeyKind::backspace, "", true}},
      {"shift+tab", {KeyKind::shiftTab, "", false}},
      {"alt+up", {KeyKind::up, "", true}},
      {"ctrl+shift+end", {KeyKind::ctrlShiftEnd, "", false}},
      {"f20", {KeyKind::f20, "", false}},
      // No key of these names: kept whole, never matched.
      {"ctrl+shift+x", {KeyKind::characters, "ctrl+shift+x", false}},
      {"alt+alt+x", {KeyKind::characters, "alt+x", true}},
      {"alt+", {KeyKind::characters, "", true}},
      {"", {KeyKind::characters, "", false}},
  };
  for (const Case& c : cases) {
    const loop::KeyEvent parsed = loop::parseKey(c.name);
    EXPECT_EQ(parsed, c.key) << c.name;
    EXPECT_EQ(loop::keyName(parsed), c.name) << "a key's name is the name it was read from";
  }
}

TEST(KeyNames, EveryKeyTheDecoderMakesReadsBackAsItself) {
  std::vector<loop::KeyEvent> made;
  for (const loop::KeySequence& sequence : loop::keySequences())
    made.push_back({sequence.kind, "", sequence.alt});
  // The 32 control codes, each with and without alt. Code 8 reads as ctrl+h, so backspace has to
  // be added separately below.
  for (int code = 0; code < 32; ++code) {
    for (const bool alt : {false, true}) made.push_back({static_cast<loop::KeyKind>(code), "", alt});
  }
  made.push_back({loop::KeyKind::backspace, "", false});
  // The last two characters take two and four bytes in UTF-8, yet each is still one key, unlike
  // the two-letter "ab" below.
  for (const char* character : {"a", "Z", "?", "/", "\u00df", "\U0001F600"}) {
    for (const bool alt : {false, true}) made.push_back({loop::KeyKind::characters, character, alt});
  }
  for (const loop::KeyEvent& key : made) {
    const std::string name = loop::keyName(key);
    EXPECT_TRUE(loop::sameKey(loop::parseKey(name), key)) << name;
    EXPECT_TRUE(newKeyBinding({name}, "", "").holds(key)) << name;
  }
  EXPECT_FALSE(newKeyBinding({"ab"}, "", "").holds(key("a"))) << "two characters are no key";
  EXPECT_FALSE(newKeyBinding({"ctrl+x"}, "", "").holds(key("x")));
}

}  // namespace
}  // namespace vantor::list
