// Help and usage texts, and the layout of the flag and command lists.

#include <vantor/cli/command.hpp>
#include <vantor/cli/format.hpp>

#include <algorithm>

#include <vantor/text/text.hpp>

#include "internal.hpp"

namespace vantor::cli {

namespace {

// Columns between the longest left part of a list and its descriptions.
constexpr std::size_t kGap = 3;

// Characters, not bytes, so a name in UTF-8 lines up with the others.
std::size_t columns(std::string_view text) {
  return static_cast<std::size_t>(std::count_if(
      text.begin(), text.end(), [](char c) { return (static_cast<unsigned char>(c) & 0xC0U) != 0x80U; }));
}

struct Row {
  std::string left;
  std::string description;
};

// Each row's left part padded to the description column, then the
// description (never wrapped); the block without white space at its end.
std::string layOut(const std::vector<Row>& rows) {
  std::size_t widest = 0;
  for (const Row& row : rows) {
    widest = std::max(widest, columns(row.left));
  }
  std::string out;
  for (const Row& row : rows) {
    if (!out.empty()) {
      out += '\n';
    }
    out += row.left + std::string(widest - columns(row.left) + kGap, ' ') + row.description;
  }
  return text::trimSpace(out, text::trailingSpace);
}

std::vector<Row> flagRows(const Command& command) {
  std::vector<Row> rows;
  for (const Flag& flag : command.flags) {
    if (flag.hidden) {
      continue;
    }
    std::string left =
        flag.shorthand != 0 ? std::string("  -") + flag.shorthand + ", --" : std::string("      --");
    left += flag.name;
    // A boolean flag shows nothing after its name; one that takes a value
    // names the value's kind.
    if (std::holds_alternative<std::string>(flag.defaultValue)) {
      left += " string";
    }
    rows.push_back({std::move(left), flag.usage});
  }
  return rows;
}

std::vector<Row> commandRows(const Command& command) {
  std::vector<Row> rows;
  for (const Command& child : command.commands) {
    if (!child.hidden) {
      rows.push_back({"  " + child.name(), child.shortDescription});
    }
  }
  return rows;
}

}  // namespace

namespace detail {

std::string useLine(const Command& command, std::string_view path) {
  // The path ends with the command's own name; the use line replaces it.
  std::string line(path.substr(0, path.size() - std::min(path.size(), command.name().size())));
  line += command.use;
  const bool visibleFlags =
      std::any_of(command.flags.begin(), command.flags.end(), [](const Flag& f) { return !f.hidden; });
  if (command.flagsInUseLine && visibleFlags && line.find("[flags]") == std::string::npos) {
    line += " [flags]";
  }
  return line;
}

std::string usageText(const Command& command, std::string_view path) {
  const std::vector<Row> commands = commandRows(command);
  const std::vector<Row> flags = flagRows(command);
  std::string out = "Usage:";
  if (command.run) {
    out += "\n  " + useLine(command, path);
  }
  if (!commands.empty()) {
    out += "\n  " + std::string(path) + " [command]";
  }
  if (!command.aliases.empty()) {
    out += "\n\nAliases:\n  " + command.name();
    for (const std::string& alias : command.aliases) {
      out += ", " + alias;
    }
  }
  if (!command.example.empty()) {
    out += "\n\nExamples:\n" + command.example;
  }
  if (!commands.empty()) {
    out += "\n\nAvailable Commands:\n" + layOut(commands);
  }
  if (!flags.empty()) {
    out += "\n\nFlags:\n" + layOut(flags);
  }
  if (!commands.empty()) {
    out += "\n\nUse \"" + std::string(path) + " [command] --help\" for more information about a command.";
  }
  return out + "\n";
}

std::string helpText(const Command& command, std::string_view path) {
  const std::string description =
      text::trimSpace(command.longDescription.empty() ? command.shortDescription : command.longDescription,
                      text::trailingSpace);
  const std::string usage = usageText(command, path);
  return description.empty() ? usage : description + "\n\n" + usage;
}

}  // namespace detail

// As execute shows them: with the help flag attached.
std::string usageText(const Command& command) {
  Command shown = command;
  addHelpFlag(shown);
  return detail::usageText(shown, shown.name());
}

std::string helpText(const Command& command) {
  Command shown = command;
  addHelpFlag(shown);
  return detail::helpText(shown, shown.name());
}

}  // namespace vantor::cli
