// A command-line program on the cli facility: flags of both kinds, a
// subcommand, help and usage made from them, errors, and completion that
// asks the program itself, so the shell offers exactly what it parses.
//
//   build/release/examples/vantor_example_greet --shout -n 2 Ada Grace
//   source <(build/release/examples/vantor_example_greet completion)   # bash, then tab away
//
// No terminal screen: it writes to standard output and exits.

#include <charconv>
#include <cstdio>
#include <iostream>
#include <string>
#include <system_error>
#include <vector>

#include <vantor/cli/command.hpp>

namespace {

using namespace vantor;

const std::string* textFlag(const cli::Command& command, std::string_view name) {
  const cli::Flag* flag = command.flag(name);
  return flag == nullptr ? nullptr : std::get_if<std::string>(&flag->value);
}
bool boolFlag(const cli::Command& command, std::string_view name) {
  const cli::Flag* flag = command.flag(name);
  const bool* on = flag == nullptr ? nullptr : std::get_if<bool>(&flag->value);
  return on != nullptr && *on;
}

// The greeting for each name, `--times` times.
std::string greet(cli::Command& command, const std::vector<std::string>& names) {
  const std::string& times = *textFlag(command, "times");
  int count = 0;
  const auto [end, error] = std::from_chars(times.data(), times.data() + times.size(), count);
  if (error != std::errc() || end != times.data() + times.size() || count < 1 || count > 10) {
    return "invalid argument \"" + times + "\" for \"-n, --times\" flag: a number from 1 to 10";
  }
  std::string greeting = *textFlag(command, "greeting");
  for (const std::string& name : names.empty() ? std::vector<std::string>{"world"} : names) {
    std::string line = greeting;
    line += ", ";
    line += name;
    line += "!";
    if (boolFlag(command, "shout")) {
      for (char& c : line) c = static_cast<char>(c >= 'a' && c <= 'z' ? c - 'a' + 'A' : c);
    }
    for (int k = 0; k < count; ++k) std::cout << line << "\n";
  }
  return {};
}

// A bash completion script for this program: it asks the program
// (`<program> __complete <words> <word>`), which answers one candidate a
// line and a last line ":<directive>".
std::string completionScript(const std::string& program) {
  return "_vantor_example_greet() {\n"
         "  local out line\n"
         "  out=$(\"${COMP_WORDS[0]}\" __complete \"${COMP_WORDS[@]:1:COMP_CWORD-1}\" "
         "\"${COMP_WORDS[COMP_CWORD]}\" 2>/dev/null) || return\n"
         "  COMPREPLY=()\n"
         "  while IFS= read -r line; do\n"
         "    [[ -z $line || $line == :* ]] || COMPREPLY+=(\"${line%%$'\\t'*}\")\n"
         "  done <<<\"$out\"\n"
         "}\n"
         "complete -o default -F _vantor_example_greet " +
         program + "\n";
}

cli::Command makeCommand(const std::string& program) {
  cli::Command root;
  root.use = program + " [NAME...]";
  root.shortDescription = "Greets people";
  root.longDescription = "Greets each NAME (the world, when none is given) on a line of its own.";
  root.example = "  " + program + " --shout -n 2 Ada Grace";
  root.flags = {
      {.name = "greeting",
       .shorthand = 'g',
       .usage = "the word of greeting",
       .defaultValue = std::string("Hello")},
      {.name = "shout", .shorthand = 's', .usage = "greet in capitals", .defaultValue = false},
      {.name = "times",
       .shorthand = 'n',
       .usage = "how many times each (1 to 10)",
       .defaultValue = std::string("1")},
  };
  root.run = greet;

  cli::Command completion;
  completion.use = "completion";
  completion.shortDescription = "Prints a bash completion script for " + program;
  completion.run = [program](cli::Command& /*command*/, const std::vector<std::string>& /*args*/) {
    std::cout << completionScript(program);
    return std::string();
  };
  root.commands.push_back(std::move(completion));
  return root;
}

}  // namespace

int main(int argc, char** argv) {
  std::string program = argc > 0 ? argv[0] : "greet";
  program = program.substr(program.find_last_of('/') + 1);
  cli::Command root = makeCommand(program);
  const int status =
      cli::execute(root, std::vector<std::string>(argv + 1, argv + argc), {std::cout, std::cerr});
  std::cout.flush();
  return status;
}
