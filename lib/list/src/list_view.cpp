// ListView: the parts put together, and each message sent to the part that
// takes it: the update dispatch, the browsing and filtering steps, the key
// states, and the layout handed to the state as its rows per page.

#include <vantor/list/list_view.hpp>

#include <algorithm>
#include <atomic>

#include <vantor/list/key_states.hpp>
#include <vantor/list/row_delegate.hpp>
#include <vantor/text/text.hpp>

#include "draw.hpp"

namespace vantor::list {

using loop::Effect;
using loop::KeyEvent;
using loop::Message;

namespace {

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

// Names the lists of this process: a list's rematches share one task key.
std::uint64_t nextListId() {
  static std::atomic<std::uint64_t> last{0};
  return ++last;
}

void append(std::vector<const KeyBinding*>& out, const std::vector<KeyBinding>& more) {
  for (const auto& binding : more) out.push_back(&binding);
}

}  // namespace

ListKeyMap defaultListKeyMap() {
  ListKeyMap k;
  k.moveUp = newKeyBinding({"up", "k"}, "\u2191/k", "up");
  k.moveDown = newKeyBinding({"down", "j"}, "\u2193/j", "down");
  k.jumpToStart = newKeyBinding({"home", "g"}, "g/home", "go to start");
  k.jumpToEnd = newKeyBinding({"end", "G"}, "G/end", "go to end");
  k.startFilter = newKeyBinding({"/"}, "/", "filter");
  k.removeFilter = newKeyBinding({"esc"}, "esc", "clear filter");
  k.cancelFilter = newKeyBinding({"esc"}, "esc", "cancel");
  k.applyFilter =
      newKeyBinding({"enter", "tab", "shift+tab", "ctrl+k", "up", "ctrl+j", "down"}, "enter", "apply filter");
  k.quit = newKeyBinding({"q", "esc"}, "q", "quit");
  k.interrupt = newKeyBinding({"ctrl+c"}, "", "");
  return k;
}

PaginatorKeyMap defaultListPageKeys() {
  return {.previousPage = newKeyBinding({"left", "h", "pgup", "b", "u"}, "\u2190/h/pgup", "prev page"),
          .nextPage = newKeyBinding({"right", "l", "pgdown", "f", "d"}, "\u2192/l/pgdn", "next page")};
}

ListView::ListView(const ItemList& items, int width, int height)
    : ListView(ItemSequence(items), DefaultDelegate{}, width, height) {}

ListView::ListView(const ItemList& items, const RowDelegate& delegate, int width, int height)
    : ListView(ItemSequence(items), delegate, width, height) {}

ListView::ListView(ItemSequence items, const RowDelegate& delegate, int width, int height)
    : state_(std::move(items)),
      matchKey_("vantor::list::ListView filter " + std::to_string(nextListId())),
      delegate_(delegate.clone()),
      width_(width),
      height_(height),
      keys_(defaultListKeyMap()),
      spinner_(SpinnerOptions{.interval = spinnerInterval}),
      filterInput_(TextInputOptions{.prompt = "Filter: ", .charLimit = maxFilterLength}) {
  state_.paginator().keys() = defaultListPageKeys();
  setStyles(defaultListStyles());
  relayout();
  refreshKeyStates();
}

// --- configuration ------------------------------------------------------------------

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

void ListView::setSections(ListSections sections) {
  const bool filteringChanged = sections.filtering != sections_.filtering;
  sections_ = sections;
  if (!sections_.filtering) resetFilter();
  relayout();
  if (filteringChanged) refreshKeyStates();
}

void ListView::setStyles(ListStyles styles) {
  styles_ = std::move(styles);
  titleBarBesideSpinner_ = styles_.titleBar.paddingLeft(0);
  spinner_.setStyle(styles_.spinner);
  state_.paginator().setStyles(paginatorStyles(styles_));
  help_.setStyles(helpStyles(styles_));
  filterInput_.setStyles({.prompt = styles_.filterPrompt, .cursor = styles_.filterCursor});
}

void ListView::setFilterClipboard(std::function<std::optional<std::string>()> read) {
  filterInput_.setClipboard(std::move(read));
}

void ListView::setDelegate(const RowDelegate& delegate) {
  delegate_ = delegate.clone();
  relayout();
}

void ListView::setSize(int width, int height) {
  width_ = width;
  height_ = height;
  help_.setWidth(width);
  // What the prompt (in the title style) and the spinner's frame leave.
  const int prompt = styles_.title.renderedSize(text::displayWidth("Filter: "), 1).first;
  const int frame = styles_.spinner.renderedSize(text::displayWidth(spinner_.frameText()), 1).first;
  filterInput_.setWidth(width - prompt - frame);
  relayout();
}

// --- layout and key states ------------------------------------------------------------

LayoutInput ListView::layoutInput() const {
  const detail::TitleBarContent title =
      detail::titleBarContent(sections_, state_.filterState(), title_, styles_.title, spinner_, status_);
  const std::string& name = state_.visibleCount() == 1 ? itemSingular_ : itemPlural_;
  return {.height = height_,
          .sections = sections_,
          .titleBarContent = title.any,
          .titleBarLines = title.lines,
          .statusLines = 1 + static_cast<int>(std::count(name.begin(), name.end(), '\n')),
          .helpLines = help_.showAll() ? help_.fullHelpHeight(fullHelp()) : 1,
          .rowHeight = delegate_->height(),
          .rowSpacing = delegate_->spacing()};
}

ListLayout ListView::layout() const {
  return layOut(layoutInput(), {.titleBar = styles_.titleBar,
                                .statusBar = styles_.statusBar,
                                .pagination = styles_.pagination,
                                .help = styles_.help});
}

void ListView::relayout() {
  // The page keys follow the pages drawn: a new size, a section shown or
  // hidden, or the full help that makes one page into several (or back)
  // would otherwise leave them offering nothing, or hide pages.
  if (state_.paginate(layout().rowsPerPage)) refreshKeyStates();
}

void ListView::refreshKeyStates() {
  KeyStateInput in{.state = state_.filterState(),
                   .mode = filter_->mode(),
                   .sections = sections_,
                   .hasItems = !state_.items().empty(),
                   .pageCount = state_.pageCount(),
                   .filterTextEmpty = state_.filterText().empty(),
                   .fullHelpShown = help_.showAll(),
                   .fullHelpBindingsOn = 0};
  KeyStates on = keyStates(in);
  for (KeyBinding* b : {&keys_.moveUp, &keys_.moveDown, &keys_.jumpToStart, &keys_.jumpToEnd}) {
    b->setEnabled(on.moves);
  }
  PaginatorKeyMap& pageKeys = state_.paginator().keys();
  pageKeys.nextPage.setEnabled(on.pages);
  pageKeys.previousPage.setEnabled(on.pages);
  keys_.startFilter.setEnabled(on.startFilter);
  keys_.removeFilter.setEnabled(on.removeFilter);
  keys_.cancelFilter.setEnabled(on.cancelFilter);
  keys_.applyFilter.setEnabled(on.applyFilter);
  keys_.quit.setEnabled(on.quit);

  // Whether help is worth opening is judged by what the full help would
  // show without the help keys themselves; it is never on while a filter is
  // typed, so only then is it counted.
  HelpKeys& helpKeys = help_.keys();
  helpKeys.openFullHelp.setEnabled(false);
  helpKeys.hideFullHelp.setEnabled(false);
  if (in.state != FilterState::filtering) {
    for (const auto& column : fullHelp()) {
      in.fullHelpBindingsOn += static_cast<int>(
          std::count_if(column.begin(), column.end(), [](const KeyBinding& b) { return b.isEnabled(); }));
    }
    on = keyStates(in);
  }
  helpKeys.openFullHelp.setEnabled(on.help);
  helpKeys.hideFullHelp.setEnabled(on.help);
}

// --- help -------------------------------------------------------------------------------

namespace {

// The short help's bindings where they are held, in the order the help shows
// them; `held` keeps the ones made for it (the delegate's, the owner's).
std::vector<const KeyBinding*> shortHelpOf(const ListKeyMap& keys, const HelpKeys& help, bool filtering,
                                           const std::vector<KeyBinding>& delegate,
                                           const std::vector<KeyBinding>& additional) {
  std::vector<const KeyBinding*> out{&keys.moveUp, &keys.moveDown};
  out.reserve(8 + delegate.size() + additional.size());
  if (!filtering) append(out, delegate);
  for (const KeyBinding* b : {&keys.startFilter, &keys.removeFilter, &keys.applyFilter, &keys.cancelFilter}) {
    out.push_back(b);
  }
  if (!filtering) append(out, additional);
  out.push_back(&keys.quit);
  out.push_back(&help.openFullHelp);
  return out;
}

}  // namespace

std::vector<KeyBinding> ListView::shortHelp() const {
  const std::vector<KeyBinding> delegate = delegate_->shortHelp();
  const std::vector<KeyBinding> additional =
      additionalShortHelp_ ? additionalShortHelp_() : std::vector<KeyBinding>();
  std::vector<KeyBinding> out;
  for (const KeyBinding* b : shortHelpOf(keys_, help_.keys(), state_.filterState() == FilterState::filtering,
                                         delegate, additional)) {
    out.push_back(*b);
  }
  return out;
}

std::vector<std::vector<KeyBinding>> ListView::fullHelp() const {
  const bool filtering = state_.filterState() == FilterState::filtering;
  const PaginatorKeyMap& pages = state_.paginator().keys();
  std::vector<std::vector<KeyBinding>> columns;
  columns.push_back(
      {keys_.moveUp, keys_.moveDown, pages.nextPage, pages.previousPage, keys_.jumpToStart, keys_.jumpToEnd});
  if (!filtering) {
    for (auto& column : delegate_->fullHelp()) columns.push_back(std::move(column));
  }
  std::vector<KeyBinding> filterColumn{keys_.startFilter, keys_.removeFilter, keys_.applyFilter,
                                       keys_.cancelFilter};
  if (!filtering && additionalFullHelp_) {
    for (auto& binding : additionalFullHelp_()) filterColumn.push_back(std::move(binding));
  }
  columns.push_back(std::move(filterColumn));
  columns.push_back({keys_.quit, help_.keys().hideFullHelp});
  return columns;
}

// --- drawing ----------------------------------------------------------------------------

text::Block ListView::draw(const style::Output& output) const {
  text::Block surface;
  // Stacked sections are filled to the widest line; a single one is left
  // as it is drawn.
  if (drawSections(surface, output)) return surface.filled();
  return surface;
}

void ListView::drawInto(text::Block& surface, const style::Output& output) const {
  (void)drawSections(surface, output);
}

bool ListView::drawSections(text::Block& surface, const style::Output& output) const {
  // Room for a screen's lines and their sequences at once, rather than
  // growing the surface as the sections come.
  if (surface.empty()) {
    const auto lines = static_cast<std::size_t>(std::max(height_, 1));
    surface.reserve(lines * (static_cast<std::size_t>(std::max(width_, 0)) + 64), lines);
  }
  const bool filtering = state_.filterState() == FilterState::filtering;
  const std::vector<KeyBinding> delegateHelp = filtering ? std::vector<KeyBinding>() : delegate_->shortHelp();
  const std::vector<KeyBinding> additional =
      !filtering && additionalShortHelp_ ? additionalShortHelp_() : std::vector<KeyBinding>();
  const std::vector<const KeyBinding*> shortHelp =
      help_.showAll() ? std::vector<const KeyBinding*>()
                      : shortHelpOf(keys_, help_.keys(), filtering, delegateHelp, additional);
  const std::vector<std::vector<KeyBinding>> columns =
      help_.showAll() ? fullHelp() : std::vector<std::vector<KeyBinding>>();
  const ListLayout laidOut = layout();
  return detail::drawList({.state = state_,
                           .layout = laidOut,
                           .filter = *filter_,
                           .sections = sections_,
                           .styles = styles_,
                           .titleBarBesideSpinner = titleBarBesideSpinner_,
                           .title = title_,
                           .itemSingular = itemSingular_,
                           .itemPlural = itemPlural_,
                           .width = width_,
                           .spinner = spinner_,
                           .status = status_,
                           .filterInput = filterInput_,
                           .help = help_,
                           .shortHelp = shortHelp,
                           .fullHelp = columns,
                           .delegate = *delegate_},
                          output, surface);
}

std::string ListView::view(const style::Output& output) const { return draw(output).text(); }

// --- items ------------------------------------------------------------------------------

Effect ListView::insertItem(int index, const ItemPtr& item) {
  state_.insert(index, item);
  Effect effect;
  if (state_.filterState() != FilterState::unfiltered) effect = matchingEffect();
  relayout();
  refreshKeyStates();
  return effect;
}

Effect ListView::setItem(std::size_t index, const ItemPtr& item) {
  if (!item || index >= state_.items().size()) return {};
  state_.setItem(index, item);
  // The same number of items: the pages and the keys stay as they are.
  if (state_.filterState() == FilterState::unfiltered) return {};
  return rematch();
}

Effect ListView::appendLines(std::span<const std::string_view> lines) {
  if (lines.empty()) return {};
  state_.append(lines);
  Effect effect;
  if (state_.filterState() != FilterState::unfiltered) effect = rematch();
  relayout();
  refreshKeyStates();
  return effect;
}

Effect ListView::setFilterText(std::string_view text) {
  std::vector<Effect> effects;
  if (state_.filterState() != FilterState::filtering) effects.push_back(startFilter());
  const std::u32string before = filterInput_.characters();
  filterInput_.setValue(text);
  if (filterInput_.characters() != before) effects.push_back(filterEdited());
  relayout();
  return loop::batch(std::move(effects));
}

Effect ListView::settleFilter() {
  if (state_.filterState() == FilterState::unfiltered || state_.matchesAreCurrent()) return {};
  (void)takeFilterResult(match(state_.requestMatch()));
  return loop::cancelTask(matchKey_);  // the rematch on its way: of no use now
}

void ListView::removeSelectedItem() {
  if (!state_.hasSelection()) return;
  if (state_.removeSelected()) resetFilter();
  relayout();
  refreshKeyStates();
}

Selection ListView::selection() const {
  if (!state_.hasSelection()) {
    return {.index = -1,
            .item = nullptr,
            .text = {},
            .itemCount = state_.items().size(),
            .filterState = state_.filterState()};
  }
  const int index = state_.selectedIndex();
  return {.index = index,
          .item = state_.visibleItem(index),
          .text = state_.visibleText(index),
          .itemCount = state_.items().size(),
          .filterState = state_.filterState()};
}

Effect ListView::apply(RowReaction reaction) {
  if (reaction.removeSelected) removeSelectedItem();
  Effect status;
  if (reaction.statusMessage) status = newStatusMessage(*reaction.statusMessage);
  if (!status) return std::move(reaction.effect);
  if (!reaction.effect) return status;
  return loop::batch({std::move(status), std::move(reaction.effect)});
}

// --- update -------------------------------------------------------------------------------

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
  effects.push_back(typing() ? filterStep(msg) : browse(msg));
  return loop::batch(std::move(effects));
}

