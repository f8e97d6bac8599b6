/*
 * Replays rendered text as a terminal would, so that printed characters become cells carrying the
 * styling in force where they stand. interpret walks the text one display unit at a time: control
 * units change a running State through apply, a newline opens a new row, and other units are
 * copied with that state into the current row. rowText and rowWidth fold a row back into a string
 * or a column count, while plain makes the same walk but drops the control units.
 */
#include "cells.hpp"

#include <cstdlib>

#include <vantor/text/text.hpp>

namespace vantor::markdown::testing_support {

namespace {

struct State {
  std::string fg;
  std::string bg;
  bool bold = false;
  bool italic = false;
  bool underline = false;
  bool crossedOut = false;
  [[nodiscard]] bool on() const {
    return !fg.empty() || !bg.empty() || bold || italic || underline || crossedOut;
  }
};

// An empty field counts as 0, so "" gives {0} and "1;;3" gives {1, 0, 3}. The result thus has at
// least one entry, and a bare ESC [ m acts as a reset in apply.
std::vector<int> parameters(std::string_view body) {
  std::vector<int> out;
  std::string current;
  for (const char c : body) {
    if (c == ';' || c == ':') {
      out.push_back(current.empty() ? 0 : static_cast<int>(std::strtol(current.c_str(), nullptr, 10)));
      current.clear();
    } else {
      current += c;
    }
  }
  out.push_back(current.empty() ? 0 : static_cast<int>(std::strtol(current.c_str(), nullptr, 10)));
  return out;
}

std::string hex(int r, int g, int b) {
  static constexpr char kDigits[] = "0123456789abcdef";
  std::string out = "#";
  for (const int v : {r, g, b}) {
    out += kDigits[(v >> 4) & 15];
    out += kDigits[v & 15];
  }
  return out;
}

// Applies one SGR sequence; false for one this reader does not know.
bool apply(State& s, std::string_view body) {
  const std::vector<int> p = parameters(body);
  for (std::size_t i = 0; i < p.size(); ++i) {
    const int n = p[i];
    // Reads the parameters after 38 or 48 and leaves i on the last one used, so that the loop's
    // ++i lands on the next. For "38;5;252;1", i goes from 0 to 2, then 3 turns bold on.
    const auto colour = [&](std::string& into) {
      if (i + 2 < p.size() && p[i + 1] == 5) {
        into = std::to_string(p[i + 2]);
        i += 2;
        return true;
      }
      if (i + 4 < p.size() && p[i + 1] == 2) {
        into = hex(p[i + 2], p[i + 3], p[i + 4]);
        i += 4;
        return true;
      }
      return false;
    };
    if (n == 0) {
      s = State{};
    } else if (n == 1) {
      s.bold = true;
    } else if (n == 3) {
      s.italic = true;
    } else if (n == 4) {
      s.underline = true;
    } else if (n == 9) {
      s.crossedOut = true;
    } else if (n == 22) {
      s.bold = false;
    } else if (n >= 30 && n <= 37) {
      s.fg = std::to_string(n - 30);
    } else if (n >= 90 && n <= 97) {
      s.fg = std::to_string(n - 90 + 8);
    } else if (n >= 40 && n <= 47) {
      s.bg = std::to_string(n - 40);
    } else if (n >= 100 && n <= 107) {
      s.bg = std::to_string(n - 100 + 8);
    } else if (n == 38) {
      // Parameters before the failing one have already taken effect: "1;38;7" turns bold on and
      // then returns false.
      if (!colour(s.fg)) return false;
    } else if (n == 48) {
      if (!colour(s.bg)) return false;
    } else if (n == 39) {
      s.fg.clear();
    } else if (n == 49) {
      s.bg.clear();
    } else {
      return false;
    }
  }
  return true;
}

}  // namespace

Screen interpret(std::string_view rendered) {
  Screen screen;
  // The first row has to exist before the loop, which appends to rows.back(). Text ending in a
  // newline likewise leaves an empty last row.
  screen.rows.emplace_back();
  State state;
  while (!rendered.empty()) {
    const text::DisplayUnit unit = text::nextDisplayUnit(rendered);
    const std::string_view bytes = rendered.substr(0, unit.length);
    rendered.remove_prefix(unit.length);
    if (unit.control) {
      if (bytes.size() >= 3 && bytes[1] == '[' && bytes.back() == 'm') {
        // Drops ESC and '[' in front and 'm' behind: "\x1b[1m" is 4 bytes, so the body is the
        // single byte "1".
        if (!apply(state, bytes.substr(2, bytes.size() - 3))) {
          screen.unknownSequences.emplace_back(bytes);
        }
      } else {
        screen.unknownSequences.emplace_back(bytes);
      }
      continue;
    }
    if (bytes == "\n") {
      screen.rows.emplace_back();
      continue;
    }
    Cell cell;
    cell.text = std::string(bytes);
    cell.width = unit.width;
    cell.fg = state.fg;
    cell.bg = state.bg;
    cell.bold = state.bold;
    cell.italic = state.italic;
    cell.underline = state.underline;
    cell.crossedOut = state.crossedOut;
    screen.rows.back().push_back(cell);
  }
  screen.attributesLeftOn = state.on();
  return screen;
}

std::string rowText(const Row& row) {
  std::string out;
  for (const Cell& c : row) {
    out += c.text;
  }
  return out;
}

int rowWidth(const Row& row) {
  int width = 0;
  for (const Cell& c : row) {
    width += c.width;
  }
  return width;
}

std::string plain(std::string_view rendered) {
  std::string out;
  while (!rendered.empty()) {
    const text::DisplayUnit unit = text::nextDisplayUnit(rendered);
    if (!unit.control) {
      out += rendered.substr(0, unit.length);
    }
    rendered.remove_prefix(unit.length);
  }
  return out;
}

}  // namespace vantor::markdown::testing_support
