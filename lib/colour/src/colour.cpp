#include "vantor/colour/colour.hpp"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <limits>
#include <mutex>
#include <numbers>
#include <unordered_map>

namespace vantor::colour {

namespace {

// ---------------------------------------------------------------------------
// Parsing

int hexDigit(char c) {
  if (c >= '0' && c <= '9') {
    return c - '0';
  }
  if (c >= 'a' && c <= 'f') {
    return c - 'a' + 10;
  }
  if (c >= 'A' && c <= 'F') {
    return c - 'A' + 10;
  }
  return -1;
}

std::uint8_t byte(int v) { return static_cast<std::uint8_t>(v); }

// ---------------------------------------------------------------------------
// Colour science: sRGB (D65) -> linear RGB -> CIE XYZ -> CIELUV -> LCh(uv)
// -> HSLuv.

// The sRGB primaries and the D65 white point, as chromaticities (x, y).
constexpr double kRedX = 0.64, kRedY = 0.33;
constexpr double kGreenX = 0.30, kGreenY = 0.60;
constexpr double kBlueX = 0.15, kBlueY = 0.06;
constexpr double kWhiteX = 0.3127, kWhiteY = 0.3290;

using Matrix = std::array<std::array<double, 3>, 3>;
using Vector = std::array<double, 3>;

constexpr double det(const Matrix& m) {
  return m[0][0] * (m[1][1] * m[2][2] - m[1][2] * m[2][1]) -
         m[0][1] * (m[1][0] * m[2][2] - m[1][2] * m[2][0]) +
         m[0][2] * (m[1][0] * m[2][1] - m[1][1] * m[2][0]);
}

constexpr Matrix inverse(const Matrix& m) {
  const double d = det(m);
  Matrix r{};
  r[0][0] = (m[1][1] * m[2][2] - m[1][2] * m[2][1]) / d;
  r[0][1] = (m[0][2] * m[2][1] - m[0][1] * m[2][2]) / d;
  r[0][2] = (m[0][1] * m[1][2] - m[0][2] * m[1][1]) / d;
  r[1][0] = (m[1][2] * m[2][0] - m[1][0] * m[2][2]) / d;
  r[1][1] = (m[0][0] * m[2][2] - m[0][2] * m[2][0]) / d;
  r[1][2] = (m[0][2] * m[1][0] - m[0][0] * m[1][2]) / d;
  r[2][0] = (m[1][0] * m[2][1] - m[1][1] * m[2][0]) / d;
  r[2][1] = (m[0][1] * m[2][0] - m[0][0] * m[2][1]) / d;
  r[2][2] = (m[0][0] * m[1][1] - m[0][1] * m[1][0]) / d;
  return r;
}

constexpr Vector multiply(const Matrix& m, const Vector& v) {
  return {m[0][0] * v[0] + m[0][1] * v[1] + m[0][2] * v[2], m[1][0] * v[0] + m[1][1] * v[1] + m[1][2] * v[2],
          m[2][0] * v[0] + m[2][1] * v[1] + m[2][2] * v[2]};
}

// XYZ (Y = 1) of a chromaticity.
constexpr Vector xyzOf(double x, double y) { return {x / y, 1.0, (1.0 - x - y) / y}; }

// Linear RGB -> XYZ: the columns are the primaries' XYZ, each scaled so that
// RGB (1, 1, 1) lands on the white point.
constexpr Matrix makeRgbToXyz() {
  const Vector r = xyzOf(kRedX, kRedY);
  const Vector g = xyzOf(kGreenX, kGreenY);
  const Vector b = xyzOf(kBlueX, kBlueY);
  const Matrix primaries{{{r[0], g[0], b[0]}, {r[1], g[1], b[1]}, {r[2], g[2], b[2]}}};
  const Vector scale = multiply(inverse(primaries), xyzOf(kWhiteX, kWhiteY));
  Matrix m{};
  for (std::size_t row = 0; row < 3; ++row) {
    for (std::size_t col = 0; col < 3; ++col) {
      m[row][col] = primaries[row][col] * scale[col];
    }
  }
  return m;
}

constexpr Matrix kRgbToXyz = makeRgbToXyz();
constexpr Matrix kXyzToRgb = inverse(kRgbToXyz);

// CIE constants: epsilon = (6/29)^3, kappa = (29/3)^3.
constexpr double kEpsilon = 216.0 / 24389.0;
constexpr double kKappa = 24389.0 / 27.0;

// u', v' of the white point (Y = 1).
constexpr Vector kWhite = xyzOf(kWhiteX, kWhiteY);
constexpr double kWhiteDenominator = kWhite[0] + 15.0 * kWhite[1] + 3.0 * kWhite[2];
constexpr double kRefU = 4.0 * kWhite[0] / kWhiteDenominator;
constexpr double kRefV = 9.0 * kWhite[1] / kWhiteDenominator;

double toLinear(double c) { return c <= 0.04045 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4); }

// CIELUV lightness (0..100) of a relative luminance Y (white = 1).
double lightnessOf(double y) { return y <= kEpsilon ? y * kKappa : 116.0 * std::cbrt(y) - 16.0; }

// Luminance Y of a CIELUV lightness (0..100).
double luminanceOf(double l) {
  const double f = (l + 16.0) / 116.0;
  const double cube = f * f * f;
  return cube > kEpsilon ? cube : l / kKappa;
}

struct Luv {
  double l = 0;  // 0..100
  double u = 0;
  double v = 0;
};

Luv toLuv(double r, double g, double b) {
  const Vector xyz = multiply(kRgbToXyz, {toLinear(r), toLinear(g), toLinear(b)});
  const double l = lightnessOf(xyz[1]);
  const double denominator = xyz[0] + 15.0 * xyz[1] + 3.0 * xyz[2];
  if (l == 0.0 || denominator == 0.0) {
    return {0.0, 0.0, 0.0};
  }
  const double uPrime = 4.0 * xyz[0] / denominator;
  const double vPrime = 9.0 * xyz[1] / denominator;
  return {l, 13.0 * l * (uPrime - kRefU), 13.0 * l * (vPrime - kRefV)};
}

double degrees(double radians) {
  double h = radians * 180.0 / std::numbers::pi;
  if (h < 0.0) {
    h += 360.0;
  }
  if (h >= 360.0) {
    h -= 360.0;
  }
  return h;
}

// The largest chroma that stays inside the sRGB gamut at lightness l (0..100)
// and hue h (degrees).
//
// At a fixed lightness Y is fixed, and with u' = u / 13l + refU,
// v' = v / 13l + refV the XYZ of a (u, v) point are X = Y 9u' / 4v',
// Z = Y (12 - 3u' - 20v') / 4v'. A linear channel m1 X + m2 Y + m3 Z (a row
// of the XYZ -> RGB matrix) equals t exactly where, after multiplying by 4v',
//   (9 m1 - 3 m3) Y u' + (4 m2 Y - 20 m3 Y - 4t) v' + 12 m3 Y = 0,
// a straight line in the (u, v) plane. The gamut at this lightness is the
// region between the lines for t = 0 and t = 1 of the three channels; the
// ray from the neutral point at angle h leaves it at the nearest line it
// meets going forwards.
double maxChroma(double l, double h) {
  const double y = luminanceOf(l);
  const double hr = h * std::numbers::pi / 180.0;
  const double cosH = std::cos(hr);
  const double sinH = std::sin(hr);
  double best = std::numeric_limits<double>::infinity();
  for (const auto& row : kXyzToRgb) {
    for (const double t : {0.0, 1.0}) {
      const double a = (9.0 * row[0] - 3.0 * row[2]) * y;             // coefficient of u'
      const double b = (4.0 * row[1] - 20.0 * row[2]) * y - 4.0 * t;  // of v'
      const double c = 12.0 * row[2] * y;
      // In u, v: (a u + b v) / 13l + a refU + b refV + c = 0; along the ray
      // (u, v) = r (cos h, sin h).
      const double along = (a * cosH + b * sinH) / (13.0 * l);
      const double offset = a * kRefU + b * kRefV + c;
      const double r = -offset / along;
      if (r >= 0.0 && r < best) {
        best = r;
      }
    }
  }
  return best;
}

// HSLuv saturation (0..100) of a chroma at lightness l and hue h.
double saturationOf(double l, double c, double h) {
  if (l > 99.9999999 || l < 0.00000001) {
    return 0.0;
  }
  return c / maxChroma(l, h) * 100.0;
}

// The distance's own HSLuv: hue in degrees, saturation and lightness as
// fractions clamped to 0..1. Lightness is taken on 0..1 and u, v computed from
// it, so the near-neutral test below works on values a hundredth the size of
// the 0..100 scale. The saturation is taken at the hue that test leaves.
Hsluv distanceHsluv(Rgb colour) {
  const Vector xyz = multiply(
      kRgbToXyz, {toLinear(colour.r / 255.0), toLinear(colour.g / 255.0), toLinear(colour.b / 255.0)});
  const double l = lightnessOf(xyz[1]) / 100.0;
  const double denominator = xyz[0] + 15.0 * xyz[1] + 3.0 * xyz[2];
  double u = 0.0;
  double v = 0.0;
  if (l != 0.0 && denominator != 0.0) {
    u = 13.0 * l * (4.0 * xyz[0] / denominator - kRefU);
    v = 13.0 * l * (9.0 * xyz[1] / denominator - kRefV);
  }
  double h = 0.0;
  if (std::abs(v - u) > 0.0001 && std::abs(u) > 0.0001) {
    h = degrees(std::atan2(v, u));
  }
  const double c = std::sqrt(u * u + v * v);
  const double s = saturationOf(l * 100.0, c * 100.0, h) / 100.0;
  return {h, std::clamp(s, 0.0, 1.0), std::clamp(l, 0.0, 1.0)};
}

constexpr std::array<Rgb, 16> kBase{{
    {0x00, 0x00, 0x00},
    {0x80, 0x00, 0x00},
    {0x00, 0x80, 0x00},
    {0x80, 0x80, 0x00},
    {0x00, 0x00, 0x80},
    {0x80, 0x00, 0x80},
    {0x00, 0x80, 0x80},
    {0xc0, 0xc0, 0xc0},
    {0x80, 0x80, 0x80},
    {0xff, 0x00, 0x00},
    {0x00, 0xff, 0x00},
    {0xff, 0xff, 0x00},
    {0x00, 0x00, 0xff},
    {0xff, 0x00, 0xff},
    {0x00, 0xff, 0xff},
    {0xff, 0xff, 0xff},
}};

constexpr std::array<int, 6> kCubeLevels{0, 95, 135, 175, 215, 255};

int cubeLevel(int v) {
  if (v < 48) {
    return 0;
  }
  if (v < 115) {
    return 1;
  }
  return (v - 35) / 40;
}

std::string baseCode(int c, Layer layer) {
  const int offset = layer == Layer::background ? 10 : 0;
  return std::to_string(c < 8 ? 30 + c + offset : 90 + (c - 8) + offset);
}

std::string paletteCode(int n, Layer layer) {
  return (layer == Layer::background ? "48;5;" : "38;5;") + std::to_string(n);
}

// The code of a palette index in a profile that is not none.
std::string indexCode(int n, Profile profile, Layer layer) {
  if (n < 16) {
    return baseCode(n, layer);
  }
  if (profile == Profile::ansi16) {
    return baseCode(nearestBaseColour(n), layer);
  }
  return paletteCode(n, layer);
}

std::string lower(std::string s) {
  for (char& c : s) {
    if (c >= 'A' && c <= 'Z') {
      c = static_cast<char>(c - 'A' + 'a');
    }
  }
  return s;
}

}  // namespace

