#include <vantor/list/help.hpp>

#include <vantor/text/text.hpp>

namespace vantor::list {

std::string Help::shortHelpView(const style::Output& output, const std::vector<KeyBinding>& bindings) const {
  std::vector<const KeyBinding*> pointers;
  pointers.reserve(bindings.size());
  for (const auto& binding : bindings) pointers.push_back(&binding);
  return shortHelpView(output, pointers);
}

std::string Help::shortHelpView(const style::Output& output,
                                std::span<const KeyBinding* const> bindings) const {
  const HelpStyles& styles = options_.styles;
  const int width = options_.width;
  const std::string separator = styles.separator.render(output, options_.shortSeparator);
  std::string out;
  std::string entry;
  int written = 0;
  bool any = false;
  for (const KeyBinding* binding : bindings) {
    if (!binding->isEnabled()) continue;
    entry.clear();
    if (any) entry += separator;
    styles.key.renderTo(entry, output, binding->helpKey);
    entry += ' ';
    styles.description.renderTo(entry, output, binding->helpDescription);
    const int entryWidth = text::displayWidth(entry);
    if (width > 0 && written + entryWidth > width) {
      std::string tail(1, ' ');
      styles.separator.renderTo(tail, output, options_.ellipsis);
      if (written + text::displayWidth(tail) < width) out += tail;
      break;
    }
    out += entry;
    written += entryWidth;
    any = true;
  }
  return out;
}

std::string Help::fullHelpView(const style::Output& output,
                               const std::vector<std::vector<KeyBinding>>& columns) const {
  const HelpStyles& styles = options_.styles;
  const int width = options_.width;
  const std::string separator = styles.separator.render(output, options_.fullSeparator);
  const int separatorWidth = text::displayWidth(separator);
  std::vector<std::string> blocks;
  int running = 0;
  for (const auto& column : columns) {
    std::vector<std::string> helpKeys;
    std::vector<std::string> descriptions;
    for (const auto& binding : column) {
      if (!binding.isEnabled()) continue;
      helpKeys.push_back(binding.helpKey);
      descriptions.push_back(binding.helpDescription);
    }
    if (helpKeys.empty()) continue;
    if (!blocks.empty()) {
      if (width > 0 && running + separatorWidth > width) break;
      blocks.push_back(separator);
      running += separatorWidth;
    }
    std::string block = style::joinSideBySide(
        style::top, {styles.key.render(output, text::join(helpKeys, "\n")), " ",
                     styles.description.render(output, text::join(descriptions, "\n"))});
    const int blockWidth = text::textWidth(block);
    if (width > 0 && running + blockWidth > width) break;
    blocks.push_back(std::move(block));
    running += blockWidth;
  }
  return style::joinSideBySide(style::top, blocks);
}

std::string Help::view(const style::Output& output, const HelpKeyMap& keys) const {
  return options_.showAll ? fullHelpView(output, keys.fullHelp()) : shortHelpView(output, keys.shortHelp());
}

loop::Effect Help::update(const loop::Message& msg) {
  if (const auto* size = msg.as<loop::WindowSizeEvent>()) options_.width = size->width;
  return {};
}

}  // namespace vantor::list
