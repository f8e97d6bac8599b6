// The manual page's own sections: the keys as the key maps name them, with
// their help texts; every environment variable the program reads; the three
// exit statuses.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "root/manual.hpp"

namespace vantor::root {
namespace {

struct Expected {
  std::vector<std::string> tags;
  std::string text;
};

std::vector<Expected> entriesOf(const cli::ManSection& section) {
  std::vector<Expected> out;
  for (const cli::ManEntry& e : section.entries) {
    out.push_back({e.tags, e.text});
  }
  return out;
}

std::string describe(const std::vector<Expected>& entries) {
  std::string out;
  for (const Expected& e : entries) {
    for (const std::string& tag : e.tags) {
      out += tag + ",";
    }
    out += " -> " + e.text + "\n";
  }
  return out;
}

bool operator==(const Expected& a, const Expected& b) { return a.tags == b.tags && a.text == b.text; }

TEST(Manual, SectionsComeInTheirOrder) {
  const std::vector<cli::ManSection> sections = manualSections();
  std::vector<std::string> titles;
  for (const cli::ManSection& s : sections) {
    titles.push_back((s.subsection ? "  " : "") + s.title);
  }
  EXPECT_EQ(titles, (std::vector<std::string>{"KEYS", "  Browsing the list", "  Typing a filter",
                                              "ENVIRONMENT", "EXIT STATUS"}));
}

// Every binding of the list, the rows and the application, by its key
// names; the two bindings of "?" share one entry, and ctrl+c, which has no
// help text, quits.
TEST(Manual, BrowsingKeysAreTheKeyMapsBindingsWithTheirHelpTexts) {
  const std::vector<Expected> expected = {
      {{"up", "k"}, "up"},
      {{"down", "j"}, "down"},
      {{"right", "l", "pgdown", "f", "d"}, "next page"},
      {{"left", "h", "pgup", "b", "u"}, "prev page"},
      {{"home", "g"}, "go to start"},
      {{"end", "G"}, "go to end"},
      {{"enter"}, "choose"},
      {{"x", "backspace"}, "delete"},
      {{"a"}, "add item"},
      {{"s"}, "toggle spinner"},
      {{"T"}, "toggle title"},
      {{"S"}, "toggle status"},
      {{"P"}, "toggle pagination"},
      {{"H"}, "toggle help"},
      {{"/"}, "filter"},
      {{"esc"}, "clear filter"},
      {{"?"}, "more / close help"},
      {{"q", "esc"}, "quit"},
      {{"ctrl+c"}, "quit"},
  };
  const std::vector<Expected> got = entriesOf(manualSections().at(1));
  EXPECT_EQ(got, expected) << describe(got);
}

// The list's own filter bindings come first; an editing key that one of
// them takes (ctrl+k applies the filter) is not listed again, and a binding
// left without keys is left out.
TEST(Manual, FilterKeysListOnlyTheNamesTheInputLineGets) {
  const std::vector<Expected> expected = {
      {{"enter", "tab", "shift+tab", "ctrl+k", "up", "ctrl+j", "down"}, "apply filter"},
      {{"esc"}, "cancel"},
      {{"ctrl+c"}, "quit"},
      {{"left", "ctrl+b"}, "move a character left"},
      {{"right", "ctrl+f"}, "move a character right"},
      {{"alt+left", "alt+b"}, "move a word left"},
      {{"alt+right", "alt+f"}, "move a word right"},
      {{"home", "ctrl+a"}, "move to the start"},
      {{"end", "ctrl+e"}, "move to the end"},
      {{"backspace", "ctrl+h"}, "delete the character before the cursor"},
      {{"delete", "ctrl+d"}, "delete the character under the cursor"},
      {{"alt+backspace", "ctrl+w"}, "delete the word before the cursor"},
      {{"alt+delete", "alt+d"}, "delete the word after the cursor"},
      {{"ctrl+u"}, "delete to the start"},
      {{"ctrl+v"}, "paste the clipboard (the first 64 characters that fit)"},
  };
  const std::vector<Expected> got = entriesOf(manualSections().at(2));
  EXPECT_EQ(got, expected) << describe(got);
}

TEST(Manual, EnvironmentNamesEveryVariableTheProgramReads) {
  const std::vector<cli::ManSection> sections = manualSections();
  std::vector<std::string> names;
  for (const cli::ManEntry& e : sections.at(3).entries) {
    EXPECT_FALSE(e.text.empty()) << e.tags.front();
    names.insert(names.end(), e.tags.begin(), e.tags.end());
  }
  EXPECT_EQ(names,
            (std::vector<std::string>{"NO_COLOR", "CLICOLOR", "CLICOLOR_FORCE", "CI", "COLORTERM", "TERM",
                                      "TERM_PROGRAM", "COLORFGBG", "LC_ALL", "LC_CTYPE", "LANG",
                                      "VANTOR_EAST_ASIAN_WIDTH", "VANTOR_SEED", "BASH_COMP_DEBUG_FILE"}));
}

TEST(Manual, ExitStatusesAreZeroOneAndTwo) {
  const std::vector<cli::ManSection> sections = manualSections();
  std::vector<std::string> statuses;
  for (const cli::ManEntry& e : sections.at(4).entries) {
    statuses.insert(statuses.end(), e.tags.begin(), e.tags.end());
  }
  EXPECT_EQ(statuses, (std::vector<std::string>{"0", "1", "2"}));
}

}  // namespace
}  // namespace vantor::root
