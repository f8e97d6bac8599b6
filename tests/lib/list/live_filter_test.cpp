// A live filter (FilterMode::live), as a picker uses the list: always
// typed, the selection moved by the keys that type nothing, rows neither
// dimmed nor unmarked; and what such an owner needs besides: a filter text
// set as if typed, matches brought up to date before acting on the
// selection, lines appended under an empty filter counted at once.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include <vantor/list/list_view.hpp>

#include "list_test_support.hpp"

namespace vantor::list {
namespace {

using testing::deliver;
using testing::key;
using testing::lines;
using testing::type;
using testing::visibleTexts;

// Records the Row of every row it draws.
struct RecordingDelegate : DefaultDelegate {
  struct Seen {
    std::string text;
    bool selected;
    bool dimmed;
    std::size_t matched;
  };
  // Copies of the delegate share this vector through the pointer, so a test that keeps its own
  // delegate can read what the list's clone recorded. The pointer also lets the const draw()
  // append to it.
  std::shared_ptr<std::vector<Seen>> seen = std::make_shared<std::vector<Seen>>();
  // One terminal line per row, with no description or gap, lets all five of kLines fit on a page
  // of the ten-line list below.
  RecordingDelegate() {
    showDescription = false;
    spacingLines = 0;
  }
  [[nodiscard]] std::unique_ptr<RowDelegate> clone() const override {
    return std::make_unique<RecordingDelegate>(*this);
  }
  // Records before drawing, and nothing here empties the record: rows of successive views pile up
  // until a test clears it.
  void draw(text::Block& out, const style::Output& output, const Row& row) const override {
    seen->push_back({std::string(row.text), row.selected, row.dimmed, row.matches.size()});
    DefaultDelegate::draw(out, output, row);
  }
};

// The order matters: tests expect index 1 to be "beta" and read the unfiltered matches in this
// order. The views point at string literals, so they stay valid for the whole run.
const std::vector<std::string_view> kLines{"alpha", "beta", "gamma", "delta", "epsilon"};
const style::Output kPlain{};

// Starts with no lines, so each test appends its own and can check what that does to the filter.
// With the default argument the record can't be reached; pass a named delegate to read it.
ListView livePicker(const RowDelegate& delegate = RecordingDelegate{}) {
  ListView list(ItemSequence{}, delegate, 0, 0);
  list.setItemNames("line", "lines");
  list.setSections({.title = true,
                    .filter = true,
                    .filtering = true,
                    .statusBar = true,
                    .pagination = false,
                    .help = false});
  list.setSize(40, 10);
  // Changing the mode returns an effect, which is delivered here so that the tests start from a
  // settled list.
  deliver(list, list.setFilterMode(FilterMode::live));
  return list;
}

TEST(LiveFilter, TypingFiltersAtOnceAndOnlyKeysThatTypeNothingMove) {
  ListView list = livePicker();
  EXPECT_EQ(list.state().filterState(), FilterState::filtering);
  EXPECT_EQ(list.appendLines(kLines).kind(), loop::Effect::Kind::cancel)
      << "an empty filter's matches are every line, known at once: no ranking to wait for";
  EXPECT_EQ(visibleTexts(list), (std::vector<std::string>(kLines.begin(), kLines.end())));

  // Leaves the selection at 2, away from the top, so that the return to 0 after the next edit is a
  // real change.
  type(list, {"down", "down"});
  EXPECT_EQ(list.state().selectedIndex(), 2);
  type(list, {"a"});
  // Ranked as the matcher's rules give: "alpha" 6, "gamma" -9, "beta" -18,
  // "delta" -19; "epsilon" holds no a.
  EXPECT_EQ(visibleTexts(list), (std::vector<std::string>{"alpha", "gamma", "beta", "delta"}));
  EXPECT_EQ(list.state().selectedIndex(), 0) << "an edit selects the best match";
  // "end" goes to the last match, not the last line: four lines match "a", hence index 3.
  type(list, {"down", "end"});
  EXPECT_EQ(list.state().selectedIndex(), 3);
  type(list, {"home"});
  EXPECT_EQ(list.state().selectedIndex(), 0);

  // "j" and "k" are move keys of the list, and letters: a live filter types them.
  type(list, {"down", "j"});
  EXPECT_EQ(list.state().filterText(), "aj");
  EXPECT_EQ(list.state().visibleCount(), 0);
  // From "aj", backspace leaves "a", the cursor moves to the front, and "b" goes in before the
  // "a". The cursor then stands at 1, which is where the "q" typed below lands.
  type(list, {"backspace", "left", "ctrl+a", "b"});
  EXPECT_EQ(list.state().filterText(), "ba") << "the editing keys edit";
  EXPECT_EQ(visibleTexts(list), (std::vector<std::string>{"beta"}));

  // Nothing applies, cancels or quits but the interrupt.
  type(list, {"enter", "esc", "q", "tab"});
  EXPECT_EQ(list.state().filterState(), FilterState::filtering);
  EXPECT_EQ(list.state().filterText(), "bqa") << "q typed where the cursor stood";
  EXPECT_FALSE(testing::yieldsQuit(list.update(key("esc"))));
  // The interrupt quits although keys.quit is disabled, as the loop below checks, so it can't
  // depend on that binding.
  EXPECT_TRUE(testing::yieldsQuit(list.update(key("ctrl+c"))));
  const ListKeyMap& keys = list.keys();
  for (const KeyBinding* off :
       {&keys.startFilter, &keys.removeFilter, &keys.cancelFilter, &keys.applyFilter, &keys.quit}) {
    EXPECT_FALSE(off->isEnabled()) << off->helpDescription;
  }
  EXPECT_TRUE(keys.moveDown.isEnabled());
}

TEST(LiveFilter, RowsStayMarkedAndUndimmedWithTheirMatches) {
  const RecordingDelegate delegate;
  ListView list = livePicker(delegate);
  (void)list.appendLines(kLines);
  // Moves from "alpha" to "beta", so the check on selected also shows that the mark follows the
  // selection.
  type(list, {"down"});
  // Drops whatever was recorded so far, so the size checked next counts the rows of one view.
  delegate.seen->clear();
  (void)list.view(kPlain);
  ASSERT_EQ(delegate.seen->size(), 5U);
  for (const auto& row : *delegate.seen) {
    EXPECT_FALSE(row.dimmed) << row.text << ": an empty live filter dims nothing";
    EXPECT_EQ(row.selected, row.text == "beta") << row.text;
  }

  type(list, {"t"});
  delegate.seen->clear();
  (void)list.view(kPlain);
  // The edit put the selection back to the first match, which is why row 0 is expected to be
  // marked. One typed letter gives one matched offset per row.
  ASSERT_EQ(delegate.seen->size(), 2U);  // beta, delta
  EXPECT_TRUE((*delegate.seen)[0].selected);
  for (const auto& row : *delegate.seen) EXPECT_EQ(row.matched, 1U) << row.text;

  // The same list filtering on "/" dims an empty filter and marks no row.
  const RecordingDelegate onKeyDelegate;
  ListView onKey(ItemSequence{}.appended(kLines), onKeyDelegate, 40, 10);
  type(onKey, {"/"});
  onKeyDelegate.seen->clear();
  (void)onKey.view(kPlain);
  // Without this the loop would pass on an empty record, having checked nothing.
  ASSERT_FALSE(onKeyDelegate.seen->empty());
  for (const auto& row : *onKeyDelegate.seen) {
    EXPECT_TRUE(row.dimmed);
    EXPECT_FALSE(row.selected);
  }
}

TEST(LiveFilter, ShowsTheSpinnerBeforeThePrompt) {
  ListView list = livePicker();
  EXPECT_EQ(lines(list.view(kPlain))[2].substr(0, 10), "  No lines") << "no lines yet, rather than no match";
  type(list, {"x"});
  EXPECT_EQ(lines(list.view(kPlain))[2].substr(0, 10), "  No lines");
  // Empties the filter before the lines arrive, so they count as matches at once and no result has
  // to be delivered before the view.
  type(list, {"backspace"});
  (void)list.appendLines(kLines);
  const std::vector<std::string> plain = lines(list.view(kPlain));
  EXPECT_EQ(plain[0].substr(0, 10), "  Filter: ");
  (void)list.startSpinner();
  const std::vector<std::string> spinning = lines(list.view(kPlain));
  EXPECT_EQ(spinning[0].substr(0, 10), "| Filter: ");
  EXPECT_EQ(spinning[0].size(), plain[0].size()) << "the frame takes the padding's first column";
  // The status bar still shows its count, in the noun given to setItemNames, while the spinner
  // runs in the prompt line.
  EXPECT_EQ(spinning[2].substr(0, 9), "  5 lines");
}

TEST(LiveFilter, BackToFilteringOnKeyResetsTheFilter) {
  ListView list = livePicker();
  (void)list.appendLines(kLines);
  type(list, {"a"});
  // The returned effect is empty: the reset is complete on return, with nothing to deliver before
  // the state is read.
  EXPECT_FALSE(list.setFilterMode(FilterMode::onKey));
  EXPECT_EQ(list.state().filterState(), FilterState::unfiltered);
  EXPECT_EQ(list.state().filterText(), "");
  type(list, {"j"});
  EXPECT_EQ(list.state().selectedIndex(), 1) << "j moves again";
}

TEST(ListFilterText, IsSetAsIfTyped) {
  ListView list(ItemSequence{}.appended(kLines), DefaultDelegate{}, 40, 20);
  // ESC is dropped and the newline becomes a space, while the printable "[31m" stays. That leaves
  // seven characters, so the cursor at 7 is at the end of the text.
  deliver(list, list.setFilterText("ph\x1b[31m\n"));
  EXPECT_EQ(list.state().filterState(), FilterState::filtering) << "a filter started";
  EXPECT_EQ(list.state().filterText(), "ph[31m ") << "sanitised as typed text is";
  EXPECT_EQ(list.filterInput().cursor(), 7U);
  // Replaces the earlier text rather than adding to it. Only "alpha" has a "p" followed later by
  // an "h".
  deliver(list, list.setFilterText("ph"));
  EXPECT_EQ(visibleTexts(list), (std::vector<std::string>{"alpha"}));
  EXPECT_TRUE(list.keys().applyFilter.isEnabled());
  // The 100 characters must exceed maxFilterLength for this to exercise the cut; raise the count
  // if the limit grows.
  deliver(list, list.setFilterText(std::string(100, 'x')));
  EXPECT_EQ(list.state().filterText(), std::string(ListView::maxFilterLength, 'x'));
}

TEST(ListSettleFilter, BringsTheMatchesUpToTheTextAtOnce) {
  ListView list = livePicker();
  (void)list.appendLines(kLines);
  // Calls update() directly to keep the effect undelivered, which holds the list between the new
  // text and its matches.
  const loop::Effect pending = list.update(key("l"));
  ASSERT_TRUE(pending) << "the rematch, not delivered";
  EXPECT_FALSE(list.state().matchesAreCurrent());
  EXPECT_EQ(list.state().visibleCount(), 5) << "still the matches of the empty text";
  (void)list.settleFilter();
  EXPECT_TRUE(list.state().matchesAreCurrent());
  EXPECT_EQ(visibleTexts(list), (std::vector<std::string>{"alpha", "delta", "epsilon"}));
  // A result arriving after settleFilter() must leave the matches as they are.
  deliver(list, pending);  // the late result, for the same text and lines
  EXPECT_EQ(visibleTexts(list), (std::vector<std::string>{"alpha", "delta", "epsilon"}));

  const std::vector<std::string_view> more{"lima"};
  const loop::Effect rematch = list.appendLines(more);
  EXPECT_TRUE(rematch) << "a text that is not empty is ranked off the update thread";
  EXPECT_FALSE(list.state().matchesAreCurrent()) << "new lines, old matches";
  (void)list.settleFilter();
  // "lima" was appended last but comes first, so the new line was ranked with the others and not
  // just added at the end.
  EXPECT_EQ(visibleTexts(list), (std::vector<std::string>{"lima", "alpha", "delta", "epsilon"}));
  EXPECT_FALSE(list.settleFilter()) << "nothing to do once current";
}

// Lines from outside may hold anything: a text alone is drawn with what a
// terminal would act on replaced, character for character, its matched
// characters underlined where they now stand.
TEST(DefaultDelegateTextAlone, IsShownFitForTheTerminal) {
  // A profile with colours makes the delegate emit escape sequences of its own, which the loop at
  // the end has to tell apart from those in the text.
  const style::Output colours{.profile = colour::Profile::trueColour, .darkBackground = true};
  DefaultDelegate delegate;
  delegate.showDescription = false;
  // Offsets count bytes: in the raw text "a" is 0, ESC 1, "[2J" 2 to 4 and "b" 5. U+FFFD takes
  // three bytes in UTF-8 where ESC took one, which moves "b" to 7.
  const std::vector<fuzzy::Offset> rawMatches{0, 5};    // "a", "b"
  const std::vector<fuzzy::Offset> shownMatches{0, 7};  // where they stand once ESC is three bytes
  const auto rowOf = [](std::string_view text, const std::vector<fuzzy::Offset>& matches) {
    return Row{.index = 1,
               .item = nullptr,
               .text = text,
               .selected = false,
               .dimmed = false,
               .matches = matches,
               .width = 40,
               .filterState = FilterState::filtering,
               .filterEmpty = false};
  };
  // The lone 0xFF is not valid UTF-8 and is expected to come out as U+FFFD, just like the ESC.
  const std::string raw = delegate.render(colours, rowOf("a\x1b[2Jb\xff", rawMatches)).text();
  const std::string shown = delegate.render(colours, rowOf("a\uFFFD[2Jb\uFFFD", shownMatches)).text();
  EXPECT_EQ(testing::visible(raw), testing::visible(shown));
  // Takes each ESC in the output up to the next "m" and allows only digits and semicolons between
  // "[" and "m". Had the text's own "ESC[2J" come through, the "J" would fail that check.
  for (std::size_t at = raw.find('\x1b'); at != std::string::npos; at = raw.find('\x1b', at + 1)) {
    const std::size_t end = raw.find('m', at);
    ASSERT_NE(end, std::string::npos);
    EXPECT_EQ(raw.substr(at, 2), "\x1b[") << "only colour and underline sequences reach the terminal";
    EXPECT_EQ(raw.substr(at + 2, end - at - 2).find_first_not_of("0123456789;"), std::string::npos)
        << testing::visible(raw);
  }
}

}  // namespace
}  // namespace vantor::list
