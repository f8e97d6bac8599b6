/*
 * Draws key bindings as help, either on one short line or in side-by-side columns, cut to the
 * width in options_. update() takes that width from window size events and flips showAll, which
 * draw() reads to choose the form. fullHelpColumns() decides which columns fit for both
 * fullHelpView() and fullHelpHeight(), so the height counted is that of the columns drawn.
 * shortHelpLine() puts a two-slot cache in front of shortHelpView().
 */
#include <vantor/list/help.hpp>

#include <algorithm>

#include <vantor/loop/key.hpp>
#include <vantor/text/text.hpp>

namespace vantor::list {

namespace {

text::Block measured(std::string_view s) { return text::Block::line(std::string(s), text::displayWidth(s)); }

// The lines of several texts as one block, each measured.
text::Block stacked(const std::vector<const KeyBinding*>& bindings, std::string KeyBinding::*field) {
  text::Block out;
  for (std::size_t i = 0; i < bindings.size(); ++i) {
    if (i > 0) out.newLine();
    const std::string& s = bindings[i]->*field;
    out.append(s, text::displayWidth(s));
  }
  return out;
}

}  // namespace

HelpKeys defaultHelpKeys() {
  // Both bindings hold the same key, so one key opens and closes the full help; update() tests
  // them together and flips once per press.
  return {.openFullHelp = newKeyBinding({"?"}, "?", "more"),
          .hideFullHelp = newKeyBinding({"?"}, "?", "close help")};
}

text::Block Help::shortHelpView(const style::Output& output, const std::vector<KeyBinding>& bindings) const {
  std::vector<const KeyBinding*> pointers;
  pointers.reserve(bindings.size());
  for (const auto& binding : bindings) pointers.push_back(&binding);
  return shortHelpView(output, pointers);
}

text::Block Help::shortHelpView(const style::Output& output,
                                std::span<const KeyBinding* const> bindings) const {
  const HelpStyles& styles = options_.styles;
  const int width = options_.width;
  // Widths are measured as styled, so whatever columns a style adds count towards the limit.
  const auto widthOf = [](const style::Style& style, int content) {
    return style.renderedSize(content, 1).first;
  };
  const int separatorText = text::displayWidth(options_.shortSeparator);
  const int separatorWidth = widthOf(styles.separator, separatorText);
  text::Block out;
  int written = 0;
  bool any = false;
  for (const KeyBinding* binding : bindings) {
    if (!binding->isEnabled()) continue;
    const int keyWidth = text::displayWidth(binding->helpKey);
    const int descriptionWidth = text::displayWidth(binding->helpDescription);
    // The separator counts only from the second entry on. With plain styles and a separator 3
    // wide, "?" and "more" take 1 + 1 + 4 = 6 columns as the first entry and 9 as a later one.
    const int entryWidth = (any ? separatorWidth : 0) + widthOf(styles.key, keyWidth) + 1 +
                           widthOf(styles.description, descriptionWidth);
    // A width of 0 or less means no limit. The first enabled entry that does not fit ends the
    // line, even if a shorter one follows.
    if (width > 0 && written + entryWidth > width) {
      const int ellipsis = text::displayWidth(options_.ellipsis);
      // The ellipsis and its space are added only if a column is still left over. With width 14, 6
      // columns written and an ellipsis 1 wide, 6 + 1 + 1 = 8 is below 14, so it is drawn; at
      // width 8 it would be left out.
      if (written + 1 + widthOf(styles.separator, ellipsis) < width) {
        out.append(" ", 1);
        styles.separator.renderTo(out, output, options_.ellipsis, ellipsis);
      }
      break;
    }
    if (any) styles.separator.renderTo(out, output, options_.shortSeparator, separatorText);
    styles.key.renderTo(out, output, binding->helpKey, keyWidth);
    out.append(" ", 1);
    styles.description.renderTo(out, output, binding->helpDescription, descriptionWidth);
    written += entryWidth;
    any = true;
  }
  return out;
}

// Compares the bindings' contents, not their addresses, so changed help text or a binding switched
// on or off makes the kept line stale.
bool Help::ShortLine::madeFrom(const style::Output& out, int w, std::span<const KeyBinding* const> b) const {
  if (out != output || w != width || b.size() != entries.size()) return false;
  for (std::size_t i = 0; i < b.size(); ++i) {
    const Entry& e = entries[i];
    if (b[i]->isEnabled() != e.enabled || b[i]->helpKey != e.key || b[i]->helpDescription != e.description) {
      return false;
    }
  }
  return true;
}

// The returned reference points into one of the two slots, and a later call that finds no kept
// line may overwrite it.
const text::Block& Help::shortHelpLine(const style::Output& output,
                                       std::span<const KeyBinding* const> bindings) const {
  for (const std::optional<ShortLine>& kept : shortLines_) {
    if (kept && kept->madeFrom(output, options_.width, bindings)) return kept->line;
  }
  // The older of the two is made again, in place, so a line made again
  // takes no memory for its entries.
  std::optional<ShortLine>& slot = shortLines_[nextShortLine_];
  // Flips between 0 and 1, so two different sets of bindings drawn in turn both stay kept.
  nextShortLine_ = 1 - nextShortLine_;
  if (!slot) slot = ShortLine{};
  ShortLine& kept = *slot;
  kept.output = output;
  kept.width = options_.width;
  kept.entries.resize(bindings.size());
  for (std::size_t i = 0; i < bindings.size(); ++i) {
    kept.entries[i].enabled = bindings[i]->isEnabled();
    kept.entries[i].key = bindings[i]->helpKey;
    kept.entries[i].description = bindings[i]->helpDescription;
  }
  kept.line = shortHelpView(output, bindings);
  return kept.line;
}

// The result holds pointers to the bindings passed in, so those must outlive it. Columns are taken
// from the left until one does not fit.
Help::Columns Help::fullHelpColumns(const std::vector<std::vector<KeyBinding>>& columns) const {
  const HelpStyles& styles = options_.styles;
  const int width = options_.width;
  const int separatorWidth =
      styles.separator.renderedSize(text::displayWidth(options_.fullSeparator), 1).first;
  Columns out;
  int running = 0;
  for (const auto& column : columns) {
    Column shown;
    for (const auto& binding : column) {
      if (!binding.isEnabled()) continue;
      shown.bindings.push_back(&binding);
      shown.keyWidth = std::max(shown.keyWidth, text::displayWidth(binding.helpKey));
      shown.descriptionWidth = std::max(shown.descriptionWidth, text::displayWidth(binding.helpDescription));
    }
    // A column with nothing enabled takes neither space nor a separator.
    if (shown.bindings.empty()) continue;
    if (!out.shown.empty()) {
      // When not even the separator fits, the layout ends without a trailing one.
      if (width > 0 && running + separatorWidth > width) break;
      running += separatorWidth;
    }
    const int lines = static_cast<int>(shown.bindings.size());
    const int blockWidth = styles.key.renderedSize(shown.keyWidth, lines).first + 1 +
                           styles.description.renderedSize(shown.descriptionWidth, lines).first;
    // Here the separator fitted but the column did not, so the separator is still drawn at the
    // end. With width 30, a separator 4 wide and columns of 15 and 12, 15 + 4 + 12 = 31 is too
    // wide: the first column and a separator remain.
    if (width > 0 && running + blockWidth > width) {
      out.trailingSeparator = !out.shown.empty();
      break;
    }
    running += blockWidth;
    out.shown.push_back(std::move(shown));
  }
  return out;
}

text::Block Help::fullHelpView(const style::Output& output,
                               const std::vector<std::vector<KeyBinding>>& columns) const {
  const HelpStyles& styles = options_.styles;
  const Columns laidOut = fullHelpColumns(columns);
  const text::Block separator = styles.separator.render(output, measured(options_.fullSeparator));
  std::vector<text::Block> blocks;
  for (const Column& column : laidOut.shown) {
    if (!blocks.empty()) blocks.push_back(separator);
    blocks.push_back(style::joinSideBySide(
        style::top,
        {styles.key.render(output, stacked(column.bindings, &KeyBinding::helpKey)), text::Block::line(" ", 1),
         styles.description.render(output, stacked(column.bindings, &KeyBinding::helpDescription))}));
  }
  if (laidOut.trailingSeparator) blocks.push_back(separator);
  return style::joinSideBySide(style::top, blocks);
}

int Help::fullHelpHeight(const std::vector<std::vector<KeyBinding>>& columns) const {
  // Starts at 1, so the height is one line even when no column is shown.
  int tallest = 1;
  for (const Column& column : fullHelpColumns(columns).shown) {
    tallest = std::max(tallest, static_cast<int>(column.bindings.size()));
  }
  return tallest;
}

text::Block Help::draw(const style::Output& output, const HelpKeyMap& keys) const {
  return options_.showAll ? fullHelpView(output, keys.fullHelp()) : shortHelpView(output, keys.shortHelp());
}

loop::Effect Help::update(const loop::Message& msg) {
  if (const auto* size = msg.as<loop::WindowSizeEvent>()) options_.width = size->width;
  if (const auto* key = msg.as<loop::KeyEvent>();
      key != nullptr && matchesAny(*key, keys_.openFullHelp, keys_.hideFullHelp)) {
    options_.showAll = !options_.showAll;
  }
  return {};
}

}  // namespace vantor::list
