#pragma once
/// @file
/// The output a descriptor draws on, found once at start: what a program
/// hands to every render (style::Output), decided from the environment and
/// the terminal behind the descriptor. Rendering itself never asks a
/// terminal; this is the one place the kit does it for styling.

#include <vantor/colour/colour.hpp>
#include <vantor/style/style.hpp>

namespace vantor::style {

/// How detectOutput() learns whether the background is dark.
enum class Background {
  /// Asks the terminal for its background colour (OSC 11), once, with
  /// COLORFGBG as the fallback; on standard output through the answers'
  /// cache the event loop uses, so the loop does not ask again.
  ask,
  /// Asks nothing: COLORFGBG's background field, dark when it is unset, so
  /// a program's first frame waits for no answer.
  fromEnvironment,
};

/// What detectOutput() reads besides the descriptor.
struct OutputQuery {
  /// How the background is found.
  Background background = Background::ask;
  /// The environment the colour profile (NO_COLOR, CLICOLOR, COLORTERM,
  /// TERM, ...) and COLORFGBG come from: "" for a variable that is unset.
  colour::Getenv getenv = colour::systemGetenv;
};

/// The output `fd` draws on: the colour profile from the environment and
/// whether `fd` is a terminal (none for a file or a pipe unless the
/// environment forces colour), and whether its background is dark, as
/// `query` says. A descriptor that is no terminal is asked nothing and
/// counts as dark. Standard output's answers (fd 1, Background::ask) are the
/// process's own, read with the process's environment whatever `getenv`. Call it once, before the event loop
/// starts: asking a terminal that does not answer takes up to five seconds once a run.
[[nodiscard]] Output detectOutput(int fd = 1, const OutputQuery& query = {});

}  // namespace vantor::style
