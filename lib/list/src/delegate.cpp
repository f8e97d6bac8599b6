// The standard row delegate: a title line and a description line, drawn
// normal, selected (left border) or dimmed, with matched characters
// underlined; each cut to the row before any work per character.

#include <vantor/list/row_delegate.hpp>

#include <algorithm>
#include <vector>

#include <vantor/text/text.hpp>

namespace vantor::list {

namespace {

// A line as the row shows it: cut to `columns` with "…", copied only when
// the cut changed it.
struct Shown {
  std::string_view text;
  int width = 0;
  std::size_t kept = 0;  // bytes of the line itself that show
  std::string store;     // the cut line, when it differs from the line
};

void cut(Shown& shown, std::string_view line, int columns) {
  constexpr std::string_view kTail = "\u2026";
  const text::Truncation t = text::truncation(line, columns, kTail);
  shown.width = t.width;
  shown.kept = t.kept;
  if (!t.tailed && !t.reset) {
    shown.text = line.substr(0, t.kept);
    return;
  }
  shown.store.assign(line.substr(0, t.kept));
  if (t.tailed) shown.store += kTail;
  if (t.reset) shown.store += "\x1b[0m";
  shown.text = shown.store;
}

std::string_view firstLine(std::string_view text) { return text.substr(0, text.find('\n')); }

// The offsets of `matches` that mark what shows of a line cut to its first
// `kept` bytes (not the tail that stands for the rest).
std::span<const fuzzy::Offset> shownMatches(std::span<const fuzzy::Offset> matches, std::size_t kept) {
  return matches.first(static_cast<std::size_t>(
      std::lower_bound(matches.begin(), matches.end(), static_cast<fuzzy::Offset>(kept)) - matches.begin()));
}

}  // namespace

void drawMatchedLine(text::Block& out, const style::Output& output, std::string_view line, int width,
                     std::span<const fuzzy::Offset> matches, const style::Style& lineStyle,
                     const style::Style& matched, const style::Style& rest) {
  const int columns = width - lineStyle.frameSize().first;
  if (columns <= 0) return;
  Shown shown;
  cut(shown, line, columns);
  lineStyle.renderRunsTo(out, output, shown.text, shown.width, shownMatches(matches, shown.kept), matched,
                         rest);
}

void DefaultDelegate::draw(text::Block& out, const style::Output& output, const Row& row) const {
  if (row.width <= 0) return;
  const int textWidth =
      row.width - styles.normalTitle.paddingLeftValue() - styles.normalTitle.paddingRightValue();
  std::string title;
  std::string description;
  Shown shownTitle;
  std::span<const fuzzy::Offset> matches = row.matches;
  std::vector<fuzzy::Offset> moved;
  if (const DefaultItem* d = row.item != nullptr ? row.item->asDefaultItem() : nullptr) {
    title = d->Title();
    if (showDescription) description = d->Description();
    cut(shownTitle, title, textWidth);
  } else if (row.item == nullptr) {
    // A text alone came from outside (lines from a file or a pipe): shown
    // fit for the terminal, as far as the row reaches, its matches moved
    // along, and never sent as it is, escape sequences and all.
    text::Line line = text::showLine(row.text, textWidth, row.matches, moved);
    shownTitle.store = std::move(line.text);
    shownTitle.text = shownTitle.store;
    shownTitle.width = line.width;
    shownTitle.kept = shownTitle.store.size();
    matches = moved;
  } else {
    cut(shownTitle, row.text, textWidth);
  }
  // Offsets past what shows mark nothing (nor the tail that stands for it).
  matches = shownMatches(matches, shownTitle.kept);

  const style::Style* titleStyle = &styles.normalTitle;
  const style::Style* descStyle = &styles.normalDesc;
  const style::Style* match = &styles.normalMatch;
  const style::Style* rest = &styles.normalRest;
  bool runs = row.filterState != FilterState::unfiltered;
  if (row.dimmed) {
    titleStyle = &styles.dimmedTitle;
    descStyle = &styles.dimmedDesc;
    runs = false;
  } else if (row.selected) {
    titleStyle = &styles.selectedTitle;
    descStyle = &styles.selectedDesc;
    match = &styles.selectedMatch;
    rest = &styles.selectedRest;
  }
  if (runs) {
    titleStyle->renderRunsTo(out, output, shownTitle.text, shownTitle.width, matches, *match, *rest);
  } else {
    titleStyle->renderTo(out, output, shownTitle.text, shownTitle.width);
  }
  if (!showDescription) return;
  Shown shownDescription;
  cut(shownDescription, firstLine(description), textWidth);
  out.newLine();
  descStyle->renderTo(out, output, shownDescription.text, shownDescription.width);
}

}  // namespace vantor::list
