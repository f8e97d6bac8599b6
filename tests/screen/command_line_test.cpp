// The command line of the real program: every argument list of its edge
// cases, with standard output, standard error and the exit status compared
// byte for byte. Lists that start the grocery list run on a pseudo-terminal
// and only have to start it and quit cleanly.

#include <sys/stat.h>
#include <unistd.h>

#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include <vantor/cli/format.hpp>
#include <vantor/text/text.hpp>

#include "screen_session.hpp"

namespace vantor::screen {
namespace {

// The rendered long description and example come from the golden help text
// (tests/data/vantor_help.txt), the one place that follows the markdown
// renderer; every byte around them is fixed here.
const std::string kUsageHead = "Usage:\n  vantor [flags]\n\nExamples:\n";
// Serves both as the mark where the golden text's example ends and as part of the expected output.
// The leading line breaks belong to it, so the example is kept without them.
const std::string kFlags = "\n\nFlags:\n  -h, --help   help for vantor\n";

// The two parts of the help text that depend on the markdown renderer, cut out of the golden file
// by rendered().
struct Rendered {
  std::string longDescription;  // trimmed, as the help shows it
  std::string example;
};

// Reads in binary mode so that the bytes stay as stored. A file that can't be opened gives an
// empty string, which rendered() then reports as not being a help text.
std::string readFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Reads and splits the golden file on the first call and keeps the result for the rest of the
// process. If the file doesn't fit, the failure is recorded in the test that made that first call,
// and later callers get two empty texts.
const Rendered& rendered() {
  static const Rendered texts = [] {
    const std::string golden = readFile(std::string(VANTOR_SOURCE_DIR) + "/tests/data/vantor_help.txt");
    const std::size_t head = golden.find("\n\n" + kUsageHead);
    if (head == std::string::npos || !golden.ends_with(kFlags)) {
      ADD_FAILURE() << "tests/data/vantor_help.txt is not a help text: " << visible(golden);
      return Rendered{};
    }
    // The 2 skips the line breaks found in front of the usage head. With a description of 10 bytes
    // and a usage head of 35, the example starts at 10 + 2 + 35 = 47 and runs up to where kFlags
    // begins.
    const std::size_t exampleStart = head + 2 + kUsageHead.size();
    return Rendered{golden.substr(0, head),
                    golden.substr(exampleStart, golden.size() - kFlags.size() - exampleStart)};
  }();
  return texts;
}

std::string usage() { return kUsageHead + rendered().example + kFlags; }
// Puts the parts together again in the order rendered() cut them, so the result equals the golden
// file while the text around the two rendered parts comes from the constants here.
std::string help() { return rendered().longDescription + "\n\n" + usage(); }
// kFlags already ends its line, so the extra line break makes the report end with a blank line,
// unlike the help.
std::string errorReport(const std::string& message) { return "Error: " + message + "\n" + usage() + "\n"; }

// In the completion cases this line on standard error goes with ":0" at the end of standard
// output, and the one for NoFileNames goes with ":4".
const std::string kDefault = "Completion ended with directive: Default\n";
const std::string kNoFiles = "Completion ended with directive: NoFileNames\n";
const std::string kCompleteUsage =
    "Usage:\n"
    "  vantor __complete [command-line]\n"
    "\n"
    "Aliases:\n"
    "  __complete, __completeNoDesc\n"
    "\n"
    "Flags:\n"
    "  -h, --help   help for __complete\n";

// The value is passed with its quotes, because the message shows it twice in that form; an empty
// value is given as two quotes.
std::string invalidArgument(const std::string& quotedValue) {
  return "invalid argument " + quotedValue + " for \"-h, --help\" flag: cli.parseBool: parsing " +
         quotedValue + ": invalid syntax";
}

enum class Kind {
  help,    // the help on standard output, status 0
  error,   // "Error: <message>" and the usage on standard error, status 1
  answer,  // exactly `out` and `err`, status 0
  list,    // starts the grocery list (on a pseudo-terminal)
};

struct Case {
  std::string name;
  std::vector<std::string> args;
  Kind kind;
  std::string message;  // error: the message; answer: standard output
  std::string err;      // answer: standard error
  int status = 0;       // answer: the exit status
};

// This and the three makers below fill just the fields that their kind of case is checked against
// and leave the others empty.
Case helpCase(std::string name, std::vector<std::string> args) {
  return {std::move(name), std::move(args), Kind::help, {}, {}};
}
Case errorCase(std::string name, std::vector<std::string> args, std::string message) {
  return {std::move(name), std::move(args), Kind::error, std::move(message), {}};
}
Case answerCase(std::string name, std::vector<std::string> args, std::string out, std::string err,
                int status = 0) {
  return {std::move(name), std::move(args), Kind::answer, std::move(out), std::move(err), status};
}
Case listCase(std::string name, std::vector<std::string> args) {
  return {std::move(name), std::move(args), Kind::list, {}, {}};
}

Options program(std::vector<std::string> args, std::vector<EnvVar> env = {}) {
  Options o;
  o.program = VANTOR_BINARY;
  o.args = std::move(args);
  o.env = std::move(env);
  return o;
}

class CommandLine : public ::testing::TestWithParam<Case> {};

// List cases need a terminal and a key to quit, so they run in a Session and return early. The
// other kinds must end by themselves and are compared on both streams and the exit status.
TEST_P(CommandLine, StreamsAndExitStatus) {
  const Case& c = GetParam();
  if (c.kind == Kind::list) {
    Session s(program(c.args));
    // Waits for the alternate screen and the title together, so that "q" is sent to a list that is
    // already showing.
    ASSERT_TRUE(s.waitFor("the list on the alternate screen", [](const Screen& screen) {
      return screen.altScreen() && screen.contains("Groceries");
    }));
    s.send("q");
    ASSERT_TRUE(s.waitForExit());
    EXPECT_EQ(s.exitStatus(), (ExitStatus{.exited = true, .code = 0}));
    EXPECT_TRUE(s.terminalRestored());
    // No usage text anywhere in the output shows that the arguments were accepted and not answered
    // with help or an error.
    EXPECT_EQ(s.output().find("Usage:"), std::string::npos) << visible(s.output());
    return;
  }
  const DetachedRun run = runDetached(program(c.args));
  // Without a status the program didn't end, and comparing its output would add nothing, so the
  // test stops here.
  ASSERT_TRUE(run.status.has_value()) << "did not end";
  switch (c.kind) {
    case Kind::help:
      EXPECT_EQ(run.status, (ExitStatus{.exited = true, .code = 0}));
      EXPECT_EQ(visible(run.out), visible(help()));
      EXPECT_EQ(run.err, "");
      break;
    case Kind::error:
      EXPECT_EQ(run.status, (ExitStatus{.exited = true, .code = 1}));
      EXPECT_EQ(run.out, "");
      EXPECT_EQ(visible(run.err), visible(errorReport(c.message)));
      break;
    case Kind::answer:
      EXPECT_EQ(run.status, (ExitStatus{.exited = true, .code = c.status}));
      EXPECT_EQ(run.out, c.message);
      EXPECT_EQ(run.err, c.err);
      break;
    // Handled before the switch; the label is here so that each value of Kind has its case.
    case Kind::list:
      break;
  }
}

// The last value given to the help flag counts, so -h after --help=false still shows the help. The
// flag takes no separate value: in "-h false" the second part is a plain word. Grouped letters are
// read from the left, and an error quotes what is left: "-hx" accepts h and reports "-x", while
// "-xh" fails at once and reports all of it. An "=" with nothing after it is read as a letter. A
// bad flag beats the help flag in either order.
INSTANTIATE_TEST_SUITE_P(
    HelpAndErrors, CommandLine,
    ::testing::Values(helpCase("help", {"--help"}), helpCase("h", {"-h"}),
                      helpCase("among_words", {"foo", "-h"}),
                      helpCase("false_then_h", {"--help=false", "-h"}),
                      helpCase("upper_true", {"--help=TRUE"}), helpCase("h_one", {"-h=1"}),
                      helpCase("h_then_false", {"-h", "false"}), helpCase("hh", {"-hh"}),
                      helpCase("h_takes_request_word", {"-h", "__complete"}),
                      errorCase("yes", {"--help=yes"}, invalidArgument("\"yes\"")),
                      errorCase("empty_value", {"--help="}, invalidArgument("\"\"")),
                      errorCase("hx", {"-hx"}, "unknown shorthand flag: 'x' in -x"),
                      errorCase("xh", {"-xh"}, "unknown shorthand flag: 'x' in -xh"),
                      errorCase("single_dash_help", {"-help"}, "unknown shorthand flag: 'e' in -elp"),
                      errorCase("h_equals", {"-h="}, "unknown shorthand flag: '=' in -="),
                      errorCase("long_h", {"--h"}, "unknown flag: --h"),
                      errorCase("upper_help", {"--HELP"}, "unknown flag: --HELP"),
                      errorCase("version", {"--version"}, "unknown flag: --version"),
                      errorCase("foo_value", {"--foo=1"}, "unknown flag: --foo"),
                      errorCase("v", {"-v"}, "unknown shorthand flag: 'v' in -v"),
                      errorCase("help_then_bogus", {"--help", "--bogus"}, "unknown flag: --bogus"),
                      errorCase("bogus_then_help", {"--bogus", "--help"}, "unknown flag: --bogus"),
                      errorCase("three_dashes", {"---x"}, "bad flag syntax: ---x")),
    [](const ::testing::TestParamInfo<Case>& param) { return param.param.name; });

// The last argument is the word to complete, and those before it are parsed as an ordinary command
// line. A bad flag among them is reported on standard error, yet the status stays 0; of these
// cases only the request without any word ends with 1. "-z=" names a flag that the command doesn't
// have and gets a message, but after "--" it is a plain word and gets none.
INSTANTIATE_TEST_SUITE_P(
    CompletionRequests, CommandLine,
    ::testing::Values(
        answerCase("alone", {"__complete"}, "",
                   "Error: requires at least 1 arg(s), only received 0\n" + kCompleteUsage + "\n", 1),
        answerCase("empty_word", {"__complete", ""}, ":0\n", kDefault),
        answerCase("dash", {"__complete", "-"}, "--help\thelp for vantor\n-h\thelp for vantor\n:4\n",
                   kNoFiles),
        answerCase("dash_without_descriptions", {"__completeNoDesc", "-"}, "--help\n-h\n:4\n", kNoFiles),
        answerCase("two_dashes", {"__complete", "--"}, "--help\thelp for vantor\n:4\n", kNoFiles),
        answerCase("long_h", {"__complete", "--h"}, "--help\thelp for vantor\n:4\n", kNoFiles),
        answerCase("h", {"__complete", "-h"}, "-h\thelp for vantor\n:4\n", kNoFiles),
        answerCase("x", {"__complete", "-x"}, ":4\n", kNoFiles),
        answerCase("after_help", {"__complete", "--help", ""}, ":4\n", kNoFiles),
        answerCase("after_help_false", {"__complete", "--help=false", ""}, ":4\n", kNoFiles),
        answerCase("after_bogus", {"__complete", "--bogus", ""}, ":0\n",
                   "[Debug] [Error] Error while parsing flags from args [--bogus]: unknown flag: --bogus\n" +
                       kDefault),
        answerCase("pending_flag", {"__complete", "-z="}, ":0\n",
                   "[Debug] [Error] Subcommand 'vantor' does not support flag 'z'\n" + kDefault),
        answerCase("pending_flag_after_dashes", {"__complete", "--", "-z="}, ":0\n", kDefault)),
    [](const ::testing::TestParamInfo<Case>& param) { return param.param.name; });

// None of these leaves the help flag set. "--" ends the flags, so the --help after it is a word,
// and --help=false undoes an earlier --help. "help" and "completion" are words here and not
// subcommands, as are a single dash and an empty argument. The completion request is recognised in
// first place but not after another word.
INSTANTIATE_TEST_SUITE_P(
    StartTheList, CommandLine,
    ::testing::Values(listCase("after_dashes", {"--", "--help"}), listCase("help_word", {"help"}),
                      listCase("completion_word", {"completion"}), listCase("help_false", {"--help=false"}),
                      listCase("help_then_false", {"--help", "--help=false"}), listCase("dash", {"-"}),
                      listCase("empty_word", {""}), listCase("request_word_later", {"foo", "__complete"})),
    [](const ::testing::TestParamInfo<Case>& param) { return param.param.name; });

// Tests the split itself, since the help cases build their expected text from these two parts.
TEST(CommandLineHelp, TheGoldenHelpHoldsATrimmedDescriptionAndAnExample) {
  EXPECT_FALSE(rendered().longDescription.empty());
  // Trimming must change nothing, which shows that no trailing space was left between the
  // description and the usage.
  EXPECT_EQ(text::trimSpace(rendered().longDescription, text::trailingSpace), rendered().longDescription);
  EXPECT_FALSE(rendered().example.empty());
}

TEST(CommandLineCompletion, MessagesAreAppendedToTheDebugFile) {
  // The process id keeps test processes that run at the same time from writing to the same file.
  const std::string path = std::string(VANTOR_TEST_TMP) + "/debug_" + std::to_string(::getpid()) + ".log";
  ::unlink(path.c_str());
  // One run couldn't tell appending from overwriting; the second must leave the first line in
  // place.
  for (int k = 0; k < 2; ++k) {
    const DetachedRun run = runDetached(program({"__complete", "-z="}, {{"BASH_COMP_DEBUG_FILE", path}}));
    EXPECT_EQ(run.status, (ExitStatus{.exited = true, .code = 0}));
    EXPECT_EQ(run.out, ":0\n");
  }
  const std::string line = "[Debug] [Error] Subcommand 'vantor' does not support flag 'z'\n";
  // The file holds the debug messages and nothing else: the closing directive line doesn't go into
  // it.
  EXPECT_EQ(readFile(path), line + line);
  ::unlink(path.c_str());
}

}  // namespace
}  // namespace vantor::screen
