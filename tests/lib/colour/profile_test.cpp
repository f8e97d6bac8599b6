// Colour profile detection from the environment and whether the output is a
// terminal.

#include <gtest/gtest.h>

#include <cstdlib>
#include <map>
#include <string>
#include <vector>

#include "vantor/colour/colour.hpp"

namespace {

using vantor::colour::detectProfile;
using vantor::colour::Profile;

using Env = std::map<std::string, std::string>;

// Gives a profile a readable form for the failure message in the Environments test; the result is
// a string literal, so the pointer stays valid for the whole run.
const char* name(Profile p) {
  // There is no default label, so a compiler that checks switches over enums can point out an
  // enumerator added to Profile but not handled here.
  switch (p) {
    case Profile::none:
      return "none";
    case Profile::ansi16:
      return "ansi16";
    case Profile::ansi256:
      return "ansi256";
    case Profile::trueColour:
      return "trueColour";
  }
  // Reached only by a value that matches none of the cases above; without it such a value would
  // run off the end of a non-void function, which is undefined behaviour.
  return "?";
}

// Runs detectProfile against a map instead of the process environment, so a variable set in the
// shell or on a build machine, such as CI or NO_COLOR, cannot change a result. The lookup holds
// env by reference and is therefore valid only as long as the caller's map.
Profile detect(const Env& env, bool terminal) {
  return detectProfile(
      [&env](const char* key) {
        // find leaves the map as it is; operator[] would insert missing keys and does not compile
        // on a const map.
        const auto it = env.find(key);
        // An absent variable reads as an empty string, the same answer systemGetenv gives for an
        // unset one. For detectProfile, {"NO_COLOR", ""} and no NO_COLOR entry at all therefore
        // look identical.
        return it == env.end() ? std::string() : it->second;
      },
      terminal);
}

// One row of the table: an environment and a terminal flag go in, a profile is expected out. Rows
// are filled by position, so a new field or a changed order affects every row.
struct Case {
  // Printed when the row fails; it has no influence on the result.
  const char* what;
  // Holds only the variables the row is about; whatever is not listed reads as empty.
  Env env;
  // Stands in for the check whether the output is a terminal, so the test gives the same results
  // when its own output is redirected.
  bool terminal;
  Profile want;
};

// Many rows differ from a neighbour in one variable or in the terminal flag, which pins down what
// that one input decides. With TERM=dumb on a terminal, for example, the expected profile is none;
// CLICOLOR_FORCE=1 raises it to ansi16, COLORTERM=true to ansi256 and COLORTERM=TrueColor to
// trueColour. When a precedence rule changes, look for the rows that combine the variables
// concerned.
TEST(DetectProfile, Environments) {
  const std::vector<Case> cases = {
      // NO_COLOR wins over everything.
      {"NO_COLOR", {{"NO_COLOR", "1"}, {"TERM", "xterm-256color"}}, true, Profile::none},
      {"NO_COLOR beats CLICOLOR_FORCE",
       {{"NO_COLOR", "1"}, {"CLICOLOR_FORCE", "1"}, {"COLORTERM", "truecolor"}},
       false,
       Profile::none},
      {"empty NO_COLOR counts as unset",
       {{"NO_COLOR", ""}, {"TERM", "xterm-256color"}},
       true,
       Profile::ansi256},

      // CLICOLOR=0 switches colour off unless CLICOLOR_FORCE asks for it.
      {"CLICOLOR=0", {{"CLICOLOR", "0"}, {"TERM", "xterm-256color"}}, true, Profile::none},
      {"CLICOLOR=0, CLICOLOR_FORCE=0",
       {{"CLICOLOR", "0"}, {"CLICOLOR_FORCE", "0"}, {"TERM", "xterm-256color"}},
       true,
       Profile::none},
      {"CLICOLOR=0, CLICOLOR_FORCE=1 on a terminal",
       {{"CLICOLOR", "0"}, {"CLICOLOR_FORCE", "1"}, {"TERM", "xterm-256color"}},
       true,
       Profile::ansi256},
      {"CLICOLOR=0, CLICOLOR_FORCE=1, redirected",
       {{"CLICOLOR", "0"}, {"CLICOLOR_FORCE", "1"}, {"TERM", "xterm-256color"}},
       false,
       Profile::ansi16},
      {"CLICOLOR=1 changes nothing", {{"CLICOLOR", "1"}, {"TERM", "xterm-256color"}}, true, Profile::ansi256},

      // Not a terminal, or CI: none, unless forced, and then 16 colours.
      {"redirected", {{"TERM", "xterm-256color"}, {"COLORTERM", "truecolor"}}, false, Profile::none},
      {"redirected, CLICOLOR_FORCE=1",
       {{"TERM", "xterm-256color"}, {"COLORTERM", "truecolor"}, {"CLICOLOR_FORCE", "1"}},
       false,
       Profile::ansi16},
      {"redirected, CLICOLOR_FORCE=0",
       {{"TERM", "xterm-256color"}, {"CLICOLOR_FORCE", "0"}},
       false,
       Profile::none},
      {"redirected, CLICOLOR_FORCE=yes", {{"CLICOLOR_FORCE", "yes"}}, false, Profile::ansi16},
      {"CI", {{"CI", "true"}, {"TERM", "xterm-256color"}, {"COLORTERM", "truecolor"}}, true, Profile::none},
      {"CI, CLICOLOR_FORCE=1",
       {{"CI", "1"}, {"CLICOLOR_FORCE", "1"}, {"COLORTERM", "truecolor"}},
       true,
       Profile::ansi16},

      // COLORTERM.
      {"COLORTERM=truecolor", {{"COLORTERM", "truecolor"}, {"TERM", "xterm"}}, true, Profile::trueColour},
      {"COLORTERM=24bit", {{"COLORTERM", "24bit"}, {"TERM", "xterm"}}, true, Profile::trueColour},
      {"COLORTERM lower-cased", {{"COLORTERM", "TrueColor"}, {"TERM", "dumb"}}, true, Profile::trueColour},
      {"COLORTERM=24BIT", {{"COLORTERM", "24BIT"}}, true, Profile::trueColour},
      {"COLORTERM=yes", {{"COLORTERM", "yes"}, {"TERM", "xterm"}}, true, Profile::ansi256},
      {"COLORTERM=true", {{"COLORTERM", "true"}, {"TERM", "dumb"}}, true, Profile::ansi256},
      {"COLORTERM=yes beats xterm-kitty",
       {{"COLORTERM", "yes"}, {"TERM", "xterm-kitty"}},
       true,
       Profile::ansi256},
      {"COLORTERM=truecolor beats TERM=linux",
       {{"COLORTERM", "truecolor"}, {"TERM", "linux"}},
       true,
       Profile::trueColour},
      {"unknown COLORTERM falls through to TERM",
       {{"COLORTERM", "rxvt"}, {"TERM", "xterm-color"}},
       true,
       Profile::ansi16},

      // screen with and without tmux.
      {"truecolor in screen-256color",
       {{"COLORTERM", "truecolor"}, {"TERM", "screen-256color"}},
       true,
       Profile::ansi256},
      {"truecolor in screen-256color under tmux",
       {{"COLORTERM", "truecolor"}, {"TERM", "screen-256color"}, {"TERM_PROGRAM", "tmux"}},
       true,
       Profile::trueColour},
      {"truecolor in screen under another program",
       {{"COLORTERM", "truecolor"}, {"TERM", "screen"}, {"TERM_PROGRAM", "iTerm.app"}},
       true,
       Profile::ansi256},
      {"screen-256color without COLORTERM", {{"TERM", "screen-256color"}}, true, Profile::ansi256},
      {"TERM_PROGRAM=tmux alone changes nothing",
       {{"TERM", "screen-256color"}, {"TERM_PROGRAM", "tmux"}},
       true,
       Profile::ansi256},
      {"truecolor, TERM only contains screen",
       {{"COLORTERM", "truecolor"}, {"TERM", "xscreen"}},
       true,
       Profile::trueColour},

      // TERM.
      {"xterm-kitty", {{"TERM", "xterm-kitty"}}, true, Profile::trueColour},
      {"linux", {{"TERM", "linux"}}, true, Profile::ansi16},
      {"xterm-256color", {{"TERM", "xterm-256color"}}, true, Profile::ansi256},
      {"xterm-color", {{"TERM", "xterm-color"}}, true, Profile::ansi16},
      {"ansi", {{"TERM", "ansi"}}, true, Profile::ansi16},
      {"pcansi contains ansi", {{"TERM", "pcansi"}}, true, Profile::ansi16},
      {"xterm", {{"TERM", "xterm"}}, true, Profile::none},
      {"dumb", {{"TERM", "dumb"}}, true, Profile::none},
      {"dumb, CLICOLOR_FORCE=1", {{"TERM", "dumb"}, {"CLICOLOR_FORCE", "1"}}, true, Profile::ansi16},
      {"nothing set", {}, true, Profile::none},
      {"xterm-kitty redirected", {{"TERM", "xterm-kitty"}}, false, Profile::none},
      {"linux redirected", {{"TERM", "linux"}}, false, Profile::none},
      {"xterm-256color redirected", {{"TERM", "xterm-256color"}}, false, Profile::none},
  };
  // EXPECT_EQ does not stop the test, so one run reports every row that disagrees.
  for (const auto& c : cases) {
    const Profile got = detect(c.env, c.terminal);
    EXPECT_EQ(got, c.want) << c.what << ": got " << name(got) << ", want " << name(c.want);
  }
}

// Covers the real lookup, which the table above bypasses through its map. It changes the
// environment of the whole test process, hence a variable name that nothing else is likely to use.
TEST(SystemGetenv, ReadsTheProcessEnvironment) {
  // The test runs single-threaded.
  ASSERT_EQ(::setenv("VANTOR_COLOUR_TEST_VARIABLE", "truecolor", 1), 0);  // NOLINT(concurrency-mt-unsafe)
  // The value comes back exactly as it was set.
  EXPECT_EQ(vantor::colour::systemGetenv("VANTOR_COLOUR_TEST_VARIABLE"), "truecolor");
  // Removes the variable again, both to leave nothing behind for later tests and to set up the
  // unset case.
  ASSERT_EQ(::unsetenv("VANTOR_COLOUR_TEST_VARIABLE"), 0);  // NOLINT(concurrency-mt-unsafe)
  // An unset variable gives an empty string, not a null pointer. A lookup that remembered the
  // first answer would still return "truecolor" and fail here.
  EXPECT_EQ(vantor::colour::systemGetenv("VANTOR_COLOUR_TEST_VARIABLE"), "");
}

}  // namespace
