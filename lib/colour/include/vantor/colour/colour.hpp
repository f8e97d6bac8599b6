#pragma once
/// @file
/// Colour values, the xterm palette, colour profiles and the SGR codes a colour
/// gives in each profile. Pure functions: nothing here talks to a terminal.

#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <variant>

namespace vantor::colour {

/// A 24-bit colour.
struct Rgb {
  std::uint8_t r = 0;  ///< Red.
  std::uint8_t g = 0;  ///< Green.
  std::uint8_t b = 0;  ///< Blue.
  friend bool operator==(const Rgb&, const Rgb&) = default;
};

/// A parsed colour value: "#rrggbb" / "#rgb" (hex digits in either case; a
/// short digit d stands for d * 17) give Rgb, a decimal number 0..255 (digits
/// only, no sign or spaces) a palette index, everything else (including "",
/// malformed hex and numbers above 255) no colour.
struct PaletteIndex {
  int index = 0;  ///< 0 to 255.
  friend bool operator==(const PaletteIndex&, const PaletteIndex&) = default;
};
/// A colour value parsed: none, a 24-bit colour or a palette entry.
using Parsed = std::variant<std::monostate, Rgb, PaletteIndex>;
/// Parses a colour value (see Parsed).
Parsed parse(std::string_view value);

/// The xterm 256-colour palette (16 base colours, 6x6x6 cube, 24 greys).
/// Indices outside 0..255 give black.
Rgb paletteColour(int index);

/// HSLuv (revision 4 reference), h in degrees, s and l on 0..100.
struct Hsluv {
  double h = 0;  ///< Hue, 0 to 360.
  double s = 0;  ///< Saturation, 0 to 100.
  double l = 0;  ///< Lightness, 0 to 100.
};
/// The HSLuv of a colour.
Hsluv toHsluv(Rgb colour);
/// The same from sRGB fractions 0..1, for checking against reference data.
Hsluv toHsluv(double r, double g, double b);
/// Distance used for palette reduction: Euclidean over (h/100, s, l) with s and
/// l as fractions clamped to 0..1. Unlike toHsluv, u and v come from a
/// lightness on a 0..1 scale, the hue is 0 when |v - u| or |u| is at most
/// 0.0001 on that scale, and saturation is 0 at lightness above 99.9999999 or
/// below 0.00000001 (0..100).
double distance(Rgb a, Rgb b);

/// The cube or grey entry nearest a colour (ties to the cube): 16..255.
int nearestPaletteEntry(Rgb colour);
/// The first of the base colours 0..15 nearest a palette entry's colour; 0 for
/// indices outside 0..255.
int nearestBaseColour(int paletteIndex);

/// HSL lightness (max + min) / 2 below 0.5.
bool isDark(Rgb colour);

/// Which colours a terminal shows: none, the 16 base colours, the 256-colour palette, or 24-bit colour.
enum class Profile { none, ansi16, ansi256, trueColour };

/// Which side of a cell a colour is for.
enum class Layer { foreground, background };
/// The SGR parameters for a colour value in a profile, e.g. "38;2;4;181;117",
/// "48;5;35", "97"; empty for no colour or the none profile.
std::string code(std::string_view value, Profile profile, Layer layer);

/// Profile detection from the environment and whether standard output is a
/// terminal. `getenv` returns "" for unset variables.
using Getenv = std::function<std::string(const char* name)>;
/// The profile for an output: NO_COLOR and CLICOLOR=0 turn colour off, CLICOLOR_FORCE turns it on for an
/// output that is no terminal, then COLORTERM and TERM say how many colours.
Profile detectProfile(const Getenv& getenv, bool outputIsTerminal);
/// The variable's value in this process's environment, "" when unset.
std::string systemGetenv(const char* name);

}  // namespace vantor::colour
