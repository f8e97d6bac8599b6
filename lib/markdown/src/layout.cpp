#include "layout.hpp"

#include <utility>
#include <vector>

#include <vantor/text/text.hpp>

namespace vantor::markdown::detail {

namespace {

constexpr std::string_view kReset = "\x1b[0m";

bool isSpaceUnit(std::string_view bytes) { return bytes == " "; }

bool isWhiteUnit(std::string_view bytes) {
  if (bytes.empty()) {
    return false;
  }
  const text::DecodedRune r = text::decodeRune(bytes);
  return r.valid && static_cast<std::size_t>(r.length) == bytes.size() && text::isSpace(r.rune);
}

// Greedy wrap of one line (no line breaks in it) that is wider than `limit`.
class LineWrapper {
 public:
  LineWrapper(std::string& out, int limit) : out_(out), limit_(limit) {}

  void control(std::string_view bytes) {
    // Sequences before a word's first character go with that word, so a
    // break before the word leaves them on its line.
    (word_.empty() ? lead_ : word_).append(bytes);
  }
  void space(std::string_view bytes, int width) {
    commitWord();
    gap_ += lead_;
    gapControls_ += lead_;
    lead_.clear();
    gap_.append(bytes);
    gapWidth_ += width;
  }
  void character(std::string_view bytes, int width, bool hyphen) {
    if (word_.empty()) {
      word_ = std::move(lead_);
      lead_.clear();
    }
    word_.append(bytes);
    wordWidth_ += width;
    if (hyphen) {
      commitWord();
    }
  }
  void finish() {
    commitWord();
    appendGapUpTo(limit_);  // trailing spaces stay while they fit
    clearGap();
    out_ += lead_;
  }

 private:
  void clearGap() {
    gap_.clear();
    gapControls_.clear();
    gapWidth_ = 0;
  }
  void breakLine() {
    out_ += gapControls_;
    out_ += '\n';
    clearGap();
    lineWidth_ = 0;
    hasWord_ = false;
  }
  void commitWord() {
    if (word_.empty()) {
      return;
    }
    if (lineWidth_ + gapWidth_ + wordWidth_ <= limit_) {
      out_ += gap_;
      out_ += word_;
      lineWidth_ += gapWidth_ + wordWidth_;
    } else if (wordWidth_ > limit_) {
      // Too wide for any line: fill this one and break between characters.
      if (hasWord_ && lineWidth_ + gapWidth_ >= limit_) {
        breakLine();
      } else {
        appendGapUpTo(limit_);
      }
      splitWord();
    } else if (!hasWord_) {
      // Leading spaces that leave no room: as many as fit, then the word.
      appendGapUpTo(limit_);
      splitWord();
    } else {
      breakLine();
      out_ += word_;
      lineWidth_ = wordWidth_;
    }
    clearGap();
    word_.clear();
    wordWidth_ = 0;
    hasWord_ = true;
  }
  // The gap's sequences, and its spaces while the line stays within `width`.
  void appendGapUpTo(int width) {
    std::string_view rest = gap_;
    while (!rest.empty()) {
      const text::DisplayUnit unit = text::nextDisplayUnit(rest);
      if (unit.control || lineWidth_ + unit.width <= width) {
        out_.append(rest.substr(0, unit.length));
        lineWidth_ += unit.width;
      }
      rest.remove_prefix(unit.length);
    }
  }