bool ListView::takesKey(const KeyEvent& key) const {
  if (keys_.interrupt.holds(key)) return true;
  const PaginatorKeyMap& pages = state_.paginator().keys();
  if (typing()) {
    const FilterStep step = filter_->step(Message(key), keys_, pages);
    if (step.first != FilterStep::First::nothing) return true;
    return step.toInput && filterInput_.takesKey(key);
  }
  const HelpKeys& help = help_.keys();
  return matchesAny(key, keys_.removeFilter, keys_.quit, keys_.moveUp, keys_.moveDown, pages.previousPage,
                    pages.nextPage, keys_.jumpToStart, keys_.jumpToEnd, keys_.startFilter, help.openFullHelp,
                    help.hideFullHelp);
}

bool ListView::moveSelection(const KeyEvent& key, const Message& msg) {
  const PaginatorKeyMap& pages = state_.paginator().keys();
  if (keys_.moveUp.holds(key)) {
    state_.moveUp();
  } else if (keys_.moveDown.holds(key)) {
    state_.moveDown();
  } else if (pages.previousPage.holds(key) || pages.nextPage.holds(key)) {
    (void)state_.paginator().update(msg);
  } else if (keys_.jumpToStart.holds(key)) {
    state_.jumpToStart();
  } else if (keys_.jumpToEnd.holds(key)) {
    state_.jumpToEnd();
  } else {
    return false;
  }
  return true;
}

