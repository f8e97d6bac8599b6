/*
 * Checks when a key event matches a binding and how a binding's fields change. A table row starts
 * with a binding built by newKeyBinding, prepared applies one change to it, and the parameterised
 * test puts the same event to both matches and matchesAny. The plain tests below keep one binding
 * through a chain of changes, where each check depends on the steps before it, and try matchesAny
 * over several bindings.
 */
#include <gtest/gtest.h>

#include <vantor/list/key_binding.hpp>

#include "list_test_support.hpp"

namespace vantor::list {
namespace {

using testing::key;

enum class Change { none, disable, disableThenEnable, clear, clearThenSetKeys };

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
    // Clearing leaves no keys behind, so the case has to give the same ones again before "x" can
    // match.
    case Change::clearThenSetKeys:
      b.clearBinding();
      b.setKeys(c.keys);
      break;
  }
  return b;
}

class KeyBindingMatch : public ::testing::TestWithParam<MatchCase> {};

TEST_P(KeyBindingMatch, MatchesExactlyTheEnabledNames) {
  const MatchCase& c = GetParam();
  const KeyBinding b = prepared(c);
  EXPECT_EQ(matches(key(c.pressed), b), c.expected) << c.what;
  // This form takes a list of pointers; with a single binding in it the answer must be the one
  // matches gives.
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

  // Disabling comes before clearing on purpose: keys given after that would enable the binding
  // again if clearing had also reset the flag.
  b.setEnabled(false);
  b.clearBinding();
  EXPECT_TRUE(b.disabled) << "clearing keeps the disabled flag";
  EXPECT_FALSE(b.keys.has_value());
  EXPECT_EQ(b.helpKey, "");
  EXPECT_EQ(b.helpDescription, "");
  b.setKeys({"q"});
  EXPECT_FALSE(b.isEnabled()) << "still disabled after new keys";

  b.setHelp("q", "quit");
  EXPECT_EQ(b.helpKey, "q");
  EXPECT_EQ(b.helpDescription, "quit");
}

TEST(KeyBinding, MatchesAnyTakesTheFirstEnabledOfSeveral) {
  KeyBinding off = newKeyBinding({"esc"}, "esc", "clear filter");
  off.setEnabled(false);
  const KeyBinding quit = newKeyBinding({"q", "esc"}, "q", "quit");
  // The disabled binding also lists "esc", so the match can only come from the second one. With
  // that one left out, the next check finds nothing for the same key.
  EXPECT_TRUE(matchesAny(key("esc"), off, quit));
  EXPECT_FALSE(matchesAny(key("esc"), off));
  EXPECT_FALSE(matchesAny(key("x"), {&off, &quit}));
}

}  // namespace
}  // namespace vantor::list
