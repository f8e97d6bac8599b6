// vantor-pick: picks a line from standard input. The lines are listed as
// they are read, typing filters them, enter writes the selected one to
// standard output. The screen is drawn on the terminal (/dev/tty), so
// standard output holds the chosen line alone.
//
//   git ls-files | build/release/pick/vantor-pick
//   vim "$(git ls-files | vantor-pick --query=readme)"
//   find . -type f | vantor-pick --filter='src/ .cpp$ !test'

#include <fcntl.h>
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

#include "filter.hpp"
#include "manual.hpp"
#include "picker.hpp"

namespace {

constexpr std::string_view kName = "vantor-pick";

constexpr std::string_view kDescription = R"(Picks a line from standard input.

The lines are listed as they are read, with their count in the status bar and
a spinner that turns until the input ends. Typing filters them at once, the
best matches first, their matched characters underlined.

Search terms:
  abc         the characters a, b, c in this order, anywhere in the line
  'abc        abc as it stands (next to each other)
  ^abc        the line starts with abc
  abc$        the line ends with abc (^abc$: the line is abc)
  !abc        the line does not hold abc (also !^abc, !abc$)
  a b         a space joins terms: a line must match every one of them;
              a backslash before a space keeps it in the term (a\ b)

A term with an upper-case letter in it is matched with case; any other
ignores case. A term is placed where it earns most: at the start of the last
path component (after the last /), of another component or of a word, its
characters next to each other, and at the end of the line; of two lines that
score the same, the shorter comes first.

Keys:
  up, down, ctrl+p, ctrl+n    move the selection
  pgup, pgdown                a page up or down
  home, end                   the first or the last line
  enter                       write the selected line to standard output
  esc, ctrl+c                 leave without writing anything
  other keys                  edit the filter (backspace, ctrl+w, ctrl+u,
                              left, right, ctrl+a, ctrl+e, ...)

The chosen line is written exactly as it was read, followed by a newline:
bytes that are not UTF-8, control characters and the characters that would
reorder or hide text on the screen (U+202A-U+202E, U+2066-U+2069, U+2028,
U+2029, U+200B, U+FEFF, the tag characters) are written back as they came,
and the screen shows each as a replacement character. A line ends at a
newline only; a last line without one counts.

With --filter=QUERY there is no screen: the lines that match QUERY are
written to standard output, the best first, ranked as the screen ranks them.

Exit status:
  0    a line was chosen (--filter: at least one line matched)
  1    enter with nothing matched, or nothing read (--filter: no line
       matched)
  2    an error: a bad flag, standard input a terminal or closed,
       standard output closed, no terminal to draw on, or the chosen
       lines could not be written
  130  esc or ctrl+c (or an interrupt): nothing was written)";

constexpr std::string_view kExample =
    "  git ls-files | vantor-pick\n  vim \"$(git ls-files | vantor-pick --query=readme)\"\n"
    "  find . -type f | vantor-pick --filter='src/ .cpp$ !test'";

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

bool closed(int fd) { return ::fcntl(fd, F_GETFD) == -1 && errno == EBADF; }

// Why the standard descriptors cannot carry the lines in and the result out,
// or nothing. A closed one is refused before anything is opened: the terminal
// opened for the keys would take its number, and be read as the lines or
// written the chosen one, which the caller would then never see.
std::string refusedDescriptors() {
  if (closed(STDIN_FILENO)) {
    return "standard input is closed: give it the lines to pick from, as in: git ls-files | vantor-pick";
  }
  if (closed(STDOUT_FILENO)) {
    return "standard output is closed: the chosen line would have nowhere to go";
  }
  if (::isatty(STDIN_FILENO) == 1) {
    return "standard input is a terminal: give it the lines to pick from, as in: git ls-files | vantor-pick";
  }
  return {};
}

int filterLines(const std::string& query) {
  const pick::FilterOutcome outcome = pick::filterLines(STDIN_FILENO, STDOUT_FILENO, query);
  if (!outcome.inputError.empty()) complain("reading standard input: " + outcome.inputError);
  if (!outcome.outputError.empty()) {
    complain("writing the lines: " + outcome.outputError);
    return 2;
  }
  return outcome.matched > 0 ? 0 : 1;
}

int pickLine(const std::string& query) {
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
                                     .defaultValue = std::string()},
                   vantor::cli::Flag{.name = "filter",
                                     .shorthand = 'f',
                                     .usage = "no screen: write the lines that match this query, best first",
                                     .defaultValue = std::string()}};
  // The build has the program write its manual page from this command.
  if (argc == 4 && argv[1] == pick::kManualCommand) return pick::writeManual(command, argv[2], argv[3]);
  int status = 2;
  bool ran = false;
  command.run = [&](vantor::cli::Command& self, const std::vector<std::string>& words) -> std::string {
    if (!words.empty()) return "takes no arguments (the lines come on standard input)";
    const vantor::cli::Flag& filter = *self.flag("filter");
    const vantor::cli::Flag& query = *self.flag("query");
    if (filter.changed && query.changed) return "--filter and --query do not go together";
    ran = true;
    if (const std::string refused = refusedDescriptors(); !refused.empty()) {
      complain(refused);
      status = 2;
      return {};
    }
    try {
      status = filter.changed ? filterLines(std::get<std::string>(filter.value))
                              : pickLine(std::get<std::string>(query.value));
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
