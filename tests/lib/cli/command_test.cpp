/*
 * Checks how a command turns its words into a run, a help text or an error, and how usage, help
 * and quoted text are laid out. The table rows share one path: execute() builds a fresh sample
 * command around a Captured, passes the words through testing::executePrinting, and the test
 * compares status, both streams and the recorded words with the row's Outcome. The later tests
 * build their own commands or call the text helpers directly. Only constant texts are shared
 * between tests, so their order does not matter.
 */
#include <vantor/cli/command.hpp>
#include <vantor/cli/format.hpp>

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "printed.hpp"

namespace vantor::cli {
namespace {

// Adds what the printed result cannot tell: whether the action ran, and with which words. ran
// starts false, so the help and error rows can show that the action was skipped.
struct Captured : testing::Printed {
  bool ran = false;
  std::vector<std::string> positional;
};

// The action holds a reference to run, so run must outlive the command. Of the blanks in
// longDescription, kHelp expects the leading newline and indent to stay and "Body  \n\n" to end as
// "Body".
Command sampleCommand(Captured& run) {
  Command command;
  command.use = "tool";
  command.shortDescription = "A tool";
  command.longDescription = "\n  Tool title\n\nBody  \n\n";
  command.example = "  tool run";
  command.run = [&run](Command&, const std::vector<std::string>& args) {
    run.ran = true;
    run.positional = args;
    return std::string();
  };
  return command;
}

Captured execute(const std::vector<std::string>& args) {
  Captured run;
  Command command = sampleCommand(run);
  // Assigns only the Printed part. ran and positional were already set by the action during the
  // call, and assigning a whole new Captured would wipe them.
  static_cast<testing::Printed&>(run) = testing::executePrinting(command, args);
  return run;
}

const std::string kUsage =
    "Usage:\n"
    "  tool [flags]\n"
    "\n"
    "Examples:\n"
    "  tool run\n"
    "\n"
    "Flags:\n"
    "  -h, --help   help for tool\n";
// Built from kUsage, which therefore has to stay defined above it: constants in one source file
// are initialised in the order written.
const std::string kHelp = "\n  Tool title\n\nBody\n\n" + kUsage;

enum class Outcome { runs, help, error };

// error is compared only for Outcome::error and positional only for Outcome::runs; the other rows
// leave them empty.
struct Case {
  std::vector<std::string> args;
  Outcome outcome;
  std::string error;                    // message after "Error: "
  std::vector<std::string> positional;  // when it runs
};

class ExecuteTest : public ::testing::TestWithParam<Case> {};

TEST_P(ExecuteTest, ReadsTheWords) {
  const Case& c = GetParam();
  const Captured run = execute(c.args);
  switch (c.outcome) {
    case Outcome::runs:
      EXPECT_EQ(run.status, 0);
      EXPECT_TRUE(run.ran);
      EXPECT_EQ(run.positional, c.positional);
      EXPECT_EQ(run.out, "");
      EXPECT_EQ(run.err, "");
      break;
    case Outcome::help:
      EXPECT_EQ(run.status, 0);
      EXPECT_FALSE(run.ran);
      EXPECT_EQ(run.out, kHelp);
      EXPECT_EQ(run.err, "");
      break;
    case Outcome::error:
      EXPECT_EQ(run.status, 1);
      EXPECT_FALSE(run.ran);
      EXPECT_EQ(run.out, "");
      // An error prints the usage with one more newline after it, which the help text does not
      // have.
      EXPECT_EQ(run.err, "Error: " + c.error + "\n" + kUsage + "\n");
      break;
  }
}

// The message names the flag by both its forms, so "--help=yes" and "-h=yes" expect the same text.
const std::string kInvalidYes =
    R"(invalid argument "yes" for "-h, --help" flag: cli.parseBool: parsing "yes": invalid syntax)";
const std::string kInvalidEmpty =
    R"(invalid argument "" for "-h, --help" flag: cli.parseBool: parsing "": invalid syntax)";

// The last setting of help counts: "--help --help=false" runs, "--help=false -h" shows help. All
// words are read before help is printed, so "--help --bogus" is an error. A value has to be joined
// by '=', so "-h false" still shows help. In a shorthand group the message shows the part not yet
// taken: "-help" takes h, then fails on e "in -elp". "-h=" has nothing after '=', so '=' itself is
// read as a shorthand.
INSTANTIATE_TEST_SUITE_P(
    Words, ExecuteTest,
    ::testing::Values(
        Case{{}, Outcome::runs, "", {}}, Case{{"foo", "bar"}, Outcome::runs, "", {"foo", "bar"}},
        Case{{"help"}, Outcome::runs, "", {"help"}}, Case{{"-"}, Outcome::runs, "", {"-"}},
        Case{{""}, Outcome::runs, "", {""}},
        Case{{"--", "--help", "-x"}, Outcome::runs, "", {"--help", "-x"}},
        Case{{"a", "--", "b"}, Outcome::runs, "", {"a", "b"}}, Case{{"--help=false"}, Outcome::runs, "", {}},
        Case{{"--help", "--help=false"}, Outcome::runs, "", {}},
        Case{{"-h=0", "x"}, Outcome::runs, "", {"x"}}, Case{{"--help"}, Outcome::help, "", {}},
        Case{{"-h"}, Outcome::help, "", {}}, Case{{"foo", "-h"}, Outcome::help, "", {}},
        Case{{"-h", "false"}, Outcome::help, "", {}}, Case{{"-hh"}, Outcome::help, "", {}},
        Case{{"--help=false", "-h"}, Outcome::help, "", {}}, Case{{"--help=TRUE"}, Outcome::help, "", {}},
        Case{{"--help=t"}, Outcome::help, "", {}}, Case{{"-h=1"}, Outcome::help, "", {}},
        Case{{"-x"}, Outcome::error, "unknown shorthand flag: 'x' in -x", {}},
        Case{{"-hx"}, Outcome::error, "unknown shorthand flag: 'x' in -x", {}},
        Case{{"-xh"}, Outcome::error, "unknown shorthand flag: 'x' in -xh", {}},
        Case{{"-help"}, Outcome::error, "unknown shorthand flag: 'e' in -elp", {}},
        Case{{"-h="}, Outcome::error, "unknown shorthand flag: '=' in -=", {}},
        Case{{"-'"}, Outcome::error, R"(unknown shorthand flag: '\'' in -')", {}},
        Case{{"-\t"}, Outcome::error, "unknown shorthand flag: '\\t' in -\t", {}},
        Case{{"--nope"}, Outcome::error, "unknown flag: --nope", {}},
        Case{{"--h"}, Outcome::error, "unknown flag: --h", {}},
        Case{{"--HELP"}, Outcome::error, "unknown flag: --HELP", {}},
        Case{{"--foo=1"}, Outcome::error, "unknown flag: --foo", {}},
        Case{{"--help", "--bogus"}, Outcome::error, "unknown flag: --bogus", {}},
        Case{{"--bogus", "--help"}, Outcome::error, "unknown flag: --bogus", {}},
        Case{{"---x"}, Outcome::error, "bad flag syntax: ---x", {}},
        Case{{"--=x"}, Outcome::error, "bad flag syntax: --=x", {}},
        Case{{"--help=yes"}, Outcome::error, kInvalidYes, {}},
        Case{{"--help="}, Outcome::error, kInvalidEmpty, {}},
        Case{{"-h=yes"}, Outcome::error, kInvalidYes, {}},
        // Words echoed in a message reach a terminal: what it would act on
        // (a title set, a colour, a cursor move, a C1 CSI, a stray byte) is
        // shown escaped, everything else as typed.
        Case{{"--x\x1b]0;owned\x07"}, Outcome::error, R"(unknown flag: --x\x1b]0;owned\a)", {}},
        Case{{"---\x1b[2J\r\n"}, Outcome::error, R"(bad flag syntax: ---\x1b[2J\r\n)", {}},
        Case{{"-x\u009b31m\xff\x7f"},
             Outcome::error,
             R"(unknown shorthand flag: 'x' in -x\u009b31m\xff\x7f)",
             {}},
        Case{{"--gr\u00fcn\tx"}, Outcome::error, "unknown flag: --gr\u00fcn\tx", {}}));

TEST(ExecuteTest, RunActionErrorIsReportedWithUsage) {
  Command command;
  command.use = "tool";
  // A non-empty string from the action is its error message; an empty one means success.
  command.run = [](Command&, const std::vector<std::string>&) { return std::string("it broke"); };
  std::ostringstream out;
  std::ostringstream err;
  // The qualified name picks the library's execute, not the one-argument helper above.
  EXPECT_EQ(cli::execute(command, {}, {out, err}), 1);
  EXPECT_EQ(out.str(), "");
  EXPECT_EQ(err.str(), "Error: it broke\nUsage:\n  tool [flags]\n\nFlags:\n  -h, --help   help for tool\n\n");
}

TEST(HelpTextTest, ShortDescriptionStandsInForAnEmptyLongOne) {
  Command command;
  command.use = "tool sub [args]";
  command.shortDescription = "Short\t\n";
  command.run = [](Command&, const std::vector<std::string>&) { return std::string(); };
  EXPECT_EQ(command.name(), "tool");
  // " [flags]" is added because use does not contain it; the next test has it in use and expects
  // it once.
  EXPECT_EQ(helpText(command),
            "Short\n\nUsage:\n  tool sub [args] [flags]\n\nFlags:\n  -h, --help   help for tool\n");
}

TEST(HelpTextTest, ExampleNewlinesWidenTheGapBeforeFlags) {
  Command command;
  command.use = "tool [flags]";
  command.example = "ex\n\n";
  command.run = [](Command&, const std::vector<std::string>&) { return std::string(); };
  // The example is not trimmed here: its own two newlines and the two that separate the sections
  // make four before "Flags:".
  EXPECT_EQ(usageText(command),
            "Usage:\n  tool [flags]\n\nExamples:\nex\n\n\n\nFlags:\n  -h, --help   help for tool\n");
}

struct QuoteCase {
  std::string in;
  std::string out;
};
class QuoteTextTest : public ::testing::TestWithParam<QuoteCase> {};
TEST_P(QuoteTextTest, EscapesWhatCannotBePrinted) { EXPECT_EQ(quoteText(GetParam().in), GetParam().out); }
INSTANTIATE_TEST_SUITE_P(Texts, QuoteTextTest,
                         ::testing::Values(QuoteCase{"", R"("")"}, QuoteCase{"yes", R"("yes")"},
                                           QuoteCase{"a\"b\\c", R"("a\"b\\c")"},
                                           QuoteCase{"\n\x01", R"("\n\x01")"}, QuoteCase{"\x7f", R"("\x7f")"},
                                           QuoteCase{"\xff", R"("\xff")"},
                                           QuoteCase{"gr\u00fcn", "\"gr\u00fcn\""},
                                           QuoteCase{"\u0085", R"("\u0085")"}));

TEST(QuoteByteTest, HighBytesShowAsTheirCodePoint) {
  EXPECT_EQ(quoteByte('x'), "'x'");
  EXPECT_EQ(quoteByte('"'), "'\"'");
  EXPECT_EQ(quoteByte(0xE9), "'\u00e9'");
  EXPECT_EQ(quoteByte(0x9B), R"('\u009b')");
  EXPECT_EQ(quoteByte(0), R"('\x00')");
}

TEST(EscapeControlsTest, LeavesPrintableTextAndTabsAsTheyAre) {
  EXPECT_EQ(escapeControls(""), "");
  EXPECT_EQ(escapeControls("plain \"quoted\" back\\slash\tand caf\u00e9 \u4e2d"),
            "plain \"quoted\" back\\slash\tand caf\u00e9 \u4e2d");
  EXPECT_EQ(escapeControls(std::string("\0\x1b\x08\x9b\xc2\x85\xe2\x82", 8)),
            R"(\x00\x1b\b\x9b\u0085\xe2\x82)");
}

}  // namespace
}  // namespace vantor::cli
