// Filtering in the real program: what a user sees while typing a filter,
// once it is applied, and after it is cancelled or cleared.

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "list_screen.hpp"
#include "screen_session.hpp"

namespace vantor::screen {
namespace {

// What a typed filter shows for kSeed: the rows of its first page, in rank
// order, and the status line.
struct Typed {
  std::string rows[5];
  std::string status;
};
const std::map<std::string, Typed> kTyped = {
    {"", {{"Bean Sprouts", "Pocky", "Dragonfruit", "Muesli", "Green Onion"}, "24 items"}},
    {"a", {{"Yams", "Barley", "Radish", "Oat Milk", "Tamarind"}, "17 items • 7 filtered"}},
    {"an",
     {{"Tamarind", "Hazelnuts", "Watermelon", "Bean Sprouts", "Baking Flour"}, "10 items • 14 filtered"}},
    {"Heavy whipping", {{"Heavy whipping cream"}, "1 item • 23 filtered"}},
    {"urst", {{"Weißwurst", "Currywurst"}, "2 items • 22 filtered"}},
    {"xyz", {{}, "Nothing matched • 24 filtered"}},
    {"qasT?", {{}, "Nothing matched • 24 filtered"}},
};
// "an" in full: ten rows, two pages.
const std::vector<std::string> kAn = {
    "Tamarind",    "Hazelnuts",        "Watermelon",   "Bean Sprouts", "Baking Flour",
    "Dragonfruit", "Granulated Sugar", "Blood Orange", "Nectarine",    "Heavy whipping cream"};

std::vector<std::string> rowsOf(const Typed& typed) {
  std::vector<std::string> out;
  for (const std::string& row : typed.rows) {
    if (!row.empty()) out.push_back(row);
  }
  return out;
}

std::vector<std::string> firstPage(const std::vector<std::string>& all, std::size_t page = 0) {
  const auto begin = std::min(all.size(), page * 5);
  const auto end = std::min(all.size(), begin + 5);
  return {all.begin() + static_cast<std::ptrdiff_t>(begin), all.begin() + static_cast<std::ptrdiff_t>(end)};
}

// Titles on the screen's rows 5, 8, ... (text after the margin and the two
// leading columns).
std::vector<std::string> rowTitles(const Screen& s) {
  std::vector<std::string> out;
  for (int r = 5; r <= 17; r += 3) {
    const std::string line = s.line(r);
    if (line.size() <= 4) break;
    out.push_back(line.substr(s.cell(r, 2).text == "│" ? std::string("  │ ").size() : 4));
  }
  return out;
}

// A frame may reach the terminal in several reads; the help line is its
// last line, so once it shows what a state shows, the whole frame is in.
const std::string kAppliedHelpLine =
    "    ↑/k up • ↓/j down • enter choose • x delete • / filter • esc clear filter …";

bool startScreen(const Screen& s) {
  return s.line(1) == "     Groceries" && s.line(3) == "    24 items" &&
         rowTitles(s) == firstPage(startTitles()) && markedRow(s) == 5 && s.line(22) == kHelpLine;
}

// The filter applied (its text in the status bar) and the whole frame in.
bool applied(const Screen& s, const std::string& text) {
  return s.line(1) == "     Groceries" && s.line(3).rfind("    “" + text + "”", 0) == 0 &&
         s.line(22) == kAppliedHelpLine;
}

::testing::AssertionResult waitStarted(Session& s) { return s.waitFor("the start screen", startScreen); }

// The number of cells of a text of narrow characters.
std::size_t cells(const std::string& text) {
  return static_cast<std::size_t>(
      std::count_if(text.begin(), text.end(), [](char c) { return (c & 0xC0) != 0x80; }));
}

// The filter line: the margin, the padding and the prompt, then the text
// (as a screen line: without the blanks at its end).
bool filterLine(const Screen& s, const std::string& text) {
  std::string line = "    Filter: " + text;
  while (!line.empty() && line.back() == ' ') line.pop_back();
  return s.line(1) == line;
}

::testing::AssertionResult waitFiltering(Session& s, const std::string& text) {
  const Typed& typed = kTyped.at(text);
  const std::vector<std::string> expected = rowsOf(typed);
  return s.waitFor("the filter \"" + text + "\" typed", [&](const Screen& sc) {
    return filterLine(sc, text) && sc.line(3) == "    " + typed.status && rowTitles(sc) == expected &&
           sc.line(22) == (text.empty() ? "    esc cancel" : "    enter apply filter • esc cancel");
  });
}

TEST(FilterScreen, SlashDimsEveryRowAndMarksNone) {
  Session s(seededApp());
  ASSERT_TRUE(waitStarted(s));
  s.send("/");
  ASSERT_TRUE(waitFiltering(s, ""));
  EXPECT_EQ(s.line(3), "    24 items");
  EXPECT_EQ(markedRow(s), -1) << s.dump();
  EXPECT_EQ(s.line(22), "    esc cancel");
  std::vector<std::string> rows = s.lines();
  std::vector<std::string> looks(24);
  for (int r = 5; r <= 17; r += 3) {
    const std::string title = rows[static_cast<std::size_t>(r)].substr(4);
    const std::string description = rows[static_cast<std::size_t>(r) + 1].substr(4);
    looks[static_cast<std::size_t>(r)] = "...." + std::string(cells(title), 't');
    looks[static_cast<std::size_t>(r) + 1] = "...." + std::string(cells(description), 'd');
  }
  const std::map<char, test_support::CellStyle> legend{{'t', test_support::colours("#777777")},
                                                       {'d', test_support::colours("#4D4D4D")}};
  EXPECT_TRUE(expectScreen(s, rows, looks, legend));
}

TEST(FilterScreen, TypingRematchesAndEnterAppliesInScoreOrder) {
  Session s(seededApp());
  ASSERT_TRUE(waitStarted(s));
  s.send("/a");
  ASSERT_TRUE(waitFiltering(s, "a"));
  s.send("n");
  ASSERT_TRUE(waitFiltering(s, "an"));
  s.send(keys::enter);
  ASSERT_TRUE(s.waitFor("the filter applied", [](const Screen& sc) {
    return applied(sc, "an") && sc.line(3) == "    “an” 10 items • 14 filtered";
  }));
  EXPECT_EQ(rowTitles(s), firstPage(kAn)) << s.dump();
  EXPECT_EQ(markedRow(s), 5);
  EXPECT_EQ(s.line(20), "    ••") << "two pages of five";
  s.send("l");
  EXPECT_TRUE(s.waitFor("the second page", [](const Screen& sc) {
    return rowTitles(sc) == firstPage(kAn, 1) && markedRow(sc) == 5;
  }));
}

TEST(FilterScreen, AnAppliedTextOfTenOrMoreCharactersIsCutInTheStatusBar) {
  Session s(seededApp());
  ASSERT_TRUE(waitStarted(s));
  const std::string text = "Heavy whipping";
  s.send("/" + text);
  ASSERT_TRUE(waitFiltering(s, text));
  s.send(keys::enter);
  EXPECT_TRUE(s.waitFor("the cut quote", [](const Screen& sc) {
    return applied(sc, "Heavy whi…") && sc.line(3) == "    “Heavy whi…” 1 item • 23 filtered";
  }));
}

TEST(FilterScreen, EscCancelsWhileTypingAndClearsOnceApplied) {
  Session s(seededApp());
  ASSERT_TRUE(waitStarted(s));
  s.send("/an");
  ASSERT_TRUE(waitFiltering(s, "an"));
  s.send(keys::esc);
  ASSERT_TRUE(s.waitFor("the full list after the cancel", startScreen));
  s.send("/an");
  ASSERT_TRUE(waitFiltering(s, "an"));
  s.send(keys::enter);
  ASSERT_TRUE(s.waitFor("the filter applied", [](const Screen& sc) { return applied(sc, "an"); }));
  s.send(keys::esc);
  ASSERT_TRUE(s.waitFor("the full list after the clear", startScreen));
  EXPECT_FALSE(s.exitStatus()) << "esc cleared the filter and did not quit";
}

// "enter" with nothing typed leaves the filter open: the "a" after it is
// typed into the filter instead of adding an item.
TEST(FilterScreen, EnterWithNothingTypedStaysInTheFilter) {
  Session s(seededApp());
  ASSERT_TRUE(waitStarted(s));
  s.send("/");
  ASSERT_TRUE(waitFiltering(s, ""));
  s.send(keys::enter);
  s.send("a");
  EXPECT_TRUE(waitFiltering(s, "a"));
}

TEST(FilterScreen, NothingMatchedThenEnterReturnsToTheFullList) {
  Session s(seededApp());
  ASSERT_TRUE(waitStarted(s));
  s.send("/xyz");
  ASSERT_TRUE(waitFiltering(s, "xyz"));
  EXPECT_EQ(s.line(20), "") << "no page dots under Nothing matched\n" << s.dump();
  s.send(keys::enter);
  EXPECT_TRUE(s.waitFor("the full list", startScreen));
}

// Keys typed faster than the matcher, as a paste, key repeat or a script
// sends them: "/xyz" and enter in one write give the full list, as typing
// them one by one does.
TEST(FilterScreen, NothingMatchedThenEnterInOneWriteReturnsToTheFullList) {
  Session s(seededApp());
  ASSERT_TRUE(waitStarted(s));
  s.send("/xyz" + std::string(keys::enter));
  EXPECT_TRUE(s.waitFor("the full list", startScreen));
  s.send("j");
  EXPECT_TRUE(s.waitFor("the second row selected, the list browsed",
                        [](const Screen& sc) { return markedRow(sc) == 8 && sc.line(3) == "    24 items"; }));
}

// "/ch" and enter in one write apply exactly the matches of "ch", in their
// order, with the same status as when typed slowly. This seed's items hold
// the three titles that "ch" matches (the list is all it shows).
TEST(FilterScreen, AFilterAppliedInOneWriteIsTheOneTypedSlowly) {
  Options o = seededApp();
  o.env = {{"VANTOR_SEED", "20251288"}};
  const std::vector<std::string> expected = {"Cashews", "Cashew Apple", "Artichoke"};
  const auto started = [](const Screen& sc) {
    return sc.line(3) == "    24 items" && sc.line(22) == kHelpLine;
  };
  const auto appliedCh = [&](const Screen& sc) {
    return applied(sc, "ch") && sc.line(3) == "    “ch” 3 items • 21 filtered" && rowTitles(sc) == expected &&
           markedRow(sc) == 5;
  };
  Session slowly(o);
  ASSERT_TRUE(slowly.waitFor("the start screen", started));
  slowly.send("/c");
  ASSERT_TRUE(slowly.waitFor("\"c\" typed", [](const Screen& sc) { return filterLine(sc, "c"); }));
  slowly.send("h");
  ASSERT_TRUE(slowly.waitFor("\"ch\" typed", [&](const Screen& sc) {
    return filterLine(sc, "ch") && sc.line(3) == "    3 items • 21 filtered" && rowTitles(sc) == expected;
  }));
  slowly.send(keys::enter);
  ASSERT_TRUE(slowly.waitFor("\"ch\" applied, typed slowly", appliedCh));

  Session fast(o);
  ASSERT_TRUE(fast.waitFor("the start screen", started));
  fast.send("/ch" + std::string(keys::enter));
  ASSERT_TRUE(fast.waitFor("\"ch\" applied, in one write", appliedCh));
  EXPECT_EQ(fast.lines(), slowly.lines());
}

// While typing, the program's keys and the list's are letters of the
// filter: nothing quits, adds, toggles or opens the help.
TEST(FilterScreen, BrowsingKeysAreTypedIntoTheFilter) {
  Session s(seededApp());
  ASSERT_TRUE(waitStarted(s));
  s.send("/qasT?");
  ASSERT_TRUE(waitFiltering(s, "qasT?"));
  s.send(keys::esc);
  ASSERT_TRUE(s.waitFor("the full list, as it was", startScreen));
  EXPECT_FALSE(s.exitStatus());
}

// The 65th character is ignored; the "left" after it shows that it was read
// (the cursor moves onto the last character).
TEST(FilterScreen, TheSixtyFifthCharacterIsIgnored) {
  Session s(seededApp());
  ASSERT_TRUE(waitStarted(s));
  const std::string full(64, 'm');
  s.send("/" + full + "z");
  s.send(keys::left);
  const int last = 4 + 8 + 63;  // the column of the 64th character
  EXPECT_TRUE(s.waitFor("the cursor on the 64th character",
                        [&](const Screen& sc) { return filterLine(sc, full) && sc.cell(1, last).reverse; }));
}

// With a filter applied, "x" deletes the selected row, and that item alone
// leaves the full list: every other item is still there, in its order.
TEST(FilterScreen, DeletingUnderAnAppliedFilterRemovesExactlyTheSelectedItem) {
  Session s(seededApp());
  ASSERT_TRUE(waitStarted(s));
  s.send("/an");
  ASSERT_TRUE(waitFiltering(s, "an"));
  s.send(keys::enter);
  ASSERT_TRUE(s.waitFor("the filter applied", [](const Screen& sc) { return applied(sc, "an"); }));
  s.send("j");
  ASSERT_TRUE(s.waitFor("the second row selected", [](const Screen& sc) { return markedRow(sc) == 8; }));
  const std::string& gone = kAn[1];
  s.send("x");
  ASSERT_TRUE(s.waitFor("the deletion", [&](const Screen& sc) {
    return sc.line(1) == "     Groceries   Deleted " + gone &&
           sc.line(3) == "    “an” 9 items • 14 filtered" && sc.line(22) == kAppliedHelpLine;
  }));
  std::vector<std::string> rest = kAn;
  rest.erase(rest.begin() + 1);
  EXPECT_EQ(rowTitles(s), firstPage(rest)) << s.dump();

  s.send(keys::esc);
  ASSERT_TRUE(s.waitFor("the full list", [](const Screen& sc) {
    return sc.line(3) == "    23 items" && sc.line(22) == kHelpLine;
  }));
  std::vector<std::string> remaining = startTitles();
  std::erase(remaining, gone);
  for (std::size_t page = 0; page < 5; ++page) {
    if (page > 0) s.send("l");
    ASSERT_TRUE(s.waitFor("page " + std::to_string(page + 1),
                          [&](const Screen& sc) { return rowTitles(sc) == firstPage(remaining, page); }));
  }
}

// A directory of its own, first on the PATH handed to the program, holding
// a stand-in clipboard command.
class StandInClipboard {
 public:
  explicit StandInClipboard(const std::string& script) {
    std::string pattern = std::string(VANTOR_TEST_TMP) + "/clipboard_XXXXXX";
    if (::mkdtemp(pattern.data()) == nullptr) ADD_FAILURE() << "mkdtemp";
    dir_ = pattern;
    const std::string path = dir_ + "/xclip";
    std::ofstream(path) << "#!/bin/sh\n" << script << "\n";
    ::chmod(path.c_str(), 0755);
  }
  ~StandInClipboard() {
    std::error_code ignored;
    std::filesystem::remove_all(dir_, ignored);
  }
  StandInClipboard(const StandInClipboard&) = delete;
  StandInClipboard& operator=(const StandInClipboard&) = delete;

