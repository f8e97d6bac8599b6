// The standard row delegate: a title line and a description line, drawn
// normal, selected (left border) or dimmed, with matched characters
// underlined.

#include <vantor/list/row_delegate.hpp>

#include <algorithm>

#include <vantor/text/text.hpp>

namespace vantor::list {

namespace {

// Matches are byte offsets into the title, in increasing order;
// styleByIndex counts characters, so translate by walking the cut title.
// Offsets past the cut, or inside a character, mark nothing.
std::vector<int> characterPositions(std::string_view cut, std::span<const fuzzy::Offset> offsets) {
  std::vector<int> positions;
  int character = 0;
  std::size_t next = 0;
  for (std::size_t i = 0; i < cut.size() && next < offsets.size(); ++i) {
    if ((static_cast<unsigned char>(cut[i]) & 0xC0U) == 0x80U) continue;  // continuation byte
    while (next < offsets.size() && offsets[next] < i) ++next;
    if (next < offsets.size() && offsets[next] == i) positions.push_back(character);
    ++character;
  }
  return positions;
}

std::string underlineMatches(const style::Output& output, const std::string& cut,
                             std::span<const fuzzy::Offset> offsets, const style::Style& match,
                             const style::Colour& colour) {
  const auto positions = characterPositions(cut, offsets);
  const style::Style plain = style::Style().foreground(colour);
  return style::styleByIndex(output, cut, positions, match.foreground(colour), plain);
}

}  // namespace

text::Block DefaultDelegate::render(const style::Output& output, const Row& row) const {
  if (row.width <= 0) return {};
  std::string title;
  std::string desc;
  std::span<const fuzzy::Offset> matches = row.matches;
  std::vector<fuzzy::Offset> moved;
  if (const auto* d = dynamic_cast<const DefaultItem*>(row.item)) {
    title = d->Title();
    desc = d->Description();
  } else if (row.item == nullptr) {
    // A text alone came from outside (lines from a file or a pipe): shown
    // fit for the terminal, its matches moved along, and never sent as it
    // is, escape sequences and all.
    title = text::printable(row.text, row.matches, moved);
    matches = moved;
  } else {
    title = std::string(row.text);
  }

  const int textWidth =
      row.width - styles.normalTitle.paddingLeftValue() - styles.normalTitle.paddingRightValue();
  text::Line cut = text::truncateLine(title, textWidth);
  text::Block descLines;
  if (showDescription) {
    const auto lines = text::splitLines(desc);
    const auto keep = static_cast<std::size_t>(std::max(0, height() - 1));
    for (std::size_t i = 0; i < lines.size() && i < keep; ++i) {
      if (i > 0) descLines.newLine();
      const text::Line line = text::truncateLine(lines[i], textWidth);
      descLines.append(line.text, line.width);
    }
  }

  const style::Style* titleStyle = &styles.normalTitle;
  const style::Style* descStyle = &styles.normalDesc;
  if (row.dimmed) {
    titleStyle = &styles.dimmedTitle;
    descStyle = &styles.dimmedDesc;
  } else if (row.selected) {
    if (row.filterState != FilterState::unfiltered) {
      cut.text = underlineMatches(output, cut.text, matches, styles.filterMatch, styles.selectedTitleColour);
    }
    titleStyle = &styles.selectedTitle;
    descStyle = &styles.selectedDesc;
  } else if (row.filterState != FilterState::unfiltered) {
    cut.text = underlineMatches(output, cut.text, matches, styles.filterMatch, styles.normalTitleColour);
  }
  text::Block out;
  titleStyle->renderTo(out, output, cut.text, cut.width);
  if (!showDescription) return out;
  if (descLines.height() == 1) {
    out.newLine();
    descStyle->renderTo(out, output, descLines.line(0), descLines.lineWidth(0));
  } else {
    out.appendBelow(descStyle->render(output, std::move(descLines)));
  }
  return out;
}

}  // namespace vantor::list
