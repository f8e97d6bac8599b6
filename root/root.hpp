#pragma once
// The root command of vantor: its texts, and the run action that starts the
// grocery list in the terminal event loop.

#include <string>
#include <string_view>

#include <vantor/cli/command.hpp>

namespace vantor::root {

// The long description and the example, as markdown.
extern const std::string_view LongMD;
extern const std::string_view ExampleMD;

// Renders a markdown text for the terminal.
std::string RenderMarkdown(std::string_view markdown);

// Decides the standard output's colour profile from the environment and
// wires its dark-background question to the terminal. Called once at start,
// before anything is rendered.
void setUpStandardOutput();

// Renders LongMD, then ExampleMD, and builds the command.
cli::Command NewRootCmd();

}  // namespace vantor::root
