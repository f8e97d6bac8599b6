#pragma once
/// @file
/// RowDelegate: draws one row of a list view and reacts to messages for the
/// selected row. It is handed small values (the row it draws, the selection
/// it reacts to), never the list; a reaction is a value the list view applies
/// after the delegate returns, so a delegate never changes the list itself.

#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include <vantor/fuzzy/fuzzy.hpp>
#include <vantor/list/filter_strategy.hpp>
#include <vantor/list/item.hpp>
#include <vantor/list/key_binding.hpp>
#include <vantor/loop/message.hpp>
#include <vantor/style/style.hpp>
#include <vantor/text/block.hpp>

namespace vantor::list {

/// What a delegate draws a row from.
struct Row {
  int index = 0;                           ///< among the visible items
  const Item* item = nullptr;              ///< null for an item held as a text alone
  std::string_view text;                   ///< the item's filter value
  bool selected = false;                   ///< the selected row, while no filter is typed (or a live one)
  bool dimmed = false;                     ///< a filter is being typed and is empty (not a live one)
  std::span<const fuzzy::Offset> matches;  ///< byte offsets into `text`
  int width = 0;                           ///< the list's width
  FilterState filterState = FilterState::unfiltered;  ///< The filter's state.
  bool filterEmpty = true;                            ///< nothing typed into the filter
};

/// What a delegate reacts to: the selected item (none on an empty list or a
/// filter that matched nothing) and the size of the whole list.
struct Selection {
  int index = -1;             ///< The selected row among the visible ones; -1 for none.
  ItemPtr item;               ///< null when none, or for a text alone
  std::string_view text;      ///< its filter value
  std::size_t itemCount = 0;  ///< The items the list holds.
  FilterState filterState = FilterState::unfiltered;     ///< The filter's state.
  [[nodiscard]] bool any() const { return index >= 0; }  ///< Whether anything is selected.
};

/// What a delegate asks of the list view, done in this order: take the
/// selected item out, post a status message (its timer joins the effects),
/// run an effect.
struct RowReaction {
  bool removeSelected = false;               ///< Take the selected item out of the list.
  std::optional<std::string> statusMessage;  ///< Post this status message (its timer joins the effects).
  loop::Effect effect;                       ///< Run this effect.
  /// Whether the reaction asks for nothing.
  [[nodiscard]] bool empty() const { return !removeSelected && !statusMessage && !effect; }
};

/// Draws the rows of a list and reacts to messages for the selected row: the interface a program's own
/// delegate implements (see DefaultDelegate for the standard one).
class RowDelegate {
 public:
  virtual ~RowDelegate() = default;
  /// A list view keeps a copy of its own, so nobody else can change the
  /// delegate of a list (or of its copies) behind its back.
  [[nodiscard]] virtual std::unique_ptr<RowDelegate> clone() const = 0;
  [[nodiscard]] virtual int height() const = 0;   ///< The lines a row takes (at least 1).
  [[nodiscard]] virtual int spacing() const = 0;  ///< Blank lines between rows.
  /// Draws the row's lines, `height()` of them at most, onto the frame being
  /// built, from its last line on (the list has started the row's first
  /// line there): the row is measured, made fit to show and styled only as
  /// far as `row.width` columns.
  virtual void draw(text::Block& out, const style::Output& output, const Row& row) const = 0;
  /// The row's lines as a block of their own.
  [[nodiscard]] text::Block render(const style::Output& output, const Row& row) const {
    text::Block out;
    draw(out, output, row);
    return out;
  }
  /// The reaction to a message (a key, among others) for the selected row, as a value the list applies after
  /// the call: never a change of the list itself.
  [[nodiscard]] virtual RowReaction update(const loop::Message& msg, const Selection& selection) const = 0;
  /// Bindings for the short help, between the list's moves and its filter keys (not while a filter is typed).
  [[nodiscard]] virtual std::vector<KeyBinding> shortHelp() const = 0;
  /// Columns for the full help, after the list's moves (not while a filter is typed).
  [[nodiscard]] virtual std::vector<std::vector<KeyBinding>> fullHelp() const = 0;

