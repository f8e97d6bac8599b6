#pragma once
// A manual page (roff, for man) made from a command's own texts: the use
// line, the descriptions, the example, the flags and the subcommands, so the
// page says what --help says.

#include <string>

#include <vantor/cli/command.hpp>

namespace vantor::cli {

struct ManPageOptions {
  std::string section = "1";
  std::string source;  // e.g. "vantor 0.1.0"
  std::string manual = "User Commands";
};

// Terminal escape sequences in the texts are dropped, lines lose the white
// space at their end and the indentation they all share; leading and
// trailing empty lines go. The page carries no date, so builds repeat.
std::string manPage(const Command& command, const ManPageOptions& options);

}  // namespace vantor::cli
