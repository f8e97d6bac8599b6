#pragma once
/// @file
/// How a list screen shares its height out, worked out from what the
/// sections hold (shown or not, how many lines) and their styles, never by
/// drawing them: the title bar, the status bar, the pagination line and the
/// help take their lines, the item area the rest, and a page holds as many
/// rows as fit in it.

namespace vantor::style {
class Style;
}

namespace vantor::list {

/// Which sections a list shows.
struct ListSections {
  bool title = true;       ///< the title bar
  bool filter = true;      ///< the filter input, in the title bar while typing
  bool filtering = true;   ///< whether a filter can be typed at all
  bool statusBar = true;   ///< The status bar.
  bool pagination = true;  ///< The pagination line.
  bool help = true;        ///< The help.
  friend bool operator==(const ListSections&, const ListSections&) = default;
};

/// The sizes the sections' contents decide.
struct LayoutInput {
  int height = 0;         ///< The height the list may use.
  ListSections sections;  ///< Which sections show.
  /// Whether the title bar shows anything (the filter input, or the title),
  /// and in how many lines.
  bool titleBarContent = true;
  int titleBarLines = 1;  ///< Lines the title bar's content takes.
  int statusLines = 1;    ///< Lines the status bar's content takes.
  /// The help text: 1 for the short line, or the full help's tallest column.
  int helpLines = 1;
  int rowHeight = 2;   ///< Lines a row takes (the delegate's height()).
  int rowSpacing = 1;  ///< Blank lines between rows (the delegate's spacing()).
};

/// The styles that add lines around the sections.
struct LayoutStyles {
  const style::Style& titleBar;    ///< Around the title bar.
  const style::Style& statusBar;   ///< Around the status bar.
  const style::Style& pagination;  ///< Around the pagination line.
  const style::Style& help;        ///< Around the help.
};

/// The lines each section takes and the rows a page holds.
struct ListLayout {
  /// Lines each section takes; 0 for one not shown.
  int titleBar = 0;
  int statusBar = 0;   ///< Lines of the status bar.
  int pagination = 0;  ///< Lines of the pagination line.
  int help = 0;        ///< Lines of the help.
  /// What is left for the rows (at least 0; the item area is never cut).
  int itemArea = 0;
  int rowsPerPage = 1;  ///< Rows a page holds (at least 1).
  friend bool operator==(const ListLayout&, const ListLayout&) = default;
};

/// The layout of a list screen from its sections' sizes and the styles around them, without drawing anything.
ListLayout layOut(const LayoutInput& input, const LayoutStyles& styles);

}  // namespace vantor::list
