/*
 * Walks rendered text one display unit at a time and rebuilds it line by line between margin cells
 * and padding. The Layout class tracks two SGR states, one for what the text has turned on and one
 * for what the output has turned on. Cells and padding may reset the second, and the difference is
 * made good only when the next character is written. The functions around the class wrap, flatten
 * or test the same kind of text, keeping escape sequences apart from characters.
 */
#include "layout.hpp"

#include <utility>
#include <vector>

#include <vantor/text/text.hpp>

namespace vantor::markdown::detail {

namespace {

constexpr std::string_view kReset = "\x1b[0m";

bool isWhiteUnit(std::string_view bytes) {
  if (bytes.empty()) {
    return false;
  }
  const text::DecodedRune r = text::decodeRune(bytes);
  // One valid code point must fill the whole unit, so a space carrying a combining mark counts as
  // content.
  return r.valid && static_cast<std::size_t>(r.length) == bytes.size() && text::isSpace(r.rune);
}

using text::Sgr;

// The SGR state of a stream: the sequences written since the last reset.
void apply(std::string& state, Sgr kind, std::string_view sgr) {
  if (kind == Sgr::reset) {
    state.clear();
  } else {
    // Sequences are kept as written, not merged, so replaying the string restores the same
    // styling.
    state.append(sgr);
  }
}

class Layout {
 public:
  // Holds a reference to the options, which must outlive the object. run() moves the output out,
  // so one object serves one text.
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
      const Sgr kind = text::classifySgr(bytes);
      if (lineStart_) {
        // Held back until a character shows that the line needs cells. pendingRaw_ keeps
        // everything in order in case none comes; pendingOther_ leaves out SGR, which logical_
        // carries and renew() writes.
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
    // The fallback keeps the modulo below defined when the token has nothing visible.
    if (glyphs.empty()) {
      glyphs.emplace_back(" ", 1);
    }
    // Five cells from the token "ab" give a, b, a, b, a. A glyph two columns wide in three cells
    // fills two, and a space takes the third.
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
    // Either each run ended in a reset or plain ground was made above, so nothing is in effect
    // now.
    terminal_.clear();
  }

  // Brings the output's styling back to what the text has in effect.
  void renew() {
    if (terminal_ == logical_) {
      return;
    }
    // Any difference is settled by a reset and a replay of the whole logical state, since single
    // attributes are not tracked.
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

bool endsReset(std::string_view text) {
  std::string state;
  while (!text.empty()) {
    const text::DisplayUnit unit = text::nextDisplayUnit(text);
    if (unit.control) {
      const std::string_view bytes = text.substr(0, unit.length);
      if (const Sgr kind = text::classifySgr(bytes); kind != Sgr::none) {
        apply(state, kind, bytes);
      }
    }
    text.remove_prefix(unit.length);
  }
  return state.empty();
}

std::string wrapText(std::string_view text, int limit) {
  // Words come first: hard wrapping first would cut words that fit on a line of their own.
  return text::hardWrap(text::wordWrap(text, limit), limit);
}

std::string unwrapLines(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  while (!text.empty()) {
    const std::size_t escape = text::controlSequenceLength(text);
    if (escape > 0) {
      // Copied whole, so a line break byte inside a sequence stays as it is.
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
      // The last character decides: "a\n" followed by a reset is closed, "a" is open.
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
