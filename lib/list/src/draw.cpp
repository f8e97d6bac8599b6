/*
 * Builds the list screen top to bottom by appending to one surface. drawList breaks the line
 * between sections, and each section writes from the surface's last line on and leaves its own
 * last line open. The title and status bars first gather their pieces in a separate block, then
 * render it through the bar's style. titleBarContent decides what the title bar holds and how many
 * lines that takes, so a change to what titleBar draws needs the same change there.
 */
#include "draw.hpp"

#include <algorithm>
#include <string>
#include <vector>

#include <vantor/text/text.hpp>

namespace vantor::list::detail {

namespace {

// Line breaks, not lines: a single line gives 0, so the caller adds the 1.
int newlines(std::string_view s) { return static_cast<int>(std::count(s.begin(), s.end(), '\n')); }

void titleBar(const ListScreen& s, const style::Output& output, text::Block& surface) {
  const TitleBarContent what =
      titleBarContent(s.sections, s.state.filterState(), s.title, s.styles.title, s.spinner, s.status);
  if (!what.any) return;
  // The spinner's frame takes the padding's first column, so what follows it
  // stays put. A filter being typed has it only when live (the field's width
  // leaves it room there).
  const bool live = s.filter.mode() == FilterMode::live;
  const bool spinner = s.spinner.running() && (!what.filterInput || live);
  text::Block content;
  if (spinner) {
    s.spinner.drawTo(content, output);
    content.append(" ", 1);
  }
  const style::Style& bar = spinner ? s.titleBarBesideSpinner : s.styles.titleBar;
  if (what.filterInput) {
    s.filterInput.drawTo(content, output);
    bar.renderTo(surface, output, content);
    return;
  }
  // A one-line title goes straight onto the open line; one with line breaks is rendered as a block
  // first, and the status message then follows on its last line.
  if (s.title.find('\n') == std::string_view::npos) {
    s.styles.title.renderTo(content, output, s.title, text::displayWidth(s.title));
  } else {
    content.appendAfter(s.styles.title.render(output, text::Block(s.title)));
  }
  if (s.state.filterState() != FilterState::filtering) {
    content.append("  ", 2);
    s.status.drawTo(content, output);
    // Columns left beside the spinner's frame. With a width of 80 and a frame of 1 the limit is
    // 79, and content of 79 columns or more goes through the cut; a width below the frame's gives
    // a negative limit and skips it.
    const int limit = s.width - text::displayWidth(s.spinner.frameText());
    if (limit >= 0 && content.width() > limit - 1) {
      text::Line cut = text::truncateLine(content.text(), limit);
      content =
          content.height() == 1 ? text::Block::line(std::move(cut.text), cut.width) : text::Block(cut.text);
    }
  }
  bar.renderTo(surface, output, content);
}

void statusBar(const ListScreen& s, const style::Output& output, text::Block& surface) {
  const ListState& state = s.state;
  const int shown = state.visibleCount();
  const int total = static_cast<int>(state.items().size());
  const std::string_view name = shown == 1 ? s.itemSingular : s.itemPlural;
  const std::string number = std::to_string(shown);
  const auto count = [&](text::Block& out) {
    // Decimal digits take one column each, so the length serves as the width.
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
  if (state.filterState() == FilterState::filtering && !(s.filter.mode() == FilterMode::live && total == 0)) {
    if (shown > 0) {
      count(status);
    } else {
      styled(status, s.styles.statusEmpty, "Nothing matched");
    }
  } else if (total == 0) {
    styled(status, s.styles.statusEmpty, "No " + std::string(s.itemPlural));
  } else if (state.filterState() == FilterState::filterApplied) {
    const text::Line quoted = text::truncateLine(text::trimSpace(state.filterText()), 10);
    status.append("\u201C", 1);
    status.append(quoted.text, quoted.width);
    status.append("\u201D ", 2);
    count(status);
  } else {
    count(status);
  }
  // With 24 items of which 5 are visible this adds "19 filtered"; with none hidden the divider is
  // left out too.
  if (total - shown > 0) {
    styled(status, s.styles.divider, s.styles.dividerText);
    styled(status, s.styles.statusBarFilterCount, std::to_string(total - shown) + " filtered");
  }
  s.styles.statusBar.renderTo(surface, output, status);
}

// The rows of the page, each drawn by the delegate where it begins; every
// page as tall as a full one, so the pagination line stays where it was.
void itemArea(const ListScreen& s, const style::Output& output, text::Block& surface) {
  const ListState& state = s.state;
  const int n = state.visibleCount();
  const std::size_t top = surface.height();  // the area's first line is the surface's last
  if (n == 0) {
    if (state.filterState() != FilterState::filtering) {
      const std::string none = "No " + std::string(s.itemPlural) + " found.";
      s.styles.noItems.renderTo(surface, output, none, text::displayWidth(none));
    }
  } else {
    const int height = s.delegate.height();
    const int spacing = s.delegate.spacing();
    const auto [start, end] = state.paginator().sliceBounds(n);
    const bool filterEmpty = state.filterText().empty();
    const int selected = state.selectedIndex();
    for (int i = start; i < end; ++i) {
      if (i > start) {
        // One break ends the row before and `spacing` more leave blank lines, hence spacing + 1
        // rounds.
        for (int k = 0; k <= spacing; ++k) surface.newLine();
      }
      const ItemPtr item = state.visibleItem(i);
      const RowMarks marks = s.filter.marks(i == selected, state.filterState(), filterEmpty);
      const Row row{.index = i,
                    .item = item.get(),
                    .text = state.visibleText(i),
                    .selected = marks.selected,
                    .dimmed = marks.dimmed,
                    .matches = state.matchPositions(i),
                    .width = s.width,
                    .filterState = state.filterState(),
                    .filterEmpty = filterEmpty};
      s.delegate.draw(surface, output, row);
    }
    const int onPage = std::max(0, end - start);
    // Each missing row counts with its spacing. With height 2, spacing 1 and 5 rows per page, 3
    // rows take 3*2 + 2*1 = 8 lines, and 2*3 = 6 breaks bring them to a full page's 14. This
    // relies on the delegate drawing exactly height() lines.
    const int missing = (state.rowsPerPage() - onPage) * (height + spacing);
    for (int k = 0; k < missing; ++k) surface.newLine();
  }
  // Pads up to the layout's height and never cuts. The + 1 counts the line the area began on: top
  // 3 and height 8 make 6 lines. A negative itemArea becomes 0 first, as the unsigned cast would
  // turn it into a huge count.
  for (std::size_t lines = surface.height() - top + 1;
       lines < static_cast<std::size_t>(std::max(s.layout.itemArea, 0)); ++lines) {
    surface.newLine();
  }
}

}  // namespace

TitleBarContent titleBarContent(const ListSections& sections, FilterState state, std::string_view title,
                                const style::Style& titleStyle, const Spinner& spinner,
                                const StatusMessage& status) {
  if (sections.filter && state == FilterState::filtering)
    return {.any = true, .filterInput = true, .lines = 1};
  if (!sections.title) return {};
  // Nothing to show: no spinner, no title (nor room around it) and, while
  // typing a filter, no status message either.
  if (!spinner.running() && title.empty() && titleStyle.renderedSize(0, 1).first == 0 &&
      state == FilterState::filtering) {
    // `lines` keeps its default of 1 here, because drawList has already opened a line for the bar
    // when titleBar finds nothing to draw.
    return {};
  }
  // The parts stand side by side, each starting on the last line of the one before, so only their
  // breaks add up: a title of 2 lines and a status of 3 make 1 + 1 + 2 = 4.
  int lines = 1 + newlines(title) + (spinner.running() ? newlines(spinner.frameText()) : 0);
  if (state != FilterState::filtering) lines += newlines(status.text());
  return {.any = true, .filterInput = false, .lines = lines};
}

bool drawList(const ListScreen& s, const style::Output& output, text::Block& surface) {
  int sections = 0;
  // Each section from a line of its own.
  const auto next = [&] {
    if (sections++ > 0) surface.newLine();
  };
  if (s.sections.title || (s.sections.filter && s.sections.filtering)) {
    next();
    titleBar(s, output, surface);
  }
  if (s.sections.statusBar) {
    next();
    statusBar(s, output, surface);
  }
  next();
  itemArea(s, output, surface);
  if (s.sections.pagination) {
    next();
    text::Block dots;
    s.state.paginator().drawTo(dots, output, s.width);
    s.styles.pagination.renderTo(surface, output, dots);
  }
  if (s.sections.help) {
    next();
    if (s.help.showAll()) {
      s.styles.help.renderTo(surface, output, s.help.fullHelpView(output, s.fullHelp));
    } else {
      s.styles.help.renderTo(surface, output, s.help.shortHelpLine(output, s.shortHelp));
    }
  }
  // The item area is drawn in every case, so false means it stood alone.
  return sections > 1;
}

}  // namespace vantor::list::detail
