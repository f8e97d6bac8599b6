/*
 * Checks how the list's row delegate reacts to keys, and how the key map it shares with its caller
 * steers it. Each test builds a key map, hands it to newItemDelegate and calls update with a
 * hand-made message and Selection, so no list or event loop takes part. The delegate removes
 * nothing itself: its RowReaction says whether the row should go and which status text to show.
 * Since the test and the delegate hold the same key map, a binding switched on or off here counts
 * from the next update.
 */
#include "root/tui/delegate.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include <vantor/loop/key.hpp>
#include <vantor/style/style.hpp>

#include "root/tui/randomitems.hpp"

namespace vantor::root::tui {
namespace {

// An item of another type: the delegate leaves it alone.
class OtherItem : public list::DefaultItem {
 public:
  [[nodiscard]] std::string Title() const override { return "Other"; }
  [[nodiscard]] std::string Description() const override { return "not a grocery"; }
  [[nodiscard]] std::string FilterValue() const override { return "Other"; }
};

loop::KeyEvent chars(std::string text) {
  return loop::KeyEvent{.kind = loop::KeyKind::characters, .characters = std::move(text), .alt = false};
}

// The selection of a list holding `count` items, on `selected`.
list::Selection selecting(const list::ItemPtr& selected, std::size_t count) {
  // The count includes the selected item, so 1 means that a deletion empties the list.
  return {.index = 0,
          .item = selected,
          .text = {},
          .itemCount = count,
          .filterState = list::FilterState::unfiltered};
}

class DelegateTest : public ::testing::Test {};

TEST_F(DelegateTest, KeyMapBindingsAndHelp) {
  const auto keys = newDelegateKeyMap();
  ASSERT_TRUE(keys->choose.keys().has_value());
  ASSERT_TRUE(keys->remove.keys().has_value());
  EXPECT_EQ(*keys->choose.keys(), std::vector<std::string>{"enter"});
  EXPECT_EQ(*keys->remove.keys(), (std::vector<std::string>{"x", "backspace"}));
  EXPECT_EQ(keys->choose.helpKey, "enter");
  EXPECT_EQ(keys->choose.helpDescription, "choose");
  EXPECT_EQ(keys->remove.helpKey, "x");
  EXPECT_EQ(keys->remove.helpDescription, "delete");
  const auto shortHelp = keys->ShortHelp();
  ASSERT_EQ(shortHelp.size(), 2U);
  EXPECT_EQ(shortHelp[0].helpKey, "enter");
  EXPECT_EQ(shortHelp[1].helpKey, "x");
  const auto fullHelp = keys->FullHelp();
  ASSERT_EQ(fullHelp.size(), 1U);
  ASSERT_EQ(fullHelp[0].size(), 2U);
  EXPECT_EQ(fullHelp[0][1].helpDescription, "delete");
}

TEST_F(DelegateTest, SettingsAndHelpCopiesTakenAtCreation) {
  const auto keys = newDelegateKeyMap();
  const auto delegate = newItemDelegate(keys);
  EXPECT_TRUE(delegate.showDescription);
  EXPECT_EQ(delegate.height(), 2);
  EXPECT_EQ(delegate.spacing(), 1);
  // Switched off through the shared map once the delegate exists: its help still shows the binding
  // enabled, while update obeys the change, as DisabledRemoveDeletesNothing shows.
  keys->remove.setEnabled(false);
  const auto shortHelp = delegate.shortHelp();
  ASSERT_EQ(shortHelp.size(), 2U);
  EXPECT_TRUE(shortHelp[1].isEnabled());
  EXPECT_EQ(shortHelp[1].helpKey, "x");
  const auto fullHelp = delegate.fullHelp();
  ASSERT_EQ(fullHelp.size(), 1U);
  ASSERT_EQ(fullHelp[0].size(), 2U);
  EXPECT_TRUE(fullHelp[0][1].isEnabled());
}

TEST_F(DelegateTest, IgnoresItemsOfOtherTypesAndOtherMessages) {
  const auto keys = newDelegateKeyMap();
  const auto delegate = newItemDelegate(keys);
  // "x" would delete a grocery item, so the empty reaction here comes from the item's type and not
  // from the key.
  EXPECT_TRUE(delegate.update(chars("x"), selecting(std::make_shared<OtherItem>(), 1)).empty());
  const list::ItemPtr milk = std::make_shared<item>("Milk", "Fresh");
  EXPECT_TRUE(delegate.update(loop::WindowSizeEvent{.width = 10, .height = 10}, selecting(milk, 1)).empty());
  EXPECT_TRUE(delegate.update(chars("x"), selecting(nullptr, 0)).empty()) << "nothing selected";
}

TEST_F(DelegateTest, DisabledRemoveDeletesNothing) {
  const auto keys = newDelegateKeyMap();
  const auto delegate = newItemDelegate(keys);
  const list::ItemPtr milk = std::make_shared<item>("Milk", "Fresh");
  keys->remove.setEnabled(false);
  EXPECT_TRUE(delegate.update(chars("x"), selecting(milk, 2)).empty());
  keys->remove.setEnabled(true);
  // Two items counted before the deletion leave one after it, so the remove binding stays enabled;
  // the call below with a count of 1 leaves none and disables it.
  const list::RowReaction deleted = delegate.update(chars("x"), selecting(milk, 2));
  EXPECT_TRUE(deleted.removeSelected);
  EXPECT_EQ(deleted.statusMessage, "Deleted Milk");
  EXPECT_FALSE(deleted.effect);
  EXPECT_TRUE(keys->remove.isEnabled()) << "another item is left";

  const list::RowReaction last = delegate.update(chars("x"), selecting(milk, 1));
  EXPECT_TRUE(last.removeSelected);
  EXPECT_FALSE(keys->remove.isEnabled()) << "the last item went";
}

TEST_F(DelegateTest, StatusMessagesAreGreenInColour) {
  const auto keys = newDelegateKeyMap();
  const auto delegate =
      newItemDelegate(keys, style::Output{.profile = colour::Profile::trueColour, .darkBackground = true});
  const list::RowReaction chosen =
      delegate.update(loop::KeyEvent{.kind = loop::KeyKind::enter, .characters = {}, .alt = false},
                      selecting(std::make_shared<item>("Milk", "Fresh"), 1));
  EXPECT_FALSE(chosen.removeSelected);
  ASSERT_TRUE(chosen.statusMessage);
  // 38;2 followed by three numbers is the escape code for a 24-bit text colour: red 4, green 181,
  // blue 117. The tests above use the default output, where the status text equals the plain
  // words.
  EXPECT_NE(chosen.statusMessage->find("38;2;4;181;117"), std::string::npos) << *chosen.statusMessage;
  // Found as one piece, so no escape sequence may split the words.
  EXPECT_NE(chosen.statusMessage->find("You chose Milk"), std::string::npos);
}

}  // namespace
}  // namespace vantor::root::tui
