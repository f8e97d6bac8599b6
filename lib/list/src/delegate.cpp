// The standard row delegate: a title line and a description line, drawn
// normal, selected (left border) or dimmed, with matched characters
// underlined.

#include <vantor/list/list_view.hpp>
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

std::string DefaultDelegate::render(const style::Output& output, const ListView& list, int index,
                                    const Item& item) const {
  if (list.width() <= 0) return "";
  std::string title;
  std::string desc;
  if (const auto* d = dynamic_cast<const DefaultItem*>(&item)) {
    title = d->Title();
    desc = d->Description();
  } else {
    title = item.FilterValue();
  }

  const int textWidth =
      list.width() - styles.normalTitle.paddingLeftValue() - styles.normalTitle.paddingRightValue();
  title = text::truncate(title, textWidth);
  if (showDescription) {
    const auto lines = text::splitLines(desc);
    const auto keep = static_cast<std::size_t>(std::max(0, height() - 1));
    std::string joined;
    for (std::size_t i = 0; i < lines.size() && i < keep; ++i) {
      if (i > 0) joined += '\n';
      joined += text::truncate(lines[i], textWidth);
    }
    desc = std::move(joined);
  }

  const FilterState state = list.filterState();
  const bool filtering = state == FilterState::filtering;
  if (filtering && list.filterInput().characters().empty()) {
    title = styles.dimmedTitle.render(output, title);
    desc = styles.dimmedDesc.render(output, desc);
  } else if (index == list.selectedIndex() && !filtering) {
    if (state == FilterState::filterApplied) {
      title = underlineMatches(output, title, list.matchPositions(index), styles.filterMatch,
                               styles.selectedTitleColour);
    }
    title = styles.selectedTitle.render(output, title);
    desc = styles.selectedDesc.render(output, desc);
  } else {
    if (state != FilterState::unfiltered) {
      title = underlineMatches(output, title, list.matchPositions(index), styles.filterMatch,
                               styles.normalTitleColour);
    }
    title = styles.normalTitle.render(output, title);
    desc = styles.normalDesc.render(output, desc);
  }
  if (!showDescription) return title;
  return title + "\n" + desc;
}

}  // namespace vantor::list
