// ListView state and behaviour: creation, sections, pagination, key states,
// moves, the update dispatch, spinner, status messages, filtering and items.

#include <vantor/list/list_view.hpp>

#include <algorithm>

#include <vantor/text/text.hpp>

#include "filter_match.hpp"

namespace vantor::list {

using loop::Effect;
using loop::KeyEvent;
using loop::Message;

namespace {

std::shared_ptr<const std::vector<FilterMatch>> everyItem(const ItemList& items) {
  return detail::matchItems({}, FilterState::unfiltered, items);
}

// Control characters are dropped, except the three that become a blank.
bool admitRune(char32_t& c) {
  if (c == U'\r' || c == U'\n' || c == U'\t') {
    c = U' ';
    return true;
  }
  if (c == 0xFFFD) return false;
  if (c < 32 || (c >= 127 && c <= 159)) return false;
  return true;
}

PaginatorStyles paginatorStyles(const ListStyles& s) {
  return {.activeDot = s.activePageDot,
          .inactiveDot = s.inactivePageDot,
          .pageNumbers = s.pageNumbers,
          .activeDotText = s.activePageDotText,
          .inactiveDotText = s.inactivePageDotText};
}

HelpStyles helpStyles(const ListStyles& s) {
  return {.key = s.helpKey, .description = s.helpDescription, .separator = s.helpSeparator};
}

}  // namespace

ListKeyMap defaultListKeyMap() {
  ListKeyMap k;
  k.moveUp = newKeyBinding({"up", "k"}, "\u2191/k", "up");
  k.moveDown = newKeyBinding({"down", "j"}, "\u2193/j", "down");
  k.pageForward = newKeyBinding({"right", "l", "pgdown", "f", "d"}, "\u2192/l/pgdn", "next page");
  k.pageBack = newKeyBinding({"left", "h", "pgup", "b", "u"}, "\u2190/h/pgup", "prev page");
  k.jumpToStart = newKeyBinding({"home", "g"}, "g/home", "go to start");
  k.jumpToEnd = newKeyBinding({"end", "G"}, "G/end", "go to end");
  k.startFilter = newKeyBinding({"/"}, "/", "filter");
  k.removeFilter = newKeyBinding({"esc"}, "esc", "clear filter");
  k.cancelFilter = newKeyBinding({"esc"}, "esc", "cancel");
  k.applyFilter =
      newKeyBinding({"enter", "tab", "shift+tab", "ctrl+k", "up", "ctrl+j", "down"}, "enter", "apply filter");
  k.openFullHelp = newKeyBinding({"?"}, "?", "more");
  k.hideFullHelp = newKeyBinding({"?"}, "?", "close help");
  k.quit = newKeyBinding({"q", "esc"}, "q", "quit");
  k.interrupt = newKeyBinding({"ctrl+c"}, "", "");
  return k;
}

ListView::ListView(ItemList items, int width, int height)
    : ListView(std::move(items), DefaultDelegate{}, width, height) {}

ListView::ListView(ItemList items, const RowDelegate& delegate, int width, int height)
    : items_(std::make_shared<const ItemList>(std::move(items))),
      delegate_(delegate.clone()),
      width_(width),
      height_(height),
      keys_(defaultListKeyMap()),
      spinner_(SpinnerOptions{.interval = spinnerInterval}) {
  setStyles(defaultListStyles());
  updatePagination();
  updateKeyStates();
}

// --- settings -------------------------------------------------------------

void ListView::setTitle(std::string title) { title_ = std::move(title); }
void ListView::setTitleStyle(style::Style s) { styles_.title = std::move(s); }
void ListView::setItemNames(std::string singular, std::string plural) {
  itemSingular_ = std::move(singular);
  itemPlural_ = std::move(plural);
}
void ListView::setAdditionalFullHelpKeys(std::function<std::vector<KeyBinding>()> provider) {
  additionalFullHelp_ = std::move(provider);
}
void ListView::setAdditionalShortHelpKeys(std::function<std::vector<KeyBinding>()> provider) {
  additionalShortHelp_ = std::move(provider);
}
void ListView::setShowTitle(bool on) {
  showTitle_ = on;
  updatePagination();
}
void ListView::setShowFilter(bool on) {
  showFilter_ = on;
  updatePagination();
}
void ListView::setFilteringEnabled(bool on) {
  filteringEnabled_ = on;
  if (!on) resetFilter();
  updatePagination();
  updateKeyStates();
}
void ListView::setShowStatusBar(bool on) {
  showStatusBar_ = on;
  updatePagination();
}
void ListView::setShowPagination(bool on) {
  showPagination_ = on;
  updatePagination();
}
void ListView::setShowHelp(bool on) {
  showHelp_ = on;
  updatePagination();
}

void ListView::setStyles(ListStyles styles) {
  styles_ = std::move(styles);
  spinner_.setStyle(styles_.spinner);
  paginator_.setStyles(paginatorStyles(styles_));
  help_.setStyles(helpStyles(styles_));
}

void ListView::setDelegate(const RowDelegate& delegate) {
  delegate_ = delegate.clone();
  updatePagination();
}

void ListView::setSize(int width, int height) {
  width_ = width;
  height_ = height;
  help_.setWidth(width);
  // Only widths matter here, so nothing is drawn in colour.
  const style::Output& measuring = style::measuringOutput;
  filterFieldWidth_ = width - text::lineWidth(styles_.title.render(measuring, "Filter: ")) -
                      text::lineWidth(spinner_.view(measuring));
  updatePagination();
}

// --- items ------------------------------------------------------------------

std::string ListView::filterText() const { return text::encodeUtf8(filter_); }

int ListView::visibleCount() const {
  if (filterState_ == FilterState::unfiltered) return static_cast<int>(items_->size());
  return matches_ ? static_cast<int>(matches_->size()) : 0;
}

ItemPtr ListView::visibleItem(int index) const {
  if (index < 0 || index >= visibleCount()) return nullptr;
  const auto i = static_cast<std::size_t>(index);
  if (filterState_ == FilterState::unfiltered) return (*items_)[i];
  return (*matches_)[i].item;
}

ItemList ListView::visibleItems() const {
  if (filterState_ == FilterState::unfiltered) return *items_;
  ItemList out;
  if (!matches_) return out;
  out.reserve(matches_->size());
  for (const auto& m : *matches_) out.push_back(m.item);
  return out;
}

const std::vector<int>* ListView::matchPositions(int visibleIndex) const {
  if (filterState_ == FilterState::unfiltered || !matches_) return nullptr;
  if (visibleIndex < 0 || visibleIndex >= static_cast<int>(matches_->size())) return nullptr;
  return &(*matches_)[static_cast<std::size_t>(visibleIndex)].positions;
}

bool ListView::hasSelection(int index) const { return index >= 0 && index < visibleCount(); }

ItemPtr ListView::selectedItem() const { return visibleItem(selectedIndex()); }

int ListView::rowsOnPage() const { return paginator_.itemsOnPage(visibleCount()); }

Effect ListView::insertItem(int index, ItemPtr item) {
  auto next = std::make_shared<ItemList>(*items_);
  const auto at = static_cast<std::size_t>(std::clamp(index, 0, static_cast<int>(next->size())));
  next->insert(next->begin() + static_cast<std::ptrdiff_t>(at), std::move(item));
  items_ = std::move(next);
  Effect effect;
  if (filterState_ != FilterState::unfiltered) effect = matchingEffect();
  updatePagination();
  updateKeyStates();
  return effect;
}

void ListView::removeSelectedItem() {
  const int index = selectedIndex();
  if (!hasSelection(index)) return;
  auto next = std::make_shared<ItemList>(*items_);
  const auto i = static_cast<std::ptrdiff_t>(index);
  if (filterState_ == FilterState::unfiltered) {
    next->erase(next->begin() + i);
    items_ = std::move(next);
  } else {
    // The entry names the item; take out that very object, never an equal one.
    auto remaining = std::make_shared<std::vector<FilterMatch>>(*matches_);
    const ItemPtr target = (*remaining)[static_cast<std::size_t>(index)].item;
    remaining->erase(remaining->begin() + i);
    if (auto it = std::find(next->begin(), next->end(), target); it != next->end()) next->erase(it);
    items_ = std::move(next);
    const bool none = remaining->empty();
    matches_ = std::move(remaining);
    if (none) resetFilter();
  }
  updatePagination();
  updateKeyStates();
}

Effect ListView::apply(RowReaction reaction) {
  if (reaction.removeSelected) removeSelectedItem();
  Effect status;
  if (reaction.statusMessage) status = newStatusMessage(std::move(*reaction.statusMessage));
  if (!status) return std::move(reaction.effect);
  if (!reaction.effect) return status;
  return loop::batch({std::move(status), std::move(reaction.effect)});
}

// --- pagination and key states ---------------------------------------------

void ListView::updatePagination() {
  const int index = selectedIndex();
  const int pagesBefore = paginator_.totalPages();
  const int perRow = std::max(1, delegate_->height() + delegate_->spacing());
  paginator_.setPerPage(availableForItems() / perRow);
  paginator_.setTotalPages(visibleCount());
  const int perPage = paginator_.perPage();
  int page = index / perPage;
  cursor_ = index % perPage;
  if (page >= paginator_.totalPages() - 1) page = std::max(0, paginator_.totalPages() - 1);
  paginator_.setPage(page);
  // The page keys follow the pages drawn: a new size, a section shown or
  // hidden, or the full help that makes one page into several (or back)
  // would otherwise leave them offering nothing, or hide pages.
  if (paginator_.totalPages() != pagesBefore) updateKeyStates();
}

void ListView::updateKeyStates() {
  const bool filtering = filterState_ == FilterState::filtering;
  const bool browsing = !filtering;
  const bool hasItems = !items_->empty();
  const bool pages = paginator_.totalPages() > 1;

  keys_.moveUp.setEnabled(browsing && hasItems);
  keys_.moveDown.setEnabled(browsing && hasItems);
  keys_.jumpToStart.setEnabled(browsing && hasItems);
  keys_.jumpToEnd.setEnabled(browsing && hasItems);
  keys_.pageForward.setEnabled(browsing && pages);
  keys_.pageBack.setEnabled(browsing && pages);
  keys_.startFilter.setEnabled(browsing && filteringEnabled_ && hasItems);
  keys_.removeFilter.setEnabled(browsing && filterState_ == FilterState::filterApplied);
  keys_.cancelFilter.setEnabled(filtering);
  keys_.applyFilter.setEnabled(filtering && !filter_.empty());
  keys_.quit.setEnabled(browsing);

  // Whether help is worth opening is judged without the help keys themselves.
  keys_.openFullHelp.setEnabled(false);
  keys_.hideFullHelp.setEnabled(false);
  int enabled = 0;
  for (const auto& column : fullHelp()) {
    enabled += static_cast<int>(
        std::count_if(column.begin(), column.end(), [](const KeyBinding& b) { return b.isEnabled(); }));
  }
  const bool helpKeys = browsing && (help_.showAll() || enabled > 1);
  keys_.openFullHelp.setEnabled(helpKeys);
  keys_.hideFullHelp.setEnabled(helpKeys);
}

// --- update -------------------------------------------------------------------

Effect ListView::update(const Message& msg) {
  const KeyEvent* key = msg.as<KeyEvent>();
  if (key != nullptr && matches(*key, keys_.interrupt)) return loop::quit();

  if (const auto* result = msg.as<FilterResult>()) {
    matches_ = result->entries ? result->entries : std::make_shared<const std::vector<FilterMatch>>();
    return {};
  }

  std::vector<Effect> effects;
  if (msg.is<SpinnerTick>()) {
    // The next step comes back only while the spinner is shown.
    if (Effect next = spinner_.update(msg)) effects.push_back(std::move(next));
  }
  if (msg.is<StatusTimeout>()) (void)status_.update(msg);
  effects.push_back(filterState_ == FilterState::filtering ? filterStep(msg) : browse(msg));
  return loop::batch(std::move(effects));
}

Effect ListView::browse(const Message& msg) {
  if (const KeyEvent* key = msg.as<KeyEvent>()) {
    const std::string name = loop::keyName(*key);
    if (keys_.removeFilter.holds(name)) {
      resetFilter();
    } else if (keys_.quit.holds(name)) {
      return loop::quit();
    } else if (keys_.moveUp.holds(name)) {
      moveUp();
    } else if (keys_.moveDown.holds(name)) {
      moveDown();
    } else if (keys_.pageBack.holds(name)) {
      paginator_.previousPage();
    } else if (keys_.pageForward.holds(name)) {
      paginator_.nextPage();
    } else if (keys_.jumpToStart.holds(name)) {
      paginator_.setPage(0);
      cursor_ = 0;
    } else if (keys_.jumpToEnd.holds(name)) {
      paginator_.setPage(paginator_.totalPages() - 1);
      cursor_ = std::max(0, rowsOnPage() - 1);
    } else if (keys_.startFilter.holds(name)) {
      return startFilter();
    } else if (keys_.openFullHelp.holds(name) || keys_.hideFullHelp.holds(name)) {
      help_.setShowAll(!help_.showAll());
      updatePagination();
    }
  }
  Effect effect = apply(delegate_->update(msg, *this));
  const int rows = rowsOnPage();
  if (cursor_ > rows - 1) cursor_ = std::max(0, rows - 1);
  return effect;
}

void ListView::moveUp() {
  --cursor_;
  if (cursor_ >= 0) return;
  if (paginator_.onFirstPage()) {
    cursor_ = 0;
    return;
  }
  paginator_.previousPage();
  cursor_ = std::max(0, rowsOnPage() - 1);
}

void ListView::moveDown() {
  const int rows = rowsOnPage();
  ++cursor_;
  if (cursor_ < rows) return;
  if (!paginator_.onLastPage()) {
    paginator_.nextPage();
    cursor_ = 0;
    return;
  }
  cursor_ = cursor_ > rows ? 0 : std::max(0, rows - 1);
}

// --- spinner ------------------------------------------------------------------

Effect ListView::startSpinner() { return spinner_.start(); }

void ListView::stopSpinner() { spinner_.stop(); }

// --- status messages ----------------------------------------------------------

Effect ListView::newStatusMessage(std::string text) { return status_.post(std::move(text)); }

void ListView::hideStatusMessage() { status_.hide(); }

// --- filtering ------------------------------------------------------------------

Effect ListView::startFilter() {
  hideStatusMessage();
  // Started again from an applied filter, the text and matches stay so the
  // user edits that filter.
  if (filter_.empty()) matches_ = everyItem(*items_);
  paginator_.setPage(0);
  cursor_ = 0;
  filterState_ = FilterState::filtering;
  filterCursor_ = filter_.size();
  filterFocus_ = true;
  updateKeyStates();
  return {};  // the cursor's blink timer starts here once the cursor blinks
}

void ListView::resetFilter() {
  if (filterState_ == FilterState::unfiltered) return;
  filterState_ = FilterState::unfiltered;
  filter_.clear();
  filterCursor_ = 0;
  matches_.reset();
  updatePagination();
  updateKeyStates();
}

void ListView::applyFilter() {
  hideStatusMessage();
  if (items_->empty()) return;
  if (visibleCount() == 0) {
    resetFilter();
    return;
  }
  filterFocus_ = false;
  filterState_ = FilterState::filterApplied;
  updateKeyStates();
}

Effect ListView::filterStep(const Message& msg) {
  const KeyEvent* key = msg.as<KeyEvent>();
  if (key != nullptr && matches(*key, keys_.cancelFilter)) {
    resetFilter();
    keys_.startFilter.setEnabled(true);
    keys_.removeFilter.setEnabled(false);
  } else if (key != nullptr && matches(*key, keys_.applyFilter)) {
    applyFilter();
  }

  const std::u32string before = filter_;
  if (key != nullptr && filterFocus_) editFilter(*key);

  std::vector<Effect> effects;
  if (filter_ != before) {
    effects.push_back(matchingEffect());
    keys_.applyFilter.setEnabled(!filter_.empty());
  }
  updatePagination();
  return loop::batch(std::move(effects));
}

bool ListView::editFilter(const KeyEvent& key) {
  const std::string name = loop::keyName(key);
  if (name == "backspace" || name == "ctrl+h") {
    if (filterCursor_ == 0) return false;
    filter_.erase(filterCursor_ - 1, 1);
    --filterCursor_;
    return true;
  }
  if (key.kind != loop::KeyKind::characters && key.kind != loop::KeyKind::space) return false;
  const auto runes = text::decodeUtf8(key.characters);
  if (!runes) return false;
  std::u32string admitted;
  for (char32_t c : *runes) {
    if (filter_.size() + admitted.size() >= maxFilterLength) break;
    if (admitRune(c)) admitted.push_back(c);
  }
  if (admitted.empty()) return false;
  filter_.insert(filterCursor_, admitted);
  filterCursor_ += admitted.size();
  return true;
}

Effect ListView::matchingEffect() const {
  // A copy of the text and state, and the immutable item snapshot: the
  // effect runs off the update thread and must not see later changes.
  std::u32string pattern = filter_;
  const FilterState state = filterState_;
  std::shared_ptr<const ItemList> items = items_;
  return [pattern = std::move(pattern), state, items = std::move(items)]() -> Message {
    return FilterResult{detail::matchItems(pattern, state, *items)};
  };
}

}  // namespace vantor::list
