// The completion request: which words may follow what has been typed, for
// shell completion scripts. It reads the same flags and subcommands that
// parsing uses, so the two never disagree.

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <optional>
#include <ostream>
#include <system_error>

#include <vantor/cli/command.hpp>
#include <vantor/cli/format.hpp>

#include <vantor/text/text.hpp>

#include "internal.hpp"

namespace vantor::cli::detail {

namespace {

// The directive line tells the calling shell how to treat the candidates.
enum class Directive : unsigned {
  fileNamesAllowed = 0,  // the shell may fall back to its own completion
  noFileNames = 4,
};

std::string_view directiveName(Directive directive) {
  return directive == Directive::noFileNames ? "NoFileNames" : "Default";
}

struct Answer {
  std::vector<std::string> candidates;  // "word" or "word\tdescription"
  Directive directive = Directive::fileNamesAllowed;
  std::optional<std::string> message;
};

// The completion-request command itself, for its usage text.
Command requestCommand() {
  Command request;
  request.use = std::string(kCompleteCommand) + " [command-line]";
  request.aliases = {std::string(kCompleteNoDescCommand)};
  request.hidden = true;
  request.parseFlags = false;
  request.flagsInUseLine = false;
  request.minimumArgs = 1;
  request.run = [](Command&, const std::vector<std::string>&) { return std::string(); };
  addHelpFlag(request);
  return request;
}

// The UTF-8 character that ends `text` (one byte when it is not UTF-8).
std::string_view lastCharacter(std::string_view text) {
  for (std::size_t length = std::min<std::size_t>(4, text.size()); length > 1; --length) {
    const std::size_t start = text.size() - length;
    const text::DecodedRune rune = text::decodeRune(text.substr(start));
    if (rune.valid && static_cast<std::size_t>(rune.length) == length) {
      return text.substr(start);
    }
  }
  return text.substr(text.size() - 1);
}

// A flag named in the word being completed, or just before it, whose value
// may be what is being typed.
std::optional<std::string> pendingFlagName(std::string_view current, const std::vector<std::string>& typed) {
  const auto equals = current.find('=');
  if (current.starts_with('-') && equals != std::string_view::npos && !current.starts_with("--=")) {
    if (current.starts_with("--")) {
      return std::string(current.substr(2, equals - 2));
    }
    return std::string(lastCharacter(current.substr(0, equals)));
  }
  if ((!current.starts_with('-') || current.starts_with("--=")) && !typed.empty()) {
    const std::string_view last = typed.back();
    const bool looksLikeFlag = (last.size() >= 3 && last.starts_with("--")) ||
                               (last.size() >= 2 && last[0] == '-' && last[1] != '-');
    if (looksLikeFlag && last.find('=') == std::string_view::npos) {
      return std::string(last.starts_with("--") ? last.substr(2) : lastCharacter(last));
    }
  }
  return std::nullopt;
}

bool namesFlag(const Command& command, std::string_view name) {
  return std::any_of(command.flags.begin(), command.flags.end(), [&](const Flag& flag) {
    return flag.name == name || (flag.shorthand != 0 && name.size() == 1 && name[0] == flag.shorthand);
  });
}

const Flag* flagCalled(const Command& command, std::string_view name) {
  for (const Flag& flag : command.flags) {
    if (flag.name == name || (flag.shorthand != 0 && name.size() == 1 && name[0] == flag.shorthand)) {
      return &flag;
    }
  }
  return nullptr;
}

bool takesValue(const Flag* flag) {
  return flag != nullptr && std::holds_alternative<std::string>(flag->defaultValue);
}

// Whether the word being completed is the value of a flag that takes one:
// after "=" in a word naming it, or as the word after one that names it
// last and alone.
bool typingFlagValue(const Command& command, std::string_view current,
                     const std::vector<std::string>& typed) {
  const auto equals = current.find('=');
  if (current.starts_with("--") && equals != std::string_view::npos) {
    return takesValue(flagCalled(command, current.substr(2, equals - 2)));
  }
  if (current.starts_with('-') && equals != std::string_view::npos && equals > 1) {
    return takesValue(flagCalled(command, current.substr(equals - 1, 1)));
  }
  if (typed.empty()) {
    return false;
  }
  const std::string_view last = typed.back();
  if (last.find('=') != std::string_view::npos || last.size() < 2 || last[0] != '-') {
    return false;
  }
  if (last.starts_with("--")) {
    return last.size() > 2 && takesValue(flagCalled(command, last.substr(2)));
  }
  // A shorthand that takes a value takes the rest of its word, so only the
  // last letter can wait for the next word.
  for (std::size_t k = 1; k + 1 < last.size(); ++k) {
    if (takesValue(flagCalled(command, last.substr(k, 1)))) {
      return false;
    }
  }
  return takesValue(flagCalled(command, last.substr(last.size() - 1)));
}

std::string listText(const std::vector<std::string>& words) {
  std::string out = "[";
  for (std::size_t k = 0; k < words.size(); ++k) {
    out += (k == 0 ? "" : " ") + words[k];
  }
  return out + "]";
}

Answer answer(Command& root, const std::vector<std::string>& typed, const std::string& current) {
  Found found = findCommand(root, typed);
  Command& command = *found.command;
  addHelpFlag(command);
  std::optional<std::string> pending;
  if (const auto name = pendingFlagName(current, found.args); name && !namesFlag(command, *name)) {
    pending = "Subcommand '" + command.name() + "' does not support flag '" + *name + "'";
  }
  const bool flagsEnded = std::find(found.args.begin(), found.args.end(), "--") != found.args.end();

  Answer result;
  // A flag's value is free text: no name offered, the shell's own
  // completion may help.
  if (!flagsEnded && typingFlagValue(command, current, found.args)) {
    return result;
  }
  std::vector<std::string> positional;
  if (command.parseFlags) {
    if (const std::string error = parseFlags(command, found.args, positional); !error.empty()) {
      result.message = "Error while parsing flags from args " + listText(found.args) + ": " + error;
      return result;
    }
  } else {
    positional = found.args;
  }
  if (pending && !flagsEnded) {
    result.message = std::move(pending);
    return result;
  }
  if (const Flag* help = command.flag("help"); help != nullptr && help->changed) {
    result.directive = Directive::noFileNames;
    return result;
  }
  if (current.starts_with('-') && current.find('=') == std::string::npos && !flagsEnded) {
    for (const Flag& flag : command.flags) {
      if (flag.hidden) {
        continue;
      }
      const std::string longName = "--" + flag.name;
      if (longName.starts_with(current)) {
        result.candidates.push_back(longName + "\t" + flag.usage);
      }
      const std::string shortName = flag.shorthand != 0 ? std::string("-") + flag.shorthand : std::string();
      if (!shortName.empty() && shortName.starts_with(current)) {
        result.candidates.push_back(shortName + "\t" + flag.usage);
      }
    }
    result.directive = Directive::noFileNames;
    return result;
  }
  // Before its first positional word a command may be followed by one of
  // its subcommands.
  if (!current.starts_with('-') && positional.empty() && command.parseFlags) {
    for (const Command& child : command.commands) {
      if (!child.hidden && child.name().starts_with(current)) {
        result.candidates.push_back(
            child.shortDescription.empty() ? child.name() : child.name() + "\t" + child.shortDescription);
      }
    }
  }
  return result;
}

// Appends `text` to the file BASH_COMP_DEBUG_FILE names. Returns the failure
// of a write to a file that could be opened; one that cannot be opened is
// left alone, the text has gone to standard error already.
std::string appendToDebugFile(std::string_view text) {
  const char* path = std::getenv("BASH_COMP_DEBUG_FILE");  // NOLINT(concurrency-mt-unsafe): main thread only
  if (path == nullptr || *path == '\0') {
    return {};
  }
  // Without blocking: a FIFO nobody reads would hold the completion for
  // ever; it fails to open (ENXIO) like any file that cannot be opened.
  const int fd = ::open(path, O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC | O_NONBLOCK, 0644);
  if (fd < 0) {
    return {};
  }
  std::string failure;
  while (!text.empty()) {
    const ssize_t written = ::write(fd, text.data(), text.size());
    if (written < 0 && errno == EINTR) {
      continue;
    }
    if (written <= 0) {
      failure =
          "write " + std::string(path) + ": " + std::system_category().message(written < 0 ? errno : EIO);
      break;
    }
    text.remove_prefix(static_cast<std::size_t>(written));
  }
  if (::close(fd) != 0 && failure.empty() && errno != EINTR) {
    failure = "close " + std::string(path) + ": " + std::system_category().message(errno);
  }
  return failure;
}

}  // namespace

int complete(Command& root, const std::vector<std::string>& words, bool descriptions, Streams streams) {
  if (words.empty()) {
    const Command request = requestCommand();
    return reportError(request, root.name() + " " + request.name(),
                       "requires at least 1 arg(s), only received 0", streams);
  }
  const std::vector<std::string> typed(words.begin(), words.end() - 1);
  const Answer result = answer(root, typed, words.back());

  if (result.message) {
    // The message echoes typed words, which a shell hands over as they are.
    const std::string text = "[Debug] [Error] " + escapeControls(*result.message) + "\n";
    streams.err << text;
    streams.err.flush();
    if (const std::string failure = appendToDebugFile(text); !failure.empty()) {
      streams.err << "Error: " << escapeControls(failure) << '\n';  // holds the file's name
      streams.err.flush();
      return 1;
    }
  }
  for (const std::string& candidate : result.candidates) {
    std::string_view line = candidate;
    if (!descriptions) {
      line = line.substr(0, line.find('\t'));
    }
    const std::string shown = text::trimSpace(line.substr(0, line.find('\n')));
    streams.out << shown << '\n';
  }
  streams.out << ':' << static_cast<unsigned>(result.directive) << '\n';
  streams.out.flush();
  streams.err << "Completion ended with directive: " << directiveName(result.directive) << '\n';
  streams.err.flush();
  return 0;
}

}  // namespace vantor::cli::detail
