#pragma once
// Reading the grocery list as a user sees it: the item count of the status
// bar, the page dots and the selected row; and starting it with known items,
// whose titles and descriptions are written here as values. Shared by the
// screen tests (each defines VANTOR_BINARY).

#include <regex>
#include <string>
#include <utility>
#include <vector>

#include "screen_session.hpp"

namespace vantor::screen {

// Runs from this seed draw known items: its rows hold Weißwurst and
// Currywurst, nothing matches "xyz", and "an" matches ten titles (two pages).
inline constexpr const char* kSeed = "20251221";

// The items a run from kSeed starts with, in list order, and the one "a"
// adds first: as the program showed them (README's start screen).
struct Grocery {
  std::string title;
  std::string description;
};
inline const std::vector<Grocery> kStartItems = {
    {"Bean Sprouts", "At last"},
    {"Pocky", "Maybe"},
    {"Dragonfruit", "Questionable"},
    {"Muesli", "Yum"},
    {"Green Onion", "Sure, why not?"},
    {"Nectarine", "Scrumptious"},
    {"Granulated Sugar", "Looks fresh"},
    {"Nutella", "Delectable"},
    {"Bitter Melon", "Maybe not"},
    {"Blood Orange", "Slightly sweet"},
    {"Oat Milk", "Salty"},
    {"Jicama", "Looks good to me"},
    {"Heavy whipping cream", "Expensive"},
    {"Hazelnuts", "My favorite"},
    {"Tamarind", "Bold flavor"},
    {"Baking Flour", "Gimme"},
    {"Barley", "Really fresh"},
    {"Radish", "In season"},
    {"Nopal", "Kind of spicy"},
    {"Currywurst", "What?"},
    {"Watermelon", "Smells great"},
    {"Gherkin", "Refreshing"},
    {"Weißwurst", "On sale"},
    {"Yams", "A little weird"},
};
inline const Grocery kFirstAdded{"Cat Food", "Tasty"};

inline std::vector<std::string> startTitles() {
  std::vector<std::string> out;
  for (const Grocery& g : kStartItems) out.push_back(g.title);
  return out;
}

inline const std::string kHelpLine =
    "    ↑/k up • ↓/j down • enter choose • x delete • / filter • q quit • ? more";

// The program started from kSeed, with `env` added to its environment.
inline Options seededApp(std::vector<EnvVar> env = {}) {
  Options o;
  o.program = VANTOR_BINARY;
  o.env = {{"VANTOR_SEED", kSeed}};
  o.env.insert(o.env.end(), std::make_move_iterator(env.begin()), std::make_move_iterator(env.end()));
  return o;
}

// The item count of the status bar ("24 items"), or "".
inline std::string status(const Screen& s) {
  static const std::regex count("^    (\\d+ items?)$");
  for (int r = 0; r < s.rows(); ++r) {
    std::smatch m;
    const std::string line = s.line(r);
    if (std::regex_match(line, m, count)) return m[1];
  }
  return "";
}

// The number of pagination dots, 0 without a pagination line.
inline int dots(const Screen& s) {
  static const std::regex line("^    (•)+$");
  static const std::size_t dotBytes = std::string("•").size();
  for (int r = 0; r < s.rows(); ++r) {
    const std::string text = s.line(r);
    if (std::regex_match(text, line)) return static_cast<int>((text.size() - 4) / dotBytes);
  }
  return 0;
}

// The screen row whose two lines carry the selection border ("│" in the
// margin's next column), or -1.
inline int markedRow(const Screen& s) {
  for (int r = 0; r + 1 < s.rows(); ++r) {
    if (s.cell(r, 2).text == "│" && s.cell(r + 1, 2).text == "│") return r;
  }
  return -1;
}

}  // namespace vantor::screen
