#pragma once
/// @file
/// Commands, their flags and the parser that runs them: flag syntax, the
/// automatic help flag, help and usage texts, error reports and the hidden
/// completion request that shell completion scripts send. Parsing, help and
/// completion all read the same data: a command's flags and subcommands.

#include <functional>
#include <iosfwd>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace vantor::cli {

/// A flag's value; each kind of flag is one alternative. A boolean is named
/// alone (--name, -x) or given a value after "=" (--name=false); a text takes
/// its value after "=" (--name=TEXT, -x=TEXT), from the rest of a shorthand
/// word (-xTEXT) or from the next word (--name TEXT, -x TEXT).
using FlagValue = std::variant<bool, std::string>;

/// One flag of a command: its names, what help says of it, its kind (by its default value) and, once parsed,
/// its value.
struct Flag {
  std::string name;                ///< long name: --name
  char shorthand = 0;              ///< one letter: -x; 0 for none
  std::string usage;               ///< the description in help and completion
  FlagValue defaultValue = false;  ///< its kind is the flag's kind
  bool hidden = false;             ///< parsed, but not listed in help or offered by completion

  /// Set by parsing: the value after the last occurrence (the default when
  /// none), and whether the words named the flag at all.
  FlagValue value = false;
  bool changed = false;  ///< Whether the words named it.
};

struct Command;
/// The run action: the command and its positional words. Returns an error
/// message, empty on success.
using RunAction = std::function<std::string(Command& command, const std::vector<std::string>& args)>;

/// Subcommands make a tree, so copying a command copies it recursively.
struct Command {                     // NOLINT(misc-no-recursion)
  std::string use;                   ///< the use line; the command name is its first word
  std::vector<std::string> aliases;  ///< Other names the command is run by.
  std::string shortDescription;      ///< One line: in the parent's list of commands, and in completion.
  std::string longDescription;       ///< The help's text above the usage (the short description when empty).
  std::string example;               ///< Examples of use, shown under "Examples:".
  std::vector<Flag> flags;           ///< the help flag is added on execution
  std::vector<Command> commands;     ///< subcommands
  RunAction run;                     ///< none: the command only groups subcommands
  std::size_t minimumArgs = 0;       ///< Fewer positional words is an error.
  bool hidden = false;               ///< not listed, not offered
  bool parseFlags = true;            ///< false: every word is a positional word
  bool flagsInUseLine = true;        ///< add " [flags]" to the use line when there are flags

  /// The use line up to its first space.
  [[nodiscard]] std::string name() const;
  /// The flag with this long name, or null.
  [[nodiscard]] const Flag* flag(std::string_view longName) const;
};

/// Where execute() writes: results and help to `out`, errors to `err`.
struct Streams {
  std::ostream& out;  ///< Help, usage and completion answers.
  std::ostream& err;  ///< Errors, with the usage.
};

/// Executes `root` with the argument words (without the program name) and
/// returns the exit status: 0 after help, a completion answer or a run that
/// succeeded; 1 after an error, which has then been reported on `streams.err`
/// with the failing command's usage.
int execute(Command& root, const std::vector<std::string>& args, Streams streams);

/// Adds the help flag (-h, --help, "help for <name>") unless the command has a
/// flag named help already; execute does this for the command it runs.
void addHelpFlag(Command& command);

/// The texts execute prints for a top-level command.
std::string helpText(const Command& command);
/// The usage text an error shows.
std::string usageText(const Command& command);

/// The hidden command word that asks for completion candidates, and its alias
/// that asks for candidates without descriptions.
inline constexpr std::string_view kCompleteCommand = "__complete";
/// The completion request without descriptions.
inline constexpr std::string_view kCompleteNoDescCommand = "__completeNoDesc";

}  // namespace vantor::cli
