// The HSLuv conversion against the published revision 4 reference snapshot:
// every one of its 4096 colours must agree to within 1e-8 on the 0..100
// scales.

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "vantor/colour/colour.hpp"

namespace {

using vantor::colour::Hsluv;
using vantor::colour::toHsluv;

// A small reader for the subset of JSON the snapshot uses: objects, arrays,
// strings without escapes other than \" and \\, and numbers. Values are kept
// as a tree of these nodes.
struct Node {
  enum class Kind { number, string, array, object } kind = Kind::number;
  double number = 0;
  std::string text;
  std::vector<Node> items;         // array elements
  std::vector<std::string> names;  // object member names, in order,
  std::vector<Node> values;        // and their values

  [[nodiscard]] const Node* member(const std::string& name) const {
    for (std::size_t i = 0; i < names.size(); ++i) {
      if (names[i] == name) {
        return &values[i];
      }
    }
    return nullptr;
  }
};

class Reader {
 public:
  explicit Reader(std::string text) : text_(std::move(text)) {}

  // Parses one value spanning the whole text; on failure returns false and
  // leaves a message in error().
  bool parseDocument(Node& out) {
    if (!value(out)) {
      return false;
    }
    skipSpace();
    if (pos_ != text_.size()) {
      return fail("trailing text");
    }
    return true;
  }
  [[nodiscard]] const std::string& error() const { return error_; }

 private:
  bool fail(const std::string& what) {
    if (error_.empty()) {
      error_ = what + " at offset " + std::to_string(pos_);
    }
    return false;
  }
  void skipSpace() {
    while (pos_ < text_.size() &&
           (text_[pos_] == ' ' || text_[pos_] == '\n' || text_[pos_] == '\r' || text_[pos_] == '\t')) {
      ++pos_;
    }
  }
  bool expect(char c) {
    skipSpace();
    if (pos_ >= text_.size() || text_[pos_] != c) {
      return fail(std::string("expected '") + c + "'");
    }
    ++pos_;
    return true;
  }
  bool peek(char c) {
    skipSpace();
    return pos_ < text_.size() && text_[pos_] == c;
  }
  bool string(std::string& out) {
    if (!expect('"')) {
      return false;
    }
    out.clear();
    while (pos_ < text_.size() && text_[pos_] != '"') {
      if (text_[pos_] == '\\') {
        ++pos_;
        if (pos_ >= text_.size() || (text_[pos_] != '"' && text_[pos_] != '\\')) {
          return fail("unsupported escape");
        }
      }
      out += text_[pos_++];
    }
    return expect('"');
  }
  bool number(double& out) {
    skipSpace();
    const char* begin = text_.c_str() + pos_;
    char* end = nullptr;
    out = std::strtod(begin, &end);
    if (end == begin) {
      return fail("expected a number");
    }
    pos_ += static_cast<std::size_t>(end - begin);
    return true;
  }
  // Recursive descent: the snapshot nests three levels deep.
  bool value(Node& out) {  // NOLINT(misc-no-recursion)
    skipSpace();
    if (pos_ >= text_.size()) {
      return fail("unexpected end");
    }
    const char c = text_[pos_];
    if (c == '{') {
      out.kind = Node::Kind::object;
      ++pos_;
      if (peek('}')) {
        return expect('}');
      }
      do {
        std::string key;
        Node child;
        if (!string(key) || !expect(':') || !value(child)) {
          return false;
        }
        out.names.push_back(std::move(key));
        out.values.push_back(std::move(child));
      } while (peek(',') && expect(','));
      return expect('}');
    }
    if (c == '[') {
      out.kind = Node::Kind::array;
      ++pos_;
      if (peek(']')) {
        return expect(']');
      }
      do {
        Node child;
        if (!value(child)) {
          return false;
        }
        out.items.push_back(std::move(child));
      } while (peek(',') && expect(','));
      return expect(']');
    }
    if (c == '"') {
      out.kind = Node::Kind::string;
      return string(out.text);
    }
    out.kind = Node::Kind::number;
    return number(out.number);
  }

  std::string text_;
  std::size_t pos_ = 0;
  std::string error_;
};

TEST(JsonReader, ReadsNestedObjectsArraysAndNumbers) {
  Node root;
  Reader reader(R"({"a": [1, -2.5e-3, 0], "b": {"c\"d": []}, "e": "x"})");
  ASSERT_TRUE(reader.parseDocument(root)) << reader.error();
  ASSERT_EQ(root.kind, Node::Kind::object);
  ASSERT_EQ(root.names.size(), 3U);
  const Node* a = root.member("a");
  ASSERT_NE(a, nullptr);
  ASSERT_EQ(a->items.size(), 3U);
  EXPECT_EQ(a->items[1].number, -2.5e-3);
  const Node* b = root.member("b");
  ASSERT_NE(b, nullptr);
  ASSERT_NE(b->member("c\"d"), nullptr);
  EXPECT_TRUE(b->member("c\"d")->items.empty());
  EXPECT_EQ(root.member("e")->text, "x");
}

TEST(JsonReader, RejectsMalformedText) {
  for (const char* bad : {R"({"a": [1, 2)", R"({"a" 1})", R"([1, 2] x)", R"({"a": })"}) {
    Node root;
    Reader reader(bad);
    EXPECT_FALSE(reader.parseDocument(root)) << bad;
  }
}

