/*
 * Drives the grocery list's model with messages, as an event loop would, and checks the items,
 * status text, key bindings and effects that result. A test usually starts from sized(), passes
 * keys through send(), which stores the returned model, and reads the state back with titles(),
 * selectedTitle() or flagsOf(). Effects come back without being run; a test that needs their
 * outcome calls them and unpacks nested batches with flatten(). Three parameterised suites cover
 * the toggle keys, the window sizes and the keys of the row delegate.
 */
#include "root/tui/tui.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <set>
#include <string>
#include <vector>

#include <vantor/loop/key.hpp>
#include <vantor/loop/message.hpp>
#include <vantor/style/style.hpp>
#include <vantor/text/text.hpp>

namespace vantor::root::tui {
namespace {

loop::KeyEvent chars(std::string text, bool alt = false) {
  return loop::KeyEvent{.kind = loop::KeyKind::characters, .characters = std::move(text), .alt = alt};
}
loop::KeyEvent kind(loop::KeyKind k) { return loop::KeyEvent{.kind = k, .characters = {}, .alt = false}; }

// Runs the effects of batches (only for effects that yield at once) and
// returns the other messages in order.
std::vector<loop::Message> flatten(const loop::Message& msg) {
  std::vector<loop::Message> out;
  if (const auto* batch = msg.as<loop::BatchMessage>()) {
    for (const auto& effect : batch->effects) {
      // A batch may yield further batches, so the result of each effect is flattened in turn,
      // which keeps the messages in the order of the effects.
      for (auto& inner : flatten(effect())) out.push_back(std::move(inner));
    }
  } else if (!msg.empty()) {
    // An effect that yields nothing gives an empty message, which is dropped, so callers can count
    // what comes back.
    out.push_back(msg);
  }
  return out;
}

class ModelTest : public ::testing::Test {
 protected:
  // Seeded anew before each test, so that what a test draws does not depend on the tests that ran
  // before it.
  void SetUp() override { seedProcessRandom(20240601); }

  // Sends one message and keeps the returned model.
  static loop::Effect send(model& m, const loop::Message& msg) {
    // Update is called on an rvalue and hands the model back, so m must be assigned again before
    // anyone reads it.
    auto [next, effect] = std::move(m).Update(msg);
    m = std::move(next);
    return effect;
  }

  static std::vector<std::string> titles(const model& m) {
    std::vector<std::string> out;
    // These are all the items, whether or not a filter hides some. The cast to a reference throws
    // if an entry is not an item, which fails the test.
    for (const auto& entry : m.list.state().items()) out.push_back(dynamic_cast<const item&>(*entry).Title());
    return out;
  }

  static std::string selectedTitle(const model& m) {
    // Needs a selected item: the pointer is dereferenced unchecked, so this must not be called on
    // an empty list.
    return dynamic_cast<const item&>(*m.list.state().selectedItem()).Title();
  }

