/*
 * Splits the list's height into its sections: each one shown takes its content plus what its style
 * adds, one hidden takes none, and the rows get the rest.
 */
#include <vantor/list/list_layout.hpp>

#include <algorithm>

#include <vantor/style/style.hpp>

namespace vantor::list {

ListLayout layOut(const LayoutInput& in, const LayoutStyles& styles) {
  const auto lines = [](const style::Style& s, int contentLines) {
    return s.renderedSize(1, contentLines).second;
  };
  ListLayout out;
  const ListSections& shown = in.sections;
  if (shown.title || (shown.filter && shown.filtering)) {
    // An empty title bar stays empty: one line, no padding.
    out.titleBar = in.titleBarContent ? lines(styles.titleBar, in.titleBarLines) : 1;
  }
  if (shown.statusBar) out.statusBar = lines(styles.statusBar, in.statusLines);
  if (shown.pagination) out.pagination = lines(styles.pagination, 1);
  if (shown.help) out.help = lines(styles.help, in.helpLines);
  // With 24 lines, 8 of them in sections, and rows of 2 spaced by 1, 16 / 3 gives 5 rows. Sections
  // taller than the list leave no item area, yet still one row per page, so paging never divides
  // by zero.
  const int available = in.height - out.titleBar - out.statusBar - out.pagination - out.help;
  out.itemArea = std::max(available, 0);
  out.rowsPerPage = std::max(1, available / std::max(1, in.rowHeight + in.rowSpacing));
  return out;
}

}  // namespace vantor::list