std::string readFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream out;
  out << in.rdbuf();
  return out.str();
}

int hexValue(char c) {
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

// The difference between two hues in degrees, the short way round the circle,
// so that 359.9999999999 and 0.0000000001 count as neighbours.
double hueDifference(double a, double b) {
  const double d = std::fmod(std::abs(a - b), 360.0);
  return std::min(d, 360.0 - d);
}

TEST(HsluvSnapshot, EveryEntryAgreesWithTheReference) {
  const std::string path = VANTOR_SOURCE_DIR "/tests/data/hsluv-snapshot-rev4.json";
  const std::string text = readFile(path);
  ASSERT_FALSE(text.empty()) << "cannot read " << path;
  Node root;
  Reader reader(text);
  ASSERT_TRUE(reader.parseDocument(root)) << path << ": " << reader.error();
  ASSERT_EQ(root.kind, Node::Kind::object);
  ASSERT_EQ(root.names.size(), 4096U);

  constexpr double kTolerance = 1e-8;
  // Below this chroma a colour is a grey: its hue is undefined and the
  // snapshot writes 0 for it. Floating-point noise in u and v (around 1e-12)
  // would give such a colour any hue at all, so the hue is compared only where
  // the reference chroma is meaningful; saturation and lightness are compared
  // everywhere.
  constexpr double kGreyChroma = 1e-8;

  std::vector<std::string> mismatches;
  std::map<std::string, bool> seen;
  for (std::size_t e = 0; e < root.names.size(); ++e) {
    const std::string& key = root.names[e];
    const Node& entry = root.values[e];
    seen[key] = true;
    const Node* rgb = entry.member("rgb");
    const Node* hsluv = entry.member("hsluv");
    const Node* lch = entry.member("lch");
    ASSERT_TRUE(rgb && hsluv && lch) << key;
    ASSERT_EQ(rgb->items.size(), 3U) << key;
    ASSERT_EQ(hsluv->items.size(), 3U) << key;
    ASSERT_EQ(lch->items.size(), 3U) << key;

    // The key and the rgb fractions describe the same colour.
    ASSERT_EQ(key.size(), 7U) << key;
    for (std::size_t i = 0; i < 3; ++i) {
      const int channel = hexValue(key[1 + 2 * i]) * 16 + hexValue(key[2 + 2 * i]);
      ASSERT_NEAR(rgb->items[i].number, channel / 255.0, 1e-15) << key;
    }

    const Hsluv want{hsluv->items[0].number, hsluv->items[1].number, hsluv->items[2].number};
    const Hsluv got = toHsluv(rgb->items[0].number, rgb->items[1].number, rgb->items[2].number);
    const bool hueMatters = lch->items[1].number >= kGreyChroma;
    const bool ok = (!hueMatters || hueDifference(got.h, want.h) <= kTolerance) &&
                    std::abs(got.s - want.s) <= kTolerance && std::abs(got.l - want.l) <= kTolerance;
    if (!ok) {
      std::ostringstream line;
      line.precision(17);
      line << key << ": got (" << got.h << ", " << got.s << ", " << got.l << "), want (" << want.h << ", "
           << want.s << ", " << want.l << ")" << (hueMatters ? "" : " [hue not compared]");
      mismatches.push_back(line.str());
    }
  }
  EXPECT_EQ(seen.size(), 4096U) << "duplicate keys in the snapshot";

  std::string report;
  for (std::size_t i = 0; i < mismatches.size() && i < 10; ++i) {
    report += "\n  " + mismatches[i];
  }
  EXPECT_TRUE(mismatches.empty()) << mismatches.size() << " of 4096 entries disagree; first ones:" << report;
}

// Greys, whose hue the snapshot leaves out of the comparison above, get the
// hue the reference gives them: 0, not whatever angle the rounding noise in
// u and v points to.
TEST(HsluvSnapshot, GreysHaveHueZero) {
  for (int v = 1; v <= 255; v += 2) {
    const auto c = static_cast<std::uint8_t>(v);
    const Hsluv h = toHsluv(vantor::colour::Rgb{c, c, c});
    EXPECT_EQ(h.h, 0.0) << "grey " << v;
    EXPECT_NEAR(h.s, 0.0, 1e-8) << "grey " << v;
  }
  // White's lightness comes out a hair below 100 and is given as 100 exactly,
  // as the snapshot has it.
  EXPECT_EQ(toHsluv(vantor::colour::Rgb{255, 255, 255}).l, 100.0);
}

// The byte form and the fraction form of the conversion agree.
TEST(HsluvSnapshot, ByteFormMatchesFractionForm) {
  for (const auto& c : {vantor::colour::Rgb{0x25, 0xa0, 0x65}, vantor::colour::Rgb{255, 255, 255},
                        vantor::colour::Rgb{0, 0, 0}, vantor::colour::Rgb{1, 2, 254}}) {
    const Hsluv a = toHsluv(c);
    const Hsluv b = toHsluv(c.r / 255.0, c.g / 255.0, c.b / 255.0);
    EXPECT_EQ(a.h, b.h);
    EXPECT_EQ(a.s, b.s);
    EXPECT_EQ(a.l, b.l);
  }
}

}  // namespace
