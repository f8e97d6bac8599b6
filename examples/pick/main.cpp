// vantor-pick: picks a line from standard input. The lines are listed as
// they are read, typing filters them, enter writes the selected one to
// standard output. The screen is drawn on the terminal (/dev/tty), so
// standard output holds the chosen line alone.
//
//   git ls-files | build/release/examples/vantor-pick
//   vim "$(git ls-files | vantor-pick --query=readme)"

#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <iostream>
#include <new>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include <vantor/cli/command.hpp>
#include <vantor/term/terminal.hpp>

#include "manual.hpp"
#include "picker.hpp"

namespace {

constexpr std::string_view kName = "vantor-pick";

constexpr std::string_view kDescription = R"(Picks a line from standard input.

The lines are listed as they are read, with their count in the status bar and
a spinner that turns until the input ends. Typing filters them at once: a line
matches when the typed characters occur in it in order, whatever their case,
and the best matches come first, their matched characters underlined.

Keys:
  up, down, ctrl+p, ctrl+n    move the selection
  pgup, pgdown                a page up or down
  home, end                   the first or the last line
  enter                       write the selected line to standard output
  esc, ctrl+c                 leave without writing anything
  other keys                  edit the filter (backspace, ctrl+w, ctrl+u,
                              left, right, ctrl+a, ctrl+e, ...)

The chosen line is written exactly as it was read (bytes that are not UTF-8
included, which the screen shows as replacement characters), followed by a
newline. A line ends at a newline only; a last line without one counts.

Exit status:
  0    a line was chosen
  1    enter with nothing matched (or nothing read)
  2    an error: a bad flag, standard input is a terminal, no terminal to
       draw on, or the chosen line could not be written
  130  esc or ctrl+c (or an interrupt): nothing was written)";

constexpr std::string_view kExample =
    "  git ls-files | vantor-pick\n  vim \"$(git ls-files | vantor-pick --query=readme)\"";

int exitStatus(pick::Ending ending) {
  switch (ending) {
    case pick::Ending::chosen:
      return 0;
    case pick::Ending::nothingMatched:
      return 1;
    case pick::Ending::cancelled:
      return 130;
    case pick::Ending::failed:
      break;
  }
  return 2;
}

void complain(std::string_view what) { std::cerr << kName << ": " << what << '\n' << std::flush; }

int pickLine(const std::string& query) {
  if (::isatty(STDIN_FILENO) == 1) {
    complain(
        "standard input is a terminal: give it the lines to pick from, as in: git ls-files | vantor-pick");
    return 2;
  }
  const pick::Outcome outcome = pick::run({.query = query, .inputFd = STDIN_FILENO});
  // The screen is gone by now: what went wrong is said where it stays.
  if (!outcome.error.empty()) complain(outcome.error);
  if (!outcome.inputError.empty()) complain("reading standard input: " + outcome.inputError);
  if (outcome.ending != pick::Ending::chosen) return exitStatus(outcome.ending);
  if (!vantor::term::writeAll(STDOUT_FILENO, outcome.line + "\n")) {
    // NOLINTNEXTLINE(concurrency-mt-unsafe): one thread here
    complain("writing the chosen line: " + std::string(std::strerror(errno)));
    return 2;
  }
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  vantor::cli::Command command;
  command.use = std::string(kName);
  command.shortDescription = "Picks a line from standard input";
  command.longDescription = std::string(kDescription);
  command.example = std::string(kExample);
  command.flags = {vantor::cli::Flag{.name = "query",
                                     .shorthand = 'q',
                                     .usage = "start with this filter typed",
                                     .defaultValue = std::string()}};
  // The build has the program write its manual page from this command.
  if (argc == 4 && argv[1] == pick::kManualCommand) return pick::writeManual(command, argv[2], argv[3]);
  int status = 2;
  bool ran = false;
  command.run = [&](vantor::cli::Command& self, const std::vector<std::string>& words) -> std::string {
    if (!words.empty()) return "takes no arguments (the lines come on standard input)";
    ran = true;
    try {
      status = pickLine(std::get<std::string>(self.flag("query")->value));
    } catch (const std::bad_alloc&) {
      // Memory that cannot be had is an error like any other here (the
      // event loop reports its own as the run's error).
      complain("out of memory");
      status = 2;
    }
    return {};
  };
  const std::vector<std::string> words(argv + 1, argv + argc);
  const int parsed = vantor::cli::execute(command, words, {std::cout, std::cerr});
  if (ran) return status;
  // Help is 0; a command line it could not take is an error, told with the
  // usage already, and 2 as every error here (1 says nothing matched).
  return parsed == 0 ? 0 : 2;
}