  // A new model's list is 0 by 0 until a window size arrives; a window of 80 by 24 makes it 76 by
  // 22.
  static model sized() {
    model m = NewModel();
    send(m, loop::WindowSizeEvent{.width = 80, .height = 24});
    return m;
  }
};

TEST_F(ModelTest, StartsWithTwentyFourItemsFromItsGenerator) {
  const model m = NewModel();
  ASSERT_EQ(m.list.state().items().size(), 24U);
  const auto got = titles(m);
  // A set drops duplicates, so a size of 24 means that no title occurs twice.
  EXPECT_EQ(std::set<std::string>(got.begin(), got.end()).size(), 24U);
  for (std::size_t k = 0; k < got.size(); ++k) {
    EXPECT_EQ(got[k], m.itemGenerator->titles[k]) << k;
    EXPECT_EQ(dynamic_cast<const item&>(*m.list.state().items()[k]).Description(), m.itemGenerator->descs[k])
        << k;
  }
  // The index names the next title to hand out: 0 to 23 are used, so it stands at 24.
  EXPECT_EQ(m.itemGenerator->titleIndex, 24);
  EXPECT_EQ(m.list.width(), 0);
  EXPECT_EQ(m.list.height(), 0);
  EXPECT_TRUE(m.delegateKeys->remove.isEnabled());
  EXPECT_TRUE(m.delegateKeys->choose.isEnabled());
}

TEST_F(ModelTest, InitAsksForTheAlternateScreen) {
  model m = NewModel();
  const loop::Effect effect = m.Init();
  ASSERT_TRUE(effect);
  EXPECT_TRUE(effect().is<loop::EnterAltScreenMessage>());
}

// The on/off state that the toggle keys may change. The defaulted comparison covers all the
// fields, so a key that flips one flag too many fails the test as well; the output operator lets a
// failure name them.
struct Flags {
  bool spinner, title, filter, filtering, status, pagination, help;
  friend bool operator==(const Flags&, const Flags&) = default;
  friend std::ostream& operator<<(std::ostream& os, const Flags& f) {
    return os << "spinner=" << f.spinner << " title=" << f.title << " filter=" << f.filter
              << " filtering=" << f.filtering << " status=" << f.status << " pagination=" << f.pagination
              << " help=" << f.help;
  }
};
Flags flagsOf(const model& m) {
  const list::ListSections& s = m.list.sections();
  // The values must follow the field order of Flags: they are all bool, so the compiler would not
  // notice two of them swapped.
  return {m.list.spinner().running(), s.title, s.filter, s.filtering, s.statusBar, s.pagination, s.help};
}

struct ToggleCase {
  std::string key;
  // Pointers to the fields of Flags that the key flips, padded with nullptr when there are fewer
  // than three.
  bool Flags::*flipped[3];
  bool effect;  // the first press returns an effect
};

class ToggleTest : public ModelTest, public ::testing::WithParamInterface<ToggleCase> {};

TEST_P(ToggleTest, EachKeyFlipsExactlyItsFlagsAndBack) {
  const ToggleCase& c = GetParam();
  model m = sized();
  const Flags before = flagsOf(m);
  Flags expected = before;
  for (bool Flags::*flag : c.flipped) {
    // For "T" this turns over title, filter and filtering, and leaves the other four as they were.
    if (flag != nullptr) expected.*flag = !(expected.*flag);
  }
  const loop::Effect first = send(m, chars(c.key));
  EXPECT_EQ(flagsOf(m), expected);
  // Only "s" expects an effect here, when it starts the spinner; the second press stops it and, as
  // for the other toggles, returns none.
  EXPECT_EQ(static_cast<bool>(first), c.effect);
  EXPECT_EQ(m.list.state().items().size(), 24U);
  EXPECT_EQ(m.list.status().text(), "");

  const loop::Effect second = send(m, chars(c.key));
  EXPECT_EQ(flagsOf(m), before);
  EXPECT_FALSE(second);
}

// The key becomes part of the test name, and names must differ within a suite: "s" and "S" give
// key_s and key_S.
INSTANTIATE_TEST_SUITE_P(
    Keys, ToggleTest,
    ::testing::Values(ToggleCase{"s", {&Flags::spinner, nullptr, nullptr}, true},
                      ToggleCase{"T", {&Flags::title, &Flags::filter, &Flags::filtering}, false},
                      ToggleCase{"S", {&Flags::status, nullptr, nullptr}, false},
                      ToggleCase{"P", {&Flags::pagination, nullptr, nullptr}, false},
                      ToggleCase{"H", {&Flags::help, nullptr, nullptr}, false}),
    [](const ::testing::TestParamInfo<ToggleCase>& param) { return "key_" + param.param.key; });

TEST_F(ModelTest, AltOrOtherCaseOfAToggleKeyIsNotTheToggle) {
  model m = sized();
  const Flags before = flagsOf(m);
  // The capital "A" is here for the add key: the item count below shows that it adds nothing.
  for (const auto& key : {chars("s", true), chars("t"), chars("h"), chars("p"), chars("A")}) {
    send(m, key);
  }
  EXPECT_EQ(flagsOf(m), before);
  EXPECT_EQ(m.list.state().items().size(), 24U);
}

TEST_F(ModelTest, AddPutsTheNextItemOnTopWithAStatusMessage) {
  model m = sized();
  // Read before the key is sent: titles 0 to 23 are in the list, so the next one added is number
  // 24.
  const std::string expectedTitle = m.itemGenerator->titles[24];
  const auto before = titles(m);
  // Switched off by hand, so that the check below shows the add switching it on again.
  m.delegateKeys->remove.setEnabled(false);

  const loop::Effect effect = send(m, chars("a"));
  // The batch of the insertion (none while unfiltered) and the message's
  // timer of one second, which the loop serves without a thread.
  ASSERT_EQ(effect.kind(), loop::Effect::Kind::batch);
  ASSERT_EQ(effect.effects().size(), 1U);
  EXPECT_EQ(effect.effects()[0].kind(), loop::Effect::Kind::timer);
  EXPECT_EQ(effect.effects()[0].delay(), std::chrono::seconds(1));
  auto after = titles(m);
  ASSERT_EQ(after.size(), 25U);
  EXPECT_EQ(after.front(), expectedTitle);
  // With the new first entry taken away, the old items must remain in their old order.
  after.erase(after.begin());
  EXPECT_EQ(after, before);
  EXPECT_EQ(m.list.status().text(), "Added " + expectedTitle);
  EXPECT_TRUE(m.delegateKeys->remove.isEnabled());
  EXPECT_EQ(m.itemGenerator->titleIndex, 25);
}

TEST_F(ModelTest, KeysTypedWhileFilteringGoToTheFilter) {
  model m = sized();
  send(m, chars("/"));
  ASSERT_EQ(m.list.state().filterState(), list::FilterState::filtering);
  const Flags before = flagsOf(m);
  for (const char* key : {"a", "T", "s", "S", "P", "H"}) {
    SCOPED_TRACE(key);
    send(m, chars(key));
    EXPECT_EQ(m.list.state().filterState(), list::FilterState::filtering);
    EXPECT_EQ(flagsOf(m), before);
    EXPECT_EQ(m.list.state().items().size(), 24U);
  }
  // A letter that reached the add key would have drawn a title and moved the index to 25.
  EXPECT_EQ(m.itemGenerator->titleIndex, 24);
}

TEST_F(ModelTest, HiddenTitleSwitchesFilteringOff) {
  model m = sized();
  // "T" also turns filtering off, so the "/" after it does not open the filter; the second "T"
  // below brings it back.
  send(m, chars("T"));
  send(m, chars("/"));
  EXPECT_EQ(m.list.state().filterState(), list::FilterState::unfiltered);
  send(m, chars("a"));  // still the model's key: not filtering
  EXPECT_EQ(m.list.state().items().size(), 25U);
  send(m, chars("T"));
  send(m, chars("/"));
  EXPECT_EQ(m.list.state().filterState(), list::FilterState::filtering);
}

// "T" with a filter applied hides the title and the filter input, and
// switches filtering off, which clears the filter: the full list returns.
TEST_F(ModelTest, HidingTheTitleClearsAnAppliedFilter) {
  model m = sized();
  // The filter text is the start of a title in the list, so at least one item matches and enter
  // has something to apply.
  send(m, chars("/"));
  // The matching result, delivered as the loop would.
  for (const loop::Message& result : flatten(send(m, chars(titles(m)[3].substr(0, 3)))())) {
    // Typing returns the matching as an effect. It is run here and only its result is sent back;
    // other messages of the batch are left out.
    if (result.is<list::FilterResult>()) send(m, result);
  }
  send(m, kind(loop::KeyKind::enter));
  ASSERT_EQ(m.list.state().filterState(), list::FilterState::filterApplied);
  // Without this, the count of 24 after "T" would also hold for a filter that had never narrowed
  // the list.
  ASSERT_LT(m.list.state().visibleCount(), 24);
  send(m, chars("T"));
  EXPECT_EQ(m.list.state().filterState(), list::FilterState::unfiltered);
  EXPECT_EQ(m.list.state().filterText(), "");
  EXPECT_EQ(m.list.state().visibleCount(), 24);
  EXPECT_FALSE(m.list.keys().startFilter.isEnabled());
}

// A window size and the list size expected from it, which is 4 columns and 2 rows less: 80 by 24
// gives 76 by 22.
struct SizeCase {
  int width, height, listWidth, listHeight;
};
class WindowSizeTest : public ModelTest, public ::testing::WithParamInterface<SizeCase> {};
TEST_P(WindowSizeTest, ListGetsTheWindowLessTheMargin) {
  const SizeCase& c = GetParam();
  model m = NewModel();
  const loop::Effect effect = send(m, loop::WindowSizeEvent{.width = c.width, .height = c.height});
  EXPECT_EQ(m.list.width(), c.listWidth);
  EXPECT_EQ(m.list.height(), c.listHeight);
  EXPECT_EQ(m.list.state().items().size(), 24U);
  (void)effect;
}
// The last window is exactly as large as the margin, which leaves a list of 0 by 0.
INSTANTIATE_TEST_SUITE_P(Sizes, WindowSizeTest,
                         ::testing::Values(SizeCase{80, 24, 76, 22}, SizeCase{120, 40, 116, 38},
                                           SizeCase{4, 2, 0, 0}));

TEST_F(ModelTest, AppStyleFrameIsFourByTwo) {
  // The frame counts both sides together: two columns left and right, one row above and below.
  EXPECT_EQ(appStyle.frameSize(), (std::pair<int, int>{4, 2}));
  // One character plus four margin columns is five wide, and the blank rows are padded to that
  // same width.
  EXPECT_EQ(appStyle.render(style::Output{}, "x"), "     \n  x  \n     ");
}

TEST_F(ModelTest, OtherKeysGoToTheListView) {
  model m = sized();
  send(m, chars("j"));
  EXPECT_EQ(m.list.state().selectedIndex(), 1);
  send(m, chars("k"));
  EXPECT_EQ(m.list.state().selectedIndex(), 0);
  // The list's quit comes back inside a batch.
  const loop::Effect effect = send(m, chars("q"));
  // Calling the effect yields a batch message, and flatten() runs what is in it; the only message
  // left must be the quit.
  ASSERT_TRUE(effect);
  const loop::Message msg = effect();
  ASSERT_TRUE(msg.is<loop::BatchMessage>());
  const std::vector<loop::Message> yielded = flatten(msg);
  ASSERT_EQ(yielded.size(), 1U);
  EXPECT_TRUE(yielded[0].is<loop::QuitMessage>());
}

TEST_F(ModelTest, CopiesShareTheGeneratorAndKeyMaps) {
  model m = sized();
  // Copying a model copies its list, while the generator and key maps sit behind shared pointers.
  // After the add through the copy, the next add on m would take title 25, since title 24 is gone.
  model copy = m;
  send(copy, chars("a"));
  EXPECT_EQ(copy.list.state().items().size(), 25U);
  EXPECT_EQ(m.list.state().items().size(), 24U);  // the list travels by value
  EXPECT_EQ(m.itemGenerator->titleIndex, 25);     // the generator is shared
  copy.delegateKeys->remove.setEnabled(false);
  EXPECT_FALSE(m.delegateKeys->remove.isEnabled());
}

TEST_F(ModelTest, ViewIsTheListInsideTheMargin) {
  const model m = sized();
  const std::string view = m.View();
  // The frame takes the window's 24 lines: the first and last blank, every
  // line starting with the two margin columns.
  std::vector<std::string> lines;
  std::size_t start = 0;
  for (std::size_t end = view.find('\n'); end != std::string::npos; end = view.find('\n', start)) {
    lines.push_back(view.substr(start, end - start));
    start = end + 1;
  }
  // The last line has no line feed after it, so the loop leaves it over: 24 lines come from 23
  // line feeds.
  lines.push_back(view.substr(start));
  ASSERT_EQ(lines.size(), 24U) << view;
  // No character other than a blank is found, so the line is blank at whatever length.
  EXPECT_EQ(lines.front().find_first_not_of(' '), std::string::npos);
  EXPECT_EQ(lines.back().find_first_not_of(' '), std::string::npos);
  // A search backwards from position 0 can match only there, so this tests how the line starts.
  for (const auto& line : lines) EXPECT_EQ(line.rfind("  ", 0), 0U) << line;
  EXPECT_NE(lines[1].find("Groceries"), std::string::npos) << "title line";
}

// The frame the loop draws carries each line's width, and every width is
// what the terminal shows, in colour too: one rectangle inside the margin.
TEST_F(ModelTest, FrameLinesCarryTheWidthsTheyShow) {
  model m = NewModel(style::Output{.profile = colour::Profile::trueColour, .darkBackground = true});
  send(m, loop::WindowSizeEvent{.width = 80, .height = 24});
  send(m, chars("j"));
  const text::Block frame = m.frame();
  ASSERT_EQ(frame.height(), 24U);
  for (std::size_t i = 0; i < frame.height(); ++i) {
    // Escape sequences add bytes but no columns, so the width stored with a line is compared with
    // one measured from its text.
    EXPECT_EQ(frame.lineWidth(i), text::displayWidth(frame.line(i))) << i;
    EXPECT_EQ(frame.lineWidth(i), frame.width()) << i;
  }
}

TEST_F(ModelTest, FullHelpListsTheModelBindingsInOrder) {
  const model m = sized();
  std::vector<std::string> keys;
  for (const auto& column : m.list.fullHelp()) {
    for (const auto& binding : column) keys.push_back(binding.helpKey);
  }
  // The model's six bindings stand together, in this order.
  const std::vector<std::string> six = {"s", "a", "T", "S", "P", "H"};
  // Looks for the six as one unbroken run; where it stands among the other bindings is left open.
  EXPECT_NE(std::search(keys.begin(), keys.end(), six.begin(), six.end()), keys.end())
      << ::testing::PrintToString(keys);
}

// The delegate's reactions, driven through the model as the event loop does.
struct DelegateCase {
  std::string name;
  loop::KeyEvent key;
  bool deletes;
  bool chooses;
};
class DelegateKeyTest : public ModelTest, public ::testing::WithParamInterface<DelegateCase> {};

TEST_P(DelegateKeyTest, ReactsToTheSelectedItem) {
  const DelegateCase& c = GetParam();
  model m = sized();
  // Moves off the top row, so that a deletion that always took the first item would be caught.
  send(m, chars("j"));
  const std::string selected = selectedTitle(m);
  auto before = titles(m);
  const loop::Effect effect = send(m, c.key);
  auto after = titles(m);
  if (c.deletes) {
    // The selected row is the second one, so the expected list is the old one without its entry 1.
    before.erase(before.begin() + 1);
    EXPECT_EQ(after, before);
    EXPECT_EQ(m.list.status().text(), "Deleted " + selected);
    EXPECT_TRUE(effect);
  } else if (c.chooses) {
    EXPECT_EQ(after, before);
    EXPECT_EQ(m.list.status().text(), "You chose " + selected);
    EXPECT_TRUE(effect);
  } else {
    EXPECT_EQ(after, before);
    EXPECT_EQ(m.list.status().text(), "");
  }
  // Even after a deletion 23 items are left, so the remove binding stays enabled in each case.
  EXPECT_TRUE(m.delegateKeys->remove.isEnabled());
}

// The near misses matter as much as the hits: ctrl+h, a kind of its own with the value 8, is not
// taken for backspace, and neither alt with a bound key nor the capital "X" triggers anything.
INSTANTIATE_TEST_SUITE_P(
    Keys, DelegateKeyTest,
    ::testing::Values(
        DelegateCase{"enter", kind(loop::KeyKind::enter), false, true},
        DelegateCase{"x", chars("x"), true, false},
        DelegateCase{"backspace", kind(loop::KeyKind::backspace), true, false},
        DelegateCase{"ctrl_h", kind(static_cast<loop::KeyKind>(8)), false, false},
        DelegateCase{"alt_x", chars("x", true), false, false}, DelegateCase{"X", chars("X"), false, false},
        DelegateCase{"alt_enter", loop::KeyEvent{.kind = loop::KeyKind::enter, .characters = {}, .alt = true},
                     false, false}),
    [](const ::testing::TestParamInfo<DelegateCase>& param) { return param.param.name; });

TEST_F(ModelTest, DeletingTheLastItemDisablesRemoveUntilAnAdd) {
  model m = sized();
  // k is the number of items before the key: 23 deletions, from 24 down to 2, leave one item, and
  // remove must stay enabled throughout.
  for (int k = 24; k > 1; --k) {
    send(m, chars("x"));
    ASSERT_TRUE(m.delegateKeys->remove.isEnabled()) << k;
  }
  ASSERT_EQ(m.list.state().items().size(), 1U);
  // Read now, because after the next "x" there is no selected item to ask.
  const std::string last = selectedTitle(m);
  send(m, chars("x"));
  EXPECT_TRUE(m.list.state().items().empty());
  EXPECT_EQ(m.list.status().text(), "Deleted " + last);
  EXPECT_FALSE(m.delegateKeys->remove.isEnabled());

  // Nothing to choose or delete now: no message changes.
  send(m, kind(loop::KeyKind::enter));
  EXPECT_EQ(m.list.status().text(), "Deleted " + last);

  send(m, chars("a"));
  ASSERT_EQ(m.list.state().items().size(), 1U);
  EXPECT_TRUE(m.delegateKeys->remove.isEnabled());
  // The added item is the only one, so it is also the selected one.
  EXPECT_EQ(m.list.status().text(), "Added " + selectedTitle(m));
}

}  // namespace
}  // namespace vantor::root::tui