Effect ListView::browse(const Message& msg) {
  if (const KeyEvent* key = msg.as<KeyEvent>()) {
    const HelpKeys& helpKeys = help_.keys();
    if (keys_.removeFilter.holds(*key)) {
      resetFilter();
    } else if (keys_.quit.holds(*key)) {
      return loop::quit();
    } else if (!moveSelection(*key, msg)) {
      if (keys_.startFilter.holds(*key)) return startFilter();
      if (helpKeys.openFullHelp.holds(*key) || helpKeys.hideFullHelp.holds(*key)) {
        (void)help_.update(msg);
        relayout();
      }
    }
  }
  Effect effect = apply(delegate_->update(msg, selection()));
  state_.clampCursor();
  return effect;
}

// --- filtering ------------------------------------------------------------------------------

Effect ListView::startFilter() {
  hideStatusMessage();
  // Started again from an applied filter, the text and matches stay so the
  // user edits that filter.
  state_.startFilter();
  filterInput_.cursorEnd();
  Effect blink = filterInput_.focus();
  refreshKeyStates();
  return blink;
}

void ListView::resetFilter() {
  if (!filter_->endsOnReset()) {
    // A live filter is emptied, never closed.
    filterInput_.reset();
    state_.setFilterText({});
    state_.startFilter();
    relayout();
    refreshKeyStates();
    return;
  }
  if (state_.filterState() == FilterState::unfiltered) return;
  state_.resetFilter();
  filterInput_.reset();
  // The input keeps its focus but is neither drawn nor handed messages now,
  // so its blinking would only wake the program for nothing.
  filterInput_.stopBlinking();
  relayout();
  refreshKeyStates();
}

