// The filter's two modes as strategies, and which keys are on, each a pure
// answer tested from its inputs alone: no list, no drawing.

#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

#include <vantor/list/filter_strategy.hpp>
#include <vantor/list/key_states.hpp>
#include <vantor/list/list_view.hpp>
#include <vantor/loop/message.hpp>

#include "list_test_support.hpp"

namespace vantor::list {
namespace {

using testing::key;
using First = FilterStep::First;

// The list's keys as a picker binds them (moves on keys that type nothing)
// or by default, switched as keyStates() switches them while a filter is
// typed in `mode`, the text `typed` or not.
struct Keys {
  // Held by value, so a case can switch and rebind its keys without touching those of another.
  ListKeyMap list = defaultListKeyMap();
  PaginatorKeyMap pages = defaultListPageKeys();
};

// Builds the bindings a strategy is given while a filter is typed. The strategy decides by
// matching a message against them, and a disabled binding matches nothing, so the outcome of a
// step depends on the switches set here as much as on the mode.
Keys keysWhileTyping(FilterMode mode, bool typed) {
  Keys k;
  // Three pages and some items, so that neither a lack of pages nor of items switches a key off;
  // what differs between the cases is the mode and whether a text is typed.
  const KeyStates on = keyStates({.state = FilterState::filtering,
                                  .mode = mode,
                                  .sections = {},
                                  .hasItems = true,
                                  .pageCount = 3,
                                  .filterTextEmpty = !typed,
                                  .fullHelpShown = false,
                                  .fullHelpBindingsOn = 0});
  // The pointers lead into `k`, so the loop switches the bindings that are returned and not copies
  // of them.
  for (KeyBinding* b : {&k.list.moveUp, &k.list.moveDown, &k.list.jumpToStart, &k.list.jumpToEnd}) {
    b->setEnabled(on.moves);
  }
  k.pages.previousPage.setEnabled(on.pages);
  k.pages.nextPage.setEnabled(on.pages);
  k.list.cancelFilter.setEnabled(on.cancelFilter);
  k.list.applyFilter.setEnabled(on.applyFilter);
  k.list.quit.setEnabled(on.quit);
  // setKeys() replaces the keys a binding had. A live filter takes moves and text at the same
  // time, so letters such as "j" must not stay bound to a move, or they could never be typed.
  if (mode == FilterMode::live) {
    k.list.moveUp.setKeys({"up", "ctrl+p"});
    k.list.moveDown.setKeys({"down", "ctrl+n"});
    k.list.jumpToStart.setKeys({"home"});
    k.list.jumpToEnd.setKeys({"end"});
    k.pages.previousPage.setKeys({"pgup"});
    k.pages.nextPage.setKeys({"pgdown"});
  }
  return k;
}

struct StepCase {
  const char* what;
  FilterMode mode;
  bool typed;       // a text is typed (so applying is on)
  const char* key;  // nullptr: a message that is no key
  // The expected answer: what the list does first, and whether the message then goes on to the row
  // delegate and to the text input.
  FilterStep step;
};

// GoogleTest finds this overload through the argument's namespace and prints the case's
// description instead of its raw bytes. It therefore has to stay in the same namespace as the
// type.
void PrintTo(const StepCase& c, std::ostream* os) { *os << c.what; }

class Strategies : public ::testing::TestWithParam<StepCase> {};

TEST_P(Strategies, SayWhatAMessageDoesWhileTheFilterIsTyped) {
  const StepCase& c = GetParam();
  const Keys k = keysWhileTyping(c.mode, c.typed);
  // A string message stands for whatever is no key press, such as the blink of the cursor. No
  // binding can match it, so only the mode decides where it goes.
  const loop::Message msg = c.key != nullptr ? loop::Message(key(c.key)) : loop::Message(std::string("tick"));
  const FilterStep got = filterStrategy(c.mode).step(msg, k.list, k.pages);
  // Compared field by field, so that a failure tells which part of the step is wrong.
  EXPECT_EQ(got.first, c.step.first) << c.what;
  EXPECT_EQ(got.toDelegate, c.step.toDelegate) << c.what;
  EXPECT_EQ(got.toInput, c.step.toInput) << c.what;
}

// The plain case: no binding matched, so the message is left to the text input alone.
constexpr FilterStep kEdit{.first = First::nothing, .toDelegate = false, .toInput = true};
// Cancelling and applying still pass the key on to the input; being acted on by the list does not
// use it up.
constexpr FilterStep kCancel{.first = First::cancel, .toDelegate = false, .toInput = true};
constexpr FilterStep kApply{.first = First::apply, .toDelegate = false, .toInput = true};
// The one step that keeps the key from the input: a key that moves the selection must not edit the
// text or move its cursor as well.
constexpr FilterStep kMove{.first = First::move, .toDelegate = false, .toInput = false};
// For messages that are no key in live mode, where the rows stay in use during typing and their
// delegate may wait for such a message.
constexpr FilterStep kBoth{.first = First::nothing, .toDelegate = true, .toInput = true};

// The same key may give different steps through the switches alone. Enter applies with a text
// typed, but with none its binding is off and the key falls through to the input. In live mode
// cancel and apply are off throughout, so esc and enter end as plain edits, while "down" moves
// there and applies in the other mode.
INSTANTIATE_TEST_SUITE_P(
    Modes, Strategies,
    ::testing::Values(
        StepCase{"onKey: esc cancels (and reaches the input, which ignores it)", FilterMode::onKey, false,
                 "esc", kCancel},
        StepCase{"onKey: enter applies a typed text", FilterMode::onKey, true, "enter", kApply},
        StepCase{"onKey: enter with nothing typed only reaches the input", FilterMode::onKey, false, "enter",
                 kEdit},
        StepCase{"onKey: down applies too", FilterMode::onKey, true, "down", kApply},
        StepCase{"onKey: q is typed", FilterMode::onKey, true, "q", kEdit},
        StepCase{"onKey: backspace edits", FilterMode::onKey, true, "backspace", kEdit},
        StepCase{"onKey: a blink reaches the input alone", FilterMode::onKey, true, nullptr, kEdit},
        StepCase{"live: down moves and types nothing", FilterMode::live, true, "down", kMove},
        StepCase{"live: pgdown turns the page", FilterMode::live, false, "pgdown", kMove},
        StepCase{"live: ctrl+n moves", FilterMode::live, false, "ctrl+n", kMove},
        StepCase{"live: j types, though it moves a browsed list", FilterMode::live, true, "j", kEdit},
        StepCase{"live: esc is the owner's; the input ignores it", FilterMode::live, true, "esc", kEdit},
        StepCase{"live: enter applies nothing", FilterMode::live, true, "enter", kEdit},
        StepCase{"live: left moves in the text", FilterMode::live, true, "left", kEdit},
        StepCase{"live: a message that is no key reaches the row too", FilterMode::live, true, nullptr,
                 kBoth}));

struct MarksCase {
  const char* what;
  FilterMode mode;
  // Whether the row is the one under the cursor. The mark expected in `marks` may still be off, as
  // the strategy decides whether that shows.
  bool selected;
  FilterState state;
  // Whether the filter text is empty, which tells a filter just opened from one being typed.
  bool textEmpty;
  RowMarks marks;
};

void PrintTo(const MarksCase& c, std::ostream* os) { *os << c.what; }

class Marks : public ::testing::TestWithParam<MarksCase> {};

TEST_P(Marks, OfARow) {
  const MarksCase& c = GetParam();
  // Compared as a whole, so both marks have to be right at once: a row that loses its selection
  // must not come out dimmed instead.
  EXPECT_EQ(filterStrategy(c.mode).marks(c.selected, c.state, c.textEmpty), c.marks) << c.what;
}

// With onKey the selection is hidden for as long as the state is filtering and comes back once the
// filter is applied; rows are dimmed only while filtering with an empty text. Live mode hides and
// dims nothing in the same states, since the list can be moved through while the text is typed.
INSTANTIATE_TEST_SUITE_P(Modes, Marks,
                         ::testing::Values(MarksCase{"browsing: the selection shows",
                                                     FilterMode::onKey,
                                                     true,
                                                     FilterState::unfiltered,
                                                     true,
                                                     {.selected = true, .dimmed = false}},
                                           MarksCase{"applied: the selection shows",
                                                     FilterMode::onKey,
                                                     true,
                                                     FilterState::filterApplied,
                                                     false,
                                                     {.selected = true, .dimmed = false}},
                                           MarksCase{"typing: no selection",
                                                     FilterMode::onKey,
                                                     true,
                                                     FilterState::filtering,
                                                     false,
                                                     {.selected = false, .dimmed = false}},
                                           MarksCase{"typing nothing yet: dimmed",
                                                     FilterMode::onKey,
                                                     false,
                                                     FilterState::filtering,
                                                     true,
                                                     {.selected = false, .dimmed = true}},
                                           MarksCase{"live: the selection always shows",
                                                     FilterMode::live,
                                                     true,
                                                     FilterState::filtering,
                                                     false,
                                                     {.selected = true, .dimmed = false}},
                                           MarksCase{"live with nothing typed: not dimmed",
                                                     FilterMode::live,
                                                     false,
                                                     FilterState::filtering,
                                                     true,
                                                     {.selected = false, .dimmed = false}}));

// The answers that depend on the mode alone, with no message or key involved. Asking each strategy
// for its mode() first makes sure that filterStrategy() hands out the one asked for.
TEST(Strategies, EditsAndResetsByMode) {
  EXPECT_EQ(filterStrategy(FilterMode::onKey).mode(), FilterMode::onKey);
  EXPECT_EQ(filterStrategy(FilterMode::live).mode(), FilterMode::live);
  EXPECT_FALSE(filterStrategy(FilterMode::onKey).selectsBestMatch());
  EXPECT_TRUE(filterStrategy(FilterMode::live).selectsBestMatch()) << "an edit selects the best match";
  // A reset leaves filtering in onKey mode. A live filter has no browsing state to fall back to,
  // so only its text goes.
  EXPECT_TRUE(filterStrategy(FilterMode::onKey).endsOnReset());
  EXPECT_FALSE(filterStrategy(FilterMode::live).endsOnReset()) << "a live filter is emptied, never closed";
}

// --- which keys are on ------------------------------------------------------------

struct StatesCase {
  const char* what;
  KeyStateInput input;
  KeyStates on;
};

void PrintTo(const StatesCase& c, std::ostream* os) { *os << c.what; }

class States : public ::testing::TestWithParam<StatesCase> {};

TEST_P(States, FollowTheStateTheSectionsAndTheMode) {
  const StatesCase& c = GetParam();
  // keyStates() works from its input alone, so a case needs no list and no order of calls; each
  // one is a complete row of a truth table.
  const KeyStates got = keyStates(c.input);
  // One check for each switch, so a failure names the key that is wrong. A switch added to
  // KeyStates needs its own line here, as it would otherwise go unchecked.
  EXPECT_EQ(got.moves, c.on.moves) << c.what;
  EXPECT_EQ(got.pages, c.on.pages) << c.what;
  EXPECT_EQ(got.startFilter, c.on.startFilter) << c.what;
  EXPECT_EQ(got.removeFilter, c.on.removeFilter) << c.what;
  EXPECT_EQ(got.cancelFilter, c.on.cancelFilter) << c.what;
  EXPECT_EQ(got.applyFilter, c.on.applyFilter) << c.what;
  EXPECT_EQ(got.quit, c.on.quit) << c.what;
  EXPECT_EQ(got.help, c.on.help) << c.what;
}

// The default sections, with filtering among them: the browsing cases that use them expect the key
// that starts a filter to be on.
constexpr ListSections kAll{};
// Only `filtering` is off. The filter section itself stays on, so the case shows that this one
// flag is enough to switch off the key that starts a filter.
constexpr ListSections kNoFiltering{
    .title = true, .filter = true, .filtering = false, .statusBar = true, .pagination = true, .help = true};

// The defaults at the end suit the cases that are not about sections or help: 12 bindings are
// plenty for the full help to be worth opening, and it is not shown yet.
KeyStateInput input(FilterState state, FilterMode mode, bool items, int pages, bool textEmpty,
                    ListSections sections = kAll, bool helpShown = false, int helpBindings = 12) {
  return {.state = state,
          .mode = mode,
          .sections = sections,
          .hasItems = items,
          .pageCount = pages,
          .filterTextEmpty = textEmpty,
          .fullHelpShown = helpShown,
          .fullHelpBindingsOn = helpBindings};
}

// Eight flags of one type in a row: swapping two still compiles. The order is that of the fields
// of KeyStates and of the checks in the test above, and the table below has to keep to it.
KeyStates on(bool moves, bool pages, bool start, bool remove, bool cancel, bool apply, bool quit, bool help) {
  return {.moves = moves,
          .pages = pages,
          .startFilter = start,
          .removeFilter = remove,
          .cancelFilter = cancel,
          .applyFilter = apply,
          .quit = quit,
          .help = help};
}

using S = FilterState;
using M = FilterMode;

// Read in pairs, the cases differ in one input. A second page switches the page keys on; no items
// take away the moves and the start of a filter; a typed text adds apply to cancel. While a filter
// is typed, quit and help are off in both modes, so that their keys can be typed. One binding is
// too few to offer the help, yet help already shown keeps its key even with 0, or it could not be
// closed again.
INSTANTIATE_TEST_SUITE_P(
    Keys, States,
    ::testing::Values(
        StatesCase{"browsing, two pages", input(S::unfiltered, M::onKey, true, 2, true),
                   on(true, true, true, false, false, false, true, true)},
        StatesCase{"browsing, one page", input(S::unfiltered, M::onKey, true, 1, true),
                   on(true, false, true, false, false, false, true, true)},
        StatesCase{"no items: no moves, no filter", input(S::unfiltered, M::onKey, false, 1, true),
                   on(false, false, false, false, false, false, true, true)},
        StatesCase{"filtering switched off by the sections",
                   input(S::unfiltered, M::onKey, true, 1, true, kNoFiltering),
                   on(true, false, false, false, false, false, true, true)},
        StatesCase{"applied: esc clears", input(S::filterApplied, M::onKey, true, 2, false),
                   on(true, true, true, true, false, false, true, true)},
        StatesCase{"typing nothing yet: cancel alone", input(S::filtering, M::onKey, true, 2, true),
                   on(false, false, false, false, true, false, false, false)},
        StatesCase{"typing a text: cancel and apply", input(S::filtering, M::onKey, true, 2, false),
                   on(false, false, false, false, true, true, false, false)},
        StatesCase{"live: moves and pages while typed", input(S::filtering, M::live, true, 2, false),
                   on(true, true, false, false, false, false, false, false)},
        StatesCase{"live without lines: nothing but the interrupt",
                   input(S::filtering, M::live, false, 1, true),
                   on(false, false, false, false, false, false, false, false)},
        StatesCase{"help with one binding to show is not worth it",
                   input(S::unfiltered, M::onKey, true, 1, true, kAll, false, 1),
                   on(true, false, true, false, false, false, true, false)},
        StatesCase{"help shown stays closable", input(S::unfiltered, M::onKey, true, 1, true, kAll, true, 0),
                   on(true, false, true, false, false, false, true, true)}));

}  // namespace
}  // namespace vantor::list
