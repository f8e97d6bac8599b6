// The completion request in process: candidates, directives, messages and
// the debug file, on a command like vantor's and on one with subcommands.

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include <vantor/cli/command.hpp>

#include "printed.hpp"

namespace vantor::cli {
namespace {

// The action fails on purpose: if a completion request ever ran it, the status would be 1 and the
// message would show on standard error.
Command single() {
  Command command;
  command.use = "app";
  command.run = [](Command&, const std::vector<std::string>&) { return std::string("must not run"); };
  return command;
}

// The expected answers depend on these details: serve has a description of two lines, of which
// only "Serve files" is offered; stop has none, so its candidate has no tab; secret and --quiet
// are hidden.
Command withSubcommands() {
  Command serve;
  serve.use = "serve";
  serve.shortDescription = "Serve files  \nand more";
  serve.flags = {Flag{.name = "watch", .shorthand = 'w', .usage = "reload on change"}};
  serve.run = single().run;
  Command hidden;
  hidden.use = "secret";
  hidden.hidden = true;
  Command stop;
  stop.use = "stop";
  Command root;
  root.use = "tool";
  root.flags = {Flag{.name = "verbose", .shorthand = 'v', .usage = "say more"},
                Flag{.name = "quiet", .usage = "say less", .hidden = true}};
  root.commands = {serve, hidden, stop};
  return root;
}

using Answer = testing::Printed;

// Takes the command by value, so a request works on its own copy and leaves nothing behind for the
// next.
Answer ask(Command command, const std::vector<std::string>& args) {
  return testing::executePrinting(command, args);
}

// The closing line on standard error names the directive that standard output gives as a number:
// ":0" goes with Default, ":4" with NoFileNames.
const std::string kDefault = "Completion ended with directive: Default\n";
const std::string kNoFiles = "Completion ended with directive: NoFileNames\n";

// name becomes part of the test's name, so it has to be unique and made of letters, digits and
// underscores.
struct Case {
  std::string name;
  bool subcommands;
  std::vector<std::string> args;
  std::string out;
  std::string err;
};
class CompletionTest : public ::testing::TestWithParam<Case> {};

TEST_P(CompletionTest, AnswersOnStandardOutputAndSaysSoOnStandardError) {
  const Case& c = GetParam();
  const Answer a = ask(c.subcommands ? withSubcommands() : single(), c.args);
  // The status is 0 even for the rows whose typed words are wrong: the mistake is reported on
  // standard error and the shell still gets a directive.
  EXPECT_EQ(a.status, 0);
  EXPECT_EQ(a.out, c.out);
  EXPECT_EQ(a.err, c.err);
}

// The last word is the one being completed; those before it are parsed as flags and positional
// words. So "---" followed by "" reports "[---]", and "-hx a --z=1" reports only the -hx failure,
// never reaching z. Once help is given, even as "--help=0", nothing is offered and the directive
// is :4. In "-hz=1" the flag awaiting a value is the last letter before '=', z. "se" also begins
// the hidden "secret", yet only serve is offered. The root's --verbose is unknown to serve, while
// the hidden --quiet is accepted without a message.
INSTANTIATE_TEST_SUITE_P(
    Requests, CompletionTest,
    ::testing::Values(
        Case{"empty_word", false, {"__complete", ""}, ":0\n", kDefault},
        Case{"dash", false, {"__complete", "-"}, "--help\thelp for app\n-h\thelp for app\n:4\n", kNoFiles},
        Case{"no_descriptions", false, {"__completeNoDesc", "-"}, "--help\n-h\n:4\n", kNoFiles},
        Case{"request_after_flags", false, {"-", "__complete", "--"}, "--help\thelp for app\n:4\n", kNoFiles},
        Case{"flags_ended", false, {"__complete", "--", "-"}, ":0\n", kDefault},
        Case{"help_set", false, {"__complete", "-h", "x"}, ":4\n", kNoFiles},
        Case{"help_set_false", false, {"__complete", "--help=0", "-"}, ":4\n", kNoFiles},
        Case{"bad_syntax",
             false,
             {"__complete", "---", ""},
             ":0\n",
             "[Debug] [Error] Error while parsing flags from args [---]: bad flag syntax: ---\n" + kDefault},
        Case{"parse_error_before_message",
             false,
             {"__complete", "-hx", "a", "--z=1"},
             ":0\n",
             "[Debug] [Error] Error while parsing flags from args [-hx a]: unknown shorthand flag: 'x' in "
             "-x\n" +
                 kDefault},
        Case{"long_pending",
             false,
             {"__complete", "--colour=re"},
             ":0\n",
             "[Debug] [Error] Subcommand 'app' does not support flag 'colour'\n" + kDefault},
        Case{"short_pending_in_group",
             false,
             {"__complete", "-hz=1"},
             ":0\n",
             "[Debug] [Error] Subcommand 'app' does not support flag 'z'\n" + kDefault},
        Case{"pending_names_a_whole_character",
             false,
             {"__complete", "-\xc3\xa9="},
             ":0\n",
             "[Debug] [Error] Subcommand 'app' does not support flag '\xc3\xa9'\n" + kDefault},
        Case{"typed_words_with_controls",
             false,
             {"__complete", "--\x1b]2;t\x07", ""},
             ":0\n",
             "[Debug] [Error] Error while parsing flags from args [--\\x1b]2;t\\a]: unknown flag: "
             "--\\x1b]2;t\\a\n" +
                 kDefault},
        Case{"pending_name_with_controls",
             false,
             {"__complete", "--\x1b[31m="},
             ":0\n",
             "[Debug] [Error] Subcommand 'app' does not support flag '\\x1b[31m'\n" + kDefault},
        Case{"known_long_name_with_shorthand_form", false, {"__complete", "--h="}, ":0\n", kDefault},
        Case{"value_of_a_known_flag", false, {"__complete", "-h", ""}, ":4\n", kNoFiles},
        Case{"value_after_flags_ended", false, {"__complete", "--", "-z", ""}, ":0\n", kDefault},
        Case{"subcommand_names", true, {"__complete", ""}, "serve\tServe files\nstop\n:0\n", kDefault},
        Case{"subcommand_prefix", true, {"__completeNoDesc", "se"}, "serve\n:0\n", kDefault},
        Case{"after_a_positional_word", true, {"__complete", "serve", "x", ""}, ":0\n", kDefault},
        Case{"root_flags",
             true,
             {"__complete", "-"},
             "--verbose\tsay more\n-v\tsay more\n--help\thelp for tool\n-h\thelp for tool\n:4\n",
             kNoFiles},
        Case{"subcommand_flags",
             true,
             {"__complete", "serve", "--"},
             "--watch\treload on change\n--help\thelp for serve\n:4\n",
             kNoFiles},
        Case{"hidden_flag_is_known",
             true,
             {"__complete", "--quiet", "s"},
             "serve\tServe files\nstop\n:0\n",
             kDefault},
        Case{"subcommand_pending",
             true,
             {"__complete", "serve", "--verbose="},
             ":0\n",
             "[Debug] [Error] Subcommand 'serve' does not support flag 'verbose'\n" + kDefault}),
    [](const ::testing::TestParamInfo<Case>& param) { return param.param.name; });

// Even an empty last word counts as an argument, so only a request with no word at all fails. The
// usage shown is that of the request, not of app.
TEST(CompletionTest, WithoutWordsTheRequestFailsWithItsOwnUsage) {
  const Answer a = ask(single(), {"__complete"});
  EXPECT_EQ(a.status, 1);
  EXPECT_EQ(a.out, "");
  EXPECT_EQ(a.err,
            "Error: requires at least 1 arg(s), only received 0\n"
            "Usage:\n"
            "  app __complete [command-line]\n"
            "\n"
            "Aliases:\n"
            "  __complete, __completeNoDesc\n"
            "\n"
            "Flags:\n"
            "  -h, --help   help for __complete\n"
            "\n");
}

TEST(CompletionTest, IsNeverOfferedNorShownAndOnlyRecognisedFirst) {
  EXPECT_EQ(ask(withSubcommands(), {"__complete", "__"}).out, ":0\n");
  const Answer help = ask(withSubcommands(), {"--help"});
  EXPECT_EQ(help.out.find("__complete"), std::string::npos);
  // A later request word is an ordinary positional word.
  const Answer later = ask(single(), {"word", "__complete", "-"});
  // The request word is not first here, so the action runs, and its deliberate error is the proof.
  EXPECT_EQ(later.status, 1);
  // rfind with position 0 can match only at the start, so this tests the beginning of the text.
  EXPECT_EQ(later.err.rfind("Error: must not run\n", 0), 0U);
}

// The debug file: each test gets a fresh name in the working directory (the
// build tree) and removes it again.
class DebugFileTest : public ::testing::Test {
 protected:
  // The process id and the test name keep tests run side by side apart. A leftover file must go
  // first, since messages are appended and old lines would spoil the comparison.
  void SetUp() override {
    path_ = "completion_debug_" + std::to_string(::getpid()) + "_" +
            ::testing::UnitTest::GetInstance()->current_test_info()->name() + ".log";
    ::unlink(path_.c_str());
  }
  // The variable belongs to the whole process; left set, it would send the messages of later tests
  // to this file.
  void TearDown() override {
    ::unlink(path_.c_str());
    ::unsetenv("BASH_COMP_DEBUG_FILE");
  }
  // A file that cannot be opened reads as empty, so a missing file fails the comparison with the
  // expected text instead of throwing.
  static std::string contents(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  }
  std::string path_;
};

TEST_F(DebugFileTest, MessagesAreAppendedToAFileCreatedReadableByAll) {
  ::setenv("BASH_COMP_DEBUG_FILE", path_.c_str(), 1);
  // The mode of a new file depends on the umask, so it is fixed for the requests and put back
  // afterwards. With 022 the group and others lose write permission, which gives the 0644 checked
  // below.
  const mode_t previous = ::umask(022);
  const Answer first = ask(single(), {"__complete", "--bogus", ""});
  const Answer second = ask(single(), {"__complete", "-z="});
  // A request without a message: it must add nothing to the file.
  const Answer quiet = ask(single(), {"__complete", "-"});
  ::umask(previous);
  EXPECT_EQ(first.status, 0);
  EXPECT_EQ(second.status, 0);
  EXPECT_EQ(quiet.status, 0);
  const std::string expected =
      "[Debug] [Error] Error while parsing flags from args [--bogus]: unknown flag: --bogus\n"
      "[Debug] [Error] Subcommand 'app' does not support flag 'z'\n";
  // Two lines in the order of the requests show that the second was appended. The closing
  // "Completion ended" lines go to standard error only.
  EXPECT_EQ(contents(path_), expected);
  // Splits expected after its first newline, because on standard error the closing line follows
  // the message of its own request.
  EXPECT_EQ(first.err + second.err, expected.substr(0, expected.find('\n') + 1) + kDefault +
                                        expected.substr(expected.find('\n') + 1) + kDefault);
  // The word struct is needed because stat is also the name of the function called next.
  struct stat info {};
  ASSERT_EQ(::stat(path_.c_str(), &info), 0);
  // The mask drops the file type bits, leaving the permissions.
  EXPECT_EQ(info.st_mode & 0777U, 0644U);
}

// A FIFO nobody reads counts as a file that cannot be opened: the request
// is answered instead of waiting for a reader for ever.
TEST_F(DebugFileTest, AnEmptyNameOrAFileThatCannotBeOpenedLeavesOnlyStandardError) {
  // TearDown unlinks only path_, so this second name is removed at the end of the test.
  const std::string fifo = path_ + ".fifo";
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  // Three ways to have no usable file: the variable set but empty, a path in a directory that does
  // not exist, and the FIFO.
  for (const std::string& name : {std::string(), path_ + ".missing/inside", fifo}) {
    ::setenv("BASH_COMP_DEBUG_FILE", name.c_str(), 1);
    const Answer a = ask(single(), {"__complete", "-z="});
    EXPECT_EQ(a.status, 0);
    EXPECT_EQ(a.out, ":0\n");
    EXPECT_EQ(a.err, "[Debug] [Error] Subcommand 'app' does not support flag 'z'\n" + kDefault);
  }
  ::unlink(fifo.c_str());
}

TEST_F(DebugFileTest, AFailedWriteEndsTheRequestWithAnError) {
  // Writing to /dev/full always fails with "No space left on device", but not every system has
  // that device.
  if (::access("/dev/full", W_OK) != 0) {
    GTEST_SKIP() << "no /dev/full on this system to make a write fail";
  }
  ::setenv("BASH_COMP_DEBUG_FILE", "/dev/full", 1);
  const Answer a = ask(single(), {"__complete", "-z="});
  EXPECT_EQ(a.status, 1);
  // No candidates and no directive: the write fails before the answer is printed. The message
  // itself has already reached standard error, so it stands before the error.
  EXPECT_EQ(a.out, "");
  EXPECT_EQ(a.err,
            "[Debug] [Error] Subcommand 'app' does not support flag 'z'\n"
            "Error: write /dev/full: No space left on device\n");
}

}  // namespace
}  // namespace vantor::cli
