// Filtering in the list view: the states and their transitions, the key
// states of each, the matching effect and which of its results stand, the
// filter input's blinking and paste, and what the screen shows.

#include <gtest/gtest.h>

#include <atomic>
#include <cctype>
#include <functional>
#include <string>
#include <vector>

#include <vantor/list/list_view.hpp>
#include <vantor/text/text.hpp>

#include "list_test_support.hpp"

namespace vantor::list {
namespace {

using testing::deliver;
using testing::item;
using testing::key;
using testing::lines;
using testing::numberedItems;
using testing::runEffect;
using testing::type;
using testing::visibleTexts;

ListView groceryLikeList(const ItemList& items, int width = 76, int height = 22) {
  ListView list(items, testing::groceryDelegate(), 0, 0);
  list.setTitle("Groceries");
  list.setTitleStyle(testing::groceryTitleStyle());
  list.setAdditionalFullHelpKeys([] { return testing::groceryExtraBindings(); });
  list.setSize(width, height);
  return list;
}

// The enabled bindings, by name, in the key map's order.
std::string enabledKeys(const ListView& list) {
  const ListKeyMap& k = list.keys();
  const PaginatorKeyMap& pages = list.state().paginator().keys();
  const HelpKeys& help = list.help().keys();
  const std::pair<const char*, const KeyBinding*> all[] = {
      {"moveUp", &k.moveUp},
      {"moveDown", &k.moveDown},
      {"pageForward", &pages.nextPage},
      {"pageBack", &pages.previousPage},
      {"jumpToStart", &k.jumpToStart},
      {"jumpToEnd", &k.jumpToEnd},
      {"startFilter", &k.startFilter},
      {"removeFilter", &k.removeFilter},
      {"cancelFilter", &k.cancelFilter},
      {"applyFilter", &k.applyFilter},
      {"openFullHelp", &help.openFullHelp},
      {"hideFullHelp", &help.hideFullHelp},
      {"quit", &k.quit},
      {"interrupt", &k.interrupt},
  };
  std::string out;
  for (const auto& [name, binding] : all) {
    if (!binding->isEnabled()) continue;
    if (!out.empty()) out += ' ';
    out += name;
  }
  return out;
}

const std::string kBrowsing =
    "moveUp moveDown pageForward pageBack jumpToStart jumpToEnd startFilter openFullHelp hideFullHelp quit "
    "interrupt";
const std::string kApplied =
    "moveUp moveDown pageForward pageBack jumpToStart jumpToEnd startFilter removeFilter openFullHelp "
    "hideFullHelp quit interrupt";

// --- states, transitions and key states ------------------------------------------

struct Step {
  const char* name;
  std::function<void(ListView&)> run;
  FilterState state;
  std::string text;
  int visible;
  std::string keys;
};

void PrintTo(const Step& s, std::ostream* os) { *os << s.name; }

class Transitions : public ::testing::TestWithParam<Step> {};

// 24 items "Item 1" .. "Item 24": "1" matches the twelve with a 1 in them.
TEST_P(Transitions, StateTextMatchesAndKeyStates) {
  const Step& step = GetParam();
  ListView list = groceryLikeList(numberedItems(24));
  step.run(list);
  EXPECT_EQ(list.state().filterState(), step.state);
  EXPECT_EQ(list.state().filterText(), step.text);
  EXPECT_EQ(list.state().visibleCount(), step.visible);
  EXPECT_EQ(enabledKeys(list), step.keys);
}

INSTANTIATE_TEST_SUITE_P(
    Filter, Transitions,
    ::testing::Values(
        Step{"unfiltered", [](ListView&) {}, FilterState::unfiltered, "", 24, kBrowsing},
        Step{"start", [](ListView& l) { type(l, {"/"}); }, FilterState::filtering, "", 24,
             "cancelFilter interrupt"},
        Step{"typed",
             [](ListView& l) {
               type(l, {"/", "1"});
             },
             FilterState::filtering, "1", 12, "cancelFilter applyFilter interrupt"},
        Step{"typed and erased",
             [](ListView& l) {
               type(l, {"/", "1", "backspace"});
             },
             FilterState::filtering, "", 24, "cancelFilter interrupt"},
        Step{"empty enter stays",
             [](ListView& l) {
               type(l, {"/", "enter"});
             },
             FilterState::filtering, "", 24, "cancelFilter interrupt"},
        Step{"cancel",
             [](ListView& l) {
               type(l, {"/", "1", "esc"});
             },
             FilterState::unfiltered, "", 24, kBrowsing},
        Step{"apply",
             [](ListView& l) {
               type(l, {"/", "1", "enter"});
             },
             FilterState::filterApplied, "1", 12, kApplied},
        Step{"apply by tab",
             [](ListView& l) {
               type(l, {"/", "1", "tab"});
             },
             FilterState::filterApplied, "1", 12, kApplied},
        Step{"ctrl+k applies, not deletes",
             [](ListView& l) {
               type(l, {"/", "1", "2", "left", "ctrl+k"});
             },
             FilterState::filterApplied, "12", 1,
             "moveUp moveDown jumpToStart jumpToEnd startFilter "
             "removeFilter openFullHelp hideFullHelp quit interrupt"},
        Step{"apply nothing matched",
             [](ListView& l) {
               type(l, {"/", "x", "y", "z", "enter"});
             },
             FilterState::unfiltered, "", 24, kBrowsing},
        Step{"clear applied",
             [](ListView& l) {
               type(l, {"/", "1", "enter", "esc"});
             },
             FilterState::unfiltered, "", 24, kBrowsing},
        Step{"start again from applied",
             [](ListView& l) {
               type(l, {"/", "1", "enter", "/"});
             },
             FilterState::filtering, "1", 12, "cancelFilter applyFilter interrupt"},
        Step{"edit the applied text",
             [](ListView& l) {
               type(l, {"/", "1", "enter", "/", "9"});
             },
             FilterState::filtering, "19", 1, "cancelFilter applyFilter interrupt"},
        Step{"filtering switched off",
             [](ListView& l) {
               type(l, {"/", "1", "enter"});
               {
                 ListSections sections = l.sections();
                 sections.filtering = false;
                 l.setSections(sections);
               }
             },
             FilterState::unfiltered, "", 24,
             "moveUp moveDown pageForward pageBack jumpToStart jumpToEnd openFullHelp hideFullHelp quit "
             "interrupt"},
        Step{"browsing keys typed",
             [](ListView& l) {
               type(l, {"/", "q", "a", "s", "T", "?", "j", "x"});
             },
             FilterState::filtering, "qasT?jx", 0, "cancelFilter applyFilter interrupt"}),
    [](const ::testing::TestParamInfo<Step>& param) {
      std::string name = param.param.name;
      for (char& c : name) {
        if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
      }
      return name;
    });

// The last match deleted under an applied filter resets the filter; each
// deletion takes exactly the selected item out of the full list.
TEST(Filter, DeletingTheLastMatchResets) {
  ListView list = groceryLikeList({item("Apple"), item("Pear"), item("Apricot")});
  type(list, {"/", "a", "p", "enter"});
  ASSERT_EQ(visibleTexts(list), (std::vector<std::string>{"Apple", "Apricot"}));
  list.removeSelectedItem();
  EXPECT_EQ(list.state().filterState(), FilterState::filterApplied);
  EXPECT_EQ(visibleTexts(list), (std::vector<std::string>{"Apricot"}));
  list.removeSelectedItem();
  EXPECT_EQ(list.state().filterState(), FilterState::unfiltered);
  EXPECT_EQ(list.state().filterText(), "");
  EXPECT_EQ(visibleTexts(list), (std::vector<std::string>{"Pear"}));
}

TEST(Filter, TheSixtyFifthCharacterIsIgnored) {
  ListView list = groceryLikeList(numberedItems(3));
  type(list, {"/"});
  for (int i = 0; i < 64; ++i) (void)list.update(key(i % 2 == 0 ? "m" : "é"));
  ASSERT_EQ(list.filterInput().characters().size(), 64U);
  const std::string full = list.state().filterText();
  EXPECT_FALSE(list.update(key("z"))) << "no matching, no cursor move: nothing changed";
  EXPECT_EQ(list.state().filterText(), full);
}

// --- matching --------------------------------------------------------------------

TEST(Filter, AppliedRowsStandInScoreOrderWithTheirCountsInTheStatusBar) {
  ListView list = groceryLikeList(
      {item("Artichoke"), item("Cashew Apple"), item("Pear"), item("Cashews"), item("Milk")}, 76, 22);
  type(list, {"/", "c", "h"});
  EXPECT_EQ(visibleTexts(list), (std::vector<std::string>{"Cashews", "Cashew Apple", "Artichoke"}));
  EXPECT_EQ(lines(list.view(style::Output{}))[2].rfind("  3 items \u2022 2 filtered", 0), 0U);
  type(list, {"enter"});
  EXPECT_EQ(visibleTexts(list), (std::vector<std::string>{"Cashews", "Cashew Apple", "Artichoke"}));
  EXPECT_EQ(lines(list.view(style::Output{}))[2].rfind("  \u201Cch\u201D 3 items \u2022 2 filtered", 0), 0U)
      << lines(list.view(style::Output{}))[2];
}

// The quote in the status bar is cut to ten columns: nine characters and "…".
TEST(Filter, AppliedTextOfTenOrMoreIsCutInTheStatusBar) {
  struct Case {
    const char* text;
    const char* shown;
  };
  for (const Case c : {Case{"abcdefghi", "\u201Cabcdefghi\u201D 1 item"},
                       Case{"abcdefghij", "\u201Cabcdefghi\u2026\u201D 1 item"},
                       Case{"abcdefghijklmn", "\u201Cabcdefghi\u2026\u201D 1 item"}}) {
    ListView list = groceryLikeList({item("abcdefghijklmn"), item("other")});
    type(list, {"/"});
    for (const char ch : std::string(c.text)) type(list, {std::string(1, ch).c_str()});
    type(list, {"enter"});
    ASSERT_EQ(list.state().filterState(), FilterState::filterApplied) << c.text;
    const std::string status = lines(list.view(style::Output{}))[2];
    EXPECT_EQ(status.rfind(std::string("  ") + c.shown + " \u2022 1 filtered", 0), 0U) << status;
  }
}

TEST(Filter, MatchedOffsetsAreBytesOfTheFilterValue) {
  ListView list({item("Weißwurst"), item("Apple"), item("CASHEWS")}, testing::groceryDelegate(), 76, 22);
  type(list, {"/", "u", "r", "s", "t"});
  ASSERT_EQ(list.state().visibleCount(), 1);
  const auto positions = list.state().matchPositions(0);
  EXPECT_EQ(std::vector<fuzzy::Offset>(positions.begin(), positions.end()),
            (std::vector<fuzzy::Offset>{6, 7, 8, 9}))
      << "ß takes two bytes";
  type(list, {"ctrl+u", "c", "A", "s"});
  EXPECT_EQ(visibleTexts(list), (std::vector<std::string>{"CASHEWS"})) << "case does not matter";
}

// Counts how often its filter value is asked for.
class CountingItem : public DefaultItem {
 public:
  CountingItem(std::string title, std::atomic<int>& asked) : title_(std::move(title)), asked_(asked) {}
  [[nodiscard]] std::string FilterValue() const override {
    ++asked_;
    return title_;
  }
  [[nodiscard]] std::string Title() const override { return title_; }
  [[nodiscard]] std::string Description() const override { return ""; }

