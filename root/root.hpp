#pragma once
// The root command of vantor: its texts, and the run action that starts the
// grocery list in the terminal event loop.

#include <chrono>
#include <cstdint>
#include <string>
#include <string_view>

#include <vantor/cli/command.hpp>

namespace vantor::root {

// The long description and the example, as markdown.
extern const std::string_view LongMD;
extern const std::string_view ExampleMD;

// Renders a markdown text for the terminal with the "auto" style sheet, the
// background asked of standard output's terminal. A rendering error ends the
// process through exitWithLoggedError.
std::string RenderMarkdown(std::string_view markdown);

// The standard logger's line: local "YYYY/MM/DD HH:MM:SS", a space, the
// message and a line break (one is added when the message has none).
std::string loggerLine(std::string_view message, std::chrono::system_clock::time_point when);
// Writes the logger line for `message` to standard error and ends the
// process with exit status 2.
[[noreturn]] void exitWithLoggedError(std::string_view message);

// The seed of the item generator: VANTOR_SEED when it holds a decimal number
// (so a run's items can be known in advance), else the clock.
std::int64_t startSeed();

// Renders LongMD, then ExampleMD, each with the background of standard
// output's terminal (asked for both in one exchange), and builds the command.
cli::Command NewRootCmd();

}  // namespace vantor::root
