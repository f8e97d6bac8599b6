#pragma once
// The filter's states, in a header of their own so that what only names
// them (a row, a selection) needs none of the list's state.

namespace vantor::list {

enum class FilterState { unfiltered, filtering, filterApplied };

// How a filter is typed.
//   onKey  (the default) startFilter ("/") opens the filter input; its
//          accept keys apply the filter, esc cancels it.
//   live   the list is always filtering, as a picker is: a key that types a
//          character edits the filter, the move, page and jump keys move
//          the selection, any other key edits the filter too (backspace,
//          left, ctrl+w ...). An edit puts the selection on the best match.
//          The selected row stays marked and no row is dimmed. No key
//          applies, cancels or quits: what enter and esc do is the owner's
//          (ctrl+c, the interrupt, still quits).
enum class FilterMode { onKey, live };

}  // namespace vantor::list
