#pragma once
// Shared between parsing, usage and completion.

#include <vantor/cli/command.hpp>

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace vantor::cli::detail {

// A command found under the root, with the full path of names that leads to
// it ("tool sub") and the words that belong to it.
struct Found {
  Command* command = nullptr;
  std::string path;
  std::vector<std::string> args;
};
// Walks down the subcommands named among `args` (the first word that names a
// command at each level, skipping flags and the values they may take).
Found findCommand(Command& root, const std::vector<std::string>& args);
// The first word that names a command, or npos. Every word starting with
// "--" without "=", and every two-letter word starting with "-" without "=",
// is taken to hold the next word as its value; "--" ends the search.
std::size_t commandWordIndex(const std::vector<std::string>& args);

// Reads `args` by the flag syntax into the command's flags; the positional
// words go to `positional`. Returns the error message, empty on success.
std::string parseFlags(Command& command, const std::vector<std::string>& args,
                       std::vector<std::string>& positional);

// The use line as usage shows it: the parents' names, the command's use
// line and " [flags]" where it applies.
std::string useLine(const Command& command, std::string_view path);

// Help and usage for a command whose path (from the root) is `path`.
std::string usageText(const Command& command, std::string_view path);
std::string helpText(const Command& command, std::string_view path);

// Writes "Error: <message>" and the usage of the failing command; returns 1.
int reportError(const Command& command, std::string_view path, std::string_view message, Streams streams);

// Serves a completion request whose words follow the request word.
int complete(Command& root, const std::vector<std::string>& words, bool descriptions, Streams streams);

}  // namespace vantor::cli::detail