Parsed parse(std::string_view value) {
  if (value.empty()) {
    return {};
  }
  if (value.front() == '#') {
    const std::string_view digits = value.substr(1);
    if (digits.size() != 6 && digits.size() != 3) {
      return {};
    }
    std::array<int, 6> d{};
    for (std::size_t i = 0; i < digits.size(); ++i) {
      d[i] = hexDigit(digits[i]);
      if (d[i] < 0) {
        return {};
      }
    }
    if (digits.size() == 3) {
      return Rgb{byte(d[0] * 17), byte(d[1] * 17), byte(d[2] * 17)};
    }
    return Rgb{byte(d[0] * 16 + d[1]), byte(d[2] * 16 + d[3]), byte(d[4] * 16 + d[5])};
  }
  // A decimal number: digits only (leading zeros allowed), at most 255.
  int n = 0;
  for (const char c : value) {
    if (c < '0' || c > '9') {
      return {};
    }
    n = n * 10 + (c - '0');
    if (n > 255) {
      return {};
    }
  }
  return PaletteIndex{n};
}

Rgb paletteColour(int index) {
  if (index < 0 || index > 255) {
    return {};
  }
  if (index < 16) {
    return kBase[static_cast<std::size_t>(index)];
  }
  if (index < 232) {
    const int i = index - 16;
    return {byte(kCubeLevels[static_cast<std::size_t>(i / 36)]),
            byte(kCubeLevels[static_cast<std::size_t>(i / 6 % 6)]),
            byte(kCubeLevels[static_cast<std::size_t>(i % 6)])};
  }
  const int grey = 8 + 10 * (index - 232);
  return {byte(grey), byte(grey), byte(grey)};
}

