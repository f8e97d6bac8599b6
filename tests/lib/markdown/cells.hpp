#pragma once
// Rendered text read back as cells, the way a terminal would show it: each
// character with the colours and attributes in effect, so tests can say what
// every column shows instead of guessing where resets stand.

#include <string>
#include <string_view>
#include <vector>

namespace vantor::markdown::testing_support {

struct Cell {
  std::string text;  // one grapheme cluster
  int width = 1;
  std::string fg;  // "" default, "252" a palette entry, "#rrggbb" true colour
  std::string bg;
  bool bold = false;
  bool italic = false;
  bool underline = false;
  bool crossedOut = false;
  friend bool operator==(const Cell&, const Cell&) = default;
};
using Row = std::vector<Cell>;

struct Screen {
  std::vector<Row> rows;          // one per line of the text
  bool attributesLeftOn = false;  // styling still in effect after the last byte
  std::vector<std::string> unknownSequences;
};

Screen interpret(std::string_view rendered);

// The characters of a row.
std::string rowText(const Row& row);
// Columns a row takes.
int rowWidth(const Row& row);

// Escape sequences removed (for reading content).
std::string plain(std::string_view rendered);

}  // namespace vantor::markdown::testing_support
