// Colour values, the palette, palette reduction, the darkness test and the
// codes each profile gives.

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "vantor/colour/colour.hpp"

namespace {

using namespace vantor::colour;

Rgb hex(const char* value) {
  const Parsed parsed = parse(value);
  const Rgb* rgb = std::get_if<Rgb>(&parsed);
  EXPECT_NE(rgb, nullptr) << value;
  return rgb != nullptr ? *rgb : Rgb{};
}

// --- parse ------------------------------------------------------------------

struct ParseCase {
  const char* text;
  Parsed want;
};

TEST(Parse, Table) {
  const std::vector<ParseCase> cases = {
      {"#000000", Rgb{0, 0, 0}},
      {"#FFFDF5", Rgb{255, 253, 245}},
      {"#25a065", Rgb{37, 160, 101}},
      {"#04B575", Rgb{4, 181, 117}},
      {"#aBcDeF", Rgb{0xab, 0xcd, 0xef}},
      {"#fff", Rgb{255, 255, 255}},
      {"#abc", Rgb{0xaa, 0xbb, 0xcc}},  // each digit d stands for d * 17
      {"#09F", Rgb{0, 0x99, 0xff}},
      {"0", PaletteIndex{0}},
      {"7", PaletteIndex{7}},
      {"15", PaletteIndex{15}},
      {"16", PaletteIndex{16}},
      {"255", PaletteIndex{255}},
      {"007", PaletteIndex{7}},  // leading zeros are still a decimal number
      {"", std::monostate{}},
      {"#", std::monostate{}},
      {"#12345", std::monostate{}},
      {"#1234567", std::monostate{}},
      {"#12", std::monostate{}},
      {"#ggg", std::monostate{}},
      {"#12345g", std::monostate{}},
      {"123456", std::monostate{}},  // six digits without "#" are a number out of range
      {"256", std::monostate{}},
      {"1000", std::monostate{}},
      {"99999999999999999999", std::monostate{}},
      {"-1", std::monostate{}},
      {"+1", std::monostate{}},
      {" 12", std::monostate{}},
      {"12 ", std::monostate{}},
      {"1.5", std::monostate{}},
      {"red", std::monostate{}},
      {" #fff", std::monostate{}},
      {"#fff ", std::monostate{}},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(parse(c.text), c.want) << '"' << c.text << '"';
  }
}

// --- palette ----------------------------------------------------------------

struct PaletteCase {
  int index;
  const char* colour;
};

TEST(Palette, Entries) {
  const std::vector<PaletteCase> cases = {
      // The 16 base colours, in order.
      {0, "#000000"},
      {1, "#800000"},
      {2, "#008000"},
      {3, "#808000"},
      {4, "#000080"},
      {5, "#800080"},
      {6, "#008080"},
      {7, "#c0c0c0"},
      {8, "#808080"},
      {9, "#ff0000"},
      {10, "#00ff00"},
      {11, "#ffff00"},
      {12, "#0000ff"},
      {13, "#ff00ff"},
      {14, "#00ffff"},
      {15, "#ffffff"},
      // The cube: 16 + 36r + 6g + b over the levels 0, 95, 135, 175, 215, 255.
      {16, "#000000"},
      {17, "#00005f"},
      {21, "#0000ff"},
      {22, "#005f00"},
      {52, "#5f0000"},
      {59, "#5f5f5f"},
      {67, "#5f87af"},
      {102, "#878787"},
      {136, "#af8700"},
      {188, "#d7d7d7"},
      {196, "#ff0000"},
      {231, "#ffffff"},
      // The greys: 8 + 10i.
      {232, "#080808"},
      {233, "#121212"},
      {243, "#767676"},
      {244, "#808080"},
      {254, "#e4e4e4"},
      {255, "#eeeeee"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(paletteColour(c.index), hex(c.colour)) << "entry " << c.index;
  }
}

// --- distance ---------------------------------------------------------------

TEST(Distance, IsZeroForEqualColoursAndSymmetric) {
  const std::vector<Rgb> colours = {hex("#000000"), hex("#ffffff"), hex("#25a065"),
                                    hex("#ee6ff8"), hex("#808080"), hex("#01ccfc")};
  for (const Rgb& a : colours) {
    EXPECT_EQ(distance(a, a), 0.0);
    for (const Rgb& b : colours) {
      EXPECT_EQ(distance(a, b), distance(b, a));
    }
  }
}

// Black and white are both neutral: hue 0 and saturation 0 (for black because
// its lightness is 0, for white because its lightness is 100), so they differ
// only in lightness, 0 against 1. A stray hue from rounding noise, or a
// saturation computed at lightness 0 or 100, would show here.
TEST(Distance, BlackToWhiteIsTheLightnessRange) {
  EXPECT_NEAR(distance(hex("#000000"), hex("#ffffff")), 1.0, 1e-12);
}

// Greys differ only in lightness.
TEST(Distance, GreysDifferOnlyInLightness) {
  const Hsluv a = toHsluv(hex("#808080"));
  const Hsluv b = toHsluv(hex("#333333"));
  EXPECT_NEAR(distance(hex("#808080"), hex("#333333")), (a.l - b.l) / 100.0, 1e-9);
}

// Red and blue are both at full saturation; the distance is taken over
// (hue / 100, saturation, lightness) with the hue difference as it stands (not
// the short way round the circle). The HSLuv values are the reference
// snapshot's.
TEST(Distance, OverHueHundredthsSaturationAndLightness) {
  const double redH = 12.177050630061776;
  const double redL = 53.23711559542933;
  const double blueH = 265.8743202181779;
  const double blueL = 32.30087290398002;
  const double want = std::hypot((blueH - redH) / 100.0, (blueL - redL) / 100.0);
  EXPECT_NEAR(distance(hex("#ff0000"), hex("#0000ff")), want, 1e-9);
}

// The near-neutral rule works on u and v computed from a lightness on a 0..1
// scale, so its 0.0001 thresholds are a hundred times wider than on the usual
// scale. These colours fall under it (|v - u| or |u| at most 0.0001 there)
// and so have hue 0 in the distance, although their real hue is about 225 or
// 270 degrees: their distance to black (hue 0, saturation 0, lightness 0)
// has no hue term and stays below sqrt(2). A neighbour just outside the rule
// keeps its hue, which alone is worth more than 2.2.
struct HueRuleCase {
  const char* colour;
  bool hueIsZero;
};

TEST(Distance, NearNeutralHueRule) {
  const std::vector<HueRuleCase> cases = {
      {"#01ccfc", true},   // u and v within 0.0001 of each other: hue 225 becomes 0
      {"#00ccfc", false},  // neighbour: hue about 225 stays
      {"#01ccfd", false},  // neighbour: hue about 225.5 stays
      {"#04001d", true},   // |u| within 0.0001: hue 270 becomes 0
      {"#08001d", false},  // neighbour: hue about 274 stays
      {"#0000ff", false},  // blue, hue about 266
  };
  const Rgb black = hex("#000000");
  for (const auto& c : cases) {
    const double d = distance(hex(c.colour), black);
    if (c.hueIsZero) {
      EXPECT_LT(d, std::sqrt(2.0) + 1e-12) << c.colour;
    } else {
      EXPECT_GT(d, 2.2) << c.colour;
    }
  }
}

// --- palette reduction ------------------------------------------------------

struct NearestCase {
  const char* colour;
  int want;
  const char* why;
};

TEST(NearestPaletteEntry, EdgeCases) {
  const std::vector<NearestCase> cases = {
      {"#000000", 16, "black is the cube's first entry"},
      {"#ffffff", 231, "white is the cube's last entry; the grey candidate is #eeeeee"},
      {"#5f87af", 67, "an exact cube colour"},
      {"#ff0000", 196, "pure red"},
      {"#080808", 232, "the first grey"},
      {"#808080", 244, "grey 128 is on the grey ramp; the cube candidate is #878787"},
      {"#767676", 243, "grey 118 is on the grey ramp; the cube candidate is #5f5f5f"},
      {"#777777", 243, "grey 119: ramp grey 118 against cube grey 135"},
      {"#eeeeee", 255, "the last grey"},
      {"#f0f0f0", 255, "average above 238: grey 238 against cube white"},
      {"#5c5c5c", 59, "grey 92: cube grey 95 is nearer in lightness than ramp grey 88"},
      {"#626262", 241, "grey 98 is on the ramp; the cube candidate is grey 95"},
      // Channel level boundaries, on a saturated violet whose grey candidate
      // (hue 0, saturation 0) is far off, so the cube candidate is taken.
      {"#2f00ff", 21, "red 47 is level 0"},
      {"#3000ff", 57, "red 48 is level 1"},
      {"#7200ff", 57, "red 114 is level 1"},
      {"#7300ff", 93, "red 115 is level (115 - 35) / 40 = 2"},
      {"#ea00ff", 165, "red 234 is level 4"},
      {"#eb00ff", 201, "red 235 is level 5"},
      // An exact tie. Below channel value 10 the sRGB curve is linear, and so
      // is CIELUV lightness below Y = (6/29)^3, so grey 4 lies exactly half way
      // in lightness between black (the cube candidate) and grey 8 (the grey
      // candidate); both are neutral, so the distances are equal and the
      // cube wins.
      {"#040404", 16, "tie between cube black and grey 8 goes to the cube"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(nearestPaletteEntry(hex(c.colour)), c.want) << c.colour << ": " << c.why;
  }
}

TEST(NearestPaletteEntry, TieIsExact) {
  const Rgb grey4 = hex("#040404");
  EXPECT_EQ(distance(paletteColour(16), grey4), distance(paletteColour(232), grey4));
}

TEST(NearestBaseColour, Table) {
  const std::vector<std::pair<int, int>> cases = {
      {16, 0},    // black
      {21, 12},   // blue
      {46, 10},   // green
      {51, 14},   // cyan
      {196, 9},   // red
      {201, 13},  // magenta
      {226, 11},  // yellow
      {231, 15},  // white
      {244, 8},   // #808080
      {232, 0},   // #080808: lightness 2.2, black is nearest
      {237, 0},   // #3a3a3a: lightness 24.4, nearer 0 than #808080's 53.6
      {238, 8},   // #444444: lightness 28.9, nearer #808080
      {252, 7},   // #d0d0d0: lightness 83.5, nearer #c0c0c0's 77.7 than 100
      {254, 15},  // #e4e4e4: lightness 90.6, nearer white
  };
  for (const auto& [index, want] : cases) {
    EXPECT_EQ(nearestBaseColour(index), want) << "entry " << index;
  }
}

TEST(NearestBaseColour, BaseColoursMapToThemselves) {
  for (int i = 0; i < 16; ++i) {
    EXPECT_EQ(nearestBaseColour(i), i);
  }
}

// --- isDark -----------------------------------------------------------------

TEST(IsDark, HslLightnessBelowHalf) {
  const std::vector<std::pair<Rgb, bool>> cases = {
      {{0, 0, 0}, true},        {{255, 255, 255}, false},
      {{127, 127, 127}, true},                         // (127 + 127) / 2 / 255 < 0.5
      {{128, 128, 128}, false}, {{255, 0, 0}, false},  // (255 + 0) / 2 is exactly half: not below
      {{254, 0, 0}, true},      {{0, 0, 255}, false},
      {{200, 199, 54}, true},  // only the largest and smallest channel count:
      {{200, 60, 55}, false},  // 200 + 54 is below 255, 200 + 55 is not
  };
  for (const auto& [colour, want] : cases) {
    EXPECT_EQ(isDark(colour), want) << int(colour.r) << "," << int(colour.g) << "," << int(colour.b);
  }
}

// --- codes ------------------------------------------------------------------

struct ProfileCodes {
  const char* colour;
  Layer layer;
  const char* trueColour;
  const char* ansi256;
  const char* ansi16;
};

void expectCodes(const ProfileCodes& c) {
  EXPECT_EQ(code(c.colour, Profile::trueColour, c.layer), c.trueColour) << c.colour;
  EXPECT_EQ(code(c.colour, Profile::ansi256, c.layer), c.ansi256) << c.colour;
  EXPECT_EQ(code(c.colour, Profile::ansi16, c.layer), c.ansi16) << c.colour;
  EXPECT_EQ(code(c.colour, Profile::none, c.layer), "") << c.colour;
}

TEST(Code, ProgramColours) {
  const std::vector<ProfileCodes> cases = {
      {"#FFFDF5", Layer::foreground, "38;2;255;253;245", "38;5;231", "97"},
      {"#25A065", Layer::background, "48;2;37;160;101", "48;5;35", "42"},
      {"#04B575", Layer::foreground, "38;2;4;181;117", "38;5;36", "32"},
  };
  for (const auto& c : cases) {
    expectCodes(c);
  }
}

TEST(Code, ValuesAndLayers) {
  const std::vector<ProfileCodes> cases = {
      // Base colours give their base code in every profile.
      {"0", Layer::foreground, "30", "30", "30"},
      {"7", Layer::foreground, "37", "37", "37"},
      {"8", Layer::foreground, "90", "90", "90"},
      {"15", Layer::foreground, "97", "97", "97"},
      {"0", Layer::background, "40", "40", "40"},
      {"7", Layer::background, "47", "47", "47"},
      {"8", Layer::background, "100", "100", "100"},
      {"15", Layer::background, "107", "107", "107"},
      // Palette entries: 38;5;n (48;5;n) unless reduced to a base colour.
      {"16", Layer::foreground, "38;5;16", "38;5;16", "30"},
      {"196", Layer::foreground, "38;5;196", "38;5;196", "91"},
      {"196", Layer::background, "48;5;196", "48;5;196", "101"},
      {"244", Layer::background, "48;5;244", "48;5;244", "100"},
      {"255", Layer::foreground, "38;5;255", "38;5;255", "97"},
      // Hex colours, long and short.
      {"#f00", Layer::foreground, "38;2;255;0;0", "38;5;196", "91"},
      {"#000", Layer::background, "48;2;0;0;0", "48;5;16", "40"},
      {"#ffffff", Layer::foreground, "38;2;255;255;255", "38;5;231", "97"},
      // No colour.
      {"", Layer::foreground, "", "", ""},
      {"#12345", Layer::foreground, "", "", ""},
      {"256", Layer::background, "", "", ""},
      {"-1", Layer::foreground, "", "", ""},
  };
  for (const auto& c : cases) {
    expectCodes(c);
  }
}

// In 16 colours a hex colour goes through its nearest palette entry.
TEST(Code, SixteenColoursGoThroughThePaletteEntry) {
  for (const char* colour : {"#abc", "#25A065", "#123456", "#fedcba", "#7f007f"}) {
    const int entry = nearestPaletteEntry(hex(colour));
    for (const Layer layer : {Layer::foreground, Layer::background}) {
      EXPECT_EQ(code(colour, Profile::ansi16, layer), code(std::to_string(entry), Profile::ansi16, layer))
          << colour;
      EXPECT_EQ(code(colour, Profile::ansi256, layer), code(std::to_string(entry), Profile::ansi256, layer))
          << colour;
    }
  }
}

// The list view's colours. Greys (and clearly coloured values whose grey
// candidate is far off) have expectations worked out by hand; the rest are
// checked for consistency between the profiles.
struct ListColour {
  const char* colour;
  int entry;            // 256 colours; -1: not worked out by hand
  const char* sixteen;  // nullptr: not worked out by hand
};

TEST(Code, ListViewColours) {
  // Greys: both candidates are neutral, so the nearer one in CIELUV lightness
  // wins; in 16 colours a grey entry goes to the nearest of the base greys 0,
  // #808080, #c0c0c0 and white (lightness 0, 53.6, 77.7, 100), the coloured
  // base colours being at full saturation and far off. Lightness of the
  // candidates in brackets.
  const std::vector<ListColour> cases = {
      {"#8E8E8E", 245, "90"},  // 142: ramp 138 (57.5) against cube 135 (56.3)
      {"#777777", 243, "90"},  // 119: ramp 118 (49.6); 49.6 is nearer 53.6 than 0
      {"#9B9B9B", 247, "90"},  // 155: ramp 158 (65.1) against cube 175; 65.1 < 65.6
      {"#5C5C5C", 59, "90"},   // 92: cube 95 (40.3) against ramp 88 (37.4)
      {"#3C3C3C", 237, "30"},  // 60: ramp 58 (24.4), below the midpoint 26.8
      {"#909090", 246, "90"},  // 144: ramp 148 (61.3)
      {"#626262", 241, "90"},  // 98: ramp 98 exactly (41.6)
      {"#979797", 246, "90"},  // 151: ramp 148 against cube 135
      {"#1a1a1a", 234, "30"},  // 26: ramp 28 (10.3) against cube black
      {"#dddddd", 253, "37"},  // 221: ramp 218 (87.1), below the midpoint 88.9
      // Strongly coloured: the grey candidate has hue 0 and saturation 0, so
      // the cube candidate (levels by the channel rule) wins.
      {"#EE6FF8", 207, nullptr},  // levels 5, 1, 5
      {"#F793FF", 213, nullptr},  // levels 5, 2, 5
      {"#AD58B4", 133, nullptr},  // levels 3, 1, 3
      {"#ECFD65", 227, nullptr},  // levels 5, 5, 1
      {"#04B575", 36, "32"},
      // Near-greys: checked for consistency only.
      {"#747373", -1, nullptr},
      {"#A49FA5", -1, nullptr},
      {"#DDDADA", -1, nullptr},
      {"#847A85", -1, nullptr},
      {"#C2B8C2", -1, nullptr},
  };
  for (const auto& c : cases) {
    const std::string c256 = code(c.colour, Profile::ansi256, Layer::foreground);
    ASSERT_TRUE(c256.starts_with("38;5;")) << c.colour << ": " << c256;
    const int entry = std::stoi(c256.substr(5));
    EXPECT_GE(entry, 16) << c.colour;
    EXPECT_LE(entry, 255) << c.colour;
    if (c.entry >= 0) {
      EXPECT_EQ(entry, c.entry) << c.colour;
    }

    const std::string c16 = code(c.colour, Profile::ansi16, Layer::foreground);
    EXPECT_EQ(c16, code(std::to_string(entry), Profile::ansi16, Layer::foreground)) << c.colour;
    const int n16 = std::stoi(c16);
    EXPECT_TRUE((n16 >= 30 && n16 <= 37) || (n16 >= 90 && n16 <= 97)) << c.colour << ": " << c16;
    if (c.sixteen != nullptr) {
      EXPECT_EQ(c16, c.sixteen) << c.colour;
    }
  }
}

}  // namespace
