// The README shows the program: the start screen and an applied filter,
// captured here from the real binary with a fixed seed. The test fails when
// the README's blocks differ from what the program draws; run
// scripts/update-readme-screens (or this test with VANTOR_UPDATE_README=1)
// to write them anew.

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "doc_blocks.hpp"
#include "list_screen.hpp"
#include "screen_session.hpp"

namespace vantor::screen {
namespace {

struct Capture {
  const char* name;
  std::string keys;    // typed after the start screen
  std::string status;  // the status bar once it is drawn
  std::string help;    // the help line, the frame's last: once it shows, the frame is in
};

const Capture kCaptures[] = {
    {"start", "", "    24 items",
     "    ↑/k up • ↓/j down • enter choose • x delete • / filter • q quit • ? more"},
    {"applied filter", "/an\r", "    “an” 10 items • 14 filtered",
     "    ↑/k up • ↓/j down • enter choose • x delete • / filter • esc clear filter …"},
};

std::string capture(const Capture& c) {
  Session s(seededApp());
  EXPECT_TRUE(s.waitFor("the start screen", [](const Screen& sc) {
    return sc.line(3) == kCaptures[0].status && sc.line(22) == kCaptures[0].help;
  }));
  if (!c.keys.empty()) s.send(c.keys);
  EXPECT_TRUE(s.waitFor(std::string("the ") + c.name + " screen",
                        [&](const Screen& sc) { return sc.line(3) == c.status && sc.line(22) == c.help; }));
  return test_support::screenText(s);
}

TEST(ReadmeScreens, AreWhatTheProgramDraws) {
  std::vector<test_support::DocBlock> blocks;
  for (const Capture& c : kCaptures) blocks.push_back({"screen", c.name, "text", capture(c)});
  test_support::checkDocBlocks(VANTOR_README, blocks);
}

}  // namespace
}  // namespace vantor::screen
