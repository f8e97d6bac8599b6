#pragma once
// Drawing the list screen: a function of the list's state, its layout and
// the output, through the parts that draw themselves (the spinner, the
// status message, the filter input, the paginator, the help, the row
// delegate), all onto one surface: a block of lines with their widths,
// made once per frame. It keeps nothing and reads only the rows of the
// current page, each only as far as the screen shows it, so a frame costs
// the same for 24 items as for 100,000, and for short lines as for long.

#include <span>
#include <string_view>

#include <vantor/list/filter_strategy.hpp>
#include <vantor/list/help.hpp>
#include <vantor/list/list_layout.hpp>
#include <vantor/list/list_state.hpp>
#include <vantor/list/list_view.hpp>
#include <vantor/list/row_delegate.hpp>
#include <vantor/list/spinner.hpp>
#include <vantor/list/status_message.hpp>
#include <vantor/list/text_input.hpp>
#include <vantor/style/style.hpp>
#include <vantor/text/block.hpp>

namespace vantor::list::detail {

// Everything a frame is drawn from.
struct ListScreen {
  const ListState& state;
  const ListLayout& layout;
  const FilterStrategy& filter;  // how the filter is typed
  const ListSections& sections;
  const ListStyles& styles;
  // The title bar's style beside a spinner: its left padding is the
  // spinner's column.
  const style::Style& titleBarBesideSpinner;
  std::string_view title;
  std::string_view itemSingular;
  std::string_view itemPlural;
  int width = 0;
  const Spinner& spinner;
  const StatusMessage& status;
  const TextInput& filterInput;
  const Help& help;
  // The help's bindings: the short line's, or the full help's columns.
  std::span<const KeyBinding* const> shortHelp;
  const std::vector<std::vector<KeyBinding>>& fullHelp;
  const RowDelegate& delegate;
};

// The sections one below the other, drawn onto `surface` from its last line
// on, each line as wide as what it shows (whoever finishes the surface fills
// them to the widest).
// True when there were several sections.
bool drawList(const ListScreen& screen, const style::Output& output, text::Block& surface);

// Whether the title bar shows anything, and what decides its lines, as the
// drawing takes them; the layout asks the same.
struct TitleBarContent {
  bool any = false;
  bool filterInput = false;  // the filter input rather than the title
  int lines = 1;
};
TitleBarContent titleBarContent(const ListSections& sections, FilterState state, std::string_view title,
                                const style::Style& titleStyle, const Spinner& spinner,
                                const StatusMessage& status);

}  // namespace vantor::list::detail
