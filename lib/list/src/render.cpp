// Drawing the list screen: title bar, status bar, item area, pagination line
// and help. Everything here reads only the rows of the current page, so a
// frame costs the same for 24 items as for 100000, and keeps nothing.

#include <vantor/list/list_view.hpp>

#include <algorithm>

#include <vantor/text/text.hpp>

namespace vantor::list {

namespace {

void append(std::vector<KeyBinding>& out, const std::vector<KeyBinding>& more) {
  out.insert(out.end(), more.begin(), more.end());
}

}  // namespace

// --- help lists ---------------------------------------------------------------

std::vector<KeyBinding> ListView::shortHelp() const {
  const bool filtering = filterState_ == FilterState::filtering;
  std::vector<KeyBinding> out{keys_.moveUp, keys_.moveDown};
  // The delegate's and the additional bindings drop out while filter text is being typed.
  // helpView() builds the same sequence from pointers, so a change of order or condition here has
  // to be made there too.
  if (!filtering) append(out, delegate_->shortHelp());
  append(out, {keys_.startFilter, keys_.removeFilter, keys_.applyFilter, keys_.cancelFilter});
  if (!filtering && additionalShortHelp_) append(out, additionalShortHelp_());
  append(out, {keys_.quit, keys_.openFullHelp});
  return out;
}

std::vector<std::vector<KeyBinding>> ListView::fullHelp() const {
  const bool filtering = filterState_ == FilterState::filtering;
  std::vector<std::vector<KeyBinding>> columns;
  columns.push_back(
      {keys_.moveUp, keys_.moveDown, keys_.pageForward, keys_.pageBack, keys_.jumpToStart, keys_.jumpToEnd});
  if (!filtering) {
    for (auto& column : delegate_->fullHelp()) columns.push_back(std::move(column));
  }
  std::vector<KeyBinding> filterColumn{keys_.startFilter, keys_.removeFilter, keys_.applyFilter,
                                       keys_.cancelFilter};
  // The additional bindings join the filter column instead of opening their own, so the delegate
  // is the only source of extra columns.
  if (!filtering && additionalFullHelp_) append(filterColumn, additionalFullHelp_());
  columns.push_back(std::move(filterColumn));
  columns.push_back({keys_.quit, keys_.hideFullHelp});
  return columns;
}

// --- sections -------------------------------------------------------------------

std::string ListView::view(const style::Output& output) const {
  std::vector<std::string> sections;
  sections.reserve(5);
  int available = height_;
  // Each section drawn around the items takes its height off the total; the item area gets what
  // remains.
  const auto take = [&available](const std::string& section) { available -= text::textHeight(section); };

  if (showTitle_ || (showFilter_ && filteringEnabled_)) {
    sections.push_back(titleBarView(output));
    take(sections.back());
  }
  if (showStatusBar_) {
    sections.push_back(statusBarView(output));
    take(sections.back());
  }
  // Pagination and help are drawn before the item area because their heights must be known first,
  // yet they are stacked below it. That is why they wait in locals while the title and status bars
  // are pushed at once.
  std::string pagination;
  std::string help;
  if (showPagination_) {
    pagination = paginationView(output);
    take(pagination);
  }
  if (showHelp_) {
    help = helpView(output);
    take(help);
  }
  std::string itemArea = itemsView(output);
  // Newlines fill the gap so that pagination and help sit at the bottom: with 16 lines available
  // and a 12-line item area, 4 are added. Negative room counts as 0, and an item area that is
  // already too tall is left as it is.
  const int missing = std::max(available, 0) - text::textHeight(itemArea);
  if (missing > 0) itemArea.append(static_cast<std::size_t>(missing), '\n');
  sections.push_back(std::move(itemArea));
  if (showPagination_) sections.push_back(std::move(pagination));
  if (showHelp_) sections.push_back(std::move(help));
  return style::joinStacked(style::left, sections);
}

// Repeats the section conditions of view(), so the two must change together to agree on the room
// for items. Unlike view() it doesn't stop at 0: the result is negative when the other sections
// are taller than height_.
int ListView::availableForItems() const {
  // Only heights matter here, so nothing is drawn in colour.
  const style::Output measuring{};
  int available = height_;
  if (showTitle_ || (showFilter_ && filteringEnabled_))
    available -= text::textHeight(titleBarView(measuring));
  if (showStatusBar_) available -= text::textHeight(statusBarView(measuring));
  if (showPagination_) available -= text::textHeight(paginationView(measuring));
  if (showHelp_) available -= text::textHeight(helpView(measuring));
  return available;
}

std::string ListView::titleBarView(const style::Output& output) const {
  std::string content;
  bool framed = false;
  // The filter input takes the title's place while filter text is being typed, even when the title
  // itself is switched off.
  if (showFilter_ && filterState_ == FilterState::filtering) {
    content = filterInput_.view(output);
  } else if (showTitle_) {
    if (spinner_.running()) {
      // The frame takes the padding's first column, so the title stays put.
      content = spinner_.view(output);
      content += ' ';
      framed = true;
    }
    styles_.title.renderTo(content, output, title_);
    // With showFilter_ off the title stays up during filtering, and the status message is then
    // left out.
    if (filterState_ != FilterState::filtering) {
      content += "  ";
      content += status_.view(output);
      // The frame's width comes off whether or not the spinner is running, so the cut stays in the
      // same place when it starts. A width of 80 and a one-column frame leave 79 columns.
      content = text::truncate(content, width_ - text::displayWidth(spinner_.frameText()));
    }
  }
  // Content stays empty when, for example, the title is off and no filter is being typed;
  // returning here keeps the title bar's padding off it.
  if (content.empty()) return content;
  // The frame and the space after it stand in for the left padding: a one-column frame and the
  // space fill the 2 columns that defaultListStyles() sets.
  if (framed) return styles_.titleBar.paddingLeft(0).render(output, content);
  return styles_.titleBar.render(output, content);
}

std::string ListView::statusBarView(const style::Output& output) const {
  const int shown = visibleCount();
  const int total = static_cast<int>(items_.size());
  // Only exactly 1 takes the singular; 0 is counted with the plural.
  const std::string& name = shown == 1 ? itemSingular_ : itemPlural_;
  std::string count = std::to_string(shown);
  count += ' ';
  count += name;

  std::string status;
  // Typing is tested first, so an empty list reads "Nothing matched" during filtering and "No ..."
  // with the plural name otherwise.
  if (filterState_ == FilterState::filtering) {
    status = shown > 0 ? count : styles_.statusEmpty.render(output, "Nothing matched");
  } else if (total == 0) {
    status = styles_.statusEmpty.render(output, "No " + itemPlural_);
  } else if (filterState_ == FilterState::filterApplied) {
    status = "\u201C" + text::truncate(text::trimSpace(filterInput_.value()), 10) + "\u201D " + count;
  } else {
    status = std::move(count);
  }
  // The difference is what the filter hides: 40 items with 3 visible add "37 filtered". This is
  // appended to whichever text was chosen above.
  if (total - shown > 0) {
    styles_.divider.renderTo(status, output, styles_.dividerText);
    styles_.statusBarFilterCount.renderTo(status, output, std::to_string(total - shown) + " filtered");
  }
  return styles_.statusBar.render(output, status);
}

std::string ListView::itemsView(const style::Output& output) const {
  const int n = visibleCount();
  if (n == 0) {
    // While the filter is being typed the area stays blank, since the status bar already reports
    // the lack of matches; view() fills the space with newlines.
    if (filterState_ == FilterState::filtering) return "";
    return styles_.noItems.render(output, "No " + itemPlural_ + " found.");
  }
  const int height = delegate_->height();
  const int spacing = delegate_->spacing();
  // The bounds count visible items, so i is a position in the filtered list and not an index into
  // items_.
  const auto [start, end] = paginator_.sliceBounds(n);
  std::string out;
  for (int i = start; i < end; ++i) {
    // One newline ends the previous item's last line and the others leave blank lines, so a
    // spacing of 1 appends two.
    if (i > start) out.append(static_cast<std::size_t>(spacing) + 1, '\n');
    out += delegate_->render(output, *this, i, *visibleItem(i));
  }
  const int onPage = std::max(0, end - start);
  const int perPage = paginator_.perPage();
  if (onPage < perPage) {
    // Each absent item is worth its height plus its spacing, which makes a short page as tall as a
    // full one. With height 2, spacing 1 and 3 items absent, 9 newlines are added.
    out.append(static_cast<std::size_t>(perPage - onPage) * static_cast<std::size_t>(height + spacing), '\n');
  }
  return out;
}

std::string ListView::paginationView(const style::Output& output) const {
  return styles_.pagination.render(output, paginator_.view(output, width_));
}

std::string ListView::helpView(const style::Output& output) const {
  if (help_.showAll()) return styles_.help.render(output, help_.fullHelpView(output, fullHelp()));
  // The short help's bindings where they are, as shortHelp() lists them.
  const bool filtering = filterState_ == FilterState::filtering;
  // These two vectors own the bindings that the pointers below refer to, so they must live until
  // shortHelpView() has returned.
  const std::vector<KeyBinding> delegateHelp = filtering ? std::vector<KeyBinding>() : delegate_->shortHelp();
  const std::vector<KeyBinding> additional =
      !filtering && additionalShortHelp_ ? additionalShortHelp_() : std::vector<KeyBinding>();
  std::vector<const KeyBinding*> bindings{&keys_.moveUp, &keys_.moveDown};
  // The 8 are the fixed bindings: two for movement, four for the filter and two at the end.
  bindings.reserve(8 + delegateHelp.size() + additional.size());
  for (const auto& binding : delegateHelp) bindings.push_back(&binding);
  for (const KeyBinding* binding :
       {&keys_.startFilter, &keys_.removeFilter, &keys_.applyFilter, &keys_.cancelFilter}) {
    bindings.push_back(binding);
  }
  for (const auto& binding : additional) bindings.push_back(&binding);
  bindings.push_back(&keys_.quit);
  bindings.push_back(&keys_.openFullHelp);
  return styles_.help.render(output, help_.shortHelpView(output, bindings));
}

}  // namespace vantor::list