Effect ListView::applyFilter() {
  hideStatusMessage();
  if (state_.items().empty()) return {};
  // Keys typed faster than the matcher (a paste, key repeat, a script) reach
  // "enter" before the matches of the text are back: the filter applied is
  // that text's, as if typed slowly, so its matches are made here and the
  // rematch on its way is called off.
  Effect calledOff;
  if (!state_.matchesAreCurrent()) {
    (void)state_.take(match(state_.requestMatch()));
    calledOff = loop::cancelTask(matchKey_);
  }
  if (state_.visibleCount() == 0) {
    resetFilter();
    return calledOff;
  }
  filterInput_.blur();
  state_.applyFilter();
  refreshKeyStates();
  return calledOff;
}

Effect ListView::filterStep(const Message& msg) {
  const FilterStep step = filter_->step(msg, keys_, state_.paginator().keys());
  std::vector<Effect> effects;
  switch (step.first) {
    case FilterStep::First::cancel:
      resetFilter();
      break;
    case FilterStep::First::apply:
      effects.push_back(applyFilter());
      break;
    case FilterStep::First::move:
      (void)moveSelection(*msg.as<KeyEvent>(), msg);
      state_.clampCursor();
      break;
    case FilterStep::First::nothing:
      break;
  }
  // Messages for the selected row reach the delegate where the strategy
  // says so; a blurred input takes nothing, so the key that applied is not
  // typed.
  if (step.toDelegate) effects.push_back(apply(delegate_->update(msg, selection())));
  if (step.toInput) effects.push_back(editFilter(msg));
  return loop::batch(std::move(effects));
}

