#pragma once
// How a list screen shares its height out, worked out from what the
// sections hold (shown or not, how many lines) and their styles, never by
// drawing them: the title bar, the status bar, the pagination line and the
// help take their lines, the item area the rest, and a page holds as many
// rows as fit in it.

namespace vantor::style {
class Style;
}

namespace vantor::list {

// Which sections a list shows.
struct ListSections {
  bool title = true;      // the title bar
  bool filter = true;     // the filter input, in the title bar while typing
  bool filtering = true;  // whether a filter can be typed at all
  bool statusBar = true;
  bool pagination = true;
  bool help = true;
  friend bool operator==(const ListSections&, const ListSections&) = default;
};

// The sizes the sections' contents decide.
struct LayoutInput {
  int height = 0;
  ListSections sections;
  // Whether the title bar shows anything (the filter input, or the title),
  // and in how many lines.
  bool titleBarContent = true;
  int titleBarLines = 1;
  int statusLines = 1;
  // The help text: 1 for the short line, or the full help's tallest column.
  int helpLines = 1;
  int rowHeight = 2;
  int rowSpacing = 1;
};

// The styles that add lines around the sections.
struct LayoutStyles {
  const style::Style& titleBar;
  const style::Style& statusBar;
  const style::Style& pagination;
  const style::Style& help;
};

struct ListLayout {
  // Lines each section takes; 0 for one not shown.
  int titleBar = 0;
  int statusBar = 0;
  int pagination = 0;
  int help = 0;
  // What is left for the rows (at least 0; the item area is never cut).
  int itemArea = 0;
  int rowsPerPage = 1;
  friend bool operator==(const ListLayout&, const ListLayout&) = default;
};

ListLayout layOut(const LayoutInput& input, const LayoutStyles& styles);

}  // namespace vantor::list
