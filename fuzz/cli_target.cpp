// The command-line parser and the completion request on arbitrary words.

#include <algorithm>
#include <cstdlib>
#include <sstream>
#include <vector>

#include <vantor/cli/command.hpp>
#include <vantor/text/text.hpp>

#include "targets.hpp"

namespace vantor::fuzz {

namespace {

std::string fail(std::string_view what, std::string_view input) {
  return std::string(what) + " (input \"" + visible(input) + "\")";
}

// A command shaped like vantor's (no flags, any positional words), or a
// small tool with flags of its own and subcommands.
cli::Command makeCommand(bool withSubcommands, bool& ran) {
  const cli::RunAction run = [&ran](cli::Command&, const std::vector<std::string>&) {
    ran = true;
    return std::string();
  };
  cli::Command root;
  root.use = "vantor";
  root.shortDescription = "A Vantor";
  root.longDescription = "\x1b[1m Vantor \x1b[0m\n\n  Test  \n";
  root.example = "  vantor";
  root.run = run;
  if (withSubcommands) {
    cli::Command serve;
    serve.use = "serve [dir]";
    serve.aliases = {"s"};
    serve.shortDescription = "Serve files";
    serve.flags = {cli::Flag{.name = "watch", .shorthand = 'w', .usage = "reload on change"}};
    serve.run = run;
    cli::Command group;
    group.use = "group";
    group.commands = {serve};
    root.flags = {cli::Flag{.name = "verbose", .shorthand = 'v', .usage = "say more"},
                  cli::Flag{.name = "quiet", .usage = "say less", .hidden = true}};
    root.commands = {serve, group};
  }
  return root;
}

// Words end at NUL bytes; a last piece without one counts when not empty.
std::vector<std::string> wordsOf(std::string_view bytes) {
  std::vector<std::string> words;
  while (!bytes.empty()) {
    const auto end = bytes.find('\0');
    words.emplace_back(bytes.substr(0, end));
    bytes.remove_prefix(end == std::string_view::npos ? bytes.size() : end + 1);
  }
  return words;
}

struct Outcome {
  int status = -1;
  std::string out;
  std::string err;
  bool ran = false;
};

Outcome execute(bool withSubcommands, const std::vector<std::string>& args) {
  Outcome o;
  cli::Command command = makeCommand(withSubcommands, o.ran);
  std::ostringstream out;
  std::ostringstream err;
  o.status = cli::execute(command, args, {out, err});
  o.out = out.str();
  o.err = err.str();
  return o;
}

// The directive of a completion answer's last line, or -1.
int directiveOf(const std::string& out) {
  if (out.size() < 3 || out.back() != '\n') {
    return -1;
  }
  const std::size_t start = out.rfind('\n', out.size() - 2) + 1;  // npos + 1 == 0
  const std::string last = out.substr(start, out.size() - 1 - start);
  if (last == ":0") {
    return 0;
  }
  return last == ":4" ? 4 : -1;
}

// Standard error is the user's terminal: it holds UTF-8 whose only control
// characters are line feeds and tabs, whatever the words were.
bool safeForATerminal(std::string_view text) {
  const auto runes = text::decodeUtf8(text);
  return runes && std::none_of(runes->begin(), runes->end(), [](char32_t c) {
           return (c < 0x20 && c != U'\n' && c != U'\t') || (c >= 0x7f && c <= 0x9f);
         });
}

}  // namespace

std::string commandLine(std::string_view input) {
  // The debug file is the environment's business; the checks want answers
  // on the streams only.
  // NOLINTNEXTLINE(concurrency-mt-unsafe): once, on the fuzzer's one thread
  static const bool unset = [] { return ::unsetenv("BASH_COMP_DEBUG_FILE") == 0; }();
  (void)unset;

  const auto mode = static_cast<unsigned char>(input.empty() ? 0 : input[0]);
  const bool withSubcommands = (mode & 4U) != 0;
  std::vector<std::string> args = wordsOf(input.empty() ? input : input.substr(1));
  const unsigned request = (mode & 3U) == 3U ? 0U : mode & 3U;  // 0: as typed, 1 and 2: a completion request
  if (request != 0) {
    args.insert(args.begin(),
                std::string(request == 1 ? cli::kCompleteCommand : cli::kCompleteNoDescCommand));
  }

  const Outcome o = execute(withSubcommands, args);
  if (!safeForATerminal(o.err)) {
    return fail("standard error holds what a terminal acts on: \"" + visible(o.err) + "\"", input);
  }
  if (o.status != 0 && o.status != 1) {
    return fail("exit status " + std::to_string(o.status), input);
  }
  if (o.status == 1) {
    if (!o.out.empty() || o.ran || !o.err.starts_with("Error: ") || !o.err.ends_with("\n\n")) {
      return fail(
          "an error is reported on standard error alone, ending in an empty line: \"" + visible(o.err) + "\"",
          input);
    }
    return {};
  }
  if (o.ran) {
    return o.out.empty() && o.err.empty() ? std::string() : fail("the run action ran after output", input);
  }
  const int directive = directiveOf(o.out);
  if (request != 0 || directive >= 0) {
    if (directive < 0) {
      return fail("a completion answer ends with a \":N\" line: \"" + visible(o.out) + "\"", input);
    }
    const std::string closing = std::string("Completion ended with directive: ") +
                                (directive == 4 ? "NoFileNames" : "Default") + "\n";
    if (!o.err.ends_with(closing)) {
      return fail("standard error closes with the directive's name: \"" + visible(o.err) + "\"", input);
    }
    // Every flag the answer offers is one that parsing accepts.
    std::istringstream lines(o.out);
    for (std::string line; std::getline(lines, line);) {
      if (request == 2 && line.find('\t') != std::string::npos) {
        return fail("a description in an answer without descriptions", input);
      }
      const std::string word = line.substr(0, line.find('\t'));
      if (!withSubcommands && word.starts_with('-')) {
        const Outcome parsed = execute(false, {word});
        if (parsed.status != 0) {
          return fail("offered flag " + word + " does not parse: \"" + visible(parsed.err) + "\"", input);
        }
      }
    }
    return {};
  }
  // Help: on standard output alone, ending with its last line.
  if (o.out.empty() || o.out.back() != '\n' || !o.err.empty()) {
    return fail("help goes to standard output alone: \"" + visible(o.out) + "\"", input);
  }
  return {};
}

}  // namespace vantor::fuzz