Effect ListView::editFilter(const Message& msg) {
  const std::u32string before = filterInput_.characters();
  std::vector<Effect> effects;
  effects.push_back(filterInput_.update(msg));
  if (filterInput_.characters() != before) effects.push_back(filterEdited());
  relayout();
  return loop::batch(std::move(effects));
}

Effect ListView::filterEdited() {
  state_.setFilterText(filterInput_.value());
  if (filter_->selectsBestMatch()) {
    // The best match first, as the new text ranks them.
    state_.jumpToStart();
    return rematch();
  }
  refreshKeyStates();  // applying needs a text
  return matchingEffect();
}

Effect ListView::rematch() {
  if (!state_.filterText().empty()) return matchingEffect();
  // Every item, in list order: known without a ranking, and the ranking of
  // an older text still on its way is called off.
  (void)takeFilterResult(match(state_.requestMatch()));
  return loop::cancelTask(matchKey_);
}

Effect ListView::setFilterMode(FilterMode mode) {
  if (mode == filter_->mode()) return {};
  filter_ = &filterStrategy(mode);
  if (mode == FilterMode::onKey) {
    state_.resetFilter();
    filterInput_.reset();
    filterInput_.stopBlinking();
    relayout();
    refreshKeyStates();
    return {};
  }
  Effect focus = startFilter();
  relayout();
  return focus;
}

