/*
 * Builds list views and drives them as an owner would: keys and messages go in through update, the
 * effects that come back are run by hand, and the outcome is read from the state or the drawn
 * screen. Fixed layout sums tie the cases together: the title bar, status bar and help take 2
 * lines each and the pagination 1, so a height of 22 leaves 15 lines, or 5 rows of 3. Matching,
 * status timeouts and spinner steps reach the list as messages, so a case must deliver them before
 * it looks at their result. Time is not waited for.
 */
#include <gtest/gtest.h>

#include <map>

#include <vantor/list/list_view.hpp>
#include <vantor/text/text.hpp>

#include "expect_screen.hpp"
#include "list_test_support.hpp"

namespace vantor::list {
namespace {

using testing::item;
using testing::key;
using testing::lines;
using testing::numberedItems;
using testing::padTo;
using testing::runEffect;
using testing::visible;
using testing::yieldsQuit;

// The list is created at 0 by 0 and sized last, so the rows per page come from a resize made with
// the title and the help bindings already in place. At 76 by 22 the other sections take 7 lines,
// and the 15 left hold 5 rows of two text lines and a blank.
ListView groceryLikeList(const ItemList& items, int width, int height) {
  ListView list(items, testing::groceryDelegate(), 0, 0);
  list.setTitle("Groceries");
  list.setTitleStyle(testing::groceryTitleStyle());
  list.setAdditionalFullHelpKeys([] { return testing::groceryExtraBindings(); });
  list.setSize(width, height);
  return list;
}

// Shows or hides one section.
void show(ListView& list, bool ListSections::*section, bool on) {
  // Works on a copy of the sections and hands it back through setSections, because that call is
  // what lays the pages out again. The pointer to member lets one helper serve each flag, as in
  // show(list, &ListSections::help, false).
  ListSections sections = list.sections();
  sections.*section = on;
  list.setSections(sections);
}

// Sends the keys in order but returns just the last key's effect; those of the earlier keys are
// dropped. For a typed filter that is enough, since the last effect carries the match for the
// whole text: after "i", "t" it is the one for "it".
loop::Effect press(ListView& list, std::initializer_list<const char*> names) {
  loop::Effect last;
  for (const char* name : names) last = list.update(key(name));
  return last;
}

// Delivers what the effect yields back to the list, as the event loop would.
void deliver(ListView& list, const loop::Effect& effect) {
  // One round: what these updates return is dropped, unlike the support header's helper of the
  // same name, which follows the chain. A match result or a timeout needs no more, but a running
  // spinner's next tick is not delivered here.
  for (const auto& m : runEffect(effect)) list.update(m);
}

using test_support::expectScreen;

// With its indent this line takes 74 columns, so it fits a list 76 wide without an ellipsis. A
// longer entry or one more binding would cut it and break the screens that end with it.
const std::string kGroceryHelp =
    "  \u2191/k up \u2022 \u2193/j down \u2022 enter choose \u2022 x delete \u2022 / filter \u2022 q quit "
    "\u2022 ? "
    "more";

// Holds the output the views are drawn for, so that lines compare as plain strings without
// escapes. The parameterised suites below derive from it together with WithParamInterface, which
// lets TEST_P use the same member.
class ListViewTest : public ::testing::Test {
 public:
  const style::Output out{};  // no colour
};

// --- screen -------------------------------------------------------------------

TEST_F(ListViewTest, FirstPageOfTwentyFourItems) {
  // The 22 lines add up as title and blank, status and blank, five items of two lines and a blank
  // (15), the dots, a blank and the help. Items therefore start at index 4, the dots stand at 19
  // and the help at 21, positions that later cases use as bare numbers.
  const ListView list = groceryLikeList(numberedItems(24), 76, 22);
  EXPECT_TRUE(expectScreen(list.view(out), {
                                               "   Groceries   ",
                                               "",
                                               "  24 items",
                                               "",
                                               "\u2502 Item 1",
                                               "\u2502 Description 1",
                                               "",
                                               "  Item 2",
                                               "  Description 2",
                                               "",
                                               "  Item 3",
                                               "  Description 3",
                                               "",
                                               "  Item 4",
                                               "  Description 4",
                                               "",
                                               "  Item 5",
                                               "  Description 5",
                                               "",
                                               "  \u2022\u2022\u2022\u2022\u2022",
                                               "",
                                               kGroceryHelp,
                                           }));
}

// The same page on a dark true-colour terminal: every section in its colours.
TEST_F(ListViewTest, FirstPageInItsColours) {
  // Checks the text and the colours side by side: each string in looks has one letter per column
  // of the same line, and the legend gives that letter's colours. A dot stands where no entry of
  // the legend applies.
  const ListView list = groceryLikeList(numberedItems(24), 76, 22);
  const style::Output colours{.profile = colour::Profile::trueColour, .darkBackground = true};
  std::vector<std::string> lines(22);
  lines[0] = "   Groceries   ";
  lines[2] = "  24 items";
  lines[4] = "\u2502 Item 1";
  lines[5] = "\u2502 Description 1";
  for (std::size_t i = 2; i <= 5; ++i) {
    lines[3 * i + 1] = "  Item " + std::to_string(i);
    lines[3 * i + 2] = "  Description " + std::to_string(i);
  }
  lines[19] = "  \u2022\u2022\u2022\u2022\u2022";
  lines[21] = kGroceryHelp;
  std::vector<std::string> looks(22);
  // The blanks on either side of the title have its background, hence g at columns 2 and 12, while
  // the two blanks before and after them are bare.
  looks[0] = "..gtttttttttg..";
  looks[2] = "..ssssssss";
  looks[4] = "b.pppppp";
  looks[5] = "b.bbbbbbbbbbbbb";
  looks[7] = "..nnnnnn";
  looks[8] = "..sssssssssssss";
  // The current page shows in colour alone: one a for the first dot, then four i for the others.
  // In plain text the five dots look the same on whichever page the list stands.
  looks[19] = "..aiiii";
  looks[21] = "..kkk.ddiiikkk.ddddiiikkkkk.ddddddiiik.ddddddiiik.ddddddiiik.ddddiiik.dddd";
  const std::map<char, test_support::CellStyle> legend{
      {'g', test_support::colours("", "#25A065")}, {'t', test_support::colours("#FFFDF5", "#25A065")},
      {'s', test_support::colours("#777777")},     {'b', test_support::colours("#AD58B4")},
      {'p', test_support::colours("#EE6FF8")},     {'n', test_support::colours("#dddddd")},
      {'a', test_support::colours("#979797")},     {'i', test_support::colours("#3C3C3C")},
      {'k', test_support::colours("#626262")},     {'d', test_support::colours("#4A4A4A")},
  };
  EXPECT_TRUE(expectScreen(list.view(colours), lines, looks, legend));
}

TEST_F(ListViewTest, LastPageKeepsThePaginationLineInPlace) {
  ListView list = groceryLikeList(numberedItems(24), 76, 22);
  press(list, {"G"});
  const auto screen = lines(list.view(out));
  ASSERT_EQ(screen.size(), 22U);
  EXPECT_EQ(screen[4].substr(0, std::string("  Item 21").size()), "  Item 21");
  EXPECT_EQ(screen[13].substr(0, std::string("\u2502 Item 24").size()), "\u2502 Item 24");
  // Lengths here are in bytes: a bullet takes three in UTF-8, so the two blanks and five dots end
  // at byte 17.
  EXPECT_EQ(screen[19].substr(0, 2 + 5 * 3), "  \u2022\u2022\u2022\u2022\u2022");
}

TEST_F(ListViewTest, EveryItemRemovedLeavesTheEmptyScreen) {
  // The removal is called directly instead of through a key, so the key states and the empty
  // screen must follow from the removal itself.
  ListView list = groceryLikeList({item("Only", "one")}, 76, 22);
  list.removeSelectedItem();
  std::vector<std::string> expected{"   Groceries   ", "", "  No items", "", "No items found."};
  expected.resize(19);
  expected.emplace_back();  // pagination: a single page shows nothing
  expected.emplace_back();
  // The moves and the filter are gone from the help because there is nothing to move over or to
  // match. The delegate's two entries stay, as they do not depend on the items.
  expected.emplace_back("  enter choose \u2022 x delete \u2022 q quit \u2022 ? more");
  EXPECT_TRUE(expectScreen(list.view(out), expected));
  EXPECT_FALSE(list.keys().startFilter.isEnabled());
  EXPECT_EQ(list.state().selectedItem(), nullptr);
}

TEST_F(ListViewTest, FullHelpShowsFourColumnsEightLinesTall) {
  ListView list = groceryLikeList(numberedItems(24), 76, 22);
  press(list, {"?"});
  ASSERT_TRUE(list.help().showAll());
  EXPECT_EQ(list.state().rowsPerPage(), 3) << "22 - 2 - 2 - 1 - 8 lines leave 9";

  // Builds one line of the help with each column as wide as its widest entry: 8 + 1 + 11 for the
  // moves, then 5 + 1 + 6, 1 + 1 + 17 and 1 + 1 + 10. With three gaps of 4 that is 75, and the
  // indent of 2 brings it to 77. A longer key or description changes these widths.
  auto row = [](const char* k1, const char* d1, const char* k2, const char* d2, const char* k3,
                const char* d3, const char* k4, const char* d4) {
    return "  " + padTo(k1, 8) + " " + padTo(d1, 11) + "    " + padTo(k2, 5) + " " + padTo(d2, 6) + "    " +
           padTo(k3, 1) + " " + padTo(d3, 17) + "    " + padTo(k4, 1) + " " + padTo(d4, 10);
  };
  const std::vector<std::string> expected{
      "",
      row("\u2191/k", "up", "enter", "choose", "/", "filter", "q", "quit"),
      row("\u2193/j", "down", "x", "delete", "s", "toggle spinner", "?", "close help"),
      row("\u2192/l/pgdn", "next page", "", "", "a", "add item", "", ""),
      row("\u2190/h/pgup", "prev page", "", "", "T", "toggle title", "", ""),
      row("g/home", "go to start", "", "", "S", "toggle status", "", ""),
      row("G/end", "go to end", "", "", "P", "toggle pagination", "", ""),
      row("", "", "", "", "H", "toggle help", "", ""),
  };
  const auto screen = lines(list.view(out));
  ASSERT_EQ(screen.size(), 22U);
  for (std::size_t i = 0; i < expected.size(); ++i) {
    EXPECT_EQ(screen[14 + i], padTo(expected[i], 2 + 75)) << "help line " << i;
  }
  EXPECT_EQ(text::displayWidth(expected[1]), 2 + 75);

  // The same key closes the help again, which gives the 6 lines back and restores 5 rows a page.
  press(list, {"?"});
  EXPECT_FALSE(list.help().showAll());
  EXPECT_EQ(list.state().rowsPerPage(), 5);
}

TEST_F(ListViewTest, AppliedFilterWidensTheFullHelpAndDropsItsLastColumn) {
  // Applying a filter adds the esc entry to the third column. Its key part grows from 1 column to
  // 3, the whole from 75 to 77, and as that is more than the width of 76 the last column is left
  // out.
  ListView list = groceryLikeList(numberedItems(24), 76, 22);
  press(list, {"/"});
  deliver(list, press(list, {"e"}));
  press(list, {"enter", "?"});
  const auto screen = lines(list.view(out));
  ASSERT_EQ(screen.size(), 22U);
  const std::string expected = "  " + padTo("\u2191/k", 8) + " " + padTo("up", 11) + "    enter choose    " +
                               padTo("/", 3) + " filter";
  // The third column holds "esc" now: 8 lines, so the help area takes 9.
  EXPECT_EQ(screen[13].find_first_not_of(' '), std::string::npos);
  EXPECT_EQ(screen[14].substr(0, expected.size()), expected);
  EXPECT_EQ(screen[14].find_first_not_of(' ', expected.size()), std::string::npos) << "no quit column";
  const std::string second =
      "  " + padTo("\u2193/j", 8) + " " + padTo("down", 11) + "    x     delete    esc clear filter";
  EXPECT_EQ(screen[15].substr(0, second.size()), second);
}

TEST_F(ListViewTest, AppliedFilterCutsTheShortHelpWithAnEllipsis) {
  // The entries up to "clear filter" take 73 columns. Adding " • q quit" would make 82, over the
  // width of 76, so the line stops there and a blank and an ellipsis show that more is left out:
  // 75 columns after the indent.
  ListView list = groceryLikeList(numberedItems(24), 76, 22);
  press(list, {"/"});
  deliver(list, press(list, {"e"}));
  press(list, {"enter"});
  ASSERT_EQ(list.state().filterState(), FilterState::filterApplied);
  const std::string help =
      "  \u2191/k up \u2022 \u2193/j down \u2022 enter choose \u2022 x delete \u2022 / filter \u2022 esc "
      "clear filter \u2026";
  EXPECT_EQ(lines(list.view(out)).back(), help);
  EXPECT_EQ(text::displayWidth(help), 2 + 75);
  // The letter e is in the word Item, so the filter keeps all 24 titles and the count does not
  // change; the quoted text in front of it is what tells an applied filter from none.
  EXPECT_EQ(lines(list.view(out))[2].substr(0, std::string("  \u201Ce\u201D 24 items").size()),
            "  \u201Ce\u201D 24 items");
}

// The situations that change which bindings are enabled, and with them the entries of the short
// help.
enum class HelpState { unfiltered, applied, filteringEmpty, filteringTyped, noItems };

struct ShortHelpCase {
  HelpState state;
  std::string expected;
};

class ShortHelp : public ListViewTest, public ::testing::WithParamInterface<ShortHelpCase> {};

// Puts the list in the state asked for by real key presses, then compares the last line of the
// screen. The width of 200 keeps the longest help line whole, so a missing entry means a disabled
// key and not a cut.
TEST_P(ShortHelp, EntriesFollowTheKeyStates) {
  const ShortHelpCase& c = GetParam();
  auto delegate = testing::groceryDelegate();
  // The list does not delete by itself: the delegate answers x with a reaction that asks for the
  // removal. The case without items needs this, as it empties the list by pressing x once for each
  // of its two items.
  delegate.updateFunc = [](const loop::Message& msg, const Selection&) -> RowReaction {
    if (const auto* k = msg.as<loop::KeyEvent>(); k != nullptr && loop::keyName(*k) == "x")
      return {.removeSelected = true, .statusMessage = std::nullopt, .effect = {}};
    return {};
  };
  ListView list(numberedItems(2), delegate, 200, 22);
  switch (c.state) {
    case HelpState::unfiltered:
      break;
    case HelpState::applied:
      press(list, {"/"});
      deliver(list, press(list, {"1"}));
      press(list, {"enter"});
      break;
    case HelpState::filteringEmpty:
      press(list, {"/"});
      break;
    case HelpState::filteringTyped:
      // The match effect is left undelivered on purpose: whether enter is offered depends on the
      // typed text, not on the rows found for it.
      press(list, {"/", "1"});
      break;
    case HelpState::noItems:
      press(list, {"x", "x"});
      ASSERT_TRUE(list.state().items().empty());
      break;
  }
  std::string last = lines(list.view(out)).back();
  // For a line of blanks alone the search gives npos, and npos + 1 wraps to 0, so the whole line
  // is erased instead of reading out of range.
  last.erase(last.find_last_not_of(' ') + 1);  // the screen's fill to its widest line
  EXPECT_EQ(last, c.expected);
}

INSTANTIATE_TEST_SUITE_P(
    States, ShortHelp,
    ::testing::Values(ShortHelpCase{HelpState::unfiltered,
                                    "  \u2191/k up \u2022 \u2193/j down \u2022 enter choose \u2022 x delete "
                                    "\u2022 / filter \u2022 q quit "
                                    "\u2022 ? more"},
                      ShortHelpCase{HelpState::applied,
                                    "  \u2191/k up \u2022 \u2193/j down \u2022 enter choose \u2022 x delete "
                                    "\u2022 / filter \u2022 esc clear "
                                    "filter \u2022 q quit \u2022 ? more"},
                      ShortHelpCase{HelpState::filteringEmpty, "  esc cancel"},
                      ShortHelpCase{HelpState::filteringTyped, "  enter apply filter \u2022 esc cancel"},
                      ShortHelpCase{HelpState::noItems,
                                    "  enter choose \u2022 x delete \u2022 q quit \u2022 ? more"}));

TEST_F(ListViewTest, WhileTypingTheTitleBarIsTheFilterLineAndRowsAreDimmed) {
  // The rows carry no border while a filter is typed, even though a row is still selected in the
  // state. The title bar's place is taken by the prompt, so the screen keeps its height.
  ListView list = groceryLikeList(numberedItems(24), 76, 22);
  press(list, {"/"});
  auto screen = lines(list.view(out));
  EXPECT_EQ(screen[0], padTo("  Filter:", 76)) << "prompt, cursor blank and the empty field";
  EXPECT_EQ(screen[2].substr(0, 11), "  24 items ");
  EXPECT_EQ(screen[4].substr(0, 9), "  Item 1 ") << "no border while the filter text is empty";

  deliver(list, press(list, {"i", "t"}));
  screen = lines(list.view(out));
  EXPECT_EQ(screen[0], padTo("  Filter: it", 76));
  // The filter line fills the screen exactly: indent 2, prompt 8, field 65 and one blank for the
  // cursor make 76. Typing does not change the field's width.
  EXPECT_EQ(text::displayWidth(screen[0]), 2 + 8 + list.filterInput().width() + 1);
}

struct TitleCase {
  const char* what;
  std::string title;
  std::string message;
  std::string expected;  // first line, before the padding to the screen width
};

class TitleCut : public ListViewTest, public ::testing::WithParamInterface<TitleCase> {};

// After the indent of 2 the bar keeps 74 columns of content and puts the ellipsis behind them.
// Content is the title with a blank on each side, two more blanks and the status message: "Title"
// with 65 letters gives 7 + 2 + 65 = 74 and stays whole, while 66 letters give 75 and are cut.
TEST_P(TitleCut, TitleBarIsCutToTheWidthLessTwo) {
  const TitleCase& c = GetParam();
  ListView list = groceryLikeList(numberedItems(3), 76, 22);
  list.setTitle(c.title);
  // The timer effect is dropped, so nothing hides the message before the screen is drawn.
  if (!c.message.empty()) (void)list.newStatusMessage(c.message);
  const auto first = lines(list.view(out))[0];
  EXPECT_EQ(first.substr(0, c.expected.size()), c.expected) << c.what;
  EXPECT_EQ(text::displayWidth(first.substr(c.expected.size())),
            0 + static_cast<int>(first.size() - c.expected.size()))
      << "only blanks after the content";
  EXPECT_EQ(first.find_first_not_of(' ', c.expected.size()), std::string::npos) << c.what;
}

// With its own two blanks this title is exactly 74 columns; the two separating blanks after it
// make 76, so an ellipsis appears though no letter is lost. One letter more takes the place of the
// last blank, and a second one is cut.
const std::string a72(72, 'a');
INSTANTIATE_TEST_SUITE_P(
    Widths, TitleCut,
    ::testing::Values(TitleCase{"72 columns: the blanks go", a72, "", "   " + a72 + " \u2026"},
                      TitleCase{"73 columns show whole", a72 + "b", "", "   " + a72 + "b\u2026"},
                      TitleCase{"74 columns lose the last", a72 + "bc", "", "   " + a72 + "b\u2026"},
                      TitleCase{"content of 74 columns stays whole", "Title", std::string(65, 'm'),
                                "   Title   " + std::string(65, 'm')},
                      TitleCase{"content of 75 columns is cut", "Title", std::string(66, 'm'),
                                "   Title   " + std::string(65, 'm') + "\u2026"}));

TEST_F(ListViewTest, SpinnerTakesTheFirstColumnAndTheTitleStaysPut) {
  ListView list = groceryLikeList(numberedItems(3), 76, 22);
  (void)list.startSpinner();
  // The spinner's character replaces the first of the three blanks before the title, so
  // "Groceries" starts at column 3 with the spinner or without it.
  EXPECT_EQ(lines(list.view(out))[0].substr(0, 14), "|  Groceries  ");
  press(list, {"/"});
  EXPECT_EQ(lines(list.view(out))[0].substr(0, 10), "  Filter: ") << "no spinner while typing a filter";
}

struct PaginationCase {
  int width;
  std::vector<const char*> keys;
  std::string expected;
};

class PaginationLine : public ListViewTest, public ::testing::WithParamInterface<PaginationCase> {};

// At 5 rows a page, 150 items make 30 pages. Thirty dots are drawn from a width of 30 on; at 29
// the line falls back to page numbers. The indent of 2 is not counted against the width.
TEST_P(PaginationLine, DotsOrPageNumbers) {
  const PaginationCase& c = GetParam();
  ListView list = groceryLikeList(numberedItems(150), c.width, 22);
  ASSERT_EQ(list.state().pageCount(), 30);
  for (const char* k : c.keys) list.update(key(k));
  const auto screen = lines(list.view(out));
  ASSERT_EQ(screen.size(), 22U);
  const std::string& line = screen[19];
  EXPECT_EQ(line.substr(0, c.expected.size()), c.expected);
  EXPECT_EQ(line.find_first_not_of(' ', c.expected.size()), std::string::npos);
}

std::string dots(int active, int count) {
  std::string out = "  ";
  for (int i = 0; i < count; ++i) out += "\u2022";
  (void)active;
  return out;
}

INSTANTIATE_TEST_SUITE_P(Widths, PaginationLine,
                         ::testing::Values(PaginationCase{20, {}, "  1/30"},
                                           PaginationCase{20, {"l", "l"}, "  3/30"},
                                           PaginationCase{29, {"G"}, "  30/30"},
                                           PaginationCase{30, {}, dots(0, 30)}));

// --- layout -------------------------------------------------------------------

enum class Hide { nothing, title, statusBar, pagination, help, openFullHelp };

struct LayoutCase {
  int width, height;
  Hide hide;
  int rowsPerPage, pageCount;
};

class Layout : public ListViewTest, public ::testing::WithParamInterface<LayoutCase> {};

// Each number is the lines left for rows divided by 3, rounded down. At height 24 there are 17, so
// 5 rows; hiding the title, status bar or help gives 19 and hiding the pagination 18, both 6 rows
// and 4 pages. The view must still be as tall as asked for, so the lines left over are filled.
TEST_P(Layout, SectionsShareTheHeight) {
  const LayoutCase& c = GetParam();
  ListView list = groceryLikeList(numberedItems(24), c.width, c.height);
  switch (c.hide) {
    case Hide::nothing:
      break;
    case Hide::title:
      // The title bar also serves as the line a filter is typed in, so both sections are switched
      // off to free its 2 lines.
      show(list, &ListSections::title, false);
      show(list, &ListSections::filter, false);
      break;
    case Hide::statusBar:
      show(list, &ListSections::statusBar, false);
      break;
    case Hide::pagination:
      show(list, &ListSections::pagination, false);
      break;
    case Hide::help:
      show(list, &ListSections::help, false);
      break;
    case Hide::openFullHelp:
      press(list, {"?"});
      break;
  }
  EXPECT_EQ(list.state().rowsPerPage(), c.rowsPerPage);
  EXPECT_EQ(list.state().pageCount(), c.pageCount);
  EXPECT_EQ(text::textHeight(list.view(out)), c.height) << "the item area fills what the others leave";
}

INSTANTIATE_TEST_SUITE_P(
    Sizes, Layout,
    ::testing::Values(LayoutCase{76, 22, Hide::nothing, 5, 5}, LayoutCase{76, 38, Hide::nothing, 10, 3},
                      LayoutCase{76, 24, Hide::nothing, 5, 5}, LayoutCase{76, 24, Hide::title, 6, 4},
                      LayoutCase{76, 24, Hide::statusBar, 6, 4}, LayoutCase{76, 24, Hide::pagination, 6, 4},
                      LayoutCase{76, 24, Hide::help, 6, 4}, LayoutCase{76, 22, Hide::openFullHelp, 3, 8}));

TEST_F(ListViewTest, BeforeTheFirstSizeRowsAreEmptyAndOnePerPage) {
  // A height of 0 is less than the sections need, but the rows per page do not go below one, so 24
  // items make 24 pages. This is the state of a list created before its owner knows the window's
  // size.
  ListView list(numberedItems(24), testing::groceryDelegate(), 0, 0);
  EXPECT_EQ(list.state().rowsPerPage(), 1);
  EXPECT_EQ(list.state().pageCount(), 24);
  EXPECT_EQ(list.help().width(), 0);
  const auto screen = lines(list.view(out));
  ASSERT_GE(screen.size(), 5U);
  EXPECT_EQ(screen[4].find_first_not_of(' '), std::string::npos) << "row drawn empty at width 0";
}

TEST_F(ListViewTest, SetSizeDerivesHelpAndFilterFieldWidths) {
  ListView list = groceryLikeList(numberedItems(24), 76, 22);
  EXPECT_EQ(list.help().width(), 76);
  // The 10 are the indent of 2 and the 8 columns of "Filter: "; the 1 is kept for the cursor,
  // which stands after the text when the field is full. That leaves 65.
  EXPECT_EQ(list.filterInput().width(), 76 - 10 - 1);
}

// --- moves ----------------------------------------------------------------------

struct MoveCase {
  const char* what;
  // Keys that bring the list to its starting point; the key below them is the one under test.
  std::vector<const char*> before;
  const char* key;
  int page, cursor;
};

class Moves : public ListViewTest, public ::testing::WithParamInterface<MoveCase> {};

TEST_P(Moves, NoWrapAround) {
  const MoveCase& c = GetParam();
  ListView list = groceryLikeList(numberedItems(24), 76, 22);
  for (const char* k : c.before) list.update(key(k));
  list.update(key(c.key));
  EXPECT_EQ(list.state().page(), c.page) << c.what;
  EXPECT_EQ(list.state().cursor(), c.cursor) << c.what;
  // Ties the two ways of naming the selection together: the index is the page times the 5 rows
  // plus the row, so page 4, row 3 is index 23, the last of 24.
  EXPECT_EQ(list.state().selectedIndex(), c.page * 5 + c.cursor);
}

// Three presses of l and four of j lead to page 3, row 4, which is index 19. The next page has
// rows 0 to 3 only, so another l lands on row 3. Moves by one row cross pages: k from page 1, row
// 0 goes to page 0, row 4.
INSTANTIATE_TEST_SUITE_P(
    Keys, Moves,
    ::testing::Values(
        MoveCase{"k on the first row", {}, "k", 0, 0}, MoveCase{"j on the last item", {"G"}, "j", 4, 3},
        MoveCase{"j on the last row of a page", {"j", "j", "j", "j"}, "j", 1, 0},
        MoveCase{"k on the first row of a page", {"l"}, "k", 0, 4},
        MoveCase{"G selects the last item", {"j"}, "G", 4, 3},
        MoveCase{"g selects the first item", {"G"}, "g", 0, 0},
        MoveCase{"l on the last page", {"G"}, "l", 4, 3}, MoveCase{"h on the first page", {"j"}, "h", 0, 1},
        MoveCase{"l onto a shorter page clamps the row", {"l", "l", "l", "j", "j", "j", "j"}, "l", 4, 3},
        MoveCase{"down arrow", {}, "down", 0, 1}));

TEST_F(ListViewTest, KeyStatesRefreshOnInsertion) {
  // Four items still fit on one page after the insertion, so the page keys stay off. The key
  // switched off by hand comes back on, which shows that an insertion works out the key states
  // anew even when the number of pages stays the same.
  ListView list = groceryLikeList(numberedItems(3), 76, 22);
  ASSERT_EQ(list.state().pageCount(), 1);
  list.keys().moveDown.setEnabled(false);  // stale until the next refresh
  (void)list.insertItem(0, item("New"));
  EXPECT_FALSE(list.state().paginator().keys().nextPage.isEnabled());
  EXPECT_FALSE(list.state().paginator().keys().previousPage.isEnabled());
  EXPECT_TRUE(list.keys().moveDown.isEnabled());
  EXPECT_TRUE(list.help().keys().openFullHelp.isEnabled());
}

// The page keys follow the pages drawn: a size change that alters the page
// count refreshes the key states, one that keeps it leaves them alone.
TEST_F(ListViewTest, KeyStatesFollowAResizeThatChangesThePageCount) {
  // Created at 0 by 0, three items make three pages of one row; 76 by 22
  // holds them on one page.
  ListView list = groceryLikeList(numberedItems(3), 76, 22);
  ASSERT_EQ(list.state().pageCount(), 1);
  EXPECT_FALSE(list.state().paginator().keys().nextPage.isEnabled());
  EXPECT_FALSE(list.state().paginator().keys().previousPage.isEnabled());

  list.keys().quit.setEnabled(false);  // shows whether a refresh happened
  // Height 20 leaves 13 lines, or 4 rows, still enough for the three items on one page.
  list.setSize(76, 20);
  ASSERT_EQ(list.state().pageCount(), 1);
  EXPECT_FALSE(list.keys().quit.isEnabled()) << "the same page count: no refresh";

  // Now 3 lines are left for one row, so there are three pages. The page keys come on, and the
  // quit key switched off above comes back with them, since one refresh sets them together.
  list.setSize(76, 10);  // one row per page
  ASSERT_EQ(list.state().pageCount(), 3);
  EXPECT_TRUE(list.state().paginator().keys().nextPage.isEnabled());
  EXPECT_TRUE(list.state().paginator().keys().previousPage.isEnabled());
  EXPECT_TRUE(list.keys().quit.isEnabled());
  list.update(key("l"));
  EXPECT_EQ(list.state().page(), 1);

  // The list stands on page 1 here, a page that no longer exists at this size; the page keys must
  // go off again with the return to a single page.
  list.setSize(76, 22);
  ASSERT_EQ(list.state().pageCount(), 1);
  EXPECT_FALSE(list.state().paginator().keys().nextPage.isEnabled());
}

// Not only a resize: showing or hiding a section, or the full help, makes
// pages of one or one of pages, and the page keys follow at once.
enum class Relayout { hideStatusAndPagination, openFullHelp, hideHelp };

struct RelayoutCase {
  const char* what;
  int items, height;
  Relayout change;
  int pagesBefore, pagesAfter;
};

// GoogleTest finds this by its argument's type and names a failing case with it; without it the
// struct would be printed as raw bytes.
void PrintTo(const RelayoutCase& c, std::ostream* os) { *os << c.what; }

class PageKeys : public ListViewTest, public ::testing::WithParamInterface<RelayoutCase> {};

TEST_P(PageKeys, FollowEveryChangeOfThePageCount) {
  const RelayoutCase& c = GetParam();
  // The three cases cross the border between one page and two in both directions. Six items at 5
  // rows need two pages until 18 free lines hold 6 rows; four items fit until the full help leaves
  // 3 rows; at height 21, five items go from 4 rows a page to 5.
  ListView list = groceryLikeList(numberedItems(c.items), 76, c.height);
  ASSERT_EQ(list.state().pageCount(), c.pagesBefore) << c.what;
  EXPECT_EQ(list.state().paginator().keys().nextPage.isEnabled(), c.pagesBefore > 1) << c.what;
  switch (c.change) {
    case Relayout::hideStatusAndPagination:
      show(list, &ListSections::statusBar, false);
      show(list, &ListSections::pagination, false);
      break;
    case Relayout::openFullHelp:
      press(list, {"?"});
      break;
    case Relayout::hideHelp:
      show(list, &ListSections::help, false);
      break;
  }
  ASSERT_EQ(list.state().pageCount(), c.pagesAfter) << c.what;
  EXPECT_EQ(list.state().paginator().keys().nextPage.isEnabled(), c.pagesAfter > 1) << c.what;
  EXPECT_EQ(list.state().paginator().keys().previousPage.isEnabled(), c.pagesAfter > 1) << c.what;
  // Read after the change, so that the move is measured from where the new layout put the
  // selection. A disabled page key must leave the page as it is, and an enabled one moves it by
  // one.
  const int page = list.state().page();
  press(list, {"l"});
  EXPECT_EQ(list.state().page(), c.pagesAfter > 1 ? page + 1 : page) << c.what;
}

// 76 by 22 with every section: 5 rows a page; the title bar, status bar and
// help take 2 lines each, the pagination 1, the full help 8, every row 3.
INSTANTIATE_TEST_SUITE_P(Sections, PageKeys,
                         ::testing::Values(RelayoutCase{"status and pagination hidden: 6 rows", 6, 22,
                                                        Relayout::hideStatusAndPagination, 2, 1},
                                           RelayoutCase{"full help: 3 rows", 4, 22, Relayout::openFullHelp, 1,
                                                        2},
                                           RelayoutCase{"help hidden at 76 by 21: 5 rows instead of 4", 5, 21,
                                                        Relayout::hideHelp, 2, 1}));

// --- copies and the delegate ---------------------------------------------------------

TEST_F(ListViewTest, CopiesAreIndependent) {
  // The original is changed in its selection, help, status message, items and sections after the
  // copy is made. Each of these must belong to the list itself: one shared through a pointer would
  // show up in the copy.
  ListView list = groceryLikeList(numberedItems(24), 76, 22);
  const ListView copy = list;
  press(list, {"j", "?"});
  (void)list.newStatusMessage("only mine");
  (void)list.insertItem(0, item("New"));
  show(list, &ListSections::statusBar, false);
  EXPECT_EQ(copy.state().selectedIndex(), 0);
  EXPECT_FALSE(copy.help().showAll());
  EXPECT_EQ(copy.status().text(), "");
  EXPECT_EQ(copy.state().items().size(), 24U);
  EXPECT_TRUE(copy.sections().statusBar);
  EXPECT_EQ(copy.state().rowsPerPage(), 5);
  EXPECT_NE(list.view(out), copy.view(out));
}

TEST_F(ListViewTest, KeepsACopyOfItsDelegate) {
  DefaultDelegate delegate = testing::groceryDelegate();
  const ListView list(numberedItems(24), delegate, 76, 22);
  // The caller's delegate is changed after the list took it. A list that kept a reference would
  // now have rows of one text line, a different page size and no help entries from the delegate.
  delegate.showDescription = false;  // the list's own copy stays as it was
  delegate.shortHelpEntries.clear();
  EXPECT_EQ(list.delegate().height(), 2);
  // A height of 2 and one blank line between items make 3 lines a row, so the 15 lines free at
  // height 22 hold 5.
  EXPECT_EQ(list.state().rowsPerPage(), 5);
  EXPECT_EQ(list.delegate().shortHelp().size(), 2U);
}

// The delegate hands its reaction back; the list applies it: the removal
// first, then the message, whose timer comes back with the delegate's effect.
TEST_F(ListViewTest, AppliesTheDelegatesReaction) {
  DefaultDelegate delegate = testing::groceryDelegate();
  delegate.updateFunc = [](const loop::Message& msg, const Selection& selection) -> RowReaction {
    const auto* k = msg.as<loop::KeyEvent>();
    // An empty reaction is the answer to messages that are not keys, to other keys and to an empty
    // selection, so the text below is read only when there is an item.
    if (k == nullptr || loop::keyName(*k) != "x" || !selection.any()) return {};
    return {.removeSelected = true,
            .statusMessage = "Deleted " + std::string(selection.text),
            .effect = loop::message(StatusTimeout{.generation = 99})};
  };
  ListView list(numberedItems(3), delegate, 76, 22);
  press(list, {"j"});
  const loop::Effect effect = press(list, {"x"});
  ASSERT_EQ(list.state().items().size(), 2U);
  EXPECT_EQ(list.state().items()[1]->FilterValue(), "Item 3");
  EXPECT_EQ(list.status().text(), "Deleted Item 2");
  const auto yielded = runEffect(effect);
  ASSERT_EQ(yielded.size(), 2U) << "the message's timer (fired by hand) and the delegate's own";
  // Generation 1 is the list's first status message, and 99 marks the delegate's own effect. The
  // list's timer comes first in the batch, and the delegate's effect is passed on unchanged.
  EXPECT_EQ(yielded[0].as<StatusTimeout>()->generation, 1);
  EXPECT_EQ(yielded[1].as<StatusTimeout>()->generation, 99);
  EXPECT_TRUE(press(list, {"k"}).kind() == loop::Effect::Kind::none) << "no reaction, no effect";
}

// --- esc, q and ctrl+c ------------------------------------------------------------

enum class Start { unfiltered, filtering, applied };

struct QuitCase {
  Start start;
  const char* key;
  // Whether the key's effect ends the program; the filter state beside it tells a key that quits
  // from one that just clears.
  bool quits;
  FilterState after;
};

class QuitKeys : public ListViewTest, public ::testing::WithParamInterface<QuitCase> {};

// Esc steps back one level before it quits: it cancels a filter being typed, clears an applied one
// and quits when there is none. While typing, q is a letter for the filter, whereas ctrl+c quits
// in either filter state tried here and leaves that state as it was.
TEST_P(QuitKeys, DependOnTheFilterState) {
  const QuitCase& c = GetParam();
  ListView list = groceryLikeList(numberedItems(24), 76, 22);
  if (c.start != Start::unfiltered) {
    press(list, {"/"});
    deliver(list, press(list, {"1"}));
  }
  if (c.start == Start::applied) press(list, {"enter"});
  const loop::Effect effect = list.update(key(c.key));
  EXPECT_EQ(yieldsQuit(effect), c.quits);
  EXPECT_EQ(list.state().filterState(), c.after);
}

INSTANTIATE_TEST_SUITE_P(States, QuitKeys,
                         ::testing::Values(QuitCase{Start::unfiltered, "esc", true, FilterState::unfiltered},
                                           QuitCase{Start::applied, "esc", false, FilterState::unfiltered},
                                           QuitCase{Start::filtering, "esc", false, FilterState::unfiltered},
                                           QuitCase{Start::unfiltered, "q", true, FilterState::unfiltered},
                                           QuitCase{Start::applied, "q", true, FilterState::filterApplied},
                                           QuitCase{Start::filtering, "q", false, FilterState::filtering},
                                           QuitCase{Start::filtering, "ctrl+c", true, FilterState::filtering},
                                           QuitCase{Start::applied, "ctrl+c", true,
                                                    FilterState::filterApplied}));

// --- status messages ----------------------------------------------------------------

TEST_F(ListViewTest, StatusMessageIsATimerOfItsLifetimeThatHidesIt) {
  ListView list = groceryLikeList(numberedItems(3), 76, 22);
  const loop::Effect effect = list.newStatusMessage("Added x");
  EXPECT_EQ(lines(list.view(out))[0].substr(0, 22), "   Groceries   Added x");
  ASSERT_EQ(effect.kind(), loop::Effect::Kind::timer) << "waiting is the loop's, not a thread's";
  EXPECT_EQ(effect.delay(), std::chrono::seconds(1));
  // The lifetime goes into the timer when a message is set, so the new value counts from the next
  // message on.
  list.setStatusMessageLifetime(std::chrono::milliseconds(250));
  EXPECT_EQ(list.newStatusMessage("Added y").delay(), std::chrono::milliseconds(250));

  const auto yielded = runEffect(list.newStatusMessage("Added z"));  // fired by hand
  ASSERT_EQ(yielded.size(), 1U);
  ASSERT_TRUE(yielded[0].is<StatusTimeout>());
  // The timeout is accepted because it belongs to the latest message; one of an earlier message
  // would leave the text standing.
  list.update(yielded[0]);
  EXPECT_EQ(list.status().text(), "");
}

TEST_F(ListViewTest, NewerMessageCancelsTheOlderTimerAndSurvivesItsTimeout) {
  // Two guards keep an old timer from hiding a new message. The newer message cancels the timer
  // before it fires, and the generation in the timeout, 1 for the first message and 2 for the
  // second, catches one that had already fired when the cancelling came.
  ListView list = groceryLikeList(numberedItems(3), 76, 22);
  const loop::Effect first = list.newStatusMessage("first");
  EXPECT_FALSE(first.timer().cancelled());
  const loop::Effect second = list.newStatusMessage("second");
  EXPECT_TRUE(first.timer().cancelled());
  EXPECT_FALSE(second.timer().cancelled());
  EXPECT_TRUE(runEffect(first).empty()) << "a cancelled timer yields nothing";

  list.update(StatusTimeout{1});  // a timeout of the first message that was already on its way
  EXPECT_EQ(list.status().text(), "second");
  const auto yielded = runEffect(second);
  ASSERT_EQ(yielded.size(), 1U);
  list.update(yielded[0]);
  EXPECT_EQ(list.status().text(), "");
}

TEST_F(ListViewTest, HidingTheMessageCancelsItsTimer) {
  struct Case {
    const char* what;
    std::vector<const char*> keys;
  };
  const Case cases[] = {{"starting a filter", {"/"}}, {"applying a filter", {"/", "1", "enter"}}};
  for (const Case& c : cases) {
    ListView list = groceryLikeList(numberedItems(3), 76, 22);
    // The last key of a case is the one that hides the message; keys before it only prepare. For
    // "applying a filter" the list is already typing with "1" matched when the message is set,
    // otherwise "/" would hide it first and enter would prove nothing.
    if (c.keys.size() > 1) {
      press(list, {c.keys[0]});
      deliver(list, press(list, {c.keys[1]}));
    }
    const loop::Effect effect = list.newStatusMessage("Added x");
    press(list, {c.keys.back()});
    EXPECT_EQ(list.status().text(), "") << c.what;
    EXPECT_TRUE(effect.timer().cancelled()) << c.what;
    EXPECT_TRUE(runEffect(effect).empty()) << c.what;
  }
}

// --- spinner ----------------------------------------------------------------------

TEST_F(ListViewTest, SpinnerTicksAreTakenByIdentityAndSequence) {
  ListView list = groceryLikeList(numberedItems(3), 76, 22);
  ListView other = groceryLikeList(numberedItems(3), 76, 22);
  EXPECT_GT(list.spinner().id(), 0);
  // Each list's spinner has an identity of its own, so two lists fed from one event loop do not
  // advance on each other's ticks.
  EXPECT_NE(list.spinner().id(), other.spinner().id());

  const loop::Effect start = list.startSpinner();
  EXPECT_EQ(start.kind(), loop::Effect::Kind::message) << "the first tick comes at once, without a thread";
  const auto first = runEffect(start);
  ASSERT_EQ(first.size(), 1U);
  const auto* tick = first[0].as<SpinnerTick>();
  ASSERT_NE(tick, nullptr);
  EXPECT_EQ(tick->id, list.spinner().id());
  EXPECT_EQ(tick->sequence, 0);

  struct Case {
    const char* what;
    int id, sequence;
    bool taken;
  };
  const int id = list.spinner().id();
  // The cases run in order on one list, and each tick taken raises the sequence. The start tick
  // makes it 1, the tick with 1 makes it 2, so the second tick with 1 is stale; the one with 2
  // makes it 3. Changing their order changes which of them are taken.
  const Case cases[] = {
      {"the start tick", id, 0, true},        {"another spinner's tick", other.spinner().id(), 1, false},
      {"the current sequence", id, 1, true},  {"a stale sequence", id, 1, false},
      {"identity 0 is anyone's", 0, 2, true}, {"sequence 0 is always current", id, 0, true},
  };
  for (const Case& c : cases) {
    const int frame = list.spinner().frame();
    const int sequence = list.spinner().sequence();
    const loop::Effect next = list.update(SpinnerTick{std::chrono::steady_clock::now(), c.id, c.sequence});
    if (c.taken) {
      // The spinner has four frames, and the frame after the last is the first again. Frame and
      // sequence advance together, but the sequence does not wrap.
      EXPECT_EQ(list.spinner().frame(), (frame + 1) % 4) << c.what;
      EXPECT_EQ(list.spinner().sequence(), sequence + 1) << c.what;
      EXPECT_TRUE(next) << c.what << ": the next tick is prepared";
    } else {
      EXPECT_EQ(list.spinner().frame(), frame) << c.what;
      EXPECT_EQ(list.spinner().sequence(), sequence) << c.what;
      EXPECT_FALSE(next) << c.what;
    }
  }
}

TEST_F(ListViewTest, NextTickCarriesTheNewSequenceAndStopsWithTheSpinner) {
  ListView list = groceryLikeList(numberedItems(3), 76, 22);
  const auto start = runEffect(list.startSpinner());
  // Taking the start tick moves the sequence from 0 to 1, and the timer returned here carries that
  // 1. One tick thus leads to the next, and there is no timer that repeats by itself.
  const loop::Effect step = list.update(start[0]);
  // The next tick is a timer of one step; inside the list's batch.
  ASSERT_EQ(step.kind(), loop::Effect::Kind::batch);
  ASSERT_EQ(step.effects().size(), 1U);
  EXPECT_EQ(step.effects()[0].kind(), loop::Effect::Kind::timer);
  EXPECT_EQ(step.effects()[0].delay(), ListView::spinnerInterval);
  const auto next = runEffect(step);  // fired by hand
  ASSERT_EQ(next.size(), 1U);
  const auto* tick = next[0].as<SpinnerTick>();
  ASSERT_NE(tick, nullptr);
  EXPECT_EQ(tick->id, list.spinner().id());
  EXPECT_EQ(tick->sequence, 1);

  list.stopSpinner();
  // Stopping does not cancel the tick on its way. It still matches the sequence and is taken, but
  // it yields no follow-up, so the chain ends here.
  EXPECT_FALSE(list.update(next[0])) << "no further tick once hidden";
  EXPECT_EQ(list.spinner().frame(), 2) << "the pending tick still advances the frame once";

  // Show, hide, show: the tick pending from the first run is stale.
  const auto restart = runEffect(list.startSpinner());
  // Starting again does not reset the sequence: three ticks have been taken by now, so it is past
  // 1. The leftover tick with 1 below is refused, otherwise two chains would run and the spinner
  // would turn twice as fast.
  const auto resumed = list.update(restart[0]);
  EXPECT_TRUE(resumed);
  EXPECT_FALSE(list.update(SpinnerTick{std::chrono::steady_clock::now(), list.spinner().id(), 1}));
}

// --- insertion and removal -----------------------------------------------------------

TEST_F(ListViewTest, InsertionAtTheTopKeepsTheSelectedIndex) {
  ListView list = groceryLikeList(numberedItems(24), 76, 22);
  // Index 2 is "Item 3" before the insertion. The new item pushes the others down by one, so the
  // same index then holds "Item 2": the place on the screen is kept, not the item.
  press(list, {"j", "j"});
  const loop::Effect effect = list.insertItem(0, item("New", "top"));
  EXPECT_FALSE(effect) << "no matching needed while unfiltered";
  EXPECT_EQ(list.state().items().size(), 25U);
  EXPECT_EQ(list.state().selectedIndex(), 2);
  // The state gives back the base item, which has no title; the cast reaches the type that does
  // and gives null for any other kind of item.
  const auto* selected = dynamic_cast<const DefaultItem*>(list.state().selectedItem().get());
  ASSERT_NE(selected, nullptr);
  EXPECT_EQ(selected->Title(), "Item 2");
}

TEST_F(ListViewTest, InsertionPastTheEndAppends) {
  // An index beyond the size is not an error: 99 in a list of two puts the item at the end.
  ListView list = groceryLikeList(numberedItems(2), 76, 22);
  (void)list.insertItem(99, item("Last"));
  EXPECT_EQ(list.state().items().back()->FilterValue(), "Last");
}

TEST_F(ListViewTest, RemovalUnderAnAppliedFilterTakesExactlyTheSelectedItem) {
  // Two equal titles: the one removed must be the object selected.
  const ItemPtr firstApple = item("Apple", "first");
  const ItemPtr secondApple = item("Apple", "second");
  auto delegate = testing::groceryDelegate();
  delegate.updateFunc = [](const loop::Message& msg, const Selection&) -> RowReaction {
    if (const auto* k = msg.as<loop::KeyEvent>(); k != nullptr && loop::keyName(*k) == "x")
      return {.removeSelected = true, .statusMessage = std::nullopt, .effect = {}};
    return {};
  };
  // The filter "ap" matches both apples and not the pear, so the rows are not the items in
  // sequence. Row 1 is item 2 of the list; a removal by row number would take the pear, and one by
  // title could take the first apple.
  ListView list({firstApple, item("Pear"), secondApple}, delegate, 76, 22);
  press(list, {"/"});
  deliver(list, press(list, {"a", "p"}));
  press(list, {"enter"});
  ASSERT_EQ(list.state().filterState(), FilterState::filterApplied);
  ASSERT_EQ(list.state().visibleCount(), 2);
  press(list, {"j"});
  ASSERT_EQ(list.state().selectedItem(), secondApple);

  // The cursor stood on row 1 of two. With one row left it has to move to row 0, or the next x
  // would have no item to act on.
  press(list, {"x"});
  EXPECT_EQ(list.state().visibleCount(), 1);
  EXPECT_EQ(list.state().cursor(), 0) << "the browsing step keeps the cursor on a row";
  ASSERT_EQ(list.state().items().size(), 2U);
  EXPECT_EQ(list.state().items()[0], firstApple);
  EXPECT_EQ(list.state().items()[1]->FilterValue(), "Pear");

  // With its only match gone the filter would show an empty list, so it is dropped and the pear,
  // the one item left, is visible again.
  press(list, {"x"});  // the last match: the filter goes
  EXPECT_EQ(list.state().filterState(), FilterState::unfiltered);
  EXPECT_EQ(list.state().items().size(), 1U);
}

TEST_F(ListViewTest, InsertionUnderAFilterReturnsTheMatchingEffect) {
  ListView list = groceryLikeList(numberedItems(3), 76, 22);
  press(list, {"/"});
  deliver(list, press(list, {"2"}));
  press(list, {"enter"});
  ASSERT_EQ(list.state().visibleCount(), 1);
  // The returned effect does the matching and its message brings in the new rows. The item goes in
  // at the top of the list, yet shows second: under a filter the rows follow the score, not the
  // order of the items.
  deliver(list, list.insertItem(0, item("Item 22")));
  EXPECT_EQ(list.state().visibleCount(), 2);
  EXPECT_EQ(list.state().visibleItem(1)->FilterValue(), "Item 22") << "the shorter title scores higher";
}

// An item replaced where it stands: the selection keeps its index, the
// rows show the new item, and under a filter the new items are matched
// again, so a replacement that no longer matches leaves the rows.
struct SetItemCase {
  const char* what;
  std::vector<const char*> keys;  // typed first (a filter, a move)
  bool selectedRow;               // replace the selected row's item, else item 1 of the list
  std::string title;              // "": a null item
  bool past;                      // at an index past the end
  bool effect;                    // a rematch is returned
  std::vector<std::string> rows;  // the titles shown afterwards
  int selected;
};

void PrintTo(const SetItemCase& c, std::ostream* os) { *os << c.what; }

class SetItem : public ListViewTest, public ::testing::WithParamInterface<SetItemCase> {};

TEST_P(SetItem, ReplacesTheItemWhereItStands) {
  const SetItemCase& c = GetParam();
  // Height 40 leaves 33 lines, or 11 rows, so the four items stay on one page whatever a case
  // does.
  ListView list = groceryLikeList(numberedItems(4), 76, 40);
  for (const char* k : c.keys) deliver(list, press(list, {k}));
  // Under a filter a row's number is not the item's place in the list, so itemIndex translates it:
  // with "3" applied, row 0 is item 2. setItem takes the place in the list.
  const std::size_t index =
      c.past ? 99 : (c.selectedRow ? list.state().itemIndex(list.state().selectedIndex()) : 1);
  ASSERT_NE(index, ItemSequence::npos) << c.what;
  const loop::Effect effect = list.setItem(index, c.title.empty() ? nullptr : item(c.title));
  // A rematch is due only when a filter is set. A null item or an index past the end changes
  // nothing, so no effect may come back for them.
  EXPECT_EQ(static_cast<bool>(effect), c.effect) << c.what;
  deliver(list, effect);
  EXPECT_EQ(testing::visibleTexts(list), c.rows) << c.what;
  EXPECT_EQ(list.state().selectedIndex(), c.selected) << c.what;
  EXPECT_EQ(list.state().items().size(), 4U) << c.what;
}

// With "3" applied only "Item 3" shows. Replacing it by "Gone" leaves no rows; replacing the
// hidden "Item 2" by "Item 3 too" adds a row below the first, since the new title matches. The
// list keeps four items throughout.
INSTANTIATE_TEST_SUITE_P(
    Items, SetItem,
    ::testing::Values(
        SetItemCase{"unfiltered",
                    {"j", "j"},
                    false,
                    "Swapped",
                    false,
                    false,
                    {"Item 1", "Swapped", "Item 3", "Item 4"},
                    2},
        SetItemCase{"the selected row's item",
                    {"j", "j"},
                    true,
                    "Swapped",
                    false,
                    false,
                    {"Item 1", "Item 2", "Swapped", "Item 4"},
                    2},
        SetItemCase{"past the end: nothing",
                    {"j"},
                    false,
                    "Swapped",
                    true,
                    false,
                    {"Item 1", "Item 2", "Item 3", "Item 4"},
                    1},
        SetItemCase{
            "a null item: nothing", {}, false, "", false, false, {"Item 1", "Item 2", "Item 3", "Item 4"}, 0},
        SetItemCase{
            "under a filter, matching no more", {"/", "3", "enter"}, true, "Gone", false, true, {}, 0},
        SetItemCase{"under a filter, still matching",
                    {"/", "3", "enter"},
                    true,
                    "Item 33",
                    false,
                    true,
                    {"Item 33"},
                    0},
        SetItemCase{"under a filter, a row it did not show",
                    {"/", "3", "enter"},
                    false,
                    "Item 3 too",
                    false,
                    true,
                    {"Item 3", "Item 3 too"},
                    0}));

// Whether the list would act on a key now, so that an owner tests its own
// keys only on what the list leaves.
struct TakesCase {
  const char* what;
  std::vector<const char*> before;  // typed first
  int items;
  const char* key;
  bool takes;
};

void PrintTo(const TakesCase& c, std::ostream* os) { *os << c.what; }

class TakesKey : public ListViewTest, public ::testing::WithParamInterface<TakesCase> {};

TEST_P(TakesKey, ExactlyTheKeysItActsOn) {
  const TakesCase& c = GetParam();
  ListView list = groceryLikeList(numberedItems(c.items), 76, 22);
  for (const char* k : c.before) deliver(list, press(list, {k}));
  // The key is asked about, not sent. The answer follows the same key states as the help: page
  // keys count only with more than one page, moves and the filter only with items.
  EXPECT_EQ(list.takesKey(key(c.key)), c.takes) << c.what;
}

// The same key changes sides with the filter state. The letter a belongs to the owner while
// browsing or with a filter applied, but to the list while typing; enter is the list's only once
// there is text to apply. A delegate's key such as enter while browsing is reported as not taken.
INSTANTIATE_TEST_SUITE_P(
    States, TakesKey,
    ::testing::Values(
        TakesCase{"browsing: a move", {}, 24, "j", true}, TakesCase{"browsing: a page", {}, 24, "l", true},
        TakesCase{"browsing: quit", {}, 24, "q", true}, TakesCase{"browsing: esc quits", {}, 24, "esc", true},
        TakesCase{"browsing: the filter", {}, 24, "/", true},
        TakesCase{"browsing: the help", {}, 24, "?", true},
        TakesCase{"browsing: an owner's key", {}, 24, "a", false},
        TakesCase{"browsing: another owner's key", {}, 24, "T", false},
        TakesCase{"browsing: the delegate's keys are the owner's to know", {}, 24, "enter", false},
        TakesCase{"browsing: the interrupt", {}, 24, "ctrl+c", true},
        TakesCase{"one page: no page keys", {}, 2, "l", false},
        TakesCase{"no items: no moves", {}, 0, "j", false},
        TakesCase{"no items: no filter", {}, 0, "/", false},
        TakesCase{"no items: quit still", {}, 0, "q", true},
        TakesCase{"typing: every key that types", {"/"}, 24, "a", true},
        TakesCase{"typing: q types", {"/"}, 24, "q", true},
        TakesCase{"typing: a space types", {"/"}, 24, " ", true},
        TakesCase{"typing: esc cancels", {"/"}, 24, "esc", true},
        TakesCase{"typing: an editing key", {"/", "1"}, 24, "ctrl+w", true},
        TakesCase{"typing: left moves in the text", {"/", "1"}, 24, "left", true},
        TakesCase{"typing: enter applies a text", {"/", "1"}, 24, "enter", true},
        TakesCase{"typing nothing yet: enter does nothing", {"/"}, 24, "enter", false},
        TakesCase{"typing: a key that types nothing", {"/"}, 24, "ctrl+x", false},
        TakesCase{"applied: esc clears", {"/", "1", "enter"}, 24, "esc", true},
        TakesCase{"applied: an owner's key", {"/", "1", "enter"}, 24, "a", false}));

TEST_F(ListViewTest, TakesKeyWithALiveFilter) {
  ListView list(ItemSequence{}, DefaultDelegate{}, 40, 10);
  // A live filter takes letters without "/" first: a, left to the owner while browsing, is taken
  // here. With no text typed, enter and esc are left to the owner.
  deliver(list, list.setFilterMode(FilterMode::live));
  const std::vector<std::string_view> lines{"alpha", "beta"};
  (void)list.appendLines(lines);
  const std::pair<const char*, bool> cases[] = {{"a", true},      {"down", true},   {"left", true},
                                                {"enter", false}, {"esc", false},   {"ctrl+c", true},
                                                {"q", true},      {"ctrl+x", false}};
  for (const auto& [name, takes] : cases) EXPECT_EQ(list.takesKey(key(name)), takes) << name;
}

// Lines that stream in, held as texts alone, drawn one line a row: the
// count follows each batch, and under a filter each batch is rematched.
TEST_F(ListViewTest, StreamedLinesAreRowsOfOneLine) {
  // Without the description and the blank between items a row is one line, so the 5 lines left at
  // height 12 hold 5 rows instead of 1.
  DefaultDelegate oneLine;
  oneLine.showDescription = false;
  oneLine.spacingLines = 0;
  ListView list(ItemSequence(), oneLine, 20, 12);
  const std::vector<std::string_view> first{"alpha", "beta", "gamma"};
  EXPECT_FALSE(list.appendLines(first)) << "no matching while unfiltered";
  auto screen = lines(list.view(out));
  EXPECT_EQ(screen[2].substr(0, 9), "  3 items");
  EXPECT_EQ(screen[4].substr(0, std::string("\u2502 alpha").size()), "\u2502 alpha");
  EXPECT_EQ(screen[5].substr(0, 6), "  beta");
  EXPECT_EQ(screen[6].substr(0, 7), "  gamma");
  EXPECT_EQ(list.state().rowsPerPage(), 5) << "12 lines less 7 for the other sections, one a row";

  press(list, {"/"});
  deliver(list, press(list, {"a"}));
  const std::vector<std::string_view> second{"delta", "xyz"};
  // With a filter set, the appended lines need matching, so an effect comes back where the first
  // batch gave none. Of the five lines "xyz" has no a, which leaves four rows.
  const loop::Effect rematch = list.appendLines(second);
  ASSERT_TRUE(rematch);
  deliver(list, rematch);
  EXPECT_EQ(list.state().items().size(), 5U);
  EXPECT_EQ(list.state().visibleCount(), 4) << "every line with an a";
  EXPECT_EQ(list.state().visibleItem(0), nullptr) << "a text alone has no item object";
}

// --- colour ------------------------------------------------------------------------------

// An unfiltered row of a list 76 wide (or `width`).
Row rowOf(int index, const Item* item, std::string_view text, bool selected, int width = 76) {
  // Fills in the plain case: no matched positions and no filter. The item is a bare pointer that
  // the row does not own, so the caller must keep the item alive until the row is drawn; null
  // stands for a line held as text.
  return {.index = index,
          .item = item,
          .text = text,
          .selected = selected,
          .matches = {},
          .width = width,
          .filterState = FilterState::unfiltered,
          .filterEmpty = true};
}

// A delegate draws from the small value of its row alone.
TEST(DefaultDelegateColour, SelectedRowInTrueColourOnDark) {
  const style::Output colours{.profile = colour::Profile::trueColour, .darkBackground = true};
  const ItemPtr first = testing::item("Item 1", "Description 1");
  const ItemPtr second = testing::item("Item 2", "Description 2");
  const DefaultDelegate delegate;
  // The selected row's colours are the legend's of the coloured screen above in decimal: #AD58B4
  // is 173;88;180 for the border and description, #EE6FF8 is 238;111;248 for the title. The blank
  // between border and text stays outside the colours.
  const std::string row = delegate.render(colours, rowOf(0, first.get(), "Item 1", true)).text();
  const std::string expected =
      "\x1b[38;2;173;88;180m\u2502\x1b[0m \x1b[38;2;238;111;248mItem 1\x1b[0m\n"
      "\x1b[38;2;173;88;180m\u2502\x1b[0m \x1b[38;2;173;88;180mDescription 1\x1b[0m";
  EXPECT_EQ(visible(row), visible(expected));

  const text::Block normal = delegate.render(colours, rowOf(1, second.get(), "Item 2", false));
  EXPECT_EQ(visible(normal.text()), visible("  \x1b[38;2;221;221;221mItem 2\x1b[0m\n"
                                            "  \x1b[38;2;119;119;119mDescription 2\x1b[0m"));
  // Widths count columns and not the escape bytes: the indent of 2 with "Item 2" is 8, with
  // "Description 2" 15.
  EXPECT_EQ(normal.lineWidth(0), 8);
  EXPECT_EQ(normal.lineWidth(1), 15);

  // Without a description, and for a line held as a text alone: one line.
  DefaultDelegate oneLine;
  // A row of one line needs no item object, so the text in the row value is what gets drawn when
  // the item is null.
  oneLine.showDescription = false;
  EXPECT_EQ(oneLine.height(), 1);
  const text::Block line = oneLine.render(colours, rowOf(0, nullptr, "a line", false));
  EXPECT_EQ(visible(line.text()), visible("  \x1b[38;2;221;221;221ma line\x1b[0m"));
  EXPECT_TRUE(oneLine.render(colours, rowOf(0, nullptr, "x", false, 0)).empty()) << "no width, no row";
}

TEST(DefaultDelegateColour, MatchedCharactersUnderlinedByByteOffset) {
  const style::Output colours{.profile = colour::Profile::trueColour, .darkBackground = true};
  ListView list({testing::item("Weißwurst", "a"), testing::item("Bratwurst", "b"), testing::item("Ham", "c")},
                testing::groceryDelegate(), 76, 22);
  list.update(key("/"));
  // Each letter's effects are delivered before the next key, so the rows are those for the whole
  // text "urst" by the time enter applies it. "Ham" does not match and is not among the rows.
  for (const char* k : {"u", "r", "s", "t"}) deliver(list, list.update(key(k)));
  list.update(key("enter"));
  ASSERT_EQ(list.state().filterState(), FilterState::filterApplied);
  // The rows as the list draws them, without the blanks that fill them.
  const text::Block screen = list.draw(colours);
  // Copies one line of the screen and strips the blanks that fill it to the screen's width, so
  // that it can be compared with a row alone.
  const auto row = [&](std::size_t line) {
    std::string out(screen.line(line));
    return out.erase(out.find_last_not_of(' ') + 1);
  };
  // Rows are three lines apart: the first match has its title and description at 4 and 5, the
  // second at 7 and 8.
  const std::string selected = row(4) + "\n" + row(5);
  const std::string normal = row(7) + "\n" + row(8);
  // Underline puts each underlined character in a sequence of its own.
  auto underlined = [](const std::string& fg, const std::string& plain, const std::string& matched) {
    // The title's colour is opened twice, around the whole and around the unmatched part. Each
    // reset ends all styles, which is why every matched letter must set the colour again along
    // with its underline.
    std::string out = "\x1b[" + fg + "m\x1b[" + fg + "m" + plain + "\x1b[0m";
    for (char c : matched) out += "\x1b[4;" + fg + "m" + std::string(1, c) + "\x1b[0m";
    return out + "\x1b[0m";
  };
  const std::string border = "\x1b[38;2;173;88;180m\u2502\x1b[0m ";
  // Bratwurst first: one unmatched byte fewer.
  EXPECT_EQ(visible(selected), visible(border + underlined("38;2;238;111;248", "Bratw", "urst") + "\n" +
                                       border + "\x1b[38;2;173;88;180mb\x1b[0m"));
  // "Weißw" is five letters but six bytes, so "urst" starts at byte 6 here and at byte 5 in
  // "Bratwurst". Positions taken as letters would underline "wurs" instead.
  EXPECT_EQ(visible(normal), visible("  " + underlined("38;2;221;221;221", "Weißw", "urst") +
                                     "\n  \x1b[38;2;119;119;119ma\x1b[0m"))
      << "ß takes two bytes and is not underlined";
}

}  // namespace
}  // namespace vantor::list
