/*
 * Turns rendered text with escape sequences into a grid of styled cells and compares that grid
 * with expected lines and style letters. styledCells is the core: it walks the text once, keeps a
 * running style that applySgr changes, and stores a copy of that style with each cell. The plain
 * form of expectScreen compares characters only; the legend form runs it first and then hands a
 * newly built grid to expectStyles. Nothing is kept between calls, and a mismatch comes back as a
 * gtest failure, from expectScreen with a dump of the screen.
 */
#include "expect_screen.hpp"

#include <algorithm>
#include <cctype>
#include <sstream>

#include <vantor/text/text.hpp>

#include "visible.hpp"

namespace vantor::test_support {

namespace {

std::string lower(std::string s) {
  std::transform(s.begin(), s.end(), s.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return s;
}

// Splits at every byte that is not a digit and counts an empty field as 0, so "1;;31" gives 1, 0,
// 31. The last field is pushed after the loop, which means empty input yields a single 0 and
// "ESC[m" acts as a reset.
std::vector<int> parameters(std::string_view params) {
  std::vector<int> out;
  int value = 0;
  bool any = false;
  for (const char c : params) {
    if (c >= '0' && c <= '9') {
      value = value * 10 + (c - '0');
      any = true;
    } else {
      out.push_back(any ? value : 0);
      value = 0;
      any = false;
    }
  }
  out.push_back(any ? value : 0);
  return out;
}

std::string hex(int r, int g, int b) {
  // Room for exactly "#rrggbb", seven characters, and the terminating null; the masks with 255
  // hold each channel to two digits.
  char text[8];
  (void)std::snprintf(text, sizeof text, "#%02x%02x%02x", r & 255, g & 255, b & 255);
  return text;
}

// Applies one SGR sequence's parameters.
void applySgr(CellStyle& style, std::string_view params) {
  const std::vector<int> p = parameters(params);
  for (std::size_t i = 0; i < p.size(); ++i) {
    const int code = p[i];
    // Reads an extended colour after 38 or 48 and moves i past the values it used, so that they
    // are not taken as codes of their own. "38;5;200" stores "200" and skips two entries;
    // "48;2;37;160;101" stores "#25a065" and skips four. With too few values both the target and i
    // stay as they are.
    const auto colour = [&](std::string& target) {
      if (i + 1 < p.size() && p[i + 1] == 5 && i + 2 < p.size()) {
        target = std::to_string(p[i + 2]);
        i += 2;
      } else if (i + 1 < p.size() && p[i + 1] == 2 && i + 4 < p.size()) {
        target = hex(p[i + 2], p[i + 3], p[i + 4]);
        i += 4;
      }
    };
    if (code == 0) {
      style = CellStyle{};
    } else if (code == 1) {
      style.bold = true;
    } else if (code == 2) {
      style.faint = true;
    } else if (code == 3) {
      style.italic = true;
    } else if (code == 4) {
      style.underline = true;
    } else if (code == 5) {
      style.blink = true;
    } else if (code == 7) {
      style.reverse = true;
    } else if (code == 9) {
      style.strikethrough = true;
    } else if (code == 22) {
      style.bold = style.faint = false;
    } else if (code == 23) {
      style.italic = false;
    } else if (code == 24) {
      style.underline = false;
    } else if (code == 25) {
      style.blink = false;
    } else if (code == 27) {
      style.reverse = false;
    } else if (code == 29) {
      style.strikethrough = false;
    } else if (code >= 30 && code <= 37) {
      style.fg = std::to_string(code - 30);
    } else if (code == 38) {
      colour(style.fg);
    } else if (code == 39) {
      style.fg.clear();
    } else if (code >= 40 && code <= 47) {
      style.bg = std::to_string(code - 40);
    } else if (code == 48) {
      colour(style.bg);
    } else if (code == 49) {
      style.bg.clear();
    } else if (code >= 90 && code <= 97) {
      // The bright colours follow the eight basic ones in the palette, so code 97 becomes 97 - 90
      // + 8 = "15".
      style.fg = std::to_string(code - 90 + 8);
    } else if (code >= 100 && code <= 107) {
      style.bg = std::to_string(code - 100 + 8);
    }
  }
}

std::string plainText(const StyledLine& line) {
  std::string out;
  for (const auto& cell : line) out += cell.text;
  return out;
}

std::string dump(std::string_view rendered) {
  std::ostringstream out;
  const auto cells = styledCells(rendered);
  for (std::size_t r = 0; r < cells.size(); ++r)
    out << (r < 10 ? " " : "") << r << "|" << plainText(cells[r]) << "|\n";
  out << "raw: " << visible(rendered);
  return out.str();
}

}  // namespace

CellStyle colours(std::string fg, std::string bg) {
  CellStyle style;
  style.fg = std::move(fg);
  style.bg = std::move(bg);
  return style;
}

// Colours are compared in lower case because hex() writes lower-case digits while a legend may say
// "#FFFDF5".
bool CellStyle::same(const CellStyle& o) const {
  return lower(fg) == lower(o.fg) && lower(bg) == lower(o.bg) && bold == o.bold && faint == o.faint &&
         italic == o.italic && underline == o.underline && blink == o.blink && reverse == o.reverse &&
         strikethrough == o.strikethrough;
}

std::string CellStyle::describe() const {
  std::string out = "fg " + (fg.empty() ? std::string("default") : fg) + ", bg " +
                    (bg.empty() ? std::string("default") : bg);
  const std::pair<bool, const char*> flags[] = {{bold, "bold"},
                                                {faint, "faint"},
                                                {italic, "italic"},
                                                {underline, "underline"},
                                                {blink, "blink"},
                                                {reverse, "reverse"},
                                                {strikethrough, "strikethrough"}};
  for (const auto& [on, name] : flags) {
    if (on) out += std::string(", ") + name;
  }
  return out;
}

std::vector<StyledLine> styledCells(std::string_view rendered) {
  std::vector<StyledLine> lines(1);
  CellStyle style;
  std::size_t i = 0;
  while (i < rendered.size()) {
    const char c = rendered[i];
    if (c == '\n') {
      // The style is not reset at a line break, so a colour left open also colours the next line.
      // Text that ends in a line break gets a last, empty line.
      lines.emplace_back();
      ++i;
      continue;
    }
    if (c == '\x1b') {
      const std::size_t length = text::controlSequenceLength(rendered.substr(i));
      const std::string_view seq = rendered.substr(i, length);
      // Only sequences of the form ESC [ ... m change the style. The substr drops the two leading
      // bytes and the final m: "ESC[1;4m" is six bytes long and leaves the three bytes "1;4".
      if (seq.size() >= 3 && seq[1] == '[' && seq.back() == 'm')
        applySgr(style, seq.substr(2, seq.size() - 3));
      i += length;
      continue;
    }
    const text::DecodedRune rune = text::decodeRune(rendered.substr(i));
    // At least one byte is consumed, so the loop moves on even if the decoder reports no length.
    const auto length = static_cast<std::size_t>(std::max(rune.length, 1));
    const int width = text::runeWidth(rune.rune);
    // Zero-width characters get no cell of their own; at the start of a line, with no cell to
    // join, they are dropped.
    if (width > 0) {
      lines.back().push_back({std::string(rendered.substr(i, length)), style});
      // The empty second cell keeps cell indexes equal to terminal columns, which the style grid
      // depends on.
      if (width == 2) lines.back().push_back({"", style});
    } else if (!lines.back().empty()) {
      lines.back().back().text += rendered.substr(i, length);  // joins the cell before it
    }
    i += length;
  }
  return lines;
}

::testing::AssertionResult expectScreen(std::string_view rendered, const std::vector<std::string>& expected) {
  int width = 0;
  // For the expected lines "ab" and "abcd" the width is 4, so the first one has to be rendered as
  // "ab" and two blanks.
  for (const auto& line : expected) width = std::max(width, text::displayWidth(line));
  const auto cells = styledCells(rendered);
  if (cells.size() != expected.size()) {
    return ::testing::AssertionFailure()
           << cells.size() << " lines where " << expected.size() << " were expected\n"
           << dump(rendered);
  }
  for (std::size_t r = 0; r < expected.size(); ++r) {
    std::string want = expected[r];
    want.append(static_cast<std::size_t>(std::max(0, width - text::displayWidth(want))), ' ');
    const std::string got = plainText(cells[r]);
    if (got != want) {
      return ::testing::AssertionFailure()
             << "line " << r << " is\n  \"" << got << "\"\nnot\n  \"" << want << "\"\n"
             << dump(rendered);
    }
  }
  return ::testing::AssertionSuccess();
}

::testing::AssertionResult expectStyles(const std::vector<StyledLine>& cells,
                                        const std::vector<std::string>& styles,
                                        const std::map<char, CellStyle>& legend) {
  for (std::size_t r = 0; r < styles.size(); ++r) {
    for (std::size_t c = 0; c < styles[r].size(); ++c) {
      const char letter = styles[r][c];
      // Blanks are skipped before the bounds check, so the style grid may reach past the screen
      // wherever it holds only blanks.
      if (letter == ' ') continue;
      CellStyle want;
      if (letter != '.') {
        const auto it = legend.find(letter);
        if (it == legend.end()) return ::testing::AssertionFailure() << "no legend for '" << letter << "'";
        want = it->second;
      }
      if (r >= cells.size() || c >= cells[r].size()) {
        return ::testing::AssertionFailure() << "cell (" << r << ", " << c << ") is not on the screen";
      }
      const StyledCell& cell = cells[r][c];
      if (!cell.style.same(want)) {
        return ::testing::AssertionFailure()
               << "cell (" << r << ", " << c << ") \"" << cell.text << "\" is " << cell.style.describe()
               << ", not '" << letter << "': " << want.describe();
      }
    }
  }
  return ::testing::AssertionSuccess();
}

::testing::AssertionResult expectScreen(std::string_view rendered, const std::vector<std::string>& expected,
                                        const std::vector<std::string>& styles,
                                        const std::map<char, CellStyle>& legend) {
  if (auto text = expectScreen(rendered, expected); !text) return text;
  if (auto looks = expectStyles(styledCells(rendered), styles, legend); !looks) {
    return looks << "\n" << dump(rendered);
  }
  return ::testing::AssertionSuccess();
}

}  // namespace vantor::test_support
