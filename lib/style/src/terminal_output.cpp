// The output found from the environment and the terminal behind a
// descriptor, so that a program need not put it together from the colour
// and terminal facilities itself.

#include <vantor/style/terminal_output.hpp>

#include <vantor/term/colour_query.hpp>
#include <vantor/term/terminal.hpp>

namespace vantor::style {

Output detectOutput(int fd, const OutputQuery& query) {
  const colour::Getenv getenv = query.getenv ? query.getenv : colour::Getenv(colour::systemGetenv);
  Output output{.profile = colour::detectProfile(getenv, term::isTerminal(fd)), .darkBackground = true};
  if (query.background == Background::fromEnvironment) {
    output.darkBackground = colour::isDark(term::fallbackBackground(getenv("COLORFGBG")));
  } else if (fd == 1) {
    // Standard output's answers are shared with the event loop, which
    // filters what the terminal still owes out of the keys: caching asks
    // once for both colours, as creating a loop would.
    term::TerminalColours& colours = term::standardOutputColours();
    colours.enableCaching();
    output.darkBackground = colours.backgroundIsDark();
  } else {
    term::TerminalColours colours(term::TerminalColours::Settings{.fd = fd, .getenv = getenv});
    output.darkBackground = colours.backgroundIsDark();
  }
  return output;
}

}  // namespace vantor::style
