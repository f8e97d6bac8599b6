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

// The delegate's reaction, applied as the list view's browsing step applies
// it; the effects it yields.
loop::Effect react(const list::DefaultDelegate& delegate, const loop::Message& msg, list::ListView& view) {
  return view.apply(delegate.update(msg, view));
}

class DelegateTest : public ::testing::Test {};

TEST_F(DelegateTest, KeyMapBindingsAndHelp) {
  const auto keys = newDelegateKeyMap();
  ASSERT_TRUE(keys->choose.keys.has_value());
  ASSERT_TRUE(keys->remove.keys.has_value());
  EXPECT_EQ(*keys->choose.keys, std::vector<std::string>{"enter"});
  EXPECT_EQ(*keys->remove.keys, (std::vector<std::string>{"x", "backspace"}));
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
  auto delegate = newItemDelegate(keys);
  list::ListView view({std::make_shared<OtherItem>()}, delegate, 76, 22);
  EXPECT_FALSE(react(delegate, chars("x"), view));
  EXPECT_EQ(view.items().size(), 1U);
  EXPECT_EQ(view.statusMessage(), "");

  list::ListView groceries({std::make_shared<item>("Milk", "Fresh")}, delegate, 76, 22);
  EXPECT_FALSE(react(delegate, loop::WindowSizeEvent{.width = 10, .height = 10}, groceries));
  EXPECT_EQ(groceries.items().size(), 1U);
  EXPECT_EQ(groceries.statusMessage(), "");
}

TEST_F(DelegateTest, DisabledRemoveDeletesNothing) {
  const auto keys = newDelegateKeyMap();
  auto delegate = newItemDelegate(keys);
  list::ListView view({std::make_shared<item>("Milk", "Fresh"), std::make_shared<item>("Eggs", "Oh my")},
                      delegate, 76, 22);
  keys->remove.setEnabled(false);
  EXPECT_FALSE(react(delegate, chars("x"), view));
  EXPECT_EQ(view.items().size(), 2U);
  keys->remove.setEnabled(true);
  EXPECT_TRUE(react(delegate, chars("x"), view));
  ASSERT_EQ(view.items().size(), 1U);
  EXPECT_EQ(dynamic_cast<const item&>(*view.items()[0]).Title(), "Eggs");
  EXPECT_EQ(view.statusMessage(), "Deleted Milk");
  EXPECT_TRUE(keys->remove.isEnabled());
}

TEST_F(DelegateTest, StatusMessagesAreGreenInColour) {
  const auto keys = newDelegateKeyMap();
  auto delegate =
      newItemDelegate(keys, style::Output{.profile = colour::Profile::trueColour, .darkBackground = true});
  list::ListView view({std::make_shared<item>("Milk", "Fresh")}, delegate, 76, 22);
  (void)react(delegate, loop::KeyEvent{.kind = loop::KeyKind::enter, .characters = {}, .alt = false}, view);
  EXPECT_NE(view.statusMessage().find("38;2;4;181;117"), std::string::npos) << view.statusMessage();
  EXPECT_NE(view.statusMessage().find("You chose Milk"), std::string::npos);
}

}  // namespace
}  // namespace vantor::root::tui