  [[nodiscard]] std::vector<EnvVar> env() const {
    const char* path = std::getenv("PATH");
    return {{"PATH", dir_ + ":" + (path != nullptr ? path : "/usr/bin:/bin")},
            {"DISPLAY", ":98"},
            {"WAYLAND_DISPLAY", std::nullopt}};
  }

 private:
  std::string dir_;
};

// The clipboard holds a title-setting escape sequence, a tab and a line
// feed: the escape and the bell are dropped, tab and line feed become
// blanks, and no escape sequence of the clipboard reaches the terminal.
TEST(FilterScreen, PasteInsertsSanitisedTextCutToTheRoomLeft) {
  const StandInClipboard clipboard(R"(printf 'ok\033]2;pwned\007\tend\n')");
  Session s(seededApp(clipboard.env()));
  ASSERT_TRUE(waitStarted(s));
  s.send("/" + keys::ctrl('v'));
  // The status bar shows that the paste rematched.
  ASSERT_TRUE(s.waitFor("the pasted text", [](const Screen& sc) {
    return filterLine(sc, "ok]2;pwned end") && sc.line(3) == "    Nothing matched • 24 filtered" &&
           sc.line(22) == "    enter apply filter • esc cancel";
  }));
  EXPECT_EQ(s.output().find("\x1b]2;"), std::string::npos) << "the clipboard's sequence was written";

  s.send(keys::ctrl('u') + std::string(60, 'm') + keys::ctrl('v'));
  EXPECT_TRUE(s.waitFor("the paste cut to four characters",
                        [](const Screen& sc) { return filterLine(sc, std::string(60, 'm') + "ok]2"); }));
}

// In "Weißwurst", whose ß takes two bytes, "urst" underlines exactly the
// letters u, r, s and t.
TEST(FilterScreen, UrstUnderlinesExactlyTheMatchedLetters) {
  Session s(seededApp());
  ASSERT_TRUE(waitStarted(s));
  s.send("/urst");
  ASSERT_TRUE(waitFiltering(s, "urst"));
  ASSERT_EQ(rowTitles(s), (std::vector<std::string>{"Weißwurst", "Currywurst"}));
  const std::vector<std::string> rows = s.lines();
  std::vector<std::string> looks(24);
  looks[5] = "....tttttuuuu";
  const std::map<char, test_support::CellStyle> legend{{'t', test_support::colours("#dddddd")},
                                                       {'u', [] {
                                                          test_support::CellStyle u =
                                                              test_support::colours("#dddddd");
                                                          u.underline = true;
                                                          return u;
                                                        }()}};
  EXPECT_TRUE(expectScreen(s, rows, looks, legend));
}

}  // namespace
}  // namespace vantor::screen
