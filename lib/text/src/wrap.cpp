// The one word wrapper and the hard wrap after it, over display units: a
// control sequence is never a word and never splits one, a grapheme cluster
// is never broken.

#include <string>

#include "clusters.hpp"
#include "vantor/text/text.hpp"

namespace vantor::text {

namespace {

using detail::asciiRun;

constexpr int kTabCells = 4;

// The cells a unit takes as a breaking space, or -1 when it is none.
int spaceCells(std::string_view bytes, const DisplayUnit& unit) {
  if (bytes.size() == 1 && static_cast<unsigned char>(bytes[0]) < 0x80U) {  // ASCII, most units: no decoding
    if (!isSpace(static_cast<unsigned char>(bytes[0]))) return -1;
    return bytes[0] == '\t' ? kTabCells : std::max(unit.width, 1);
  }
  const DecodedRune r = decodeRune(bytes);
  if (!r.valid || static_cast<std::size_t>(r.length) != bytes.size() || !isSpace(r.rune)) return -1;
  return r.rune == U'\t' ? kTabCells : std::max(unit.width, 1);
}

// Greedy word wrap of one line (no line break in it).
class LineWrapper {
 public:
  LineWrapper(std::string& out, int limit) : out_(out), limit_(limit) {}

  void control(std::string_view bytes) {
    // Sequences right before a word's first character go with that word.
    (word_.empty() ? lead_ : word_).append(bytes);
  }
  void space(std::string_view bytes, int cells) {
    commitWord();
    gap_ += lead_;
    gapControls_ += lead_;
    lead_.clear();
    gap_.append(bytes);
    gapWidth_ += cells;
  }
  // Word characters without a hyphen among them, as character() takes them one by one.
  void characters(std::string_view bytes, int width) {
    if (word_.empty()) {
      word_ = std::move(lead_);
      lead_.clear();
    }
    word_.append(bytes);
    wordWidth_ += width;
  }
  void character(std::string_view bytes, int width, bool hyphen) {
    characters(bytes, width);
    if (hyphen) commitWord();
  }
  // The end of the line: before a line break the spaces left stay while
  // they all fit; at the end of the text they go. Their sequences stay.
  void finish(bool lineBreakFollows) {
    commitWord();
    out_ += lineBreakFollows && lineWidth_ + gapWidth_ <= limit_ ? gap_ : gapControls_;
    out_ += lead_;
  }

 private:
  void commitWord() {
    if (word_.empty()) return;
    // A word that would overflow starts a new line, unless it is as wide as
    // a whole line anyway (the hard wrap cuts it then).
    if (lineWidth_ + gapWidth_ + wordWidth_ > limit_ && wordWidth_ < limit_) {
      out_ += gapControls_;
      out_ += '\n';
      lineWidth_ = 0;
    } else {
      out_ += gap_;
      lineWidth_ += gapWidth_;
    }
    out_ += word_;
    lineWidth_ += wordWidth_;
    gap_.clear();
    gapControls_.clear();
    gapWidth_ = 0;
    word_.clear();
    wordWidth_ = 0;
  }

  std::string& out_;
  int limit_;
  std::string lead_;
  std::string gap_;
  std::string gapControls_;
  int gapWidth_ = 0;
  std::string word_;
  int wordWidth_ = 0;
  int lineWidth_ = 0;
};

void wrapLine(std::string& out, std::string_view line, int limit, bool lineBreakFollows) {
  LineWrapper wrapper(out, limit);
  while (!line.empty()) {
    if (const std::size_t run = asciiRun(line); run > 0) {
      for (std::size_t i = 0; i < run;) {
        if (line[i] == ' ') {
          wrapper.space(line.substr(i, 1), 1);
          ++i;
        } else if (line[i] == '-') {
          wrapper.character(line.substr(i, 1), 1, true);
          ++i;
        } else {
          std::size_t j = i + 1;
          while (j < run && line[j] != ' ' && line[j] != '-') ++j;
          wrapper.characters(line.substr(i, j - i), static_cast<int>(j - i));
          i = j;
        }
      }
      line.remove_prefix(run);
      continue;
    }
    const DisplayUnit unit = nextDisplayUnit(line);
    const std::string_view bytes = line.substr(0, unit.length);
    if (unit.control) {
      wrapper.control(bytes);
    } else if (const int cells = spaceCells(bytes, unit); cells >= 0) {
      wrapper.space(bytes, cells);
    } else {
      wrapper.character(bytes, unit.width, bytes == "-");
    }
    line.remove_prefix(unit.length);
  }
  wrapper.finish(lineBreakFollows);
}

}  // namespace

std::string wordWrap(std::string_view text, int limit) {
  if (limit < 1) {
    return std::string(text);
  }
  std::string out;
  out.reserve(text.size() + text.size() / 8);
  while (true) {
    const std::size_t nl = text.find('\n');
    wrapLine(out, text.substr(0, nl), limit, nl != std::string_view::npos);
    if (nl == std::string_view::npos) break;
    out += '\n';
    text.remove_prefix(nl + 1);
  }
  return out;
}

std::string hardWrap(std::string_view text, int limit) {
  if (limit < 1) {
    return std::string(text);
  }
  std::string out;
  out.reserve(text.size() + text.size() / 8);
  int lineWidth = 0;
  bool droppingSpace = false;  // at the start of a forced line
  const auto put = [&](std::string_view bytes, int width, bool space) {
    if (width > 0 && lineWidth + width > limit && lineWidth > 0) {
      out += '\n';
      lineWidth = 0;
      droppingSpace = true;
    }
    if (droppingSpace && space) return;
    droppingSpace = false;
    out.append(bytes);
    lineWidth += width;
  };
  while (!text.empty()) {
    if (const std::size_t run = asciiRun(text); run > 0) {
      for (std::size_t i = 0; i < run; ++i) put(text.substr(i, 1), 1, text[i] == ' ');
      text.remove_prefix(run);
      continue;
    }
    const DisplayUnit unit = nextDisplayUnit(text);
    const std::string_view bytes = text.substr(0, unit.length);
    text.remove_prefix(unit.length);
    if (unit.control) {
      out.append(bytes);
    } else if (bytes.back() == '\n') {  // "\n", or "\r\n" as one cluster
      out.append(bytes);
      lineWidth = 0;
      droppingSpace = false;
    } else if (bytes == "\t") {
      for (int k = 0; k < kTabCells; ++k) put(" ", 1, true);  // each wrapped like any other space
    } else {
      put(bytes, unit.width, spaceCells(bytes, unit) >= 0);
    }
  }
  return out;
}

}  // namespace vantor::text
