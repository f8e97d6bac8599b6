// The list's durable state on its own: pages that keep the selection, moves
// without wrap-around, exact removal, the filter's transitions and which
// matching results stand; and lines held as texts alone.

#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

#include <vantor/list/list_state.hpp>

#include "list_test_support.hpp"

namespace vantor::list {
namespace {

using testing::item;
using testing::numberedItems;

ListState stateOf(int items, int rowsPerPage) {
  ListState state(ItemSequence(numberedItems(items)));
  state.paginate(rowsPerPage);
  return state;
}

struct Selection {
  int page, cursor;
  friend bool operator==(const Selection&, const Selection&) = default;
};
void PrintTo(const Selection& s, std::ostream* os) { *os << "page " << s.page << " row " << s.cursor; }
Selection selectionOf(const ListState& s) { return {s.page(), s.cursor()}; }

// Paging keeps the selected index: the page and row follow it.
TEST(ListState, PaginationKeepsTheSelectedIndex) {
  const struct {
    const char* what;
    int items, before, moves, after;
    bool changed;
    int pages;
    Selection selection;
  } cases[] = {
      {"five rows to three", 24, 5, 7, 3, true, 8, {2, 1}},
      {"three rows to ten", 24, 3, 11, 10, true, 3, {1, 1}},
      {"one row a page", 3, 5, 2, 1, true, 3, {2, 0}},
      {"no items: one page", 0, 5, 0, 3, false, 1, {0, 0}},
  };
  for (const auto& c : cases) {
    ListState s = stateOf(c.items, c.before);
    for (int k = 0; k < c.moves; ++k) s.moveDown();
    const int index = s.selectedIndex();
    EXPECT_EQ(s.paginate(c.after), c.changed) << c.what;
    EXPECT_EQ(s.rowsPerPage(), c.after) << c.what;
    EXPECT_EQ(s.pageCount(), c.pages) << c.what;
    EXPECT_EQ(selectionOf(s), c.selection) << c.what;
    EXPECT_EQ(s.selectedIndex(), index) << c.what;
  }
}

// A page past the last, as a removal leaves it, becomes the last.
TEST(ListState, APagePastTheLastBecomesTheLast) {
  ListState s = stateOf(6, 5);
  s.jumpToEnd();
  ASSERT_EQ(selectionOf(s), (Selection{1, 0}));
  ASSERT_FALSE(s.removeSelected());
  s.paginate(5);
  EXPECT_EQ(s.pageCount(), 1);
  EXPECT_EQ(selectionOf(s), (Selection{0, 0}));
}

TEST(ListState, PaginateSaysWhetherThePageCountChanged) {
  ListState s = stateOf(24, 5);
  EXPECT_FALSE(s.paginate(5));
  EXPECT_TRUE(s.paginate(3));
  EXPECT_EQ(s.pageCount(), 8);
  EXPECT_FALSE(s.paginate(3));
  EXPECT_TRUE(s.paginate(0)) << "at least one row a page";
  EXPECT_EQ(s.rowsPerPage(), 1);
  EXPECT_EQ(s.pageCount(), 24);
}

struct MoveCase {
  const char* what;
  std::vector<const char*> moves;
  Selection selection;
};
void PrintTo(const MoveCase& c, std::ostream* os) { *os << c.what; }

class StateMoves : public ::testing::TestWithParam<MoveCase> {};

// 24 items, 5 rows a page: the last page holds 4.
TEST_P(StateMoves, NoWrapAround) {
  ListState s = stateOf(24, 5);
  for (const std::string_view move : GetParam().moves) {
    if (move == "up") s.moveUp();
    if (move == "down") s.moveDown();
    if (move == "start") s.jumpToStart();
    if (move == "end") s.jumpToEnd();
    if (move == "next") s.paginator().nextPage();
    if (move == "previous") s.paginator().previousPage();
    if (move == "clamp") s.clampCursor();
  }
  EXPECT_EQ(selectionOf(s), GetParam().selection);
}

INSTANTIATE_TEST_SUITE_P(
    Keys, StateMoves,
    ::testing::Values(MoveCase{"up at the top", {"up"}, {0, 0}}, MoveCase{"down", {"down"}, {0, 1}},
                      MoveCase{"down off a page", {"down", "down", "down", "down", "down"}, {1, 0}},
                      MoveCase{"up onto the page before", {"next", "up"}, {0, 4}},
                      MoveCase{"end: the last item", {"end"}, {4, 3}},
                      MoveCase{"down at the end", {"end", "down"}, {4, 3}},
                      MoveCase{"start", {"end", "start"}, {0, 0}},
                      MoveCase{"onto a shorter page, then clamped",
                               {"down", "down", "down", "down", "next", "next", "next", "next", "clamp"},
                               {4, 3}}));

// Two equal titles under a filter: the one removed is the object selected,
// and the last match's removal says the filter is to go.
TEST(ListState, RemovalTakesExactlyTheSelectedItem) {
  const ItemPtr first = item("Apple", "first");
  const ItemPtr pear = item("Pear");
  const ItemPtr second = item("Apple", "second");
  ListState s(ItemSequence(ItemList{first, pear, second}));
  s.paginate(5);
  s.startFilter();
  s.setFilterText("ap");
  ASSERT_EQ(s.take(match(s.requestMatch())), ListState::Taken::yes);
  ASSERT_EQ(s.visibleCount(), 2);
  s.moveDown();
  ASSERT_EQ(s.selectedItem(), second);
  EXPECT_FALSE(s.removeSelected());
  ASSERT_EQ(s.items().size(), 2U);
  EXPECT_EQ(s.items()[0], first);
  EXPECT_EQ(s.items()[1], pear);
  s.clampCursor();
  EXPECT_TRUE(s.removeSelected()) << "no match left";
  EXPECT_EQ(s.items().size(), 1U);

  ListState plain = stateOf(3, 5);
  plain.moveDown();
  EXPECT_FALSE(plain.removeSelected());
  EXPECT_EQ(plain.items()[1]->FilterValue(), "Item 3");
}

// A result stands only for the current text and items: one for an older
// text is dropped (its own result is coming), one for older items asks for
// a rematch unless one for the current items was requested.
TEST(ListState, ResultsStandForTheCurrentTextAndItems) {
  ListState s = stateOf(24, 5);
  s.startFilter();
  EXPECT_EQ(s.filterState(), FilterState::filtering);
  EXPECT_EQ(s.visibleCount(), 24) << "an empty text matches every item";

  s.setFilterText("1");
  const FilterResult forOne = match(s.requestMatch());
  s.setFilterText("12");
  const FilterResult forTwelve = match(s.requestMatch());
  EXPECT_EQ(s.take(forOne), ListState::Taken::no) << "an older text's";
  EXPECT_EQ(s.visibleCount(), 24);
  EXPECT_EQ(s.take(forTwelve), ListState::Taken::yes);
  EXPECT_EQ(s.visibleCount(), 1);
  EXPECT_EQ(s.visibleText(0), "Item 12");
  EXPECT_FALSE(s.matchPositions(0).empty());

  // An insertion asks for its own rematch; the result on its way for the
  // items before it is dropped.
  const FilterResult stale = match(s.requestMatch());
  s.insert(0, item("Item 120"));
  const FilterResult fresh = match(s.requestMatch());
  EXPECT_EQ(s.take(stale), ListState::Taken::no);
  EXPECT_EQ(s.take(fresh), ListState::Taken::yes);
  EXPECT_EQ(s.visibleCount(), 2);

  // A removal asks for none, so the first stale result asks.
  const FilterResult beforeRemoval = match(s.requestMatch());
  ASSERT_FALSE(s.removeSelected());
  EXPECT_EQ(s.take(beforeRemoval), ListState::Taken::rematch);

  s.applyFilter();
  EXPECT_EQ(s.filterState(), FilterState::filterApplied);
  s.startFilter();
  EXPECT_EQ(s.filterText(), "12") << "started again, the applied text stays to be edited";
  s.resetFilter();
  EXPECT_EQ(s.filterState(), FilterState::unfiltered);
  EXPECT_EQ(s.filterText(), "");
  EXPECT_EQ(s.visibleCount(), 24);
  EXPECT_TRUE(s.matchPositions(0).empty());
}

// Lines appended in batches are held as their bytes alone: no item object,
// the text is the row's and the matcher's.
TEST(ListState, LinesHeldAsTextsAlone) {
  const std::vector<std::string_view> first{"alpha", "beta"};
  const std::vector<std::string_view> second{"gamma", "alphabet"};
  ItemSequence lines = ItemSequence().appended(first);
  lines = lines.appended(second);
  ListState s(lines);
  s.paginate(10);
  ASSERT_EQ(s.visibleCount(), 4);
  EXPECT_EQ(s.visibleItem(2), nullptr);
  EXPECT_EQ(s.visibleText(2), "gamma");
  s.startFilter();
  s.setFilterText("alp");
  ASSERT_EQ(s.take(match(s.requestMatch())), ListState::Taken::yes);
  ASSERT_EQ(s.visibleCount(), 2);
  EXPECT_EQ(s.visibleText(0), "alpha");
  EXPECT_EQ(s.visibleText(1), "alphabet");
}

// With the line scorer: search terms, each row's positions made when it is
// drawn, and the results of recent texts kept for these items.
TEST(ListState, TheLineScorerKeepsRecentResultsForTheseItems) {
  std::vector<std::string> owned;
  for (int i = 0; i < 200; ++i) owned.push_back("/src/file" + std::to_string(i) + (i % 2 == 0 ? ".c" : ".h"));
  const std::vector<std::string_view> lines(owned.begin(), owned.end());
  ListState s(ItemSequence().appended(lines));
  s.paginate(10);
  s.setScorer(Scorer::lines);
  s.startFilter();

  const auto typed = [&](const std::string& text) {
    s.setFilterText(text);
    if (const std::shared_ptr<const FilterMatches> kept = s.keptMatches()) {
      return s.take({.text = text, .generation = s.items().generation(), .matches = kept});
    }
    return s.take(match(s.requestMatch()));
  };
  ASSERT_EQ(typed("file1 .c$"), ListState::Taken::yes);
  EXPECT_EQ(s.visibleCount(), 55);  // 1, 10-19, 100-199, the even ones
  EXPECT_EQ(s.visibleText(0), "/src/file10.c") << "the shortest of the best";
  EXPECT_EQ(std::vector<fuzzy::Offset>(s.matchPositions(0).begin(), s.matchPositions(0).end()),
            (std::vector<fuzzy::Offset>{5, 6, 7, 8, 9, 11, 12}));
  const std::shared_ptr<const FilterMatches> kept = s.keptMatches();
  ASSERT_TRUE(kept);

  // A narrower text searches the kept matches: the same lines as a search
  // of every line, in the same order.
  s.setFilterText("file12 .c$");
  const std::size_t narrowed = s.matchingWork();
  EXPECT_LT(narrowed, s.items().valueBytes() * 10) << "the kept matches' bytes, not every line's";
  ASSERT_EQ(typed("file12 .c$"), ListState::Taken::yes);
  const MatchRequest alone{.text = "file12 .c$",
                           .state = FilterState::filtering,
                           .items = s.items(),
                           .scorer = Scorer::lines,
                           .recent = {}};
  const FilterResult everything = match(alone);
  ASSERT_EQ(s.visibleCount(), static_cast<int>(everything.matches->size()));
  for (int row = 0; row < s.visibleCount(); ++row) {
    EXPECT_EQ(s.visibleText(row), everything.matches->text(static_cast<std::size_t>(row))) << "row " << row;
  }

  // Back to the first text: its very matches, kept.
  s.setFilterText("file1 .c$");
  EXPECT_EQ(s.keptMatches(), kept);

  // New items: what was kept is for the old ones.
  s.append(std::vector<std::string_view>{"/src/file1.c"});
  EXPECT_FALSE(s.keptMatches());
  ASSERT_EQ(typed("file1 .c$"), ListState::Taken::yes);
  EXPECT_EQ(s.visibleText(0), "/src/file1.c");

  // At most sixteen texts are kept, the oldest going first.
  for (int i = 0; i < 20; ++i) ASSERT_EQ(typed("file" + std::to_string(i)), ListState::Taken::yes);
  s.setFilterText("file19");
  EXPECT_TRUE(s.keptMatches());
  s.setFilterText("file4");
  EXPECT_TRUE(s.keptMatches());
  s.setFilterText("file3");
  EXPECT_FALSE(s.keptMatches());
}

}  // namespace
}  // namespace vantor::list
