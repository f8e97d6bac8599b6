/*
 * Checks which paste commands are considered for a given environment and how readText turns the
 * end of such a command into a text or a failure. Scripts take the place of the real commands:
 * they are written under the names that pasteCommands returns, and the environment handed to
 * readText leads to them. A run that ends well, or that writes too much, gives a text; every other
 * ending tried here gives a failure message and no text.
 */
#include <vantor/clipboard/clipboard.hpp>

#include <gtest/gtest.h>

#include "stand_in.hpp"
#include "visible.hpp"

namespace vantor::clipboard {
namespace {

using namespace std::chrono_literals;
using testing::noChildLeft;
using testing::StandInDirectory;
using vantor::test_support::visible;

using Commands = std::vector<std::vector<std::string>>;

#ifndef __APPLE__
// The order of the lists is the order of preference: with both variables set, the Wayland command
// comes before the two for X11, and xclip before xsel.
TEST(PasteCommands, ChosenByTheDisplayVariables) {
  const Commands wayland{{"wl-paste", "--no-newline"}};
  const Commands x11{{"xclip", "-selection", "clipboard", "-o"}, {"xsel", "--clipboard", "--output"}};
  Commands both = wayland;
  both.insert(both.end(), x11.begin(), x11.end());
  EXPECT_EQ(pasteCommands({}), Commands{});
  EXPECT_EQ(pasteCommands({"DISPLAY=:0"}), x11);
  EXPECT_EQ(pasteCommands({"WAYLAND_DISPLAY=wayland-0"}), wayland);
  EXPECT_EQ(pasteCommands({"WAYLAND_DISPLAY=wayland-0", "DISPLAY=:0"}), both);
  EXPECT_EQ(pasteCommands({"WAYLAND_DISPLAY=", "DISPLAY="}), Commands{}) << "empty counts as unset";
}
#else
TEST(PasteCommands, PbpasteOnMacOS) { EXPECT_EQ(pasteCommands({}), (Commands{{"pbpaste"}})); }
#endif

// The PATH holds the stand-ins only, so a real clipboard command on this
// machine is never found; the stand-ins use shell built-ins and /bin paths.
std::vector<std::string> environmentFor(const StandInDirectory& dir) {
  return {"PATH=" + dir.path(), "DISPLAY=:0", "WAYLAND_DISPLAY=wayland-0"};
}
// Writes the stand-in under the name of the preferred command here.
void standIn(const StandInDirectory& dir, const std::string& body) {
  // Takes the first word of the first command. With both display variables set that is wl-paste,
  // and on macOS it is pbpaste, so tests using this helper need no platform check.
  dir.write(pasteCommands(environmentFor(dir)).front().front(), body);
}
ReadResult readWith(const StandInDirectory& dir, ReadOptions options = {}) {
  // Replaces whatever environment the caller gave, which is why the cases can leave that field
  // empty.
  options.environment = environmentFor(dir);
  return readText(options);
}

class ReadTextTest : public ::testing::Test {
 protected:
  // Has the same name as the free function and hides it inside the fixture, so the namespace must
  // be written out; without it the call would not compile.
  void standIn(const std::string& body) const { clipboard::standIn(dir_, body); }
  [[nodiscard]] ReadResult read() const {
    return readWith(dir_, {.timeLimit = 30s, .maxBytes = 1024, .environment = {}});
  }
  void TearDown() override { EXPECT_TRUE(noChildLeft()); }

