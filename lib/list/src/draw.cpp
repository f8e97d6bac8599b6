/*
 * Turns a ListScreen into one finished block. drawList() stacks the sections from top to bottom:
 * title bar, status bar, items, pagination and help, of which only the item area is always
 * present. titleBarContent() chooses between filter input, title and nothing, and counts the
 * lines. titleBar() draws by that answer, so a change to one has to be carried into the other, or
 * the bar's counted height no longer matches what is drawn. Text is appended together with its
 * width in columns, not bytes.
 */
#include "draw.hpp"

#include <algorithm>
#include <string>
#include <vector>

#include <vantor/text/text.hpp>

namespace vantor::list::detail {

namespace {

int newlines(std::string_view s) { return static_cast<int>(std::count(s.begin(), s.end(), '\n')); }

text::Block titleBar(const ListScreen& s, const style::Output& output) {
  const TitleBarContent what =
      titleBarContent(s.sections, s.state.filterState(), s.title, s.styles.title, s.spinner, s.status);
  if (!what.any) return {};
  // The spinner's frame takes the padding's first column, so what follows it
  // stays put. A filter being typed has it only when live (the field's width
  // leaves it room there).
  const bool spinner = s.spinner.running() && (!what.filterInput || s.live);
  text::Block content;
  if (spinner) {
    content = s.spinner.draw(output);
    content.append(" ", 1);
  }
  // With the spinner running, its frame and the blank after it stand in for the left padding, so
  // that padding is set to 0 here; keeping both would push the title to the right.
  const auto bar = [&](text::Block inside) {
    return spinner ? s.styles.titleBar.paddingLeft(0).render(output, std::move(inside))
                   : s.styles.titleBar.render(output, std::move(inside));
  };
  if (what.filterInput) {
    content.appendAfter(s.filterInput.draw(output));
    return bar(std::move(content));
  }
  // A one-line title is rendered straight into the content with its measured width. One with line
  // breaks has to become a block first, since a single width cannot describe several lines.
  if (s.title.find('\n') == std::string_view::npos) {
    s.styles.title.renderTo(content, output, s.title, text::displayWidth(s.title));
  } else {
    content.appendAfter(s.styles.title.render(output, text::Block(s.title)));
  }
  if (s.state.filterState() != FilterState::filtering) {
    content.append("  ", 2);
    content.appendAfter(s.status.draw(output));
    // The frame's width is subtracted whether or not the spinner runs. With a width of 80 and a
    // one-column frame the limit is 79: content of 78 columns stays untouched, while 79 or more
    // goes through truncateLine(). A negative limit skips the cut.
    const int limit = s.width - text::displayWidth(s.spinner.frameText());
    if (limit >= 0 && content.width() > limit - 1) {
      text::Line cut = text::truncateLine(content.text(), limit);
      content =
          content.height() == 1 ? text::Block::line(std::move(cut.text), cut.width) : text::Block(cut.text);
    }
  }
  return bar(std::move(content));
}

text::Block statusBar(const ListScreen& s, const style::Output& output) {
  const ListState& state = s.state;
  const int shown = state.visibleCount();
  const int total = static_cast<int>(state.items().size());
  const std::string_view name = shown == 1 ? s.itemSingular : s.itemPlural;
  const std::string number = std::to_string(shown);
  const auto count = [&](text::Block& out) {
    // Decimal digits take one column each, so the string's length is also its width; the item name
    // may hold wider characters and is measured.
    out.append(number, static_cast<int>(number.size()));
    out.append(" ", 1);
    out.append(name, text::displayWidth(name));
  };
  const auto styled = [&](text::Block& out, const style::Style& style, const std::string& piece) {
    style.renderTo(out, output, piece, text::displayWidth(piece));
  };

  text::Block status;
  // A live filter is typed from the start, so an empty list says so rather
  // than that nothing matched.
  if (state.filterState() == FilterState::filtering && !(s.live && total == 0)) {
    if (shown > 0) {
      count(status);
    } else {
      styled(status, s.styles.statusEmpty, "Nothing matched");
    }
  } else if (total == 0) {
    styled(status, s.styles.statusEmpty, "No " + std::string(s.itemPlural));
  } else if (state.filterState() == FilterState::filterApplied) {
    // The applied filter is trimmed and cut to 10 columns, so a long one cannot push the count out
    // of the bar. The quotation marks are several bytes long but one column wide, hence the
    // literal widths 1 and 2, the latter including the blank.
    const text::Line quoted = text::truncateLine(text::trimSpace(state.filterText()), 10);
    status.append("\u201C", 1);
    status.append(quoted.text, quoted.width);
    status.append("\u201D ", 2);
    count(status);
  } else {
    count(status);
  }
  // With 40 items of which 12 are visible this adds "28 filtered"; when nothing is held back, the
  // divider is left out as well.
  if (total - shown > 0) {
    styled(status, s.styles.divider, s.styles.dividerText);
    styled(status, s.styles.statusBarFilterCount, std::to_string(total - shown) + " filtered");
  }
  return s.styles.statusBar.render(output, std::move(status));
}

text::Block itemArea(const ListScreen& s, const style::Output& output) {
  const ListState& state = s.state;
  const int n = state.visibleCount();
  text::Block out;
  if (n == 0) {
    // While a filter is being typed the area stays blank, as the status bar already reports that
    // nothing matched.
    if (state.filterState() != FilterState::filtering) {
      const std::string none = "No " + std::string(s.itemPlural) + " found.";
      s.styles.noItems.renderTo(out, output, none, text::displayWidth(none));
    }
  } else {
    const int height = s.delegate.height();
    const int spacing = s.delegate.spacing();
    const auto [start, end] = state.paginator().sliceBounds(n);
    const bool filtering = state.filterState() == FilterState::filtering;
    const bool filterEmpty = state.filterText().empty();
    const int selected = state.selectedIndex();
    for (int i = start; i < end; ++i) {
      if (i > start) {
        // One break ends the previous row and each further one leaves a blank line: a spacing of 1
        // gives two breaks.
        for (int k = 0; k <= spacing; ++k) out.newLine();
      }
      const ItemPtr item = state.visibleItem(i);
      // While a filter is typed, no row is marked selected unless the filter is live. Rows are
      // dimmed only until the first character of a filter that is not live.
      const Row row{.index = i,
                    .item = item.get(),
                    .text = state.visibleText(i),
                    .selected = i == selected && (!filtering || s.live),
                    .dimmed = filtering && filterEmpty && !s.live,
                    .matches = state.matchPositions(i),
                    .width = s.width,
                    .filterState = state.filterState(),
                    .filterEmpty = filterEmpty};
      out.appendAfter(s.delegate.render(output, row));
    }
    // Every page equally tall, so the pagination line stays where it was.
    const int onPage = std::max(0, end - start);
    // Example: 5 rows per page, height 2, spacing 1, and 3 rows on the last page. Those take 3*2 +
    // 2 = 8 lines, and (5 - 3) * 3 = 6 breaks bring them to 14, the same as a full page of 5*2 +
    // 4.
    const int missing = (state.rowsPerPage() - onPage) * (height + spacing);
    for (int k = 0; k < missing; ++k) out.newLine();
  }
  // Fills up to the height the layout reserved; an area already that tall is never cut.
  for (int k = static_cast<int>(out.height()); k < s.layout.itemArea; ++k) out.newLine();
  return out;
}

}  // namespace

TitleBarContent titleBarContent(const ListSections& sections, FilterState state, std::string_view title,
                                const style::Style& titleStyle, const Spinner& spinner,
                                const StatusMessage& status) {
  // The filter input takes precedence over the title, even when the title section is switched off.
  if (sections.filter && state == FilterState::filtering)
    return {.any = true, .filterInput = true, .lines = 1};
  if (!sections.title) return {};
  // Nothing to show: no spinner, no title (nor room around it) and, while
  // typing a filter, no status message either.
  if (!spinner.running() && title.empty() && titleStyle.renderedSize(0, 1).first == 0 &&
      state == FilterState::filtering) {
    return {};
  }
  // Each line break adds one line to the first: a title with one break and a status message with
  // one make 3 lines.
  int lines = 1 + newlines(title) + (spinner.running() ? newlines(spinner.frameText()) : 0);
  // The status message is not drawn while a filter is typed, so its breaks must not count then.
  if (state != FilterState::filtering) lines += newlines(status.text());
  return {.any = true, .filterInput = false, .lines = lines};
}

text::Block drawList(const ListScreen& s, const style::Output& output) {
  std::vector<text::Block> sections;
  sections.reserve(5);
  if (s.sections.title || (s.sections.filter && s.sections.filtering))
    sections.push_back(titleBar(s, output));
  if (s.sections.statusBar) sections.push_back(statusBar(s, output));
  sections.push_back(itemArea(s, output));
  if (s.sections.pagination) {
    sections.push_back(s.styles.pagination.render(output, s.state.paginator().draw(output, s.width)));
  }
  if (s.sections.help) {
    sections.push_back(s.styles.help.render(output, s.help.showAll()
                                                        ? s.help.fullHelpView(output, s.fullHelp)
                                                        : s.help.shortHelpView(output, s.shortHelp)));
  }
  return style::joinStacked(style::left, sections);
}

}  // namespace vantor::list::detail
