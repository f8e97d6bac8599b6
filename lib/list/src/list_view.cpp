// ListView state and behaviour: creation, sections, pagination, key states,
// moves, the update dispatch, spinner, status messages, filtering and items.

#include <vantor/list/list_view.hpp>

#include <algorithm>
#include <atomic>

#include <vantor/text/text.hpp>

#include "filter_match.hpp"
#include "internal.hpp"

namespace vantor::list {

using loop::Effect;
using loop::KeyEvent;
using loop::Message;

namespace {

// Process-wide, so ticks of one spinner are never taken by another.
std::atomic<int> nextSpinnerId{1};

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

}  // namespace

namespace detail {
std::string toUtf8(std::u32string_view runes) { return text::encodeUtf8(runes); }
}  // namespace detail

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

ListView::ListView(ItemList items, std::shared_ptr<RowDelegate> delegate, int width, int height)
    : keys(defaultListKeyMap()),
      styles(defaultListStyles()),
      items_(std::make_shared<const ItemList>(std::move(items))),
      delegate_(delegate ? std::move(delegate) : newDefaultDelegate()),
      spinnerId_(nextSpinnerId.fetch_add(1)),
      width_(width),
      height_(height) {
  updatePagination();
  updateKeyStates();
}

// --- settings -------------------------------------------------------------

void ListView::setTitle(std::string title) { title_ = std::move(title); }
void ListView::setTitleStyle(style::Style s) { styles.title = std::move(s); }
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

void ListView::setSize(int width, int height) {
  const int pagesBefore = pageCount_;
  width_ = width;
  height_ = height;
  helpWidth_ = width;
  const auto frame = std::string(detail::spinnerFrames[static_cast<std::size_t>(spinnerFrame_)]);
  {
    const style::MeasuringScope measuring;  // only widths matter here
    filterFieldWidth_ = width - text::lineWidth(styles.title.render("Filter: ")) -
                        text::lineWidth(styles.spinner.render(frame));
  }
  updatePagination();
  // The page keys follow the pagination drawn: a size that makes one page
  // into several (or back) would otherwise leave them offering nothing.
  if (pageCount_ != pagesBefore) updateKeyStates();
}

// --- items ------------------------------------------------------------------

std::string ListView::filterText() const { return detail::toUtf8(filter_); }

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

int ListView::rowsOnPage() const {
  const int n = visibleCount();
  if (n == 0) return 0;
  return std::max(0, std::min(rowsPerPage_, n - page_ * rowsPerPage_));
}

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

// --- pagination and key states ---------------------------------------------

void ListView::updatePagination() {
  const int index = selectedIndex();
  const int perRow = std::max(1, delegate_->height() + delegate_->spacing());
  rowsPerPage_ = std::max(1, availableForItems() / perRow);
  const int n = visibleCount();
  pageCount_ = n == 0 ? 1 : (n + rowsPerPage_ - 1) / rowsPerPage_;
  page_ = index / rowsPerPage_;
  cursor_ = index % rowsPerPage_;
  if (page_ >= pageCount_ - 1) page_ = std::max(0, pageCount_ - 1);
}

void ListView::updateKeyStates() {
  const bool filtering = filterState_ == FilterState::filtering;
  const bool browsing = !filtering;
  const bool hasItems = !items_->empty();

  keys.moveUp.setEnabled(browsing && hasItems);
  keys.moveDown.setEnabled(browsing && hasItems);
  keys.jumpToStart.setEnabled(browsing && hasItems);
  keys.jumpToEnd.setEnabled(browsing && hasItems);
  keys.pageForward.setEnabled(browsing && pageCount_ > 1);
  keys.pageBack.setEnabled(browsing && pageCount_ > 1);
  keys.startFilter.setEnabled(browsing && filteringEnabled_ && hasItems);
  keys.removeFilter.setEnabled(browsing && filterState_ == FilterState::filterApplied);
  keys.cancelFilter.setEnabled(filtering);
  keys.applyFilter.setEnabled(filtering && !filter_.empty());
  keys.quit.setEnabled(browsing);

  // Whether help is worth opening is judged without the help keys themselves.
  keys.openFullHelp.setEnabled(false);
  keys.hideFullHelp.setEnabled(false);
  int enabled = 0;
  for (const auto& column : fullHelp()) {
    enabled += static_cast<int>(
        std::count_if(column.begin(), column.end(), [](const KeyBinding& b) { return b.isEnabled(); }));
  }
  const bool helpKeys = browsing && (fullHelpShown_ || enabled > 1);
  keys.openFullHelp.setEnabled(helpKeys);
  keys.hideFullHelp.setEnabled(helpKeys);
}

// --- update -------------------------------------------------------------------

Effect ListView::update(const Message& msg) {
  const KeyEvent* key = msg.as<KeyEvent>();
  if (key != nullptr && matches(*key, keys.interrupt)) return loop::quit();

  if (const auto* result = msg.as<FilterResult>()) {
    matches_ = result->entries ? result->entries : std::make_shared<const std::vector<FilterMatch>>();
    return {};
  }

  std::vector<Effect> effects;
  if (const auto* tick = msg.as<SpinnerTick>()) {
    Effect next = updateSpinner(*tick);
    if (spinnerShown_) effects.push_back(std::move(next));
  }
  if (const auto* timeout = msg.as<StatusTimeout>()) {
    // An older message's timer must not hide a newer message.
    if (timeout->generation == 0 || timeout->generation == statusGeneration_) hideStatusMessage();
  }
  effects.push_back(filterState_ == FilterState::filtering ? filterStep(msg) : browse(msg));
  return loop::batch(std::move(effects));
}

Effect ListView::browse(const Message& msg) {
  if (const KeyEvent* key = msg.as<KeyEvent>()) {
    const std::string name = loop::keyName(*key);
    if (keys.removeFilter.holds(name)) {
      resetFilter();
    } else if (keys.quit.holds(name)) {
      return loop::quit();
    } else if (keys.moveUp.holds(name)) {
      moveUp();
    } else if (keys.moveDown.holds(name)) {
      moveDown();
    } else if (keys.pageBack.holds(name)) {
      if (page_ > 0) --page_;
    } else if (keys.pageForward.holds(name)) {
      if (page_ != pageCount_ - 1) ++page_;
    } else if (keys.jumpToStart.holds(name)) {
      page_ = 0;
      cursor_ = 0;
    } else if (keys.jumpToEnd.holds(name)) {
      page_ = pageCount_ - 1;
      cursor_ = std::max(0, rowsOnPage() - 1);
    } else if (keys.startFilter.holds(name)) {
      return startFilter();
    } else if (keys.openFullHelp.holds(name) || keys.hideFullHelp.holds(name)) {
      fullHelpShown_ = !fullHelpShown_;
      updatePagination();
    }
  }
  Effect effect = delegate_->update(msg, *this);
  const int rows = rowsOnPage();
  if (cursor_ > rows - 1) cursor_ = std::max(0, rows - 1);
  return effect;
}

void ListView::moveUp() {
  --cursor_;
  if (cursor_ >= 0) return;
  if (page_ == 0) {
    cursor_ = 0;
    return;
  }
  --page_;
  cursor_ = std::max(0, rowsOnPage() - 1);
}

void ListView::moveDown() {
  const int rows = rowsOnPage();
  ++cursor_;
  if (cursor_ < rows) return;
  if (page_ != pageCount_ - 1) {
    ++page_;
    cursor_ = 0;
    return;
  }
  cursor_ = cursor_ > rows ? 0 : std::max(0, rows - 1);
}

// --- spinner ------------------------------------------------------------------

Effect ListView::startSpinner() {
  spinnerShown_ = true;
  return loop::message(SpinnerTick{std::chrono::steady_clock::now(), spinnerId_, spinnerSequence_});
}

void ListView::stopSpinner() { spinnerShown_ = false; }

Effect ListView::updateSpinner(const SpinnerTick& tick) {
  if (tick.id != 0 && tick.id != spinnerId_) return {};
  // A tick left over from before a quick stop and start carries an older
  // sequence number; taking it would run a second chain.
  if (tick.sequence != 0 && tick.sequence != spinnerSequence_) return {};
  spinnerFrame_ = (spinnerFrame_ + 1) % static_cast<int>(detail::spinnerFrames.size());
  ++spinnerSequence_;
  // A timer the loop serves: no thread waits for the next step.
  return loop::after(spinnerInterval, SpinnerTick{std::chrono::steady_clock::now() + spinnerInterval,
                                                  spinnerId_, spinnerSequence_});
}

// --- status messages ----------------------------------------------------------

Effect ListView::newStatusMessage(std::string text) {
  statusMessage_ = std::move(text);
  statusTimer_.cancel();  // the earlier message's timer delivers nothing now
  Effect timer = loop::after(statusLifetime_, StatusTimeout{++statusGeneration_});
  statusTimer_ = timer.timer();
  return timer;
}

void ListView::hideStatusMessage() {
  statusMessage_.clear();
  statusTimer_.cancel();
  statusTimer_ = {};
}

// --- filtering ------------------------------------------------------------------

Effect ListView::startFilter() {
  hideStatusMessage();
  // Started again from an applied filter, the text and matches stay so the
  // user edits that filter.
  if (filter_.empty()) matches_ = everyItem(*items_);
  page_ = 0;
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
  if (key != nullptr && matches(*key, keys.cancelFilter)) {
    resetFilter();
    keys.startFilter.setEnabled(true);
    keys.removeFilter.setEnabled(false);
  } else if (key != nullptr && matches(*key, keys.applyFilter)) {
    applyFilter();
  }

  const std::u32string before = filter_;
  if (key != nullptr && filterFocus_) editFilter(*key);

  std::vector<Effect> effects;
  if (filter_ != before) {
    effects.push_back(matchingEffect());
    keys.applyFilter.setEnabled(!filter_.empty());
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
