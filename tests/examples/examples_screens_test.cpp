// The examples as a user meets them: each one run in a pseudo-terminal,
// driven with keys as a terminal sends them, its screen waited for and then
// compared with the one docs/EXAMPLES.md shows (the counter's with README's,
// and README's copy of its source with the file). Each also leaves as it
// should: the terminal restored, its exit status, what it writes. Run
// scripts/update-readme-screens to write the documents' screens anew.

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "doc_blocks.hpp"
#include "find_program.hpp"
#include "screen_session.hpp"

namespace vantor::screen {
namespace {

namespace fs = std::filesystem;

const std::string kExamples = std::string(VANTOR_SOURCE_DIR) + "/examples";
const std::string kExamplesDoc = std::string(VANTOR_SOURCE_DIR) + "/docs/EXAMPLES.md";
const std::string kReadme = std::string(VANTOR_SOURCE_DIR) + "/README.md";

Options example(const char* program, int rows, int cols) {
  Options o;
  o.program = program;
  o.rows = rows;
  o.cols = cols;
  return o;
}

using test_support::findProgram;

// Ends a full-screen example with `quit` and checks it left as it should.
void quits(Session& s, std::string_view quit) {
  s.send(quit);
  ASSERT_TRUE(s.waitForExit());
  EXPECT_EQ(*s.exitStatus(), (ExitStatus{true, 0, 0})) << s.exitStatus()->describe();
  EXPECT_TRUE(s.terminalRestored());
}

bool rowIs(const Screen& screen, const std::string& text) {
  for (int r = 0; r < screen.rows(); ++r) {
    if (screen.line(r) == text) return true;
  }
  return false;
}

TEST(ExampleScreens, TheCounterIsWhatTheReadmeShows) {
  Session s(example(VANTOR_EXAMPLE_HELLO, 6, 40));
  ASSERT_TRUE(s.waitForText("count: 0"));
  s.send("+++-");
  ASSERT_TRUE(s.waitForText("count: 2"));
  const std::string screen = test_support::screenText(s);
  quits(s, "q");
  test_support::checkDocBlocks(
      kReadme, {{"screen", "counter", "text", screen},
                {"snippet", "examples/hello.cpp", "cpp", test_support::readFile(kExamples + "/hello.cpp")}});
}

// The guide shows a program's test whole: the file as it is.
TEST(ExampleScreens, TheGuideShowsItsTestAsItIs) {
  test_support::checkDocBlocks(
      std::string(VANTOR_SOURCE_DIR) + "/docs/KIT.md",
      {{"snippet", "tests/examples/kit_guide_test.cpp", "cpp",
        test_support::readFile(std::string(VANTOR_SOURCE_DIR) + "/tests/examples/kit_guide_test.cpp")}});
}

TEST(ExampleScreens, AreWhatTheGalleryShows) {
  std::vector<test_support::DocBlock> blocks;

  {  // The counter, as the README shows it, here too.
    Session s(example(VANTOR_EXAMPLE_HELLO, 6, 40));
    ASSERT_TRUE(s.waitForText("count: 0"));
    s.send("+++-");
    ASSERT_TRUE(s.waitForText("count: 2"));
    blocks.push_back({"screen", "hello", "text", test_support::screenText(s)});
    quits(s, "\x03");  // ctrl+c
  }
  {  // The spinner paused: its frame is whichever step it stopped at, shown
     // as the first frame so the page does not change from run to run.
    Session s(example(VANTOR_EXAMPLE_SPINNER_HELP, 8, 60));
    ASSERT_TRUE(s.waitForText("Spinning"));
    s.send("s");
    ASSERT_TRUE(s.waitForText("Paused"));
    std::string screen = test_support::screenText(s);
    const std::size_t paused = screen.find(" Paused");
    const std::size_t frame = screen.rfind("  ", paused) + 2;
    screen.replace(frame, paused - frame, "\u28fe");
    blocks.push_back({"screen", "spinner_help", "text", screen});
    quits(s, "q");
  }
  {  // The to-do list, filtered for "pl", the filter applied and the first
     // match ticked off: the program's own key after the list's.
    Session s(example(VANTOR_EXAMPLE_TODO, 18, 72));
    ASSERT_TRUE(s.waitForText("6 tasks"));
    s.send("/pl");
    ASSERT_TRUE(s.waitForText("Filter: pl"));
    s.send("\r");
    ASSERT_TRUE(s.waitForText("\u201cpl\u201d 4 tasks"));
    s.send(" ");
    ASSERT_TRUE(s.waitFor("the task ticked off",
                          [](const Screen& sc) { return rowIs(sc, "  > [x] Plan the picnic"); }));
    blocks.push_back({"screen", "todo", "text", test_support::screenText(s)});
    quits(s, "q");
  }
  {  // The form half filled in, the focus on its second field; sent, it
     // writes what was typed after giving the terminal back.
    Options o = example(VANTOR_EXAMPLE_FORM, 12, 64);
    o.captureStdout = true;
    Session s(o);
    ASSERT_TRUE(s.waitForText("Join the club"));
    s.send("Ada Lovelace\tada@example.org");
    ASSERT_TRUE(s.waitForText("ada@example.org"));
    blocks.push_back({"screen", "form", "text", test_support::screenText(s)});
    s.send("\tEngines\r");
    ASSERT_TRUE(s.waitForExit());
    EXPECT_EQ(*s.exitStatus(), (ExitStatus{true, 0, 0})) << s.exitStatus()->describe();
    EXPECT_TRUE(s.terminalRestored());
    EXPECT_EQ(s.stdoutBytes(), "Ada Lovelace\nada@example.org\nEngines\n");
  }
  {  // The viewer reading its document from standard input, keys from the
     // terminal; its end shown after "G".
    Options o = example(VANTOR_EXAMPLE_MARKDOWN, 20, 64);
    o.pipeStdin = true;
    Session s(o);
    s.writeStdin(test_support::readFile(kExamples + "/sample.md"));
    s.closeStdin();
    ASSERT_TRUE(s.waitForText("standard input \u2022 lines 1\u201319 of"));
    blocks.push_back({"screen", "markdown", "text", test_support::screenText(s)});
    s.send("G");
    ASSERT_TRUE(s.waitForText("100%"));
    quits(s, "q");
  }
  {  // The styles, drawn once on standard output.
    Session s(example(VANTOR_EXAMPLE_STYLES, 20, 64));
    ASSERT_TRUE(s.waitForExit());
    EXPECT_EQ(*s.exitStatus(), (ExitStatus{true, 0, 0})) << s.exitStatus()->describe();
    ASSERT_TRUE(s.waitForText("This terminal: true colour, dark background"));
    blocks.push_back({"screen", "styles", "text", test_support::screenText(s)});
  }
  {  // The command line in bash: its completion script loaded, the flags
     // offered on a double tab, one completed, and the program run.
    const std::string bash = findProgram("bash");
    ASSERT_FALSE(bash.empty()) << "no bash on PATH (scripts/install-deps installs it)";
    Options o = example(bash.c_str(), 12, 64);
    o.args = {"--norc", "--noprofile"};
    const char* path = std::getenv("PATH");  // NOLINT(concurrency-mt-unsafe)
    const fs::path home = fs::path(VANTOR_TEST_TMP) / ("greet_home_" + std::to_string(::getpid()));
    fs::create_directories(home);
    o.env = {{"PATH",
              fs::path(VANTOR_EXAMPLE_GREET).parent_path().string() + ":" + (path ? path : "/usr/bin:/bin")},
             {"HOME", home.string()},
             {"HISTFILE", "/dev/null"},
             {"INPUTRC", "/dev/null"},
             {"PS1", "$ "}};
    Session s(o);
    s.send("eval \"$(vantor_example_greet completion)\"; printf '\\033[H\\033[2J'\r");
    ASSERT_TRUE(s.waitFor("a cleared screen with the prompt",
                          [](const Screen& sc) { return sc.line(0) == "$" && sc.line(1).empty(); }));
    s.send("vantor_example_greet --\t\t");
    ASSERT_TRUE(s.waitForText("--greeting"));
    s.send("s\t");
    ASSERT_TRUE(s.waitForText("$ vantor_example_greet --shout"));
    s.send("-n 2 Ada Grace\r");
    ASSERT_TRUE(s.waitFor("the greetings and the prompt", [](const Screen& sc) {
      const int last = sc.findRow("HELLO, GRACE!", sc.findRow("HELLO, GRACE!") + 1);
      return last > 0 && sc.line(last + 1) == "$";
    }));
    blocks.push_back({"screen", "greet", "text", test_support::screenText(s)});
    s.send("exit\r");
    EXPECT_TRUE(s.waitForExit());
    fs::remove_all(home);
  }

  test_support::checkDocBlocks(kExamplesDoc, blocks);
}

}  // namespace
}  // namespace vantor::screen