 protected:
  RowDelegate() = default;
  RowDelegate(const RowDelegate&) = default;             ///< Copied only by a derived delegate (clone()).
  RowDelegate& operator=(const RowDelegate&) = default;  ///< Copied only by a derived delegate.
  RowDelegate(RowDelegate&&) = default;                  ///< Moved only by a derived delegate.
  RowDelegate& operator=(RowDelegate&&) = default;       ///< Moved only by a derived delegate.
};

/// Draws `line` onto the last line of `out`, for a row delegate of one's
/// own: in `lineStyle`, cut with "…" to what `width` columns leave inside
/// the style's padding, borders and margins, the characters that begin at the
/// byte offsets `matches` (a Row's matches when `line` is the row's text) in
/// `matched` and the others in `rest`, each run as Style::renderRunsTo draws
/// it. Offsets past the cut, or inside a character, mark nothing. A width
/// that leaves no column draws nothing.
void drawMatchedLine(text::Block& out, const style::Output& output, std::string_view line, int width,
                     std::span<const fuzzy::Offset> matches, const style::Style& lineStyle,
                     const style::Style& matched, const style::Style& rest);

/// The styles of the standard delegate's rows.
struct DefaultItemStyles {
  style::Style normalTitle;    ///< A row's title.
  style::Style normalDesc;     ///< A row's description.
  style::Style selectedTitle;  ///< The selected row's title.
  style::Style selectedDesc;   ///< The selected row's description.
  style::Style dimmedTitle;    ///< A row's title while an empty filter is typed.
  style::Style dimmedDesc;     ///< A row's description then.
  /// A title's characters while a filter is typed or applied, drawn in runs
  /// inside the title's style (style::Style::renderRunsTo): the matched ones
  /// and the rest, on a normal row and on the selected one.
  style::Style normalMatch;
  style::Style normalRest;     ///< The characters not matched, on a normal row.
  style::Style selectedMatch;  ///< The matched characters on the selected row.
  style::Style selectedRest;   ///< The characters not matched on the selected row.
};
/// The standard row styles: a pink title with a left border on the selected row, grey otherwise, adaptive to
/// the background.
DefaultItemStyles defaultItemStyles();

/// The standard delegate: a title (a DefaultItem's Title(), else the filter
/// value) and, when shown, the first line of its description, with the
/// standard row styles, each cut to the row's width with "…"; with the
/// description off a row is one line. A text alone (an entry with no item,
/// which came from outside) is drawn through text::showLine. Matched
/// characters are styled from their byte offsets. Reactions and help
/// entries come from the settings given.
struct DefaultDelegate : RowDelegate {
  /// What reacts for the selected row (its UpdateFunction is called by update()).
  using UpdateFunction = std::function<RowReaction(const loop::Message&, const Selection&)>;

  /// Show the first line of the item's description below its title (a row then takes two lines).
  bool showDescription = true;
  int spacingLines = 1;                            ///< Blank lines between rows.
  DefaultItemStyles styles = defaultItemStyles();  ///< The row styles.
  /// The reaction to messages for the selected row; none: the delegate reacts to nothing.
  UpdateFunction updateFunc;
  std::vector<KeyBinding> shortHelpEntries;              ///< The short help's bindings.
  std::vector<std::vector<KeyBinding>> fullHelpEntries;  ///< The full help's columns.

  [[nodiscard]] std::unique_ptr<RowDelegate> clone() const override {
    return std::make_unique<DefaultDelegate>(*this);
  }
  [[nodiscard]] int height() const override { return showDescription ? 2 : 1; }
  [[nodiscard]] int spacing() const override { return spacingLines; }
  void draw(text::Block& out, const style::Output& output, const Row& row) const override;
  [[nodiscard]] RowReaction update(const loop::Message& msg, const Selection& selection) const override {
    return updateFunc ? updateFunc(msg, selection) : RowReaction{};
  }
  [[nodiscard]] std::vector<KeyBinding> shortHelp() const override { return shortHelpEntries; }
  [[nodiscard]] std::vector<std::vector<KeyBinding>> fullHelp() const override { return fullHelpEntries; }
};

}  // namespace vantor::list
