#include "root/root.hpp"

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <array>
#include <sstream>
#include <string>
#include <vector>

namespace vantor::root {
namespace {

// The help text as it stands while the markdown renderer passes texts through.
const std::string kUsage =
    "Usage:\n"
    "  vantor [flags]\n"
    "\n"
    "Examples:\n"
    "```bash\n"
    "vantor\n"
    "```\n"
    "\n"
    "Flags:\n"
    "  -h, --help   help for vantor\n";

TEST(RootCommandTest, FieldsAndTexts) {
  EXPECT_EQ(LongMD, "# Vantor\n\nTest");
  EXPECT_EQ(ExampleMD, "```bash\nvantor\n```");
  const cli::Command command = NewRootCmd();
  EXPECT_EQ(command.use, "vantor");
  EXPECT_EQ(command.name(), "vantor");
  EXPECT_EQ(command.shortDescription, "A Vantor");
  EXPECT_EQ(command.longDescription, RenderMarkdown(LongMD));
  EXPECT_EQ(command.example, RenderMarkdown(ExampleMD));
  EXPECT_TRUE(command.run);
}

TEST(RootCommandTest, HelpPrintsWithoutRunning) {
  cli::Command command = NewRootCmd();
  std::ostringstream out;
  std::ostringstream err;
  EXPECT_EQ(cli::execute(command, {"words", "--help"}, {out, err}), 0);
  EXPECT_EQ(out.str(), "# Vantor\n\nTest\n\n" + kUsage);
  EXPECT_EQ(err.str(), "");
}

struct Process {
  int status = -1;
  std::string out;
  std::string err;
};

std::string drain(int fd) {
  std::string text;
  std::array<char, 4096> buffer{};
  for (;;) {
    const ssize_t n = ::read(fd, buffer.data(), buffer.size());
    if (n <= 0) break;
    text.append(buffer.data(), static_cast<std::size_t>(n));
  }
  ::close(fd);
  return text;
}

// Runs the program in a session of its own (so no controlling terminal),
// standard input from /dev/null, both outputs into pipes.
Process runProgram(const std::vector<std::string>& args) {
  std::array<int, 2> out{};
  std::array<int, 2> err{};
  if (::pipe(out.data()) != 0 || ::pipe(err.data()) != 0) return {};
  const pid_t pid = ::fork();
  if (pid == 0) {
    ::setsid();
    const int devNull = ::open("/dev/null", O_RDONLY);
    ::dup2(devNull, 0);
    ::dup2(out[1], 1);
    ::dup2(err[1], 2);
    std::vector<char*> argv;
    std::string program = VANTOR_BINARY;
    argv.push_back(program.data());
    std::vector<std::string> copies = args;
    for (auto& a : copies) argv.push_back(a.data());
    argv.push_back(nullptr);
    ::execv(program.c_str(), argv.data());
    ::_exit(127);
  }
  ::close(out[1]);
  ::close(err[1]);
  Process result;
  // Outputs here are small enough for the pipe buffers; read after exit.
  int status = 0;
  ::waitpid(pid, &status, 0);
  result.out = drain(out[0]);
  result.err = drain(err[0]);
  result.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return result;
}

struct ProgramCase {
  std::string name;
  std::vector<std::string> args;
  int status;
  std::string out;
  std::string err;
};
class ProgramTest : public ::testing::TestWithParam<ProgramCase> {};

TEST_P(ProgramTest, StreamsAndExitStatus) {
  const ProgramCase& c = GetParam();
  const Process p = runProgram(c.args);
  EXPECT_EQ(p.status, c.status);
  EXPECT_EQ(p.out, c.out);
  EXPECT_EQ(p.err, c.err);
}

INSTANTIATE_TEST_SUITE_P(
    Arguments, ProgramTest,
    ::testing::Values(
        ProgramCase{"help", {"--help"}, 0, "# Vantor\n\nTest\n\n" + kUsage, ""},
        ProgramCase{"short_help_among_words", {"-h", "extra"}, 0, "# Vantor\n\nTest\n\n" + kUsage, ""},
        ProgramCase{
            "unknown_shorthand", {"-x"}, 1, "", "Error: unknown shorthand flag: 'x' in -x\n" + kUsage + "\n"},
        ProgramCase{"unknown_flag", {"--nope"}, 1, "", "Error: unknown flag: --nope\n" + kUsage + "\n"}),
    [](const ::testing::TestParamInfo<ProgramCase>& param) { return param.param.name; });

TEST(ProgramTest, WithoutATerminalTheRunFailsOnStandardOutput) {
  for (const auto& args : {std::vector<std::string>{}, std::vector<std::string>{"--", "--help"}}) {
    const Process p = runProgram(args);
    EXPECT_EQ(p.status, 1);
    EXPECT_EQ(p.out.rfind("Error running program: ", 0), 0U) << p.out;
    EXPECT_EQ(p.out.back(), '\n');
    EXPECT_EQ(p.out.find('\n'), p.out.size() - 1) << "one line";
  }
}

}  // namespace
}  // namespace vantor::root
