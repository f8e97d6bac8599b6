// ListView state and behaviour: creation, sections, pagination, key states,
// moves, the update dispatch, spinner, status messages, filtering and items.

#include <vantor/list/list_view.hpp>

#include <algorithm>
#include <atomic>
#include <optional>

#include <vantor/text/text.hpp>

namespace vantor::list {

using loop::Effect;
using loop::KeyEvent;
using loop::Message;

namespace {

// What the matching effect computes: every item for an empty text or an
// unfiltered list, else the ranking of the stored filter values, walked
// chunk by chunk. Stopped (a newer rematch took its place), it gives
// nothing.
std::optional<FilterMatches> matchItems(const std::string& text, FilterState state, const ItemSequence& items,
                                        const work::StopToken& stop = {}) {
  if (text.empty() || state == FilterState::unfiltered) return FilterMatches::everyItem(items);
  const std::vector<fuzzy::PackedTexts> pieces = items.filterValuePieces();
  fuzzy::Ranking ranking =
      fuzzy::rank(text, pieces, {.stopRequested = [&stop] { return stop.stopRequested(); }});
  if (ranking.stopped()) return std::nullopt;
  return FilterMatches(items, std::move(ranking));
}

// Names the lists of this process: a list's rematches share one task key.
std::uint64_t nextListId() {
  static std::atomic<std::uint64_t> last{0};
  return ++last;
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

ListView::ListView(const ItemList& items, int width, int height)
    : ListView(ItemSequence(items), DefaultDelegate{}, width, height) {}

ListView::ListView(const ItemList& items, const RowDelegate& delegate, int width, int height)
    : ListView(ItemSequence(items), delegate, width, height) {}

ListView::ListView(ItemSequence items, const RowDelegate& delegate, int width, int height)
    : items_(std::move(items)),
      delegate_(delegate.clone()),
      filterInput_(TextInputOptions{.prompt = "Filter: ", .charLimit = maxFilterLength}),
      matchKey_("vantor::list::ListView filter " + std::to_string(nextListId())),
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
  filterInput_.setStyles({.prompt = styles_.filterPrompt, .cursor = styles_.filterCursor});
}

void ListView::setFilterClipboard(std::function<std::optional<std::string>()> read) {
  filterInput_.setClipboard(std::move(read));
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
  filterInput_.setWidth(filterFieldWidth_);
  updatePagination();
}

// --- items ------------------------------------------------------------------

int ListView::visibleCount() const {
  if (filterState_ == FilterState::unfiltered) return static_cast<int>(items_.size());
  return matches_ ? static_cast<int>(matches_->size()) : 0;
}

ItemPtr ListView::visibleItem(int index) const {
  if (index < 0 || index >= visibleCount()) return nullptr;
  const auto i = static_cast<std::size_t>(index);
  if (filterState_ == FilterState::unfiltered) return items_[i];
  return matches_->item(i);
}

ItemList ListView::visibleItems() const {
  if (filterState_ == FilterState::unfiltered) return items_.toList();
  ItemList out;
  if (!matches_) return out;
  out.reserve(matches_->size());
  for (std::size_t r = 0; r < matches_->size(); ++r) out.push_back(matches_->item(r));
  return out;
}

std::span<const fuzzy::Offset> ListView::matchPositions(int visibleIndex) const {
  if (filterState_ == FilterState::unfiltered || !matches_) return {};
  if (visibleIndex < 0 || visibleIndex >= static_cast<int>(matches_->size())) return {};
  return matches_->positions(static_cast<std::size_t>(visibleIndex));
}

bool ListView::hasSelection(int index) const { return index >= 0 && index < visibleCount(); }

ItemPtr ListView::selectedItem() const { return visibleItem(selectedIndex()); }

int ListView::rowsOnPage() const { return paginator_.itemsOnPage(visibleCount()); }

Effect ListView::insertItem(int index, const ItemPtr& item) {
  items_ = items_.inserted(static_cast<std::size_t>(std::max(index, 0)), item);
  Effect effect;
  if (filterState_ != FilterState::unfiltered) effect = matchingEffect();
  updatePagination();
  updateKeyStates();
  return effect;
}

void ListView::removeSelectedItem() {
  const int index = selectedIndex();
  if (!hasSelection(index)) return;
  const auto i = static_cast<std::size_t>(index);
  if (filterState_ == FilterState::unfiltered) {
    items_ = items_.erased(i);
  } else {
    FilterMatches remaining = matches_->erased(i);
    if (matches_->items().generation() == items_.generation()) {
      // Matched in these very items: the entry's index is the item's place.
      items_ = remaining.items();
    } else if (const std::size_t at = items_.find(matches_->item(i).get()); at != ItemSequence::npos) {
      // Matched in older items (a rematch is on its way): take out that very
      // object, never an equal one.
      items_ = items_.erased(at);
    }
    const bool none = remaining.empty();
    matches_ = std::make_shared<const FilterMatches>(std::move(remaining));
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
  const bool hasItems = !items_.empty();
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
  keys_.applyFilter.setEnabled(filtering && !filterInput_.characters().empty());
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

  if (const auto* result = msg.as<FilterResult>()) return takeFilterResult(*result);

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
  if (filterInput_.characters().empty()) {
    matches_ = std::make_shared<const FilterMatches>(FilterMatches::everyItem(items_));
    matchedText_.clear();
  }
  paginator_.setPage(0);
  cursor_ = 0;
  filterState_ = FilterState::filtering;
  filterInput_.cursorEnd();
  Effect blink = filterInput_.focus();
  updateKeyStates();
  return blink;
}

void ListView::resetFilter() {
  if (filterState_ == FilterState::unfiltered) return;
  filterState_ = FilterState::unfiltered;
  filterInput_.reset();
  // The input keeps its focus but is neither drawn nor handed messages now,
  // so its blinking would only wake the program for nothing.
  filterInput_.stopBlinking();
  matches_.reset();
  matchedText_.clear();
  updatePagination();
  updateKeyStates();
}

Effect ListView::applyFilter() {
  hideStatusMessage();
  if (items_.empty()) return {};
  // Keys typed faster than the matcher (a paste, key repeat, a script) reach
  // "enter" before the matches of the text are back: the filter applied is
  // that text's, as if typed slowly, so its matches are made here and the
  // rematch on its way is called off.
  Effect calledOff;
  if (!matchesAreCurrent()) {
    std::optional<FilterMatches> now = matchItems(filterInput_.value(), filterState_, items_);
    matches_ = std::make_shared<const FilterMatches>(std::move(*now));
    matchedText_ = filterInput_.value();
    calledOff = loop::cancelTask(matchKey_);
  }
  if (visibleCount() == 0) {
    resetFilter();
    return calledOff;
  }
  filterInput_.blur();
  filterState_ = FilterState::filterApplied;
  updateKeyStates();
  return calledOff;
}

bool ListView::matchesAreCurrent() const {
  return matches_ && matchedText_ == filterInput_.value() &&
         matches_->items().generation() == items_.generation();
}

Effect ListView::filterStep(const Message& msg) {
  const KeyEvent* key = msg.as<KeyEvent>();
  std::vector<Effect> effects;
  if (key != nullptr && matches(*key, keys_.cancelFilter)) {
    resetFilter();
    keys_.startFilter.setEnabled(true);
    keys_.removeFilter.setEnabled(false);
  } else if (key != nullptr && matches(*key, keys_.applyFilter)) {
    effects.push_back(applyFilter());
  }

  // A blurred input takes nothing, so the key that applied is not typed.
  const std::u32string before = filterInput_.characters();
  effects.push_back(filterInput_.update(msg));
  if (filterInput_.characters() != before) {
    effects.push_back(matchingEffect());
    keys_.applyFilter.setEnabled(!filterInput_.characters().empty());
  }
  updatePagination();
  return loop::batch(std::move(effects));
}

Effect ListView::takeFilterResult(const FilterResult& result) {
  if (!result.matches) return {};
  // A later edit started its own effect; that result will stand instead.
  if (result.text != filterInput_.value()) return {};
  if (result.generation != items_.generation() ||
      result.matches->items().generation() != items_.generation()) {
    // Matched in items since changed. An insertion started the effect for
    // the new items; a removal did not, so the first stale result asks.
    if (filterState_ != FilterState::unfiltered && requestedGeneration_ != items_.generation()) {
      return matchingEffect();
    }
    return {};
  }
  const int before = visibleCount();
  matches_ = result.matches;
  matchedText_ = result.text;
  // Otherwise the page count would wait for the next key: page dots under
  // "Nothing matched", or pages missing for the rows that arrived.
  if (visibleCount() != before) updatePagination();
  return {};
}

Effect ListView::matchingEffect() {
  // A copy of the text and state, and the immutable items: the effect runs
  // off the update thread and must not see later changes. Copying the
  // sequence copies a pointer, never the items or their values.
  // Keyed, so a newer rematch of this list supersedes it: at most one runs
  // to its end, and its result is for the newest text and items.
  requestedGeneration_ = items_.generation();
  return loop::keyedTask(matchKey_,
                         [text = filterInput_.value(), state = filterState_,
                          items = items_](const work::StopToken& stop) -> Message {
                           std::optional<FilterMatches> matched = matchItems(text, state, items, stop);
                           if (!matched) return {};
                           return FilterResult{
                               .text = text,
                               .generation = items.generation(),
                               .matches = std::make_shared<const FilterMatches>(std::move(*matched))};
                         });
}

}  // namespace vantor::list