  void splitWord() {
    std::string_view rest = word_;
    while (!rest.empty()) {
      const text::DisplayUnit unit = text::nextDisplayUnit(rest);
      if (!unit.control && unit.width > 0 && lineWidth_ + unit.width > limit_ && lineWidth_ > 0) {
        out_ += '\n';
        lineWidth_ = 0;
      }
      out_.append(rest.substr(0, unit.length));
      lineWidth_ += unit.width;
      rest.remove_prefix(unit.length);
    }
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
  bool hasWord_ = false;
};

void wrapLine(std::string& out, std::string_view line, int limit) {
  LineWrapper wrapper(out, limit);
  while (!line.empty()) {
    const text::DisplayUnit unit = text::nextDisplayUnit(line);
    const std::string_view bytes = line.substr(0, unit.length);
    if (unit.control) {
      wrapper.control(bytes);
    } else if (isSpaceUnit(bytes)) {
      wrapper.space(bytes, 1);
    } else {
      wrapper.character(bytes, unit.width, bytes == "-");
    }
    line.remove_prefix(unit.length);
  }
  wrapper.finish();
}

enum class Sgr { none, reset, set };

// One pass over a control sequence: not SGR, a full reset, or another SGR.
Sgr classify(std::string_view s) {
  if (s.size() < 3 || s[0] != '\x1b' || s[1] != '[' || s.back() != 'm') {
    return Sgr::none;
  }
  bool reset = true;
  for (std::size_t i = 2; i + 1 < s.size(); ++i) {
    const char c = s[i];
    if (c == '0' || c == ';') {
      continue;
    }
    if ((c >= '1' && c <= '9') || c == ':') {
      reset = false;
      continue;
    }
    return Sgr::none;
  }
  return reset ? Sgr::reset : Sgr::set;
}

// The SGR state of a stream: the sequences written since the last reset.
void apply(std::string& state, Sgr kind, std::string_view sgr) {
  if (kind == Sgr::reset) {
    state.clear();
  } else {
    state.append(sgr);
  }
}

class Layout {
 public:
  Layout(const LayoutOptions& options, std::size_t sizeHint) : o_(options) {
    out_.reserve(sizeHint + sizeHint / 2);
  }

  std::string run(std::string_view text) {
    while (!text.empty()) {
      const text::DisplayUnit unit = text::nextDisplayUnit(text);
      take(text.substr(0, unit.length), unit);
      text.remove_prefix(unit.length);
    }
    if (lineStart_) {
      out_ += pendingRaw_;  // escape sequences alone after the last line break
    }
    return std::move(out_);
  }

 private:
  void take(std::string_view bytes, const text::DisplayUnit& unit) {
    if (unit.control) {
      const Sgr kind = classify(bytes);
      if (lineStart_) {
        pendingRaw_.append(bytes);
        if (kind != Sgr::none) {
          apply(logical_, kind, bytes);
        } else {
          pendingOther_.append(bytes);
        }
        return;
      }
      out_.append(bytes);
      if (kind != Sgr::none) {
        apply(logical_, kind, bytes);
        apply(terminal_, kind, bytes);
      }
      return;
    }
    if (lineStart_) {
      startLine();
    }
    if (bytes == "\n") {
      endLine();
      return;
    }
    renew();
    out_.append(bytes);
    width_ += unit.width;
  }

  void startLine() {
    if (firstLine_ && o_.firstLine) {
      plainGround();
      out_ += *o_.firstLine;
      terminal_.clear();  // a marker closes its own runs
    } else {
      cells(o_.cellCodes, o_.indent, o_.token);
    }
    out_ += pendingOther_;
    pendingOther_.clear();
    pendingRaw_.clear();
    lineStart_ = false;
    firstLine_ = false;
  }

  void endLine() {
    if (o_.padTo >= 0 && width_ < o_.padTo) {
      cells(o_.padCodes, o_.padTo - width_, " ");
    }
    out_ += '\n';
    width_ = 0;
    lineStart_ = true;
  }

  // Ends any styling in effect, so what follows starts from plain cells.
  void plainGround() {
    if (!terminal_.empty()) {
      out_ += kReset;
      terminal_.clear();
    }
  }

  // `count` cells, the token's characters in turn, each a run in `codes`.
  void cells(const std::string& codes, int count, std::string_view token) {
    if (count <= 0) {
      return;
    }
    const std::string opener = codes.empty() ? std::string() : "\x1b[" + codes + "m";
    // A run in the very codes in effect shows the same either way.
    if (terminal_ != opener) {
      plainGround();
    }
    std::vector<std::pair<std::string_view, int>> glyphs;
    for (std::string_view rest = token; !rest.empty();) {
      const text::DisplayUnit unit = text::nextDisplayUnit(rest);
      if (!unit.control && unit.width > 0) {
        glyphs.emplace_back(rest.substr(0, unit.length), unit.width);
      }
      rest.remove_prefix(unit.length);
    }
    if (glyphs.empty()) {
      glyphs.emplace_back(" ", 1);
    }
    for (std::size_t k = 0, filled = 0; static_cast<int>(filled) < count; ++k) {
      auto [cell, width] = glyphs[k % glyphs.size()];
      if (static_cast<int>(filled) + width > count) {
        cell = " ";  // a wide character that would overrun the cells
        width = 1;
      }
      if (opener.empty()) {
        out_ += cell;
      } else {
        out_ += opener;
        out_ += cell;
        out_ += kReset;
      }
      filled += static_cast<std::size_t>(width);
    }
    terminal_.clear();
  }

