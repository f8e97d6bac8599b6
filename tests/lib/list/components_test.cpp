// The list's components on their own, without a ListView: the spinner, the
// paginator, the help and the status message.

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <string>
#include <vector>

#include <vantor/list/help.hpp>
#include <vantor/list/paginator.hpp>
#include <vantor/list/spinner.hpp>
#include <vantor/list/status_message.hpp>
#include <vantor/loop/message.hpp>
#include <vantor/text/text.hpp>

#include "list_test_support.hpp"

namespace vantor::list {
namespace {

using testing::key;
using testing::runEffect;
using testing::visible;

// The output most texts are compared through: the drawn text comes out without escape sequences,
// so an expected string can be written as it reads. The next one keeps them, foreground "1"
// becoming \x1b[31m.
const style::Output plain{};
const style::Output ansi16{.profile = colour::Profile::ansi16, .darkBackground = true};

// --- spinner --------------------------------------------------------------------

// Fires the timer by hand, as the loop would when it runs out.
SpinnerTick fire(const loop::Effect& effect) {
  // Uses EXPECT rather than ASSERT throughout, since an ASSERT can only leave a function that
  // returns void. When the effect yields nothing, or something that is no SpinnerTick, the test is
  // marked failed and a default tick goes back, so a null pointer is not followed.
  const auto messages = runEffect(effect);
  EXPECT_EQ(messages.size(), 1U);
  const auto* tick = messages.empty() ? nullptr : messages[0].as<SpinnerTick>();
  EXPECT_NE(tick, nullptr);
  return tick != nullptr ? *tick : SpinnerTick{};
}

// Drives the spinner by hand through its cycle: start() gives a message, update() takes the tick
// in it, turns one frame and gives the effect that brings the next tick. Each effect has to be
// fired and fed back or the chain ends.
TEST(Spinner, TurnsOneFramePerTickAndStepsAsTimersOfItsInterval) {
  Spinner spinner(SpinnerOptions{.frames = {"a", "b", "c"}, .interval = std::chrono::milliseconds(40)});
  EXPECT_FALSE(spinner.running());
  EXPECT_EQ(spinner.view(plain), "a");

  const loop::Effect first = spinner.start();
  ASSERT_EQ(first.kind(), loop::Effect::Kind::message) << "the first tick comes at once";
  EXPECT_TRUE(spinner.running());
  // Only the first tick is an immediate message. From here on update() answers with timers, and
  // the 40 ms set in the options is the delay each one should carry.
  loop::Effect step = spinner.update(fire(first));
  EXPECT_EQ(spinner.view(plain), "b");
  ASSERT_EQ(step.kind(), loop::Effect::Kind::timer);
  EXPECT_EQ(step.delay(), std::chrono::milliseconds(40));

  step = spinner.update(fire(step));
  EXPECT_EQ(spinner.frameText(), "c");
  step = spinner.update(fire(step));
  EXPECT_EQ(spinner.frameText(), "a") << "after the last frame, the first";

  // Stopped: the tick on its way turns it once more and no step follows.
  spinner.stop();
  // The step fired here was made before stop(), as a timer already running in the loop would be.
  // Its tick still turns "a" into "b", but the effect given back is empty, and that ends the
  // chain.
  EXPECT_FALSE(spinner.update(fire(step)));
  EXPECT_EQ(spinner.frameText(), "b");
}

// Two spinners may live in one program and both see every tick, so a tick carries the spinner's id
// and a sequence number. Without the check on them, a replayed or foreign tick would turn the
// frame too early and start a second chain of timers.
TEST(Spinner, TakesOnlyItsOwnNewestTicks) {
  Spinner spinner;
  const Spinner other;
  EXPECT_NE(spinner.id(), other.id());
  // Read from the inside out: start, take the first tick, then fire the timer that comes of it.
  // The tick of that first timer has sequence 1.
  const SpinnerTick stepTick = fire(spinner.update(fire(spinner.start())));
  ASSERT_EQ(stepTick.sequence, 1);
  // Taking the tick uses it up. The very same tick, given again below, is now one step behind and
  // has to be refused.
  const loop::Effect next = spinner.update(stepTick);
  ASSERT_TRUE(next);
  // Remembered so that the three refused messages can be shown to leave the frame alone, besides
  // giving no effect. The foreign tick has sequence 2, one past the tick just taken, so that its
  // id is what sets it apart.
  const int frame = spinner.frame();
  EXPECT_FALSE(spinner.update(stepTick)) << "a tick of an older step";
  EXPECT_FALSE(spinner.update(SpinnerTick{.time = {}, .id = other.id(), .sequence = 2})) << "another's";
  EXPECT_FALSE(spinner.update(key("j"))) << "not a tick at all";
  EXPECT_EQ(spinner.frame(), frame);
  // The genuine next tick is still taken after the refusals, so they have not broken the chain.
  EXPECT_TRUE(spinner.update(fire(next)));
}

TEST(Spinner, DrawsItsFrameInItsStyle) {
  Spinner spinner(SpinnerOptions{.style = style::Style().foreground("1")});
  EXPECT_EQ(visible(spinner.view(ansi16)), visible("\x1b[31m|\x1b[0m"));
  EXPECT_EQ(spinner.view(plain), "|");
}

// --- paginator ------------------------------------------------------------------

struct PageCase {
  // `pages` and `lastPageItems` are the expected results. 24 items at 5 a page make 5 pages, with
  // 24 - 4 * 5 = 4 on the last.
  int items, perPage, pages, lastPageItems;
};

class PaginatorPages : public ::testing::TestWithParam<PageCase> {};

TEST_P(PaginatorPages, CountsPagesAndTheItemsOnThem) {
  const PageCase& c = GetParam();
  Paginator p;
  // The page size is set first because setTotalPages() takes the number of items, not of pages,
  // and works the page count out from the size.
  p.setPerPage(c.perPage);
  p.setTotalPages(c.items);
  EXPECT_EQ(p.totalPages(), c.pages);
  EXPECT_TRUE(p.onFirstPage());
  // Two steps more than there are pages, so the end is run into whatever the size: with 5 pages, 7
  // calls must leave the zero-based page at 4. The loop back down does the same at page 0.
  for (int i = 0; i < c.pages + 2; ++i) p.nextPage();
  EXPECT_EQ(p.page(), c.pages - 1) << "no wrap-around";
  EXPECT_TRUE(p.onLastPage());
  EXPECT_EQ(p.itemsOnPage(c.items), c.lastPageItems);
  // The bounds are half open, so their difference is the number of items on the page, and 0 for an
  // empty list.
  const auto [first, end] = p.sliceBounds(c.items);
  EXPECT_EQ(end - first, c.lastPageItems);
  for (int i = 0; i < c.pages + 2; ++i) p.previousPage();
  EXPECT_EQ(p.page(), 0);
}

// The edges: a count that divides evenly gets a full last page and not an empty one after it, no
// items still make one page, and a page size of 0 counts as 1, so 3 items make 3 pages.
INSTANTIATE_TEST_SUITE_P(Sizes, PaginatorPages,
                         ::testing::Values(PageCase{24, 5, 5, 4}, PageCase{25, 5, 5, 5}, PageCase{0, 5, 1, 0},
                                           PageCase{1, 5, 1, 1}, PageCase{3, 0, 3, 1}));

TEST(Paginator, LineShowsDotsOrPageNumbers) {
  Paginator p(PaginatorStyles{.activeDot = style::Style().foreground("1"),
                              .inactiveDot = style::Style().foreground("2"),
                              .pageNumbers = style::Style().foreground("3")});
  // One item a page makes the item counts given below equal to the page counts.
  p.setPerPage(1);
  p.setTotalPages(1);
  EXPECT_EQ(p.view(ansi16, 80), "") << "one page: an empty line";
  p.setTotalPages(3);
  p.nextPage();
  // Each dot takes one column, so three pages just fit in 3. At a width of 2 the line falls back
  // to numbers, where the zero-based page 1 is written as 2.
  EXPECT_EQ(visible(p.view(ansi16, 3)),
            visible("\x1b[32m\u2022\x1b[0m\x1b[31m\u2022\x1b[0m\x1b[32m\u2022\x1b[0m"));
  EXPECT_EQ(visible(p.view(ansi16, 2)), visible("\x1b[33m2/3\x1b[0m")) << "dots wider than the width";
}

TEST(Paginator, UpdateTakesItsPageKeys) {
  Paginator p;
  p.setTotalPages(3);
  // Three presses on three pages: the page goes from 0 to 2 and stays there, as the last page is
  // not passed.
  for (const char* k : {"right", "l", "pgdown"}) (void)p.update(key(k));
  EXPECT_EQ(p.page(), 2);
  (void)p.update(key("h"));
  EXPECT_EQ(p.page(), 1);
  (void)p.update(key("j"));
  EXPECT_EQ(p.page(), 1);
  // keys() hands out the paginator's own bindings, so switching one off here changes what its next
  // update() matches.
  p.keys().nextPage.setEnabled(false);
  (void)p.update(key("l"));
  EXPECT_EQ(p.page(), 1) << "a key switched off";
}

// --- help -----------------------------------------------------------------------

struct GroceryKeys : HelpKeyMap {
  // The first argument lists the keys that match; the other two are only the texts the help shows
  // for them.
  KeyBinding up = newKeyBinding({"k"}, "k", "up");
  KeyBinding down = newKeyBinding({"j"}, "j", "down");
  KeyBinding quit = newKeyBinding({"q"}, "q", "quit");
  // Bindings are returned as copies made at the call, so one switched off beforehand shows up as
  // disabled in the help drawn afterwards.
  [[nodiscard]] std::vector<KeyBinding> shortHelp() const override { return {up, down, quit}; }
  [[nodiscard]] std::vector<std::vector<KeyBinding>> fullHelp() const override {
    return {{up, down}, {quit}};
  }
};

struct ShortCase {
  const char* what;
  // A width of 0 means no limit.
  int width;
  std::string expected;
};

class HelpShortLine : public ::testing::TestWithParam<ShortCase> {};

// "k up • j down • q quit" is 22 columns.
TEST_P(HelpShortLine, CutsBeforeAnEntryThatDoesNotFit) {
  const ShortCase& c = GetParam();
  Help help(HelpOptions{.width = c.width});
  EXPECT_EQ(help.view(plain, GroceryKeys{}), c.expected) << c.what;
}

// The entries take 4, 6 and 6 columns and each separator 3. At 21 the third entry is left out, and
// the 13 columns before it leave room for the blank and the ellipsis. At 15 those two would end
// exactly at the width, and the ellipsis is left out: filling the last column does not count as
// fitting for it, though it does for an entry.
INSTANTIATE_TEST_SUITE_P(
    Widths, HelpShortLine,
    ::testing::Values(ShortCase{"no limit", 0, "k up \u2022 j down \u2022 q quit"},
                      ShortCase{"exactly wide enough", 22, "k up \u2022 j down \u2022 q quit"},
                      ShortCase{"one short: the ellipsis", 21, "k up \u2022 j down \u2026"},
                      ShortCase{"no room for the ellipsis", 15, "k up \u2022 j down"},
                      ShortCase{"room for the first only", 10, "k up \u2026"}));

// A disabled binding goes together with its separator, so "up" is followed by a single bullet and
// then "q". The blank between key and description carries no style, while the blanks around the
// bullet belong to the separator's.
TEST(Help, LeavesOutDisabledBindingsAndStylesEachPart) {
  GroceryKeys keys;
  keys.down.setEnabled(false);
  Help help(HelpOptions{.styles = {.key = style::Style().foreground("1"),
                                   .description = style::Style().foreground("2"),
                                   .separator = style::Style().foreground("3")}});
  EXPECT_EQ(
      visible(help.view(ansi16, keys)),
      visible(
          "\x1b[31mk\x1b[0m \x1b[32mup\x1b[0m\x1b[33m \u2022 \x1b[0m\x1b[31mq\x1b[0m \x1b[32mquit\x1b[0m"));
}

// The short line a frame takes is kept; whatever it is made from changes,
// the line given after the change is the one drawn afresh, and one that
// flips back is the line of before.
TEST(Help, AKeptShortLineFollowsEveryChangeOfWhatItIsMadeFrom) {
  struct Change {
    const char* what;
    // Gets everything the line is made from, so that each entry below can change just one of them.
    std::function<void(Help&, std::vector<KeyBinding>&, style::Output&)> apply;
    bool ofTheBindings = false;  // put back by giving the bindings of before
  };
  const HelpStyles coloured{.key = style::Style().foreground("1"),
                            .description = style::Style().foreground("2"),
                            .separator = style::Style().foreground("3")};
  // Every change has to alter the drawn text, not only the state. The starting line is 22 columns
  // without a limit, so widths of 12 and 15 both cut it, to one entry and to two.
  const std::vector<Change> changes = {
      {"a binding switched off", [](Help&, auto& b, auto&) { b[1].setEnabled(false); }, true},
      {"a description", [](Help&, auto& b, auto&) { b[0].setHelp("k", "upwards"); }, true},
      {"a key's text", [](Help&, auto& b, auto&) { b[2].setHelp("ctrl+q", "quit"); }, true},
      {"one binding fewer", [](Help&, auto& b, auto&) { b.pop_back(); }, true},
      {"the width", [](Help& h, auto&, auto&) { h.setWidth(12); }},
      {"the width from a window size",
       [](Help& h, auto&, auto&) { (void)h.update(loop::WindowSizeEvent{.width = 15, .height = 5}); }},
      {"the output", [](Help&, auto&, style::Output& o) { o = plain; }},
      {"the styles", [](Help& h, auto&, auto&) { h.setStyles({.key = style::Style().bold(true)}); }},
  };
  for (const Change& change : changes) {
    SCOPED_TRACE(change.what);
    std::vector<KeyBinding> bindings = {newKeyBinding({"k"}, "k", "up"), newKeyBinding({"j"}, "j", "down"),
                                        newKeyBinding({"q"}, "q", "quit")};
    // A new Help for each change, so that no line kept during an earlier one can answer for this
    // one.
    Help help(HelpOptions{.styles = coloured});
    style::Output output = ansi16;
    // Draws the line with shortHelpView() and holds shortHelpLine() against it twice: the first
    // call may have to draw, the second may answer with what was kept. Captures by reference, so
    // it sees the changes made between its calls.
    const auto line = [&] {
      std::vector<const KeyBinding*> pointers;
      // Collected anew on each call, since the bindings are changed, shortened and assigned to in
      // between.
      for (const KeyBinding& b : bindings) pointers.push_back(&b);
      std::string fresh = help.shortHelpView(output, pointers).text();
      EXPECT_EQ(visible(help.shortHelpLine(output, pointers).text()), visible(fresh));
      EXPECT_EQ(visible(help.shortHelpLine(output, pointers).text()), visible(fresh)) << "asked again";
      return fresh;
    };
    const std::string before = line();
    // Copied before the change is applied, as the change works on the vector itself.
    const std::vector<KeyBinding> kept = bindings;
    change.apply(help, bindings, output);
    // If a change altered nothing visible, a stale line would equal the fresh one and the
    // comparison in line() would prove nothing.
    EXPECT_NE(line(), before) << "the change shows";
    if (change.ofTheBindings) {
      bindings = kept;  // and back: the line of before, kept
      EXPECT_EQ(line(), before);
    }
  }
}

TEST(Help, FullHelpSetsColumnsSideBySideAndDropsWhatDoesNotFit) {
  Help help(HelpOptions{.showAll = true});
  const GroceryKeys keys;
  // "k up  " over "j down", four blanks, "q quit": 6 + 4 + 6 columns.
  EXPECT_EQ(help.view(plain, keys), "k up      q quit\nj down          ");
  // The first column and the separator take 6 + 4 = 10 columns; the 6 of "q quit" would make 16,
  // one too many.
  help.setWidth(15);
  // The separator fits and stays; the column after it does not.
  EXPECT_EQ(help.view(plain, keys), "k up      \nj down    ");
  help.setShowAll(false);
  EXPECT_EQ(help.view(plain, keys), "k up \u2022 j down");
}

// The full help's height is its tallest column that fits, worked out
// without drawing it, as the list's layout asks.
TEST(Help, FullHelpHeightIsTheTallestColumnShown) {
  Help help(HelpOptions{.showAll = true});
  const std::vector<std::vector<KeyBinding>> columns = {
      {newKeyBinding({"k"}, "k", "up")},
      {newKeyBinding({"a"}, "a", "one"), newKeyBinding({"b"}, "b", "two"),
       newKeyBinding({"c"}, "c", "three")}};
  // With no width set both columns show, and the second, with three bindings, decides.
  EXPECT_EQ(help.fullHelpHeight(columns), 3);
  // The drawn help agrees with the rule on other keys: GroceryKeys has columns of two and one.
  EXPECT_EQ(static_cast<int>(help.draw(plain, GroceryKeys{}).height()), 2);
  // 4 + 4 = 8 columns are within 9. The taller column is dropped, so it must not count towards the
  // height either, or the layout would reserve lines that stay blank.
  help.setWidth(9);  // "k up" and the separator fit, the second column does not
  EXPECT_EQ(help.fullHelpHeight(columns), 1);
  EXPECT_EQ(help.fullHelpView(plain, columns).text(), "k up    ");
  EXPECT_EQ(help.fullHelpHeight({}), 1) << "nothing shown is one empty line";
}

TEST(Help, ItsKeysSwitchTheFullHelp) {
  Help help;
  (void)help.update(key("?"));
  EXPECT_TRUE(help.showAll());
  (void)help.update(key("?"));
  EXPECT_FALSE(help.showAll());
  // Both bindings go off, since "?" opens the full help when it is hidden and hides it when it is
  // shown.
  help.keys().openFullHelp.setEnabled(false);
  help.keys().hideFullHelp.setEnabled(false);
  (void)help.update(key("?"));
  EXPECT_FALSE(help.showAll()) << "switched off";
  (void)help.update(key("j"));
  EXPECT_FALSE(help.showAll());
}

TEST(Help, WindowSizeSetsItsWidth) {
  Help help;
  (void)help.update(loop::WindowSizeEvent{.width = 42, .height = 10});
  EXPECT_EQ(help.width(), 42);
  (void)help.update(key("j"));
  EXPECT_EQ(help.width(), 42);
}

// --- status message ---------------------------------------------------------------

TEST(StatusMessage, LivesOneLifetimeAndANewerOneOutlivesTheOlderTimer) {
  StatusMessage status(std::chrono::milliseconds(300));
  const loop::Effect first = status.post("first");
  ASSERT_EQ(first.kind(), loop::Effect::Kind::timer);
  EXPECT_EQ(first.delay(), std::chrono::milliseconds(300));
  EXPECT_EQ(status.view(plain), "first");

  const loop::Effect second = status.post("second");
  // Posting cancels the timer of the message it replaces. A timeout may already be on its way by
  // then, so the generation is checked as well: number 1 belongs to "first" and must not hide
  // "second".
  EXPECT_TRUE(first.timer().cancelled());
  (void)status.update(StatusTimeout{.generation = 1});  // the first one's, already on its way
  EXPECT_EQ(status.text(), "second");
  // Running the second timer yields its own timeout, whose generation is the current one, so this
  // time the message goes.
  const auto yielded = runEffect(second);
  ASSERT_EQ(yielded.size(), 1U);
  (void)status.update(yielded[0]);
  EXPECT_FALSE(status.shown());

  const loop::Effect third = status.post("third");
  status.hide();
  // Hiding by hand cancels the timer too, and a cancelled timer yields no message when it is run.
  EXPECT_TRUE(third.timer().cancelled());
  EXPECT_TRUE(runEffect(third).empty());
}

}  // namespace
}  // namespace vantor::list