Hsluv toHsluv(double r, double g, double b) {
  const Luv luv = toLuv(r, g, b);
  const double c = std::sqrt(luv.u * luv.u + luv.v * luv.v);
  // A chroma this small has no meaningful hue; such colours get hue 0.
  const double h = c < 0.00000001 ? 0.0 : degrees(std::atan2(luv.v, luv.u));
  double l = luv.l;
  if (l > 99.9999999) {
    l = 100.0;
  }
  if (l < 0.00000001) {
    l = 0.0;
  }
  return {h, saturationOf(luv.l, c, h), l};
}

Hsluv toHsluv(Rgb colour) { return toHsluv(colour.r / 255.0, colour.g / 255.0, colour.b / 255.0); }

double distance(Rgb a, Rgb b) {
  const Hsluv x = distanceHsluv(a);
  const Hsluv y = distanceHsluv(b);
  const double dh = (x.h - y.h) / 100.0;
  const double ds = x.s - y.s;
  const double dl = x.l - y.l;
  return std::sqrt(dh * dh + ds * ds + dl * dl);
}

namespace {

// The distance's HSLuv of every palette entry, worked out once: palette
// reduction compares a colour with two entries, and the 16-colour profile an
// entry with the 16 base colours.
const std::array<Hsluv, 256>& paletteHsluv() {
  static const std::array<Hsluv, 256> table = [] {
    std::array<Hsluv, 256> t{};
    for (std::size_t i = 0; i < t.size(); ++i) t[i] = distanceHsluv(paletteColour(static_cast<int>(i)));
    return t;
  }();
  return table;
}

double hsluvDistance(const Hsluv& x, const Hsluv& y) {
  const double dh = (x.h - y.h) / 100.0;
  const double ds = x.s - y.s;
  const double dl = x.l - y.l;
  return std::sqrt(dh * dh + ds * ds + dl * dl);
}

int computeNearestPaletteEntry(Rgb colour) {
  const int r = cubeLevel(colour.r);
  const int g = cubeLevel(colour.g);
  const int b = cubeLevel(colour.b);
  const int cube = 16 + 36 * r + 6 * g + b;

  const int average = (colour.r + colour.g + colour.b) / 3;
  const int greyIndex = average > 238 ? 23 : (average - 3) / 10;  // truncates towards zero
  const int grey = 232 + greyIndex;

  const Hsluv own = distanceHsluv(colour);
  const auto& table = paletteHsluv();
  return hsluvDistance(table[static_cast<std::size_t>(cube)], own) <=
                 hsluvDistance(table[static_cast<std::size_t>(grey)], own)
             ? cube
             : grey;
}

// The colours a program draws are few and the same frame after frame, so
// their reductions are kept; the bound only guards against a program that
// draws a great many different colours.
class ReductionMemo {
 public:
  int nearest(Rgb colour) {
    const std::uint32_t key = (static_cast<std::uint32_t>(colour.r) << 16U) |
                              (static_cast<std::uint32_t>(colour.g) << 8U) | colour.b;
    {
      const std::lock_guard lock(mutex_);
      if (const auto it = known_.find(key); it != known_.end()) return it->second;
    }
    const int entry = computeNearestPaletteEntry(colour);
    const std::lock_guard lock(mutex_);
    if (known_.size() >= kLimit) known_.clear();
    known_.emplace(key, entry);
    return entry;
  }