  StandInDirectory dir_;
};

TEST_F(ReadTextTest, TheClipboardTextAsWritten) {
  // The doubled backslashes leave the escapes to the shell's printf. The escape sequence must come
  // back as bytes, since readText does not filter controls.
  standIn("printf 'two\\nlines\\033[2J'");
  const ReadResult r = read();
  ASSERT_TRUE(r.text.has_value()) << r.failure;
  EXPECT_EQ(visible(*r.text), visible("two\nlines\x1b[2J"));
  EXPECT_EQ(r.failure, "");
}

TEST_F(ReadTextTest, FailuresGiveNoText) {
  struct FailureCase {
    const char* what;
    const char* script;  // null: no stand-in at all
  };
  // Two scripts write "partial" before they fail, and that text must not be returned. The last is
  // ended by the 200 ms limit.
  const std::vector<FailureCase> cases = {
      {"no command", nullptr},
      {"non-zero exit", "printf partial; exit 1"},
      {"a signal", "kill -KILL $$"},
      {"hangs", "printf partial; exec /bin/sleep 30"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // A new directory for every row, so that "no command" finds nothing from another row.
    const StandInDirectory dir;
    if (c.script != nullptr) clipboard::standIn(dir, c.script);
    const ReadResult r = readWith(dir, {.timeLimit = 200ms, .maxBytes = 4096, .environment = {}});
    EXPECT_FALSE(r.text.has_value());
    EXPECT_NE(r.failure, "");
    EXPECT_TRUE(noChildLeft());
  }
}

TEST_F(ReadTextTest, OutputOverTheBoundGivesItsBeginningCutAtACharacter) {
  struct OverCase {
    const char* what;
    const char* script;
    std::size_t bound;
    std::string text;
  };
  // In the second row "abc" fills three bytes and "é" would need the fourth and fifth, so its
  // first byte is dropped and 3 of 4 bytes are used. In the third, "ab" and "é" fill exactly 4
  // bytes and are kept whole.
  const std::vector<OverCase> cases = {
      {"writes without end", "while :; do printf 'xxxxxxxx'; done", 4096, std::string(4096, 'x')},
      // "é" is two bytes: a bound of 4 would cut the second one in half.
      {"a character across the bound", "printf 'abc\\303\\251def'", 4, "abc"},
      {"a character ending at the bound", "printf 'ab\\303\\251def'", 4, "ab\xc3\xa9"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const StandInDirectory dir;
    clipboard::standIn(dir, c.script);
    const ReadResult r = readWith(dir, {.timeLimit = 30s, .maxBytes = c.bound, .environment = {}});
    // Reaching the bound is no failure here: the beginning is returned as the text.
    ASSERT_TRUE(r.text.has_value()) << r.failure;
    EXPECT_EQ(visible(*r.text), visible(c.text));
    EXPECT_TRUE(noChildLeft());
  }
}

#ifndef __APPLE__
// Commands are added from the least preferred to the most preferred, so each new one must take
// over from those before it. Every script prints its own name and arguments, which also checks the
// options it was called with.
TEST_F(ReadTextTest, TheFirstCommandFoundIsTheOneRun) {
  dir_.write("xsel", R"(printf 'xsel'; for a in "$@"; do printf ' %s' "$a"; done)");
  ReadResult r = read();
  ASSERT_TRUE(r.text.has_value()) << r.failure;
  EXPECT_EQ(*r.text, "xsel --clipboard --output");

  dir_.write("xclip", R"(printf 'xclip'; for a in "$@"; do printf ' %s' "$a"; done)");
  r = read();
  ASSERT_TRUE(r.text.has_value()) << r.failure;
  EXPECT_EQ(*r.text, "xclip -selection clipboard -o");

  dir_.write("wl-paste", R"(printf 'wl-paste'; for a in "$@"; do printf ' %s' "$a"; done)");
  r = read();
  ASSERT_TRUE(r.text.has_value()) << r.failure;
  EXPECT_EQ(*r.text, "wl-paste --no-newline");
}

// xclip is present and would succeed, so a fallback to the next command would show up as a text.
TEST_F(ReadTextTest, AFailingFirstCommandIsTheAnswer) {
  dir_.write("wl-paste", "exit 1");
  dir_.write("xclip", "printf 'from xclip'");
  const ReadResult r = read();
  EXPECT_FALSE(r.text.has_value()) << "only the first command found is run";
}
#endif

}  // namespace
}  // namespace vantor::clipboard