 private:
  std::string title_;
  std::atomic<int>& asked_;
};

// Matching reads the values stored when the items entered the list: typing
// asks no item for anything, and an insertion asks the new item alone.
TEST(Filter, KeystrokesAskNoItemForItsFilterValue) {
  std::atomic<int> asked{0};
  ItemList items;
  for (int i = 0; i < 600; ++i)
    items.push_back(std::make_shared<CountingItem>("Item " + std::to_string(i), asked));
  ListView list = groceryLikeList(items);
  ASSERT_EQ(asked.load(), 600);
  type(list, {"/", "1", "2", "backspace", "3", "enter"});
  EXPECT_EQ(list.state().visibleCount(), 24);  // a 1, and a 3 after it
  EXPECT_EQ(asked.load(), 600);
  deliver(list, list.insertItem(0, std::make_shared<CountingItem>("Item 13 new", asked)));
  EXPECT_EQ(asked.load(), 601);
  EXPECT_EQ(list.state().visibleCount(), 25);
}

// Results carry the text and the items they were matched for; one that no
// longer belongs to either is dropped, so stale matches never stand.
TEST(Filter, ResultsForAnotherTextOrOtherItemsAreDropped) {
  ListView list = groceryLikeList(numberedItems(24));
  type(list, {"/"});
  const loop::Effect forOne = list.update(key("1"));
  const loop::Effect forTwelve = list.update(key("2"));
  deliver(list, forTwelve);
  ASSERT_EQ(visibleTexts(list), (std::vector<std::string>{"Item 12"}));
  deliver(list, forOne);
  EXPECT_EQ(visibleTexts(list), (std::vector<std::string>{"Item 12"})) << "the result for \"1\" came late";

  const loop::Effect beforeInsertion = list.update(key("backspace"));  // "1" again
  const loop::Effect afterInsertion = list.insertItem(0, item("Item 100"));
  deliver(list, beforeInsertion);
  EXPECT_EQ(list.state().visibleCount(), 1) << "matched in the items before the insertion";
  deliver(list, afterInsertion);
  EXPECT_EQ(list.state().visibleCount(), 13);
  EXPECT_EQ(list.state().visibleItem(0)->FilterValue(), "Item 1");
}

// A removal while the rematch of an insertion is on its way: the item
// removed is the one selected, and the stale result starts the matching of
// the current items instead of leaving the older matches standing.
TEST(Filter, RemovalWhileARematchIsOnItsWay) {
  ListView list = groceryLikeList({item("Apple"), item("Pear"), item("Apricot")});
  type(list, {"/", "a", "p", "enter"});
  const loop::Effect rematch = list.insertItem(0, item("Apex"));
  ASSERT_EQ(visibleTexts(list), (std::vector<std::string>{"Apple", "Apricot"}));
  list.removeSelectedItem();  // Apple, found by identity in the new items
  ASSERT_EQ(list.state().items().size(), 3U);
  EXPECT_EQ(list.state().items()[0]->FilterValue(), "Apex");
  EXPECT_EQ(list.state().items()[1]->FilterValue(), "Pear");
  const std::vector<loop::Message> stale = runEffect(rematch);
  ASSERT_EQ(stale.size(), 1U);
  const loop::Effect again = list.update(stale[0]);
  ASSERT_TRUE(again) << "a new matching effect";
  deliver(list, again);
  EXPECT_EQ(visibleTexts(list), (std::vector<std::string>{"Apex", "Apricot"}));
}

// Not in the behaviour as first written: the page count follows the result
// that changes the number of rows, instead of waiting for the next key.
TEST(Filter, AResultThatChangesTheRowsRecomputesThePages) {
  ListView list = groceryLikeList(numberedItems(24));
  type(list, {"/"});
  ASSERT_EQ(list.state().pageCount(), 5);
  ASSERT_NE(lines(list.view(style::Output{}))[19].find("\u2022"), std::string::npos) << "the dots' line";
  const loop::Effect matching = list.update(key("z"));
  EXPECT_EQ(list.state().pageCount(), 5) << "the result has not arrived";
  deliver(list, matching);
  EXPECT_EQ(list.state().visibleCount(), 0);
  EXPECT_EQ(list.state().pageCount(), 1);
  const std::vector<std::string> screen = lines(list.view(style::Output{}));
  EXPECT_EQ(screen[2].rfind("  Nothing matched \u2022 24 filtered", 0), 0U) << screen[2];
  EXPECT_EQ(screen[19].find("\u2022"), std::string::npos) << "no page dots under Nothing matched";
}

TEST(Filter, InsertionWhileFilteredShowsTheItemOnlyIfItMatches) {
  ListView list = groceryLikeList(numberedItems(3));
  type(list, {"/", "2", "enter"});
  ASSERT_EQ(list.state().visibleCount(), 1);
  deliver(list, list.insertItem(0, item("Milk")));
  EXPECT_EQ(list.state().visibleCount(), 1);
  deliver(list, list.insertItem(0, item("Item 22")));
  EXPECT_EQ(visibleTexts(list), (std::vector<std::string>{"Item 2", "Item 22"}));
  EXPECT_EQ(list.state().items().size(), 5U);
}

TEST(Filter, CopiesFilterOnTheirOwn) {
  ListView list = groceryLikeList(numberedItems(24));
  type(list, {"/", "1"});
  const ListView copy = list;
  type(list, {"9", "enter"});
  deliver(list, list.insertItem(0, item("Item 119")));
  EXPECT_EQ(list.state().visibleCount(), 2);
  EXPECT_EQ(copy.state().filterState(), FilterState::filtering);
  EXPECT_EQ(copy.state().filterText(), "1");
  EXPECT_EQ(copy.state().visibleCount(), 12);
  EXPECT_EQ(copy.state().items().size(), 24U);
}

// The effects of one kind among an effect's, batches searched.
std::vector<loop::Effect> effectsOf(const loop::Effect& effect, loop::Effect::Kind kind) {
  std::vector<loop::Effect> out;
  if (effect.kind() == kind) out.push_back(effect);
  for (const loop::Effect& e : effect.effects()) {
    for (loop::Effect& inner : effectsOf(e, kind)) out.push_back(std::move(inner));
  }
  return out;
}

// Keys typed faster than the matcher (a paste, key repeat, a script): the
// accept key comes before any match of the text is back. The filter applied
// is that text's, exactly as when typed slowly, and the rematch still on its
// way is called off.
TEST(Filter, ApplyingBeforeTheMatchesAreBackAppliesTheTextsOwn) {
  struct Case {
    std::vector<const char*> keys;
    FilterState state;
    std::size_t shown;
  };
  const Case cases[] = {
      {{"x", "y", "z"}, FilterState::unfiltered, 24},  // nothing matched: the full list again
      {{"1", "2"}, FilterState::filterApplied, 1},
      {{"1"}, FilterState::filterApplied, 12},
      {{"2", "4", "backspace"}, FilterState::filterApplied, 7},  // "2": Item 2, 12, 20 to 24
  };
  for (const Case& c : cases) {
    std::string typed;
    for (const char* k : c.keys) typed += std::string(k) + " ";
    SCOPED_TRACE(typed);
    ListView slowly = groceryLikeList(numberedItems(24));
    type(slowly, {"/"});
    for (const char* k : c.keys) type(slowly, {k});
    type(slowly, {"enter"});

    ListView fast = groceryLikeList(numberedItems(24));
    type(fast, {"/"});
    std::string key;
    for (const char* k : c.keys) {
      const std::vector<loop::Effect> tasks =
          effectsOf(fast.update(testing::key(k)), loop::Effect::Kind::task);
      ASSERT_EQ(tasks.size(), 1U) << "one rematch per edit";
      key = tasks[0].key();
    }
    const loop::Effect applied = fast.update(testing::key("enter"));
    const std::vector<loop::Effect> cancels = effectsOf(applied, loop::Effect::Kind::cancel);
    ASSERT_EQ(cancels.size(), 1U) << "the rematch on its way is called off";
    EXPECT_EQ(cancels[0].key(), key);

    EXPECT_EQ(fast.state().filterState(), c.state);
    EXPECT_EQ(fast.state().visibleCount(), static_cast<int>(c.shown));
    EXPECT_EQ(slowly.state().filterState(), c.state);
    EXPECT_EQ(visibleTexts(fast), visibleTexts(slowly));
    EXPECT_EQ(fast.view(style::Output{}), slowly.view(style::Output{}));
  }
}

// With its matches back, applying calls nothing off.
TEST(Filter, ApplyingWithTheMatchesBackCallsNothingOff) {
  ListView list = groceryLikeList(numberedItems(24));
  type(list, {"/", "2"});
  EXPECT_TRUE(effectsOf(list.update(key("enter")), loop::Effect::Kind::cancel).empty());
  EXPECT_EQ(list.state().filterState(), FilterState::filterApplied);
}

// The rematches of one list share a key, so the loop lets at most one run
// to its end; a copy of the list keeps the key, another list has its own.
TEST(Filter, RematchesOfOneListShareOneKey) {
  ListView list = groceryLikeList(numberedItems(24));
  type(list, {"/"});
  const std::vector<loop::Effect> first = effectsOf(list.update(key("1")), loop::Effect::Kind::task);
  const std::vector<loop::Effect> second = effectsOf(list.update(key("2")), loop::Effect::Kind::task);
  ASSERT_EQ(first.size(), 1U);
  ASSERT_EQ(second.size(), 1U);
  EXPECT_FALSE(first[0].key().empty());
  EXPECT_EQ(first[0].key(), second[0].key());
  ListView copy = list;
  const std::vector<loop::Effect> ofCopy = effectsOf(copy.update(key("3")), loop::Effect::Kind::task);
  ASSERT_EQ(ofCopy.size(), 1U);
  EXPECT_EQ(ofCopy[0].key(), first[0].key());
  ListView other = groceryLikeList(numberedItems(24));
  type(other, {"/"});
  const std::vector<loop::Effect> ofOther = effectsOf(other.update(key("1")), loop::Effect::Kind::task);
  ASSERT_EQ(ofOther.size(), 1U);
  EXPECT_NE(ofOther[0].key(), first[0].key());
}

// A rematch told to stop ends without a result; not told, it has one.
TEST(Filter, AStoppedRematchYieldsNothing) {
  ListView list = groceryLikeList(numberedItems(3 * static_cast<int>(fuzzy::kChunkTexts)));
  type(list, {"/"});
  const std::vector<loop::Effect> tasks = effectsOf(list.update(key("7")), loop::Effect::Kind::task);
  ASSERT_EQ(tasks.size(), 1U);
  const work::StopSource stop;
  EXPECT_TRUE(tasks[0].run(stop.token()).is<FilterResult>());
  stop.request();
  EXPECT_TRUE(tasks[0].run(stop.token()).empty());
}

// --- the filter input ------------------------------------------------------------

// The timers among an effect's, batches searched.
std::vector<loop::Effect> timersIn(const loop::Effect& effect) {
  std::vector<loop::Effect> out;
  if (effect.kind() == loop::Effect::Kind::timer) out.push_back(effect);
  for (const loop::Effect& e : effect.effects()) {
    for (loop::Effect& t : timersIn(e)) out.push_back(std::move(t));
  }
  return out;
}

// The cursor blinks through timers while a filter is typed; once the filter
// is applied, or cancelled, no timer is pending and a late tick does nothing.
TEST(Filter, BlinkTimersStopOnceTheFilterIsAppliedOrCancelled) {
  for (const char* leave : {"enter", "esc"}) {
    ListView list = groceryLikeList(numberedItems(24));
    const loop::Effect start = list.update(key("/"));
    ASSERT_EQ(start.kind(), loop::Effect::Kind::batch);
    ASSERT_EQ(start.effects()[0].kind(), loop::Effect::Kind::message) << "BlinkStart at once, no thread";
    const std::vector<loop::Message> started = runEffect(start);
    ASSERT_EQ(started.size(), 1U);
    ASSERT_TRUE(started[0].is<BlinkStart>());
    const std::vector<loop::Effect> first = timersIn(list.update(started[0]));
    ASSERT_EQ(first.size(), 1U);
    EXPECT_EQ(first[0].delay(), std::chrono::milliseconds(530));
    EXPECT_TRUE(list.filterInput().blinkPending());

    const loop::Effect typed = list.update(key("1"));
    EXPECT_TRUE(first[0].timer().cancelled()) << "a move restarts the timer";
    const std::vector<loop::Effect> restarted = timersIn(typed);
    ASSERT_EQ(restarted.size(), 1U);
    const loop::TimerHandle newest = restarted[0].timer();
    EXPECT_FALSE(newest.cancelled());
    deliver(list, typed);

    (void)list.update(key(leave));
    EXPECT_TRUE(newest.cancelled()) << leave;
    EXPECT_FALSE(list.filterInput().blinkPending()) << leave;
    const BlinkTick late{.id = list.filterInput().id(), .sequence = list.filterInput().blinkSequence()};
    EXPECT_FALSE(list.update(late)) << leave << ": a late tick starts nothing";
  }
}

// ctrl+v pastes the clipboard's text, sanitised (an escape never reaches
// the screen) and cut to the room the 64 characters leave, and rematches.
TEST(Filter, PasteInsertsSanitisedTextCutToTheRoomLeft) {
  ListView list = groceryLikeList({item("Item a b"), item("Other")});
  list.setFilterClipboard([] { return std::optional<std::string>("a\x1b[31m\tb\r\nxyz"); });
  type(list, {"/", "I", "t", "e", "m", " "});
  const loop::Effect paste = list.update(key("ctrl+v"));
  ASSERT_TRUE(paste);
  deliver(list, paste);
  EXPECT_EQ(list.state().filterText(), "Item a[31m b  xyz");
  EXPECT_EQ(list.state().visibleCount(), 0) << "rematched";

  type(list, {"ctrl+u"});
  for (int i = 0; i < 60; ++i) type(list, {"m"});
  deliver(list, list.update(key("ctrl+v")));
  EXPECT_EQ(list.state().filterText(), std::string(60, 'm') + "a[31");

  list.setFilterClipboard([] { return std::optional<std::string>(); });
  type(list, {"ctrl+u", "I"});
  deliver(list, list.update(key("ctrl+v")));
  EXPECT_EQ(list.state().filterText(), "I") << "a clipboard that cannot be read inserts nothing";
}

// While typing, the title bar is the input: prompt, text, the cursor cell
// in reverse video and the field filled to its width.
TEST(Filter, TheFilterLineIsTheInput) {
  const style::Output colours{.profile = colour::Profile::trueColour, .darkBackground = true};
  ListView list = groceryLikeList(numberedItems(24));
  type(list, {"/", "I", "t"});
  const std::string line = lines(list.view(colours))[0];
  EXPECT_EQ(testing::visible(line),
            testing::visible("  \x1b[38;2;236;253;101mFilter: \x1b[0mIt\x1b[7;38;2;238;111;"
                             "248m \x1b[0m" +
                             std::string(static_cast<std::size_t>(76 - 2 - 8 - 3), ' ')));
  EXPECT_EQ(text::displayWidth(line), 2 + 8 + list.filterInput().width() + 1);
}

}  // namespace
}  // namespace vantor::list
