#pragma once
/// @file
/// Which of a list's keys are on, as one function of its state, its
/// sections and the way its filter is typed: the list applies the answer to
/// its bindings whenever one of those changes.

#include <vantor/list/filter_strategy.hpp>
#include <vantor/list/list_layout.hpp>

namespace vantor::list {

/// What the key states follow.
struct KeyStateInput {
  FilterState state = FilterState::unfiltered;  ///< The filter's state.
  FilterMode mode = FilterMode::onKey;          ///< How the filter is typed.
  ListSections sections;                        ///< Which sections show.
  bool hasItems = false;                        ///< Whether anything is listed.
  int pageCount = 1;                            ///< The pages the rows take.
  bool filterTextEmpty = true;                  ///< Whether the filter text is empty.
  bool fullHelpShown = false;                   ///< Whether the full help shows.
  /// The bindings the full help would show, besides the help's own keys,
  /// that are on (the list's, the delegate's, the owner's): the full help is
  /// worth opening when it shows more than one.
  int fullHelpBindingsOn = 0;
};

/// Which of a list's keys are on.
struct KeyStates {
  bool moves = false;         ///< moveUp, moveDown, jumpToStart, jumpToEnd
  bool pages = false;         ///< the paginator's previousPage and nextPage
  bool startFilter = false;   ///< startFilter ("/").
  bool removeFilter = false;  ///< removeFilter (esc, an applied filter).
  bool cancelFilter = false;  ///< cancelFilter (esc, while typing).
  bool applyFilter = false;   ///< applyFilter (enter, while typing).
  bool quit = false;          ///< quit.
  bool help = false;          ///< the help's openFullHelp and hideFullHelp
  friend bool operator==(const KeyStates&, const KeyStates&) = default;
};

/// While a filter is typed only cancel and apply (a text to apply) are on,
/// or, live, the moves and pages; otherwise the moves with items, the pages
/// with more than one, filtering with items when the sections allow it,
/// clearing an applied filter, quit, and the help when worth it. The
/// interrupt is always on and not among them.
KeyStates keyStates(const KeyStateInput& input);

}  // namespace vantor::list
