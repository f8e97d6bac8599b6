#include "root/root.hpp"

#include <vantor/cli/format.hpp>

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <vantor/markdown/renderer.hpp>
#include <vantor/text/text.hpp>

#include <array>
#include <chrono>
#include <ctime>
#include <sstream>
#include <string>
#include <vector>

namespace vantor::root {
namespace {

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
  // Everything else is left at the parser's defaults: no flags of its own
  // (the help flag comes with execution), no subcommands, no aliases.
  EXPECT_TRUE(command.flags.empty());
  EXPECT_TRUE(command.commands.empty());
  EXPECT_TRUE(command.aliases.empty());
  EXPECT_EQ(command.minimumArgs, 0U);
  EXPECT_FALSE(command.hidden);
}

TEST(RootCommandTest, HelpPrintsWithoutRunning) {
  cli::Command command = NewRootCmd();
  std::ostringstream out;
  std::ostringstream err;
  EXPECT_EQ(cli::execute(command, {"words", "--help"}, {out, err}), 0);
  // The bytes of the rendered texts are the renderer's; the command line
  // tests of the real program fix the rest.
  EXPECT_EQ(out.str(), text::trimSpace(RenderMarkdown(LongMD), text::trailingSpace) +
                           "\n\nUsage:\n  vantor [flags]\n\nExamples:\n" + RenderMarkdown(ExampleMD) +
                           "\n\nFlags:\n  -h, --help   help for vantor\n");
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

TEST(RenderMarkdownTest, RedirectedOutputGetsTheDarkSheetWithAllItsEscapes) {
  const Process p = runProgram({"--help"});
  EXPECT_NE(p.out.find("\x1b[38;5;228;48;5;63;1mVantor\x1b[0m"), std::string::npos);
  EXPECT_NE(p.out.find("\x1b[38;5;252mTest\x1b[0m"), std::string::npos);
  EXPECT_NE(p.out.find("\x1b[38;5;251mvantor\x1b[0m"), std::string::npos);
}

TEST(LoggerLineTest, LocalDateAndTimeThenTheMessage) {
  std::tm local{};
  local.tm_year = 2024 - 1900;
  local.tm_mon = 2;
  local.tm_mday = 5;
  local.tm_hour = 7;
  local.tm_min = 8;
  local.tm_sec = 9;
  local.tm_isdst = -1;
  const auto when = std::chrono::system_clock::from_time_t(std::mktime(&local));
  EXPECT_EQ(loggerLine("format \"}\": broken", when), "2024/03/05 07:08:09 format \"}\": broken\n");
  EXPECT_EQ(loggerLine("ends in a break\n", when), "2024/03/05 07:08:09 ends in a break\n");
}

TEST(LoggerLineTest, RenderingFailureEndsWithStatusTwo) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(exitWithLoggedError("markdown: broken"), ::testing::ExitedWithCode(2),
              "^[0-9]{4}/[0-9]{2}/[0-9]{2} [0-9]{2}:[0-9]{2}:[0-9]{2} markdown: broken\n$");
}

TEST(ProgramTest, WithoutATerminalTheRunFailsOnStandardOutput) {
  for (const auto& args : {std::vector<std::string>{}, std::vector<std::string>{"--", "--help"}}) {
    const Process p = runProgram(args);
    EXPECT_EQ(p.status, 1);
    EXPECT_EQ(p.out.rfind("Error running program: ", 0), 0U) << p.out;
    EXPECT_EQ(p.out.back(), '\n');
    EXPECT_EQ(p.out.find('\n'), p.out.size() - 1) << "one line";
  }
}

// The seed seam: a decimal number is the seed; anything else, or nothing,
// leaves the clock to seed the items.
TEST(RootCommandTest, StartSeedTakesADecimalVantorSeed) {
  struct Case {
    const char* value;
    bool taken;
    std::int64_t seed;  // when not taken: what a loose reading would have made of it
  };
  const Case cases[] = {
      {"20251221", true, 20251221}, {"-7", true, -7}, {"12x", false, 12}, {"", false, 0}, {" 5", false, 5}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.value);
    ASSERT_EQ(::setenv("VANTOR_SEED", c.value, 1), 0);
    if (c.taken) {
      EXPECT_EQ(startSeed(), c.seed);
    } else {
      EXPECT_NE(startSeed(), c.seed) << "the clock's nanoseconds since 1970";
    }
  }
  ASSERT_EQ(::unsetenv("VANTOR_SEED"), 0);
}

}  // namespace
}  // namespace vantor::root
