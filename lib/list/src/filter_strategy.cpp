// The two ways a filter is typed, and which keys are on.

#include <vantor/list/filter_strategy.hpp>
#include <vantor/list/key_states.hpp>
#include <vantor/list/list_view.hpp>
#include <vantor/loop/key.hpp>
#include <vantor/loop/message.hpp>

namespace vantor::list {

namespace {

bool movesSelection(const loop::KeyEvent& key, const ListKeyMap& keys, const PaginatorKeyMap& pages) {
  return matchesAny(key, keys.moveUp, keys.moveDown, pages.previousPage, pages.nextPage, keys.jumpToStart,
                    keys.jumpToEnd);
}

// "/" opens the filter input; its accept keys apply, esc cancels; every
// message then reaches the input (which a blurred input ignores, so the key
// that applied is not typed).
class OnKeyFilter final : public FilterStrategy {
 public:
  [[nodiscard]] FilterMode mode() const override { return FilterMode::onKey; }
  [[nodiscard]] FilterStep step(const loop::Message& msg, const ListKeyMap& keys,
                                const PaginatorKeyMap& /*pages*/) const override {
    FilterStep out;
    if (const auto* key = msg.as<loop::KeyEvent>()) {
      if (keys.cancelFilter.holds(*key)) {
        out.first = FilterStep::First::cancel;
      } else if (keys.applyFilter.holds(*key)) {
        out.first = FilterStep::First::apply;
      }
    }
    return out;
  }
  [[nodiscard]] bool selectsBestMatch() const override { return false; }
  [[nodiscard]] bool endsOnReset() const override { return true; }
  [[nodiscard]] RowMarks marks(bool isSelected, FilterState state, bool textEmpty) const override {
    const bool typing = state == FilterState::filtering;
    return {.selected = isSelected && !typing, .dimmed = typing && textEmpty};
  }
};

// Always typed: a key that types a character is the filter's whatever the
// bindings say, a move key moves the selection, any other key edits; a
// message that is no key reaches the delegate and the input.
class LiveFilter final : public FilterStrategy {
 public:
  [[nodiscard]] FilterMode mode() const override { return FilterMode::live; }
  [[nodiscard]] FilterStep step(const loop::Message& msg, const ListKeyMap& keys,
                                const PaginatorKeyMap& pages) const override {
    const auto* key = msg.as<loop::KeyEvent>();
    if (key == nullptr) return {.first = FilterStep::First::nothing, .toDelegate = true, .toInput = true};
    const bool types =
        !key->alt && (key->kind == loop::KeyKind::characters || key->kind == loop::KeyKind::space);
    if (!types && movesSelection(*key, keys, pages)) {
      return {.first = FilterStep::First::move, .toDelegate = false, .toInput = false};
    }
    return {};
  }
  [[nodiscard]] bool selectsBestMatch() const override { return true; }
  [[nodiscard]] bool endsOnReset() const override { return false; }
  [[nodiscard]] RowMarks marks(bool isSelected, FilterState /*state*/, bool /*textEmpty*/) const override {
    return {.selected = isSelected, .dimmed = false};
  }
};

}  // namespace

const FilterStrategy& filterStrategy(FilterMode mode) {
  static const OnKeyFilter onKey;
  static const LiveFilter live;
  if (mode == FilterMode::live) return live;
  return onKey;
}

KeyStates keyStates(const KeyStateInput& in) {
  const bool live = in.mode == FilterMode::live;
  const bool typing = in.state == FilterState::filtering;
  const bool browsing = !typing;
  const bool moving = browsing || live;  // a live filter moves while it is typed
  KeyStates on;
  on.moves = moving && in.hasItems;
  on.pages = moving && in.pageCount > 1;
  on.startFilter = browsing && in.sections.filtering && in.hasItems;
  on.removeFilter = browsing && in.state == FilterState::filterApplied;
  on.cancelFilter = typing && !live;
  on.applyFilter = typing && !live && !in.filterTextEmpty;
  on.quit = browsing;
  on.help = browsing && (in.fullHelpShown || in.fullHelpBindingsOn > 1);
  return on;
}

}  // namespace vantor::list
