// Drawing the list screen: title bar, status bar, item area, pagination line
// and help. Everything here reads only the rows of the current page, so a
// frame costs the same for 24 items as for 100000.

#include <vantor/list/list_view.hpp>

#include <algorithm>

#include <vantor/text/text.hpp>

#include "internal.hpp"

namespace vantor::list {

namespace {

std::string trimBlanks(const std::string& s) {
  const char* blanks = " \t\n\r\f\v";
  const auto first = s.find_first_not_of(blanks);
  if (first == std::string::npos) return {};
  const auto last = s.find_last_not_of(blanks);
  return s.substr(first, last - first + 1);
}

std::string joinLines(const std::vector<std::string>& lines) {
  std::string out;
  for (std::size_t i = 0; i < lines.size(); ++i) {
    if (i > 0) out += '\n';
    out += lines[i];
  }
  return out;
}

void appendEnabled(std::vector<KeyBinding>& out, const std::vector<KeyBinding>& more) {
  out.insert(out.end(), more.begin(), more.end());
}

}  // namespace

// --- help lists ---------------------------------------------------------------

std::vector<KeyBinding> ListView::shortHelp() const {
  const bool filtering = filterState_ == FilterState::filtering;
  std::vector<KeyBinding> out{keys.moveUp, keys.moveDown};
  if (!filtering) appendEnabled(out, delegate_->shortHelp());
  appendEnabled(out, {keys.startFilter, keys.removeFilter, keys.applyFilter, keys.cancelFilter});
  if (!filtering && additionalShortHelp_) appendEnabled(out, additionalShortHelp_());
  appendEnabled(out, {keys.quit, keys.openFullHelp});
  return out;
}

std::vector<std::vector<KeyBinding>> ListView::fullHelp() const {
  const bool filtering = filterState_ == FilterState::filtering;
  std::vector<std::vector<KeyBinding>> columns;
  columns.push_back(
      {keys.moveUp, keys.moveDown, keys.pageForward, keys.pageBack, keys.jumpToStart, keys.jumpToEnd});
  if (!filtering) {
    for (auto& column : delegate_->fullHelp()) columns.push_back(std::move(column));
  }
  std::vector<KeyBinding> filterColumn{keys.startFilter, keys.removeFilter, keys.applyFilter,
                                       keys.cancelFilter};
  if (!filtering && additionalFullHelp_) appendEnabled(filterColumn, additionalFullHelp_());
  columns.push_back(std::move(filterColumn));
  columns.push_back({keys.quit, keys.hideFullHelp});
  return columns;
}

// --- sections -------------------------------------------------------------------

std::string ListView::render() const {
  std::vector<std::string> sections;
  int available = height_;
  auto take = [&available](const std::string& section) { available -= text::textHeight(section); };

  if (showTitle_ || (showFilter_ && filteringEnabled_)) {
    sections.push_back(titleBarView());
    take(sections.back());
  }
  if (showStatusBar_) {
    sections.push_back(statusBarView());
    take(sections.back());
  }
  std::string pagination;
  std::string help;
  if (showPagination_) {
    pagination = paginationView();
    take(pagination);
  }
  if (showHelp_) {
    help = helpView();
    take(help);
  }
  std::string itemArea = itemsView();
  const int missing = std::max(available, 0) - text::textHeight(itemArea);
  if (missing > 0) itemArea.append(static_cast<std::size_t>(missing), '\n');
  sections.push_back(std::move(itemArea));
  if (showPagination_) sections.push_back(std::move(pagination));
  if (showHelp_) sections.push_back(std::move(help));
  return style::joinStacked(style::left, sections);
}

int ListView::availableForItems() const {
  const style::MeasuringScope measuring;  // only heights matter here
  int available = height_;
  if (showTitle_ || (showFilter_ && filteringEnabled_)) available -= text::textHeight(titleBarView());
  if (showStatusBar_) available -= text::textHeight(statusBarView());
  if (showPagination_) available -= text::textHeight(paginationView());
  if (showHelp_) available -= text::textHeight(helpView());
  return available;
}

std::string ListView::titleBarView() const {
  std::string content;
  style::Style bar = styles.titleBar;
  if (showFilter_ && filterState_ == FilterState::filtering) {
    content = filterLineView();
  } else if (showTitle_) {
    const std::string frame(detail::spinnerFrames[static_cast<std::size_t>(spinnerFrame_)]);
    if (spinnerShown_) {
      // The frame takes the padding's first column, so the title stays put.
      content = styles.spinner.render(frame) + " ";
      bar = bar.paddingLeft(0);
    }
    content += styles.title.render(title_);
    if (filterState_ != FilterState::filtering) {
      content += "  " + statusMessage_;
      content = text::truncate(content, width_ - text::lineWidth(frame));
    }
  }
  if (content.empty()) return content;
  return bar.render(content);
}

std::string ListView::filterLineView() const {
  std::string out = styles.filterPrompt.render("Filter: ");
  // The whole text is visible: at most 64 characters fit the field of any
  // usable width. A scrolling window joins the cursor movement keys.
  const std::u32string_view visible = filter_;
  const std::size_t cursor = std::min(filterCursor_, visible.size());
  const style::Style cursorStyle = styles.filterCursor.reverse(true);
  out += detail::toUtf8(visible.substr(0, cursor));
  const bool inside = cursor < visible.size();
  if (inside) {
    out += cursorStyle.render(detail::toUtf8(visible.substr(cursor, 1)));
    out += detail::toUtf8(visible.substr(cursor + 1));
  } else {
    out += cursorStyle.render(" ");
  }
  const int visibleWidth = text::lineWidth(detail::toUtf8(visible));
  if (filterFieldWidth_ > 0 && visibleWidth <= filterFieldWidth_) {
    const int blanks = filterFieldWidth_ - visibleWidth + (inside ? 1 : 0);
    out.append(static_cast<std::size_t>(blanks), ' ');
  }
  return out;
}

std::string ListView::statusBarView() const {
  const int shown = visibleCount();
  const int total = static_cast<int>(items_->size());
  const std::string& name = shown == 1 ? itemSingular_ : itemPlural_;
  const std::string count = std::to_string(shown) + " " + name;

  std::string status;
  if (filterState_ == FilterState::filtering) {
    status = shown > 0 ? count : styles.statusEmpty.render("Nothing matched");
  } else if (total == 0) {
    status = styles.statusEmpty.render("No " + itemPlural_);
  } else if (filterState_ == FilterState::filterApplied) {
    status = "\u201C" + text::truncate(trimBlanks(filterText()), 10) + "\u201D " + count;
  } else {
    status = count;
  }
  if (total - shown > 0) {
    status += styles.divider.render(styles.dividerText);
    status += styles.statusBarFilterCount.render(std::to_string(total - shown) + " filtered");
  }
  return styles.statusBar.render(status);
}

std::string ListView::itemsView() const {
  const int n = visibleCount();
  if (n == 0) {
    if (filterState_ == FilterState::filtering) return "";
    return styles.noItems.render("No " + itemPlural_ + " found.");
  }
  const int height = delegate_->height();
  const int spacing = delegate_->spacing();
  const int start = page_ * rowsPerPage_;
  const int end = std::min(start + rowsPerPage_, n);
  std::string out;
  for (int i = start; i < end; ++i) {
    if (i > start) out.append(static_cast<std::size_t>(spacing + 1), '\n');
    out += delegate_->render(*this, i, *visibleItem(i));
  }
  const int onPage = std::max(0, end - start);
  if (onPage < rowsPerPage_) {
    out.append(static_cast<std::size_t>((rowsPerPage_ - onPage) * (height + spacing)), '\n');
  }
  return out;
}

std::string ListView::paginationView() const {
  std::string content;
  if (pageCount_ >= 2) {
    const std::string active = styles.activePageDot.render(styles.activePageDotText);
    const std::string inactive = styles.inactivePageDot.render(styles.inactivePageDotText);
    // Measured before building, so a list of many pages never builds its dots.
    const long long dotsWidth =
        text::lineWidth(active) + static_cast<long long>(pageCount_ - 1) * text::lineWidth(inactive);
    if (dotsWidth > width_) {
      content = styles.pageNumbers.render(std::to_string(page_ + 1) + "/" + std::to_string(pageCount_));
    } else {
      for (int p = 0; p < pageCount_; ++p) content += p == page_ ? active : inactive;
    }
  }
  return styles.pagination.render(content);
}

std::string ListView::helpView() const {
  return styles.help.render(fullHelpShown_ ? fullHelpView() : shortHelpView());
}

std::string ListView::shortHelpView() const {
  std::string out;
  int written = 0;
  bool any = false;
  for (const auto& binding : shortHelp()) {
    if (!binding.isEnabled()) continue;
    std::string entry = any ? styles.helpSeparator.render(" \u2022 ") : std::string();
    entry +=
        styles.helpKey.render(binding.helpKey) + " " + styles.helpDescription.render(binding.helpDescription);
    const int entryWidth = text::lineWidth(entry);
    if (helpWidth_ > 0 && written + entryWidth > helpWidth_) {
      std::string tail(1, ' ');
      tail += styles.helpSeparator.render("\u2026");
      if (written + text::lineWidth(tail) < helpWidth_) out += tail;
      break;
    }
    out += entry;
    written += entryWidth;
    any = true;
  }
  return out;
}

std::string ListView::fullHelpView() const {
  std::vector<std::string> blocks;
  int running = 0;
  for (const auto& column : fullHelp()) {
    std::vector<std::string> helpKeys;
    std::vector<std::string> descriptions;
    for (const auto& binding : column) {
      if (!binding.isEnabled()) continue;
      helpKeys.push_back(binding.helpKey);
      descriptions.push_back(binding.helpDescription);
    }
    if (helpKeys.empty()) continue;
    if (!blocks.empty()) {
      if (helpWidth_ > 0 && running + 4 > helpWidth_) break;
      blocks.push_back(styles.helpSeparator.render("    "));
      running += 4;
    }
    const std::string block =
        style::joinSideBySide(style::top, {styles.helpKey.render(joinLines(helpKeys)), " ",
                                           styles.helpDescription.render(joinLines(descriptions))});
    const int blockWidth = text::textWidth(block);
    if (helpWidth_ > 0 && running + blockWidth > helpWidth_) break;
    blocks.push_back(block);
    running += blockWidth;
  }
  return style::joinSideBySide(style::top, blocks);
}

}  // namespace vantor::list
