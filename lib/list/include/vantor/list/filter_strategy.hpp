#pragma once
/// @file
/// The filter's states, and the two ways a filter is typed (FilterMode) as
/// two small strategies: what a message does while the filter is typed, what
/// an edit and a reset do, and how the rows are marked. The list asks its
/// mode's strategy and does what it says; which keys are on is keyStates()
/// (key_states.hpp). A header of its own, small, so that what only names the
/// states (a row, a selection) needs none of the list's state.

namespace vantor::loop {
class Message;
}  // namespace vantor::loop

namespace vantor::list {

/// Where a list's filter stands: none, being typed, or applied.
enum class FilterState { unfiltered, filtering, filterApplied };

/// How a filter is typed.
///   onKey  (the default) startFilter ("/") opens the filter input; its
///          accept keys apply the filter, esc cancels it.
///   live   the list is always filtering, as a picker is: a key that types a
///          character edits the filter, the move, page and jump keys move
///          the selection, any other key edits the filter too (backspace,
///          left, ctrl+w ...). An edit puts the selection on the best match.
///          The selected row stays marked and no row is dimmed. No key
///          applies, cancels or quits: what enter and esc do is the owner's
///          (ctrl+c, the interrupt, still quits).
enum class FilterMode { onKey, live };

struct ListKeyMap;
struct PaginatorKeyMap;

/// What a message does while the filter is typed, in this order: first one
/// of the list's own actions, then the row delegate, then the filter input.
struct FilterStep {
  /// The list's own action first: none, cancel the filter, apply it, or move the selection.
  enum class First { nothing, cancel, apply, move };
  First first = First::nothing;  ///< The list's own action.
  bool toDelegate = false;       ///< the message reaches the row delegate
  bool toInput = true;           ///< the message reaches the filter input
  friend bool operator==(const FilterStep&, const FilterStep&) = default;
};

/// How the row a filter's state gives is marked.
struct RowMarks {
  bool selected = false;  ///< the selected row drawn as selected
  bool dimmed = false;    ///< The row drawn dimmed.
  friend bool operator==(const RowMarks&, const RowMarks&) = default;
};

/// One way of typing a filter: see the file's description.
class FilterStrategy {
 public:
  virtual ~FilterStrategy() = default;
  [[nodiscard]] virtual FilterMode mode() const = 0;  ///< The mode it is the strategy of.
  /// What `msg` does while the filter is typed, with the list's keys and
  /// page keys as they are switched now.
  [[nodiscard]] virtual FilterStep step(const loop::Message& msg, const ListKeyMap& keys,
                                        const PaginatorKeyMap& pages) const = 0;
  /// After an edit of the text: whether the selection goes to the best match.
  [[nodiscard]] virtual bool selectsBestMatch() const = 0;
  /// Whether resetting the filter ends it (else it is only emptied and the
  /// filter is still typed).
  [[nodiscard]] virtual bool endsOnReset() const = 0;
  /// How a row is marked: `isSelected`, in a list whose filter is in
  /// `state` with a text that is empty or not.
  [[nodiscard]] virtual RowMarks marks(bool isSelected, FilterState state, bool textEmpty) const = 0;

 protected:
  FilterStrategy() = default;
  FilterStrategy(const FilterStrategy&) = default;             ///< Copied only by a derived strategy.
  FilterStrategy& operator=(const FilterStrategy&) = default;  ///< Copied only by a derived strategy.
  FilterStrategy(FilterStrategy&&) = default;                  ///< Moved only by a derived strategy.
  FilterStrategy& operator=(FilterStrategy&&) = default;       ///< Moved only by a derived strategy.
};

/// The strategy of a mode; one of each for the process, holding nothing.
const FilterStrategy& filterStrategy(FilterMode mode);

}  // namespace vantor::list