 private:
  static constexpr std::size_t kLimit = 4096;
  std::mutex mutex_;
  std::unordered_map<std::uint32_t, int> known_;
};

ReductionMemo& reductionMemo() {
  static ReductionMemo memo;
  return memo;
}

}  // namespace

int nearestPaletteEntry(Rgb colour) { return reductionMemo().nearest(colour); }

int nearestBaseColour(int paletteIndex) {
  if (paletteIndex < 0 || paletteIndex > 255) {
    return 0;
  }
  static const std::array<int, 256> table = [] {
    std::array<int, 256> t{};
    const auto& hsluv = paletteHsluv();
    for (std::size_t entry = 0; entry < t.size(); ++entry) {
      int best = 0;
      double bestDistance = std::numeric_limits<double>::infinity();
      for (std::size_t i = 0; i < kBase.size(); ++i) {
        // The base colours are the palette's first 16 entries.
        const double d = hsluvDistance(hsluv[i], hsluv[entry]);
        if (d < bestDistance) {
          bestDistance = d;
          best = static_cast<int>(i);
        }
      }
      t[entry] = best;
    }
    return t;
  }();
  return table[static_cast<std::size_t>(paletteIndex)];
}

bool isDark(Rgb colour) {
  const int hi = std::max({colour.r, colour.g, colour.b});
  const int lo = std::min({colour.r, colour.g, colour.b});
  // (hi + lo) / 2 / 255 < 0.5, in integers.
  return hi + lo < 255;
}

