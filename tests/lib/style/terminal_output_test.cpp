// The output a descriptor draws on: the profile from the environment and
// the descriptor, the background asked or read from COLORFGBG, and nothing
// written where nothing may be asked.

#include <vantor/style/terminal_output.hpp>

#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include <map>
#include <stdexcept>
#include <string>

#include "pty.hpp"

namespace vantor::style {
namespace {

using colour::Profile;

colour::Getenv environment(std::map<std::string, std::string> vars) {
  return [vars = std::move(vars)](const char* name) {
    const auto found = vars.find(name);
    return found == vars.end() ? std::string() : found->second;
  };
}

// Both ends of a pipe, closed with the object.
struct Pipe {
  int read = -1;
  int write = -1;
  Pipe() {
    int fds[2];
    if (::pipe(fds) != 0) throw std::runtime_error("pipe");
    read = fds[0];
    write = fds[1];
    ::fcntl(read, F_SETFL, O_NONBLOCK);
  }
  Pipe(const Pipe&) = delete;
  Pipe& operator=(const Pipe&) = delete;
  ~Pipe() {
    ::close(read);
    ::close(write);
  }
  // What was written to the pipe, without waiting.
  [[nodiscard]] std::string written() const {
    std::string out;
    char buffer[256];
    for (ssize_t n = 0; (n = ::read(read, buffer, sizeof buffer)) > 0;)
      out.append(buffer, static_cast<std::size_t>(n));
    return out;
  }
};

struct OutputCase {
  const char* name;
  bool terminal;  // a pseudo-terminal's program end, else a pipe
  std::map<std::string, std::string> env;
  Background background;
  Output expected;
};

const OutputCase kOutputCases[] = {
    {"PipeDrawsNoColour", false, {{"TERM", "xterm-256color"}}, Background::ask, {Profile::none, true}},
    {"PipeForcedIntoColour", false, {{"CLICOLOR_FORCE", "1"}}, Background::ask, {Profile::ansi16, true}},
    // Asked, a descriptor that is no terminal is dark whatever COLORFGBG says.
    {"PipeAskedIsDark", false, {{"COLORFGBG", "0;15"}}, Background::ask, {Profile::none, true}},
    {"PipeLightFromEnvironment",
     false,
     {{"COLORFGBG", "0;15"}},
     Background::fromEnvironment,
     {Profile::none, false}},
    {"Terminal256",
     true,
     {{"TERM", "xterm-256color"}},
     Background::fromEnvironment,
     {Profile::ansi256, true}},
    {"TerminalTrueColour",
     true,
     {{"TERM", "xterm"}, {"COLORTERM", "truecolor"}},
     Background::fromEnvironment,
     {Profile::trueColour, true}},
    {"TerminalNoColour",
     true,
     {{"TERM", "xterm-256color"}, {"NO_COLOR", "1"}},
     Background::fromEnvironment,
     {Profile::none, true}},
    {"TerminalLightFromEnvironment",
     true,
     {{"TERM", "xterm-256color"}, {"COLORFGBG", "0;15"}},
     Background::fromEnvironment,
     {Profile::ansi256, false}},
    // A terminal this process is not in the foreground of (a test's
    // pseudo-terminal is nobody's controlling terminal) is not asked: its
    // background comes from COLORFGBG.
    {"TerminalNotInForegroundFallsBack",
     true,
     {{"TERM", "xterm-256color"}, {"COLORFGBG", "15;0"}},
     Background::ask,
     {Profile::ansi256, true}},
    {"TerminalNotInForegroundLight",
     true,
     {{"TERM", "xterm-256color"}, {"COLORFGBG", "0;15"}},
     Background::ask,
     {Profile::ansi256, false}},
};

class DetectOutput : public ::testing::TestWithParam<OutputCase> {};

TEST_P(DetectOutput, FromTheEnvironmentAndTheDescriptorWritingNothing) {
  const OutputCase& c = GetParam();
  const OutputQuery query{.background = c.background, .getenv = environment(c.env)};
  if (c.terminal) {
    test_support::PseudoTerminal pty;
    EXPECT_EQ(detectOutput(pty.slave(), query), c.expected);
    EXPECT_EQ(pty.pending(), "") << "the terminal was asked something";
  } else {
    const Pipe pipe;
    EXPECT_EQ(detectOutput(pipe.write, query), c.expected);
    EXPECT_EQ(pipe.written(), "") << "a question went down the pipe";
  }
}

std::string caseName(const ::testing::TestParamInfo<OutputCase>& param) { return param.param.name; }

INSTANTIATE_TEST_SUITE_P(Each, DetectOutput, ::testing::ValuesIn(kOutputCases), caseName);

}  // namespace
}  // namespace vantor::style
