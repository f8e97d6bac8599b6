// The README shows the program: the start screen and an applied filter,
// captured here from the real binary with a fixed seed. The test fails when
// the README's blocks differ from what the program draws; run
// scripts/update-readme-screens (or this test with VANTOR_UPDATE_README=1)
// to write them anew.

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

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

// The screen's rows, without the empty rows above and below.
std::string screenText(const Screen& s) {
  std::vector<std::string> rows = s.lines();
  while (!rows.empty() && rows.back().empty()) rows.pop_back();
  std::size_t first = 0;
  while (first < rows.size() && rows[first].empty()) ++first;
  std::string out;
  for (std::size_t r = first; r < rows.size(); ++r) out += rows[r] + "\n";
  return out;
}

std::string capture(const Capture& c) {
  Session s(seededApp());
  EXPECT_TRUE(s.waitFor("the start screen", [](const Screen& sc) {
    return sc.line(3) == kCaptures[0].status && sc.line(22) == kCaptures[0].help;
  }));
  if (!c.keys.empty()) s.send(c.keys);
  EXPECT_TRUE(s.waitFor(std::string("the ") + c.name + " screen",
                        [&](const Screen& sc) { return sc.line(3) == c.status && sc.line(22) == c.help; }));
  return screenText(s);
}

std::string begin(const Capture& c) { return std::string("<!-- screen: ") + c.name + " -->\n```text\n"; }
const std::string kEnd = "```\n<!-- /screen -->";

std::string readReadme() {
  std::ifstream in(VANTOR_README, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

TEST(ReadmeScreens, AreWhatTheProgramDraws) {
  std::string readme = readReadme();
  ASSERT_FALSE(readme.empty()) << VANTOR_README;
  const char* update = std::getenv("VANTOR_UPDATE_README");
  const bool rewrite = update != nullptr && std::string(update) == "1";
  for (const Capture& c : kCaptures) {
    const std::size_t from = readme.find(begin(c));
    ASSERT_NE(from, std::string::npos) << "README.md has no block opened by \"" << begin(c) << "\"";
    const std::size_t text = from + begin(c).size();
    const std::size_t to = readme.find(kEnd, text);
    ASSERT_NE(to, std::string::npos) << "the README's \"" << c.name << "\" block is not closed";
    const std::string drawn = capture(c);
    if (rewrite) {
      readme.replace(text, to - text, drawn);
    } else {
      EXPECT_EQ(readme.substr(text, to - text), drawn)
          << "README.md's \"" << c.name << "\" screen is not what the program draws; "
          << "run scripts/update-readme-screens to write it anew";
    }
  }
  if (rewrite) std::ofstream(VANTOR_README, std::ios::binary | std::ios::trunc) << readme;
}

}  // namespace
}  // namespace vantor::screen
