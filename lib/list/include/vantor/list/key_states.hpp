#pragma once
// Which of a list's keys are on, as one function of its state, its
// sections and the way its filter is typed: the list applies the answer to
// its bindings whenever one of those changes.

#include <vantor/list/filter_strategy.hpp>
#include <vantor/list/list_layout.hpp>

namespace vantor::list {

struct KeyStateInput {
  FilterState state = FilterState::unfiltered;
  FilterMode mode = FilterMode::onKey;
  ListSections sections;
  bool hasItems = false;
  int pageCount = 1;
  bool filterTextEmpty = true;
  bool fullHelpShown = false;
  // The bindings the full help would show, besides the help's own keys,
  // that are on (the list's, the delegate's, the owner's): the full help is
  // worth opening when it shows more than one.
  int fullHelpBindingsOn = 0;
};

struct KeyStates {
  bool moves = false;  // moveUp, moveDown, jumpToStart, jumpToEnd
  bool pages = false;  // the paginator's previousPage and nextPage
  bool startFilter = false;
  bool removeFilter = false;
  bool cancelFilter = false;
  bool applyFilter = false;
  bool quit = false;
  bool help = false;  // the help's openFullHelp and hideFullHelp
  friend bool operator==(const KeyStates&, const KeyStates&) = default;
};

// While a filter is typed only cancel and apply (a text to apply) are on,
// or, live, the moves and pages; otherwise the moves with items, the pages
// with more than one, filtering with items when the sections allow it,
// clearing an applied filter, quit, and the help when worth it. The
// interrupt is always on and not among them.
KeyStates keyStates(const KeyStateInput& input);

}  // namespace vantor::list
