#pragma once
// A command-line command: names, texts, and the action the parser runs.
// The only flag is the automatic help flag (-h, --help).

#include <functional>
#include <iosfwd>
#include <string>
#include <string_view>
#include <vector>

namespace vantor::cli {

struct Command;
// Returns an error text, empty on success.
using RunAction = std::function<std::string(Command& command, const std::vector<std::string>& args)>;

struct Command {
  std::string use;  // the use line; the command name is its first word
  std::string shortDescription;
  std::string longDescription;
  std::string example;
  RunAction run;

  // The use line up to its first space.
  [[nodiscard]] std::string name() const;
};

struct Streams {
  std::ostream& out;
  std::ostream& err;
};

// Parses `args` (without the program name): help flags print help and
// return 0, errors print the error and usage and return 1, otherwise the run
// action runs and its error (if any) gives 1.
int execute(Command& command, const std::vector<std::string>& args, Streams streams);

// The pieces execute() prints, exposed for tests and for other front ends.
std::string helpText(const Command& command);
std::string usageText(const Command& command);

// The outcome of reading the words.
struct ParseResult {
  std::string error;  // empty: parsed
  bool help = false;  // the help flag's final value
  std::vector<std::string> positional;
};
ParseResult parseArguments(const std::vector<std::string>& args);

// Go-style quoting: a text between double quotes, a single byte between
// single quotes, with backslash escapes for what cannot be printed.
std::string quoteText(std::string_view text);
std::string quoteByte(unsigned char byte);

// Removes trailing white space (ASCII and the other Unicode white-space
// characters); an escape sequence stops the removal.
std::string trimTrailingSpace(std::string_view text);

}  // namespace vantor::cli
