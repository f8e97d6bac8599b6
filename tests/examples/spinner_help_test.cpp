// The example program in a pseudo-terminal: it turns its spinner, shows its
// help, and quits with the terminal restored.

#include <string>

#include <gtest/gtest.h>

#include "screen_session.hpp"

namespace vantor::screen {
namespace {

TEST(SpinnerHelpExample, SpinsShowsItsHelpAndQuits) {
  Options o;
  o.program = VANTOR_EXAMPLE_SPINNER_HELP;
  Session s(o);
  ASSERT_TRUE(s.waitFor("the spinner and the help", [](const Screen& sc) {
    return sc.line(1).ends_with(" Spinning") &&
           sc.line(3) == "  s pause or resume \u2022 ? more \u2022 q quit";
  }));
  const std::string frame = s.cell(1, 2).text;
  EXPECT_TRUE(
      s.waitFor("the spinner to turn", [&](const Screen& sc) { return sc.cell(1, 2).text != frame; }));
  s.send("s");
  EXPECT_TRUE(s.waitForText("Paused"));
  s.send("?");
  EXPECT_TRUE(s.waitFor("the full help", [](const Screen& sc) {
    return sc.line(3) == "  s pause or resume    ? more" && sc.line(4) == "                       q quit";
  }));
  s.send("q");
  ASSERT_TRUE(s.waitForExit());
  EXPECT_EQ(*s.exitStatus(), (ExitStatus{true, 0, 0})) << s.exitStatus()->describe();
  EXPECT_TRUE(s.terminalRestored());
}

}  // namespace
}  // namespace vantor::screen
