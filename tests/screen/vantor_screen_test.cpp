// The real program in a pseudo-terminal: what a user sees, waited for.

#include <algorithm>
#include <csignal>
#include <map>
#include <optional>
#include <regex>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "list_screen.hpp"
#include "screen_session.hpp"

namespace vantor::screen {
namespace {

// The items a run with kSeed starts with, and the one "a" adds first, as
// list_screen.hpp writes them down.
struct Groceries {
  std::vector<std::string> titles;
  std::vector<std::string> descriptions;
  std::string added;
};

const Groceries& groceries() {
  static const Groceries known = [] {
    Groceries g;
    for (const Grocery& item : kStartItems) {
      g.titles.push_back(item.title);
      g.descriptions.push_back(item.description);
    }
    g.added = kFirstAdded.title;
    return g;
  }();
  return known;
}

// The sections of the list screen as found on the screen. Rows are screen
// rows; the margin puts the list's first column at screen column 2.
struct Layout {
  int titleRow = -1;
  int statusRow = -1;
  std::string status;
  int paginationRow = -1;
  int dots = 0;
  int helpRow = -1;
  std::vector<int> itemRows;  // the title line of each row on the page
  std::vector<std::string> itemTitles;
  int markedRow = -1;  // the row carrying the selection border
};

bool isDots(const std::string& line) {
  static const std::regex dots("^    (•)+$");
  return std::regex_match(line, dots);
}

Layout readLayout(const Screen& s) {
  static const std::regex status("^    (\\d+ items?)$");
  Layout l;
  std::vector<int> itemLines;
  for (int r = 0; r < s.rows(); ++r) {
    const std::string line = s.line(r);
    std::smatch m;
    if (line.empty()) continue;
    if (l.titleRow < 0 && itemLines.empty() && line.find("Groceries") != std::string::npos) {
      l.titleRow = r;
    } else if (l.statusRow < 0 && itemLines.empty() && std::regex_match(line, m, status)) {
      l.statusRow = r;
      l.status = m[1];
    } else if (isDots(line)) {
      l.paginationRow = r;
      l.dots = static_cast<int>((line.size() - 4) / std::string("•").size());
    } else if (line.find("↑/k up") != std::string::npos || line.find("? more") != std::string::npos) {
      l.helpRow = r;
    } else if (l.paginationRow < 0 && l.helpRow < 0) {
      itemLines.push_back(r);
    }
  }
  for (std::size_t k = 0; k < itemLines.size(); k += 2) {
    const int r = itemLines[k];
    l.itemRows.push_back(r);
    // Text after the two margin columns and the row's two leading columns.
    const std::string text = s.line(r);
    const std::size_t skip = 4 + (s.cell(r, 2).text == "│" ? std::string("│").size() - 1 : 0);
    l.itemTitles.push_back(text.size() > skip ? text.substr(skip) : std::string());
    if (s.cell(r, 2).text == "│" && s.cell(r + 1, 2).text == "│") l.markedRow = r;
  }
  return l;
}

std::string describe(const Layout& l) {
  return "title row " + std::to_string(l.titleRow) + ", status row " + std::to_string(l.statusRow) + " (" +
         l.status + "), rows " + std::to_string(l.itemRows.size()) + " from row " +
         (l.itemRows.empty() ? std::string("-") : std::to_string(l.itemRows.front())) + ", marked row " +
         std::to_string(l.markedRow) + ", pagination row " + std::to_string(l.paginationRow) + " with " +
         std::to_string(l.dots) + " dots, help row " + std::to_string(l.helpRow);
}

// The start screen at 80x24 once the first size has arrived.
bool startScreen(const Screen& s) {
  const Layout l = readLayout(s);
  return l.status == "24 items" && l.itemRows.size() == 5 && s.line(22) == kHelpLine;
}

::testing::AssertionResult waitStarted(Session& s) { return s.waitFor("the start screen", startScreen); }

// Whether each cell of `text` at (row, col) has the given colours.
::testing::AssertionResult cellsColoured(const Screen& s, int row, int col, int width, Rgb fg,
                                         std::optional<Rgb> bg = std::nullopt) {
  for (int c = col; c < col + width; ++c) {
    const Cell cell = s.cell(row, c);
    // Blanks show no foreground: padding may leave it at the default.
    const bool fgOk = cell.fg.isTrueColour(fg) || cell.text == " ";
    const bool bgOk = !bg || cell.bg.isTrueColour(*bg);
    if (!fgOk || !bgOk) {
      return ::testing::AssertionFailure()
             << "cell (" << row << ", " << c << ") is " << cell.describe() << ", wanted fg " << toHex(fg)
             << (bg ? " bg " + toHex(*bg) : std::string()) << "\n"
             << s.dump();
    }
  }
  return ::testing::AssertionSuccess();
}

TEST(VantorScreen, StartScreenShowsTheListWithTitleCountRowsDotsAndHelp) {
  Session s(seededApp());
  ASSERT_TRUE(waitStarted(s));
  EXPECT_TRUE(s.altScreen());
  EXPECT_FALSE(s.cursorVisible());
  EXPECT_EQ(s.line(0), "");
  EXPECT_EQ(s.line(1), "     Groceries");
  EXPECT_EQ(s.line(2), "");
  EXPECT_EQ(s.line(3), "    24 items");
  const Layout l = readLayout(s);
  EXPECT_EQ(l.itemRows, (std::vector<int>{5, 8, 11, 14, 17})) << describe(l);
  const Groceries& g = groceries();
  for (std::size_t k = 0; k < 5; ++k) {
    const int r = l.itemRows[k];
    const std::string lead = k == 0 ? "  │ " : "    ";
    EXPECT_EQ(s.line(r), lead + g.titles[k]) << "title on row " << r << "\n" << s.dump();
    EXPECT_EQ(s.line(r + 1), lead + g.descriptions[k]) << "description on row " << r + 1 << "\n" << s.dump();
    EXPECT_EQ(s.line(r + 2), "") << "blank line after row " << r;
  }
  EXPECT_EQ(l.markedRow, 5) << describe(l);
  EXPECT_EQ(s.cell(5, 2).text, "│");
  EXPECT_EQ(s.cell(6, 2).text, "│");
  EXPECT_EQ(s.cell(8, 2).text, " ");
  EXPECT_EQ(s.line(20), "    •••••");
  EXPECT_EQ(s.line(21), "");
  EXPECT_EQ(s.line(22), kHelpLine);
  EXPECT_EQ(s.line(23), "");
}

TEST(VantorScreen, AddingPutsARowOnTopWithAMessageThatGoesAway) {
  Session s(seededApp());
  ASSERT_TRUE(waitStarted(s));
  const Layout before = readLayout(s);
  s.send("a");
  ASSERT_TRUE(s.waitFor("the added item", [](const Screen& sc) {
    return sc.line(1).find("Added ") != std::string::npos && readLayout(sc).status == "25 items";
  }));
  const std::string line = s.line(1);
  // The title with its padding (" Groceries "), two blanks, the message.
  ASSERT_EQ(line.rfind("     Groceries   Added ", 0), 0u) << s.dump();
  const std::string added = line.substr(std::string("     Groceries   Added ").size());
  EXPECT_EQ(added, groceries().added);
  const Layout after = readLayout(s);
  ASSERT_EQ(after.itemTitles.size(), 5u) << describe(after);
  EXPECT_EQ(after.itemTitles[0], added) << s.dump();
  EXPECT_EQ(after.markedRow, 5) << describe(after);
  EXPECT_EQ(after.itemTitles[1], before.itemTitles[0]) << s.dump();
  EXPECT_TRUE(s.waitFor(
      "the message to go", [](const Screen& sc) { return sc.line(1) == "     Groceries"; }, 3s));
  EXPECT_EQ(readLayout(s).status, "25 items");
}

TEST(VantorScreen, SpinnerTurnsInTheFirstColumnBeforeTheTitle) {
  Session s(seededApp());
  ASSERT_TRUE(waitStarted(s));
  auto frame = [](const Screen& sc) { return sc.cell(1, 2).text; };
  auto isFrame = [](const std::string& f) { return f == "|" || f == "/" || f == "-" || f == "\\"; };
  s.send("s");
  ASSERT_TRUE(s.waitFor("a spinner frame", [&](const Screen& sc) { return isFrame(frame(sc)); }));
  EXPECT_EQ(s.cell(1, 3).text, " ");
  EXPECT_EQ(s.findCol(1, "Groceries"), 5) << s.dump();
  const std::string first = frame(s);
  EXPECT_TRUE(s.waitFor("the spinner to turn",
                        [&](const Screen& sc) { return isFrame(frame(sc)) && frame(sc) != first; }));
  s.send("s");
  EXPECT_TRUE(s.waitFor("the spinner gone", [](const Screen& sc) { return sc.line(1) == "     Groceries"; }));
}

struct ToggleCase {
  const char* name;
  std::string keys;
  bool title;
  bool status;
  int dots;  // 0: no pagination line
  bool help;
  int firstRow;
  std::size_t rowsPerPage;
};

void PrintTo(const ToggleCase& c, std::ostream* os) { *os << c.name; }

class VantorToggle : public ::testing::TestWithParam<ToggleCase> {};

TEST_P(VantorToggle, SectionsHideAndTheRowsReflow) {
  const ToggleCase& c = GetParam();
  Session s(seededApp());
  ASSERT_TRUE(waitStarted(s));
  s.send(c.keys);
  auto matches = [&](const Screen& sc) {
    const Layout l = readLayout(sc);
    return (l.titleRow >= 0) == c.title && (l.statusRow >= 0) == c.status && l.dots == c.dots &&
           (l.paginationRow >= 0) == (c.dots > 0) && (l.helpRow >= 0) == c.help && !l.itemRows.empty() &&
           l.itemRows.front() == c.firstRow && l.itemRows.size() == c.rowsPerPage &&
           l.markedRow == c.firstRow;
  };
  EXPECT_TRUE(s.waitFor(std::string("the layout after ") + c.name, matches)) << describe(readLayout(s));
}

// 80x24: the list gets 76x22; title bar, status bar and help take two lines
// each, the pagination one, and every row three (title, description, gap).
INSTANTIATE_TEST_SUITE_P(Keys, VantorToggle,
                         ::testing::Values(ToggleCase{"T", "T", false, true, 5, true, 3, 5},
                                           ToggleCase{"S", "S", true, false, 5, true, 3, 5},
                                           ToggleCase{"P", "P", true, true, 0, true, 5, 5},
                                           ToggleCase{"H", "H", true, true, 5, false, 5, 5},
                                           ToggleCase{"TS", "TS", false, false, 4, true, 1, 6},
                                           ToggleCase{"TSH", "TSH", false, false, 4, false, 1, 7},
                                           ToggleCase{"TSPH", "TSPH", false, false, 0, false, 1, 7},
                                           ToggleCase{"TT", "TT", true, true, 5, true, 5, 5},
                                           ToggleCase{"SPHSPH", "SPHSPH", true, true, 5, true, 5, 5}),
                         [](const auto& p) { return std::string(p.param.name); });

TEST(VantorScreen, TallerWindowGivesTenRowsPerPage) {
  Session s(seededApp());
  ASSERT_TRUE(waitStarted(s));
  s.resize(40, 80);
  EXPECT_TRUE(s.waitFor("10 rows on 3 pages", [](const Screen& sc) {
    const Layout l = readLayout(sc);
    return l.itemRows.size() == 10 && l.dots == 3 && l.paginationRow == 36 && l.helpRow == 38 &&
           l.markedRow == 5;
  })) << describe(readLayout(s));
}

struct WayOut {
  const char* name;
  std::string key;  // empty: send `signal`
  int signal;
};

void PrintTo(const WayOut& w, std::ostream* os) { *os << w.name; }

class VantorQuit : public ::testing::TestWithParam<WayOut> {};

TEST_P(VantorQuit, EndsWithStatusZeroAndTheTerminalRestored) {
  const WayOut& w = GetParam();
  Session s(seededApp());
  ASSERT_TRUE(waitStarted(s));
  if (w.key.empty()) {
    s.signal(w.signal);
  } else {
    s.send(w.key);
  }
  ASSERT_TRUE(s.waitForExit());
  EXPECT_EQ(*s.exitStatus(), (ExitStatus{true, 0, 0})) << s.exitStatus()->describe();
  EXPECT_TRUE(s.terminalRestored());
  // Everything was drawn on the alternate screen: the normal one is as blank
  // as it was at start.
  for (int r = 0; r < s.rows(); ++r) {
    EXPECT_EQ(s.line(r), "") << "row " << r << "\n" << s.dump();
  }
}

TEST(VantorScreen, InputThatIsNotUtf8EndsTheRunWithAnError) {
  Session s(seededApp());
  ASSERT_TRUE(waitStarted(s));
  s.send("\xff");
  ASSERT_TRUE(s.waitForExit());
  EXPECT_EQ(*s.exitStatus(), (ExitStatus{true, 1, 0})) << s.exitStatus()->describe();
  EXPECT_TRUE(s.terminalRestored());
  EXPECT_EQ(s.line(0), "Error running program: could not decode rune") << s.dump();
}

// Two questions for the help texts, then one each for foreground and
// background when the loop starts; laying out the list asks nothing.
TEST(VantorScreen, StartAsksTheTerminalForItsColoursFourTimes) {
  Session s(seededApp());
  ASSERT_TRUE(waitStarted(s));
  const std::vector<std::string>& q = s.queries();
  EXPECT_EQ(std::count(q.begin(), q.end(), "OSC 11"), 3);
  EXPECT_EQ(std::count(q.begin(), q.end(), "OSC 10"), 1);
}

INSTANTIATE_TEST_SUITE_P(Ways, VantorQuit,
                         ::testing::Values(WayOut{"q", "q", 0}, WayOut{"esc", std::string(keys::esc), 0},
                                           WayOut{"ctrl_c", keys::ctrl('c'), 0}, WayOut{"SIGINT", "", SIGINT},
                                           WayOut{"SIGTERM", "", SIGTERM}),
                         [](const auto& p) { return std::string(p.param.name); });

struct DeleteCase {
  const char* name;
  std::string key;
  bool deletes;
};

void PrintTo(const DeleteCase& c, std::ostream* os) { *os << c.name; }

class VantorDelete : public ::testing::TestWithParam<DeleteCase> {};

// After the key under test comes "down", which shows when the key has been
// handled: it is sent as a sequence of its own (ESC [B after a key that
// begins with ESC, "j" after a one-byte key) so the decoder keeps the two keys
// apart.
TEST_P(VantorDelete, OnlyBackspaceAndXDeleteTheSelectedRow) {
  const DeleteCase& c = GetParam();
  Session s(seededApp());
  ASSERT_TRUE(waitStarted(s));
  const Layout before = readLayout(s);
  s.send(c.key);
  s.send(c.key.size() > 1 ? std::string(keys::down) : std::string("j"));
  ASSERT_TRUE(s.waitFor("the selection on the second row",
                        [](const Screen& sc) { return readLayout(sc).markedRow == 8; }));
  const Layout after = readLayout(s);
  const Groceries& g = groceries();
  EXPECT_EQ(before.itemTitles[0], g.titles[0]) << s.dump();
  if (c.deletes) {
    EXPECT_EQ(after.status, "23 items") << s.dump();
    EXPECT_EQ(after.itemTitles.front(), g.titles[1]) << s.dump();
    EXPECT_EQ(s.line(1), "     Groceries   Deleted " + g.titles[0]) << s.dump();
  } else {
    EXPECT_EQ(after.status, "24 items") << s.dump();
    EXPECT_EQ(after.itemTitles, before.itemTitles) << s.dump();
    EXPECT_EQ(s.line(1), "     Groceries") << s.dump();
  }
}

INSTANTIATE_TEST_SUITE_P(Keys, VantorDelete,
                         ::testing::Values(DeleteCase{"backspace", std::string(keys::backspace), true},
                                           DeleteCase{"x", "x", true},
                                           DeleteCase{"ctrl_h", keys::ctrl('h'), false},
                                           DeleteCase{"alt_x", keys::alt("x"), false}),
                         [](const auto& p) { return std::string(p.param.name); });

TEST(VantorScreen, TitleIsNearWhiteOnGreenInTrueColour) {
  Session s(seededApp());
  ASSERT_TRUE(waitStarted(s));
  // " Groceries " with its padding: columns 4 to 14.
  EXPECT_TRUE(cellsColoured(s, 1, 4, 11, rgbFromHex("#FFFDF5"), rgbFromHex("#25A065")));
  EXPECT_TRUE(s.cell(1, 3).bg.isDefault()) << s.cell(1, 3).describe();
  EXPECT_TRUE(s.cell(1, 15).bg.isDefault()) << s.cell(1, 15).describe();
}

// Fewer colours: the title's colours become palette entries.
TEST(VantorScreen, TitleColoursFollowTheColourProfile) {
  struct Case {
    const char* name;
    std::vector<EnvVar> env;
    int fg;
    int bg;
  };
  const std::vector<Case> cases = {
      {"256 colours", {{"COLORTERM", std::nullopt}}, 231, 35},
      {"16 colours", {{"COLORTERM", std::nullopt}, {"TERM", "xterm-16color"}}, 15, 2},
      {"no colours", {{"COLORTERM", std::nullopt}, {"TERM", "xterm"}}, -1, -1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Session s(seededApp(c.env));
    ASSERT_TRUE(waitStarted(s));
    // " Groceries ": the background on all 11 cells, the foreground on the text.
    // Palette entry -1 stands for the terminal's default colour.
    const auto kind = [](int index) {
      return index < 0 ? CellColour::Kind::terminalDefault : CellColour::Kind::palette;
    };
    for (int col = 4; col < 15; ++col) {
      const Cell cell = s.cell(1, col);
      EXPECT_EQ(cell.bg.kind, kind(c.bg)) << "column " << col << ": " << cell.describe();
      EXPECT_EQ(cell.bg.index, c.bg) << "column " << col << ": " << cell.describe();
      if (col == 4 || col == 14) continue;
      EXPECT_EQ(cell.fg.kind, kind(c.fg)) << "column " << col << ": " << cell.describe();
      EXPECT_EQ(cell.fg.index, c.fg) << "column " << col << ": " << cell.describe();
    }
  }
}

// The second row is a normal (not selected) row: its title and description
// take the dark or light colours after the terminal's background.
TEST(VantorScreen, RowsUseTheColoursForTheTerminalBackground) {
  struct Case {
    const char* name;
    Replies replies;
    Rgb background;
    std::vector<EnvVar> env;
    const char* title;
    const char* description;
  };
  const std::vector<Case> cases = {
      {"answered black", Replies::answer, {0, 0, 0}, {}, "#dddddd", "#777777"},
      {"answered white", Replies::answer, {0xff, 0xff, 0xff}, {}, "#1a1a1a", "#A49FA5"},
      {"answered light grey", Replies::answer, {0xc0, 0xc0, 0xc0}, {}, "#1a1a1a", "#A49FA5"},
      {"answered dark blue", Replies::answer, {0x10, 0x10, 0x60}, {}, "#dddddd", "#777777"},
      {"no answer, COLORFGBG light",
       Replies::positionOnly,
       {0, 0, 0},
       {{"COLORFGBG", "0;15"}},
       "#1a1a1a",
       "#A49FA5"},
      {"no answer, COLORFGBG dark",
       Replies::positionOnly,
       {0xff, 0xff, 0xff},
       {{"COLORFGBG", "15;0"}},
       "#dddddd",
       "#777777"},
      {"no answer, no COLORFGBG", Replies::positionOnly, {0xff, 0xff, 0xff}, {}, "#dddddd", "#777777"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Options o = seededApp(c.env);
    o.replies = c.replies;
    o.background = c.background;
    Session s(o);
    ASSERT_TRUE(waitStarted(s));
    const int width = static_cast<int>(readLayout(s).itemTitles[1].size());
    EXPECT_TRUE(cellsColoured(s, 8, 4, std::min(width, 3), rgbFromHex(c.title)));
    EXPECT_TRUE(cellsColoured(s, 9, 4, 3, rgbFromHex(c.description)));
    // The selected row is the same on both backgrounds.
    EXPECT_TRUE(cellsColoured(s, 5, 4, 1, rgbFromHex("#EE6FF8")));
  }
}

// Every SGR sequence ESC [ ... m in `raw` that sets a colour.
std::vector<std::string> colourSequences(const std::string& raw) {
  std::vector<std::string> found;
  static const std::regex sgr("\x1b\\[([0-9;:]*)m");
  for (auto it = std::sregex_iterator(raw.begin(), raw.end(), sgr); it != std::sregex_iterator(); ++it) {
    const std::string params = (*it)[1];
    std::size_t start = 0;
    while (start <= params.size()) {
      const std::size_t end = params.find_first_of(";:", start);
      const std::string p = params.substr(start, end == std::string::npos ? std::string::npos : end - start);
      if (!p.empty()) {
        const int n = std::stoi(p);
        if ((n >= 30 && n <= 49) || (n >= 90 && n <= 97) || (n >= 100 && n <= 107)) {
          found.push_back(visible(it->str()));
          break;
        }
      }
      if (end == std::string::npos) break;
      start = end + 1;
    }
  }
  return found;
}

TEST(VantorScreen, NoColorWritesNoColourSequence) {
  Session s(seededApp({{"NO_COLOR", "1"}}));
  ASSERT_TRUE(waitStarted(s));
  s.send("a");  // the status message is coloured too, when there is colour
  ASSERT_TRUE(s.waitForText("Added "));
  s.send("q");
  ASSERT_TRUE(s.waitForExit());
  const auto sequences = colourSequences(s.output());
  EXPECT_TRUE(sequences.empty()) << ::testing::PrintToString(sequences);
  EXPECT_TRUE(s.cell(1, 5).fg.isDefault());
}

TEST(VantorScreen, ColourSequencesAreFoundWhenColourIsOn) {
  // The scan above must be able to fail: with colour on it finds the title's.
  Session s(seededApp());
  ASSERT_TRUE(waitStarted(s));
  s.send("q");
  ASSERT_TRUE(s.waitForExit());
  const auto sequences = colourSequences(s.output());
  EXPECT_TRUE(std::any_of(sequences.begin(), sequences.end(), [](const std::string& q) {
    return q.find("38;2;255;253;245") != std::string::npos;
  })) << ::testing::PrintToString(sequences);
}

TEST(VantorScreen, WithoutATerminalTheRunFails) {
  const DetachedRun run = runDetached(seededApp());
  ASSERT_TRUE(run.status.has_value()) << "did not end; stdout: " << run.out;
  EXPECT_EQ(*run.status, (ExitStatus{true, 1, 0})) << run.status->describe() << "\nstdout: " << run.out;
  EXPECT_EQ(run.out.rfind("Error running program: ", 0), 0u) << visible(run.out);
  EXPECT_EQ(std::count(run.out.begin(), run.out.end(), '\n'), 1) << visible(run.out);
}

// "up" and "a" typed fast arrive in one read: both are keys. The selection
// moves up from the second row, and the item added on top is selected.
TEST(VantorScreen, UpAndAKeyInOneReadAreTwoKeys) {
  Session s(seededApp());
  ASSERT_TRUE(waitStarted(s));
  s.send("j");
  ASSERT_TRUE(s.waitFor("the selection on the second row",
                        [](const Screen& sc) { return readLayout(sc).markedRow == 8; }));
  s.send(std::string(keys::up) + "a");
  const Groceries& g = groceries();
  ASSERT_TRUE(s.waitFor("the item added on top, selected", [&](const Screen& sc) {
    const Layout l = readLayout(sc);
    return l.status == "25 items" && l.markedRow == 5 && !l.itemTitles.empty() && l.itemTitles[0] == g.added;
  }));
  EXPECT_EQ(s.line(1), "     Groceries   Added " + g.added) << s.dump();
  EXPECT_EQ(readLayout(s).itemTitles[1], g.titles[0]) << s.dump();
}

// The start screen's top in its colours, on a dark terminal: the title,
// the status bar, the selected row and the first normal row.
TEST(VantorScreen, StartScreenTopInItsColours) {
  Session s(seededApp());
  ASSERT_TRUE(waitStarted(s));
  const Groceries& g = groceries();
  std::vector<std::string> rows = s.lines();
  rows[5] = "  │ " + g.titles[0];
  rows[6] = "  │ " + g.descriptions[0];
  rows[8] = "    " + g.titles[1];
  rows[9] = "    " + g.descriptions[1];
  // A letter for each cell of a text of narrow characters.
  const auto run = [](char letter, const std::string& text) {
    const auto cells = std::count_if(text.begin(), text.end(), [](char c) { return (c & 0xC0) != 0x80; });
    return std::string(static_cast<std::size_t>(cells), letter);
  };
  std::vector<std::string> looks(24);
  looks[1] = "....gtttttttttg..";
  looks[3] = "....ssssssss";
  looks[5] = "..b." + run('p', g.titles[0]);
  looks[6] = "..b." + run('b', g.descriptions[0]);
  looks[8] = "...." + run('n', g.titles[1]);
  const std::map<char, test_support::CellStyle> legend{
      {'g', test_support::colours("", "#25A065")}, {'t', test_support::colours("#FFFDF5", "#25A065")},
      {'s', test_support::colours("#777777")},     {'b', test_support::colours("#AD58B4")},
      {'p', test_support::colours("#EE6FF8")},     {'n', test_support::colours("#dddddd")},
  };
  EXPECT_TRUE(expectScreen(s, rows, looks, legend));
}

}  // namespace
}  // namespace vantor::screen