Effect ListView::takeFilterResult(const FilterResult& result) {
  const int before = state_.visibleCount();
  switch (state_.take(result)) {
    case ListState::Taken::no:
      return {};
    case ListState::Taken::rematch:
      return matchingEffect();
    case ListState::Taken::yes:
      // Otherwise the page count would wait for the next key: page dots under
      // "Nothing matched", or pages missing for the rows that arrived.
      if (state_.visibleCount() != before) relayout();
      return {};
  }
  return {};
}

Effect ListView::setScorer(Scorer scorer) {
  if (scorer == state_.scorer()) return {};
  state_.setScorer(scorer);
  if (state_.filterState() == FilterState::unfiltered || state_.filterText().empty()) return {};
  return matchingEffect();
}

bool ListView::matchNow() {
  // A search this small (well under a millisecond) costs less on the update
  // thread than a frame drawn without its matches.
  static constexpr std::size_t kMatchNowWork = std::size_t{1} << 18U;
  if (state_.scorer() != Scorer::lines) return false;
  if (std::shared_ptr<const FilterMatches> kept = state_.keptMatches()) {
    (void)takeFilterResult(
        {.text = state_.filterText(), .generation = state_.items().generation(), .matches = std::move(kept)});
    return true;
  }
  if (state_.matchingWork() > kMatchNowWork) return false;
  (void)takeFilterResult(match(state_.requestMatch()));
  return true;
}

Effect ListView::matchingEffect() {
  // The rematch on its way, if any, is of no use then.
  if (matchNow()) return loop::cancelTask(matchKey_);
  // Copies of the text and state, and the immutable items: the effect runs
  // off the update thread and must not see later changes. Copying the
  // sequence copies a pointer, never the items or their values. Keyed, so a
  // newer rematch of this list supersedes it: at most one runs to its end,
  // and its result is for the newest text and items.
  return loop::keyedTask(
      matchKey_, [request = state_.requestMatch()](const work::StopToken& stop) -> Message {
        std::optional<FilterResult> result = match(request, [&stop] { return stop.stopRequested(); });
        if (!result) return {};
        return std::move(*result);
      });
}

}  // namespace vantor::list