std::string code(std::string_view value, Profile profile, Layer layer) {
  if (profile == Profile::none) {
    return {};
  }
  const Parsed parsed = parse(value);
  if (const auto* index = std::get_if<PaletteIndex>(&parsed)) {
    if (index->index < 0 || index->index > 255) {
      return {};
    }
    return indexCode(index->index, profile, layer);
  }
  if (const auto* rgb = std::get_if<Rgb>(&parsed)) {
    if (profile == Profile::trueColour) {
      return std::string(layer == Layer::background ? "48;2;" : "38;2;") + std::to_string(rgb->r) + ";" +
             std::to_string(rgb->g) + ";" + std::to_string(rgb->b);
    }
    return indexCode(nearestPaletteEntry(*rgb), profile, layer);
  }
  return {};
}

Profile detectProfile(const Getenv& getenv, bool outputIsTerminal) {
  if (!getenv("NO_COLOR").empty()) {
    return Profile::none;
  }
  const std::string force = getenv("CLICOLOR_FORCE");
  const bool forced = !force.empty() && force != "0";
  if (getenv("CLICOLOR") == "0" && !forced) {
    return Profile::none;
  }

  const auto fromTerminal = [&]() -> Profile {
    if (!outputIsTerminal || !getenv("CI").empty()) {
      return Profile::none;
    }
    const std::string term = getenv("TERM");
    const std::string colourTerm = lower(getenv("COLORTERM"));
    if (colourTerm == "24bit" || colourTerm == "truecolor") {
      if (term.starts_with("screen") && getenv("TERM_PROGRAM") != "tmux") {
        return Profile::ansi256;
      }
      return Profile::trueColour;
    }
    if (colourTerm == "yes" || colourTerm == "true") {
      return Profile::ansi256;
    }
    if (term == "xterm-kitty") {
      return Profile::trueColour;
    }
    if (term == "linux") {
      return Profile::ansi16;
    }
    if (term.find("256color") != std::string::npos) {
      return Profile::ansi256;
    }
    if (term.find("color") != std::string::npos || term.find("ansi") != std::string::npos) {
      return Profile::ansi16;
    }
    return Profile::none;
  };

  const Profile profile = fromTerminal();
  if (profile == Profile::none && forced) {
    return Profile::ansi16;
  }
  return profile;
}

std::string systemGetenv(const char* name) {
  // Profile detection reads the environment once, while the program starts.
  const char* value = std::getenv(name);  // NOLINT(concurrency-mt-unsafe)
  return value == nullptr ? std::string() : std::string(value);
}

}  // namespace vantor::colour
