#pragma once
// The root command of vantor: its texts, and the run action that starts the
// grocery list in the terminal event loop.

#include <cstdint>
#include <string>
#include <string_view>

#include <vantor/cli/command.hpp>
#include <vantor/style/style.hpp>

namespace vantor::root {

// The long description and the example, as markdown.
extern const std::string_view LongMD;
extern const std::string_view ExampleMD;

// Renders a markdown text for the terminal.
std::string RenderMarkdown(std::string_view markdown);

// The output the grocery list draws on, decided once when it starts: the
// colour profile from the environment (and whether standard output is a
// terminal), and whether the terminal's background is dark. It switches
// caching of the terminal's answers on first, which asks once for the
// foreground and once for the background, as creating the event loop would:
// the terminal is asked nothing beyond what the start-up always asks.
style::Output detectStandardOutput();

// The seed of the item generator: VANTOR_SEED when it holds a decimal number
// (so a run's items can be known in advance), else the clock.
std::int64_t startSeed();

// Renders LongMD, then ExampleMD, and builds the command.
cli::Command NewRootCmd();

}  // namespace vantor::root