  // Brings the output's styling back to what the text has in effect.
  void renew() {
    if (terminal_ == logical_) {
      return;
    }
    plainGround();
    out_ += logical_;
    terminal_ = logical_;
  }

  const LayoutOptions& o_;
  std::string out_;
  std::string logical_;   // SGR in effect in the text being laid out
  std::string terminal_;  // SGR in effect in what was written
  std::string pendingRaw_;
  std::string pendingOther_;
  bool lineStart_ = true;
  bool firstLine_ = true;
  int width_ = 0;
};

}  // namespace

bool isSgr(std::string_view s) { return classify(s) != Sgr::none; }

bool isReset(std::string_view s) { return classify(s) == Sgr::reset; }

bool endsReset(std::string_view text) {
  std::string state;
  while (!text.empty()) {
    const text::DisplayUnit unit = text::nextDisplayUnit(text);
    if (unit.control) {
      const std::string_view bytes = text.substr(0, unit.length);
      if (const Sgr kind = classify(bytes); kind != Sgr::none) {
        apply(state, kind, bytes);
      }
    }
    text.remove_prefix(unit.length);
  }
  return state.empty();
}

std::string wrapText(std::string_view text, int limit) {
  if (limit < 1) {
    return std::string(text);
  }
  std::string out;
  out.reserve(text.size() + text.size() / 16);
  while (true) {
    const std::size_t nl = text.find('\n');
    const std::string_view line = text.substr(0, nl);
    if (text::displayWidth(line) <= limit) {
      out += line;
    } else {
      wrapLine(out, line, limit);
    }
    if (nl == std::string_view::npos) {
      break;
    }
    out += '\n';
    text.remove_prefix(nl + 1);
  }
  return out;
}

std::string trimSpace(std::string_view text) {
  // Front: drop white space, keep the escape sequences met on the way.
  std::string head;
  std::string_view rest = text;
  while (!rest.empty()) {
    const text::DisplayUnit unit = text::nextDisplayUnit(rest);
    const std::string_view bytes = rest.substr(0, unit.length);
    if (unit.control) {
      head += bytes;
    } else if (!isWhiteUnit(bytes)) {
      break;
    }
    rest.remove_prefix(unit.length);
  }
  // Back: the same, found by walking forward and remembering where the last
  // visible non-space unit ended.
  std::size_t lastEnd = 0;
  std::size_t at = 0;
  std::string_view scan = rest;
  while (!scan.empty()) {
    const text::DisplayUnit unit = text::nextDisplayUnit(scan);
    const std::string_view bytes = scan.substr(0, unit.length);
    at += unit.length;
    if (!unit.control && !isWhiteUnit(bytes)) {
      lastEnd = at;
    }
    scan.remove_prefix(unit.length);
  }
  std::string out = head;
  out += rest.substr(0, lastEnd);
  std::string_view tail = rest.substr(lastEnd);
  while (!tail.empty()) {
    const text::DisplayUnit unit = text::nextDisplayUnit(tail);
    if (unit.control) {
      out += tail.substr(0, unit.length);
    }
    tail.remove_prefix(unit.length);
  }
  return out;
}

std::string joinLines(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  while (!text.empty()) {
    const std::size_t escape = text::controlSequenceLength(text);
    if (escape > 0) {
      out += text.substr(0, escape);
      text.remove_prefix(escape);
      continue;
    }
    out += text[0] == '\n' ? ' ' : text[0];
    text.remove_prefix(1);
  }
  return out;
}

bool hasContent(std::string_view text) {
  while (!text.empty()) {
    const text::DisplayUnit unit = text::nextDisplayUnit(text);
    if (!unit.control && !isWhiteUnit(text.substr(0, unit.length))) {
      return true;
    }
    text.remove_prefix(unit.length);
  }
  return false;
}

bool endsOpen(std::string_view text) {
  bool open = false;
  while (!text.empty()) {
    const text::DisplayUnit unit = text::nextDisplayUnit(text);
    if (!unit.control) {
      open = text.substr(0, unit.length) != "\n";
    }
    text.remove_prefix(unit.length);
  }
  return open;
}

std::string layOut(std::string_view text, const LayoutOptions& options) {
  Layout layout(options, text.size());
  return layout.run(text);
}

}  // namespace vantor::markdown::detail
