/*
 * Turns typed words into a run of one command in a tree of commands and returns the exit status.
 * execute first diverts completion requests; then findCommand walks down the tree, removing the
 * subcommand names it follows, parseFlags sets the found command's flags from the words left, and
 * its run function gets the positional words. Flag values live in the Command objects, so parsing
 * changes the tree. Errors travel up as strings, empty on success, until reportError prints them
 * with the usage text.
 */
#include <vantor/cli/command.hpp>
#include <vantor/cli/format.hpp>

#include <array>
#include <optional>
#include <ostream>

#include "internal.hpp"

namespace vantor::cli {

namespace {

constexpr std::string_view kHelpName = "help";
constexpr char kHelpShorthand = 'h';
// The qualified name the boolean conversion's failure text starts with.
constexpr std::string_view kBoolConversion = "cli.parseBool";

std::optional<bool> parseBool(std::string_view text) {
  static constexpr std::array<std::string_view, 6> yes = {"1", "t", "T", "TRUE", "true", "True"};
  static constexpr std::array<std::string_view, 6> no = {"0", "f", "F", "FALSE", "false", "False"};
  for (const auto word : yes) {
    if (text == word) {
      return true;
    }
  }
  for (const auto word : no) {
    if (text == word) {
      return false;
    }
  }
  return std::nullopt;
}

// "-h, --help", or "--name" for a flag without a shorthand.
std::string displayName(const Flag& flag) {
  std::string name = flag.shorthand != 0 ? std::string("-") + flag.shorthand + ", " : std::string();
  return name + "--" + flag.name;
}

// Sets the flag from a value given after "="; returns the error message.
// Each kind of flag converts the text its own way.
std::string setFromText(Flag& flag, std::string_view text) {
  // A flag holds a boolean or a text.
  if (bool* value = std::get_if<bool>(&flag.value)) {
    const auto parsed = parseBool(text);
    if (!parsed) {
      return "invalid argument " + quoteText(text) + " for " + quoteText(displayName(flag)) +
             " flag: " + std::string(kBoolConversion) + ": parsing " + quoteText(text) + ": invalid syntax";
    }
    *value = *parsed;
  } else {
    std::get<std::string>(flag.value) = std::string(text);
  }
  // Reached only once the value is stored, so a rejected boolean leaves both fields as they were.
  // Completion reads this field to see that help was asked for.
  flag.changed = true;
  return {};
}

// Asks the default for the flag's kind; parseFlags copies it over the value first, so both hold
// the same kind while words are read.
bool takesValue(const Flag& flag) { return std::holds_alternative<std::string>(flag.defaultValue); }

// The words after the one being read, so that a flag can take the next one
// as its value.
struct Rest {
  const std::vector<std::string>& args;
  std::size_t next = 0;  // the index of the next word
  bool taken = false;
};

// Sets a flag named without "=": a boolean becomes true, a text takes the
// next word; `named` is how the error names the flag.
std::string setWithoutText(Flag& flag, Rest& rest, const std::string& named) {
  if (takesValue(flag)) {
    if (rest.taken || rest.next >= rest.args.size()) {
      return "flag needs an argument: " + named;
    }
    // The next word is taken whatever it looks like, so "--name --" stores "--" as the text.
    // Setting taken makes parseFlags skip that word.
    rest.taken = true;
    return setFromText(flag, rest.args[rest.next]);
  }
  if (bool* value = std::get_if<bool>(&flag.value)) *value = true;
  flag.changed = true;
  return {};
}

Flag* flagNamed(Command& command, std::string_view name) {
  for (Flag& flag : command.flags) {
    if (flag.name == name) {
      return &flag;
    }
  }
  return nullptr;
}

Flag* flagWithShorthand(Command& command, char shorthand) {
  for (Flag& flag : command.flags) {
    if (flag.shorthand != 0 && flag.shorthand == shorthand) {
      return &flag;
    }
  }
  return nullptr;
}

// Children are tried in order, each by name and then by alias, so an earlier child's alias wins
// over a later child's equal name.
Command* childNamed(Command& command, std::string_view word) {
  for (Command& child : command.commands) {
    if (child.name() == word) {
      return &child;
    }
    for (const std::string& alias : child.aliases) {
      if (alias == word) {
        return &child;
      }
    }
  }
  return nullptr;
}

// Expects more after the two dashes, since parseFlags handles a bare "--" itself. Only the first
// "=" splits, so "--name=a=b" gives a text flag "a=b", and "--name=" gives it an empty text.
std::string readLongFlag(Command& command, std::string_view word, Rest& rest) {
  if (word.size() > 2 && (word[2] == '-' || word[2] == '=')) {
    return "bad flag syntax: " + std::string(word);
  }
  const std::string_view body = word.substr(2);
  const auto equals = body.find('=');
  const std::string_view name = body.substr(0, equals);
  Flag* flag = flagNamed(command, name);
  if (flag == nullptr) {
    return "unknown flag: --" + std::string(name);
  }
  if (equals == std::string_view::npos) {
    return setWithoutText(*flag, rest, "--" + std::string(name));
  }
  return setFromText(*flag, body.substr(equals + 1));
}

// Reads a cluster letter by letter: in "-abq file", with a and b boolean and q a text, the first
// two become true and q takes "file". Letters before a failing one stay set.
std::string readShortFlags(Command& command, std::string_view word, Rest& rest) {
  std::string_view letters = word.substr(1);
  while (!letters.empty()) {
    Flag* flag = flagWithShorthand(command, letters[0]);
    if (flag == nullptr) {
      return "unknown shorthand flag: " + quoteByte(static_cast<unsigned char>(letters[0])) + " in -" +
             std::string(letters);
    }
    // Something must follow "=" here, so "-v=false" passes "false" on, while "-q=" falls through
    // to the next test, which gives a text flag an empty value.
    if (letters.size() > 2 && letters[1] == '=') {
      return setFromText(*flag, letters.substr(2));
    }
    // A text takes the rest of the word as its value ("-qfoo", "-q=" too).
    if (takesValue(*flag) && letters.size() > 1) {
      return setFromText(*flag, letters.substr(letters[1] == '=' ? 2 : 1));
    }
    if (std::string error = setWithoutText(
            *flag, rest, quoteByte(static_cast<unsigned char>(letters[0])) + " in -" + std::string(letters));
        !error.empty()) {
      return error;
    }
    letters.remove_prefix(1);
  }
  return {};
}

}  // namespace

namespace detail {

// Judges words by their shape alone, without looking up flags: {"--out", "x", "sub"} gives 2, as
// "x" is skipped, and {"--out=x", "sub"} gives 1. Clusters such as "-ab" and a lone "-" are passed
// over without skipping the word after them.
std::size_t commandWordIndex(const std::vector<std::string>& args) {
  for (std::size_t index = 0; index < args.size(); ++index) {
    const std::string& word = args[index];
    if (word == "--") {
      return std::string::npos;
    }
    const bool hasEquals = word.find('=') != std::string::npos;
    if (word.starts_with("--") || (word.size() == 2 && word[0] == '-')) {
      if (!hasEquals) {
        ++index;  // the next word is taken as this flag's value
      }
      continue;
    }
    if (word.empty() || word[0] == '-') {
      continue;
    }
    return index;
  }
  return std::string::npos;
}

Found findCommand(Command& root, const std::vector<std::string>& args) {
  Found found{&root, root.name(), args};
  while (found.command->parseFlags && !found.command->commands.empty()) {
    const std::size_t index = commandWordIndex(found.args);
    if (index == std::string::npos) {
      break;
    }
    Command* child = childNamed(*found.command, found.args[index]);
    if (child == nullptr) {
      break;
    }
    // Only the subcommand's name is removed; flags typed before it stay and are read as the
    // child's. For a root named tool, {"--x=1", "sub", "a"} becomes the path "tool sub" with
    // {"--x=1", "a"}.
    found.args.erase(found.args.begin() + static_cast<std::ptrdiff_t>(index));
    found.path += " " + child->name();
    found.command = child;
  }
  return found;
}

// Flags and positional words may be mixed. Reading stops at "--" or at the first error, which
// leaves earlier flags set. Words are appended to positional without clearing it.
std::string parseFlags(Command& command, const std::vector<std::string>& args,
                       std::vector<std::string>& positional) {
  for (Flag& flag : command.flags) {
    // Without this reset, values from an earlier parse of the same command would carry over.
    flag.value = flag.defaultValue;
    flag.changed = false;
  }
  for (std::size_t index = 0; index < args.size(); ++index) {
    const std::string& word = args[index];
    if (word.size() < 2 || word[0] != '-') {
      positional.push_back(word);
      continue;
    }
    if (word == "--") {
      positional.insert(positional.end(), args.begin() + static_cast<std::ptrdiff_t>(index) + 1, args.end());
      break;
    }
    Rest rest{args, index + 1};
    std::string error =
        word[1] == '-' ? readLongFlag(command, word, rest) : readShortFlags(command, word, rest);
    if (!error.empty()) {
      return error;
    }
    if (rest.taken) {
      ++index;
    }
  }
  return {};
}

int reportError(const Command& command, std::string_view path, std::string_view message, Streams streams) {
  // The message may echo the user's words; what a terminal would act on is
  // shown escaped.
  streams.err << "Error: " << escapeControls(message) << '\n' << usageText(command, path) << '\n';
  streams.err.flush();
  return 1;
}

}  // namespace detail

std::string Command::name() const { return use.substr(0, use.find(' ')); }

const Flag* Command::flag(std::string_view longName) const {
  for (const Flag& f : flags) {
    if (f.name == longName) {
      return &f;
    }
  }
  return nullptr;
}

// Changes the command itself, so a second call finds the flag and does nothing. It must run before
// parseFlags, which would otherwise report "--help" as unknown.
void addHelpFlag(Command& command) {
  if (command.flag(kHelpName) != nullptr) {
    return;
  }
  Flag help;
  help.name = std::string(kHelpName);
  // A command that uses h for a flag of its own keeps it, and the added flag is then reached only
  // as "--help".
  help.shorthand = flagWithShorthand(command, kHelpShorthand) == nullptr ? kHelpShorthand : char{0};
  help.usage = "help for " + command.name();
  command.flags.push_back(std::move(help));
}

int execute(Command& root, const std::vector<std::string>& args, Streams streams) {
  const std::size_t requestIndex = detail::commandWordIndex(args);
  if (requestIndex != std::string::npos &&
      (args[requestIndex] == kCompleteCommand || args[requestIndex] == kCompleteNoDescCommand)) {
    std::vector<std::string> words = args;
    words.erase(words.begin() + static_cast<std::ptrdiff_t>(requestIndex));
    return detail::complete(root, words, args[requestIndex] == kCompleteCommand, streams);
  }

  detail::Found found = detail::findCommand(root, args);
  Command& command = *found.command;
  addHelpFlag(command);
  std::vector<std::string> positional;
  if (command.parseFlags) {
    if (const std::string error = detail::parseFlags(command, found.args, positional); !error.empty()) {
      return detail::reportError(command, found.path, error, streams);
    }
  } else {
    positional = found.args;
  }
  const Flag* help = command.flag(kHelpName);
  // A help flag declared as a text yields null here, so it does not trigger the help text.
  const bool* wantsHelp = help != nullptr ? std::get_if<bool>(&help->value) : nullptr;
  // A command that only groups subcommands answers with its help, too.
  if ((wantsHelp != nullptr && *wantsHelp) || !command.run) {
    streams.out << detail::helpText(command, found.path);
    streams.out.flush();
    return 0;
  }
  // Checked after help, so that "--help" works without the required words.
  if (positional.size() < command.minimumArgs) {
    return detail::reportError(command, found.path,
                               "requires at least " + std::to_string(command.minimumArgs) +
                                   " arg(s), only received " + std::to_string(positional.size()),
                               streams);
  }
  if (const std::string error = command.run(command, positional); !error.empty()) {
    return detail::reportError(command, found.path, error, streams);
  }
  return 0;
}

}  // namespace vantor::cli
