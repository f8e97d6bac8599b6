#pragma once
// A command-line command: names, texts, and the action the parser runs.

#include <functional>
#include <iosfwd>
#include <string>
#include <vector>

namespace vantor::cli {

struct Command;
// Returns an error text, empty on success.
using RunAction = std::function<std::string(Command& command, const std::vector<std::string>& args)>;

struct Command {
  std::string use;       // "vantor"
  std::string shortDescription;
  std::string longDescription;
  std::string example;
  RunAction run;
};

struct Streams {
  std::ostream& out;
  std::ostream& err;
};

// Parses `args` (without the program name): help flags print help and
// return 0, errors print the error and usage and return 1, otherwise the run
// action runs and its error (if any) gives 1.
int execute(Command& command, const std::vector<std::string>& args, Streams streams);

}  // namespace vantor::cli
