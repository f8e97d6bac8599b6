#include "layout.hpp"

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>
#include <limits>
#include <utility>
#include <vector>

#include <vantor/text/text.hpp>

namespace vantor::markdown::detail {

namespace {

constexpr std::string_view kReset = "\x1b[0m";
constexpr char kEsc = '\x1b';
constexpr std::size_t kNone = std::string::npos;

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

bool printableAscii(unsigned char b) { return b >= 0x20U && b < 0x7FU; }

// ESC "]", "P", "X", "^" and "_" open a string sequence, which may hold a
// line break.
bool opensString(char c) { return c == ']' || c == 'P' || c == 'X' || c == '^' || c == '_'; }

// What a byte after ESC "[" is to the CSI: a parameter that leaves an SGR a
// reset ("0" and ";"), one that makes it set something ("1" to "9", ":"),
// another parameter or intermediate byte (the sequence is then no SGR), the
// final byte, or a byte that cannot belong to it (the sequence is broken
// there).
enum class CsiByte : std::uint8_t { neutral, setting, other, final, breaks };

constexpr std::array<CsiByte, 256> kCsiBytes = [] {
  std::array<CsiByte, 256> t{};
  for (std::size_t b = 0; b < 256; ++b) {
    if (b >= 0x40 && b <= 0x7E) {
      t[b] = CsiByte::final;
    } else if (b < 0x20 || b > 0x3F) {
      t[b] = CsiByte::breaks;
    } else if ((b >= '1' && b <= '9') || b == ':') {
      t[b] = CsiByte::setting;
    } else if (b == '0' || b == ';') {
      t[b] = CsiByte::neutral;
    } else {
      t[b] = CsiByte::other;
    }
  }
  return t;
}();

// The CSI at `i` (ESC "[" there), measured as text::controlSequenceLength
// measures it and classified as text::classifySgr classifies it, in one go.
std::size_t csiAt(std::string_view text, std::size_t i, Sgr& kind) {
  bool sgrParameters = true;
  bool setsSomething = false;
  for (std::size_t k = i + 2; k < text.size(); ++k) {
    switch (kCsiBytes[static_cast<unsigned char>(text[k])]) {
      case CsiByte::neutral:
        break;
      case CsiByte::setting:
        setsSomething = true;
        break;
      case CsiByte::other:
        sgrParameters = false;
        break;
      case CsiByte::final:
        kind = text[k] == 'm' && sgrParameters ? (setsSomething ? Sgr::set : Sgr::reset) : Sgr::none;
        return k + 1 - i;
      case CsiByte::breaks:
        kind = Sgr::none;
        return k - i;
    }
  }
  kind = Sgr::none;
  return text.size() - i;
}

// Past the run of printable ASCII that starts at `i`, eight bytes at a time
// where it can: a byte is one iff it has no high bit, and neither has it less
// 0x20 nor plus 1 (a borrow or carry only ever starts at a byte that is none).
std::size_t printableRunEnd(std::string_view text, std::size_t i) {
  constexpr std::uint64_t kHigh = 0x8080808080808080ULL;
  while (i + 8 <= text.size()) {
    std::uint64_t x = 0;
    std::memcpy(&x, text.data() + i, 8);
    if ((((x - 0x2020202020202020ULL) | (x + 0x0101010101010101ULL) | x) & kHigh) != 0) {
      break;
    }
    i += 8;
  }
  while (i < text.size() && printableAscii(static_cast<unsigned char>(text[i]))) {
    ++i;
  }
  return i;
}

// A unit the wrapper breaks lines at, where it takes at least one cell.
bool isBreakingSpace(std::string_view bytes) {
  // Every one that is not ASCII begins with C2, E1, E2 or E3 (U+0085,
  // U+1680, U+2000 to U+205F, U+3000): others need no decoding.
  if (const auto b = static_cast<unsigned char>(bytes.empty() ? 0 : bytes[0]);
      b >= 0x80U && b != 0xC2U && b != 0xE1U && b != 0xE2U && b != 0xE3U) {
    return false;
  }
  const text::DecodedRune r = text::decodeRune(bytes);
  return r.valid && static_cast<std::size_t>(r.length) == bytes.size() && text::isSpace(r.rune);
}

// Applies the SGR sequences in text[from, to) to a state; the range holds no
// string sequence.
void applySgrs(std::string& state, std::string_view text, std::size_t from, std::size_t to) {
  for (std::size_t i = from; i < to;) {
    if (text[i] != kEsc) {
      ++i;
    } else if (i + 1 < to && text[i + 1] == '[') {
      Sgr kind = Sgr::none;
      const std::size_t length = csiAt(text, i, kind);
      if (kind != Sgr::none) {
        apply(state, kind, text.substr(i, length));
      }
      i += length;
    } else {
      i += text::controlSequenceLength(text.substr(i));
    }
  }
}

// `count` cells, the token's characters in turn, each a run opened by
// `opener` (plain when empty).
std::string cellRun(std::string_view opener, int count, std::string_view token) {
  std::string out;
  if (count <= 0) {
    return out;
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
  if (glyphs.size() == 1 && glyphs[0].second == 1) {
    // One cell repeated: the run of most margins and all padding.
    std::string cell(opener);
    cell += glyphs[0].first;
    if (!opener.empty()) {
      cell += kReset;
    }
    const std::size_t size = cell.size() * static_cast<std::size_t>(count);
    out.reserve(size);
    out = cell;
    while (out.size() < size) {
      out.append(out, 0, std::min(out.size(), size - out.size()));  // doubling
    }
    return out;
  }
  for (std::size_t k = 0, filled = 0; static_cast<int>(filled) < count; ++k) {
    auto [cell, width] = glyphs[k % glyphs.size()];
    if (static_cast<int>(filled) + width > count) {
      cell = " ";  // a wide character that would overrun the cells
      width = 1;
    }
    out += opener;
    out += cell;
    if (!opener.empty()) {
      out += kReset;
    }
    filled += static_cast<std::size_t>(width);
  }
  return out;
}

}  // namespace

// The margin layout, with the wrap before it where a limit is given. A line
// that needs no wrapping and opens with SGR sequences alone, what nearly
// every line is, is copied whole after its cells (the rules would copy it
// unit by unit); any other line goes unit by unit through the rules, wrapped
// on its own first. Lines wrap apart and the rules carry their state from
// line to line, so both ways give the same bytes; only a string sequence,
// which can hold a line break, sends the rest of the text through the rules
// at once. A line's facts come from reading it, or from what the layout
// that wrote it kept.
class Layout {
 public:
  Layout(std::string& out, std::vector<LineFacts>* written, const LayoutOptions& options, int wrapLimit)
      : Layout(options, wrapLimit) {
    writeOnto(out, written);
  }
  // A layout told where its lines go by writeOnto() before each use.
  Layout(const LayoutOptions& options, int wrapLimit)
      : o_(options),
        limit_(wrapLimit),
        cellOpener_(options.cellCodes.empty() ? std::string() : "\x1b[" + options.cellCodes + "m"),
        padOpener_(options.padCodes.empty() ? std::string() : "\x1b[" + options.padCodes + "m") {}

  // Where the lines go from now on.
  void writeOnto(std::string& out, std::vector<LineFacts>* written) {
    out_ = &out;
    written_ = written;
  }
  std::string& out() { return *out_; }

  // Lays out the whole text, the end of it included.
  void run(std::string_view text, std::span<const LineFacts> known) {
    std::size_t next = 0;  // the first of `known` not yet passed
    std::size_t p = 0;
    while (p < text.size()) {
      LineFacts s;
      if (!knownLine(text, p, known, next, s)) {
        s = readLine(text, p);
      }
      if (s.stringSequence) {
        takeWrapped(text.substr(p));
        break;
      }
      const std::size_t stop = s.end == kNone ? text.size() : s.end + 1;
      if (!copyLine(text, s)) {
        takeWrapped(text.substr(p, stop - p));
      }
      p = stop;
    }
    if (lineStart_) {
      out() += pendingRaw_;  // escape sequences alone after the last line break
    }
  }

  // Lays out the complete lines at the front of the text, until a string
  // sequence: the rest of the text from there is laid out whole, by run.
  // Returns the bytes taken.
  std::size_t feed(std::string_view text, std::span<const LineFacts> known) {
    std::size_t next = 0;
    std::size_t p = 0;
    while (!held_ && p < text.size()) {
      LineFacts s;
      if (!knownLine(text, p, known, next, s)) {
        s = readLine(text, p);
      }
      if (s.stringSequence) {
        held_ = true;
      } else if (s.end == kNone) {
        break;
      } else {
        if (!copyLine(text, s)) {
          takeWrapped(text.substr(p, s.end + 1 - p));
        }
        p = s.end + 1;
      }
    }
    return p;
  }

 private:
  // The facts kept for the line at `p`, also where CSI sequences the
  // enclosing block wrote come before the line they were kept for.
  static bool knownLine(std::string_view text, std::size_t p, std::span<const LineFacts> known,
                        std::size_t& next, LineFacts& s) {
    while (next < known.size() && known[next].begin < p) {
      ++next;
    }
    if (next == known.size()) {
      return false;
    }
    const LineFacts& kept = known[next];
    bool sgrOnly = true;
    std::size_t i = p;
    while (i < kept.begin && text[i] == kEsc && i + 1 < text.size() && text[i + 1] == '[') {
      Sgr kind = Sgr::none;
      i += csiAt(text, i, kind);
      sgrOnly = sgrOnly && kind != Sgr::none;
    }
    if (i != kept.begin) {
      return false;
    }
    s = kept;
    s.begin = p;
    s.leadSgrOnly = kept.leadSgrOnly && sgrOnly;
    if (s.last == LineEnd::nothing && i > p) {
      s.last = LineEnd::control;
    }
    ++next;
    return true;
  }

  // The whole line's way, when it may take it: what the rules do with a
  // line whose opening sequences are SGR alone and whose wrap changes nothing.
  bool copyLine(std::string_view text, const LineFacts& s) {
    const bool open = s.end == kNone;  // the text's last line, without a line break
    if (!s.simple || !s.leadSgrOnly || !lineStart_ || !pendingRaw_.empty() || !pendingOther_.empty()) {
      return false;
    }
    // Wrapped, a line keeps its bytes when it fits, but the text's last loses
    // the spaces it ends in.
    if (limit_ >= 1 && (s.wrapWidth > limit_ || (open && s.endsInSpace))) {
      return false;
    }
    const std::size_t end = open ? text.size() : s.end;
    const bool empty = s.leadEnd == end;
    if (empty && open) {
      // Sequences alone after the last line break wait, as the rules keep them.
      pendingRaw_.append(text.substr(s.begin, s.leadEnd - s.begin));
      applySgrs(logical_, text, s.begin, s.leadEnd);
      return true;
    }
    applySgrs(logical_, text, s.begin, s.leadEnd);
    const std::size_t lineBegin = out().size();
    startLine();
    const std::size_t headEnd = out().size();
    std::size_t contentBegin = kNone;
    if (!empty) {
      renew();
      contentBegin = out().size();
      out().append(text.substr(s.leadEnd, end - s.leadEnd));
      // What the line leaves in effect, for the lines after it.
      if (s.lastReset != kNone) {
        logical_.clear();
        applySgrs(logical_, text, s.lastReset, end);
      } else {
        applySgrs(logical_, text, s.leadEnd, end);
      }
      terminal_ = logical_;
      width_ = s.width;
    }
    if (open) {
      return true;
    }
    const std::size_t padBegin = out().size();
    const int pads = o_.padTo >= 0 && width_ < o_.padTo ? o_.padTo - width_ : 0;
    endLine();
    if (written_ != nullptr) {
      keepFacts(lineBegin, headEnd, contentBegin, s, padBegin, pads);
    }
    return true;
  }

  // The facts of the line just copied, from those of its parts: the cells or
  // marker before it (read, being short), the renewed styling, the content
  // (its facts known) and the padding. Where two parts meet without a
  // sequence between them, characters that are not ASCII could join into one
  // cluster: such a line is left to be read.
  void keepFacts(std::size_t lineBegin, std::size_t headEnd, std::size_t contentBegin,
                 const LineFacts& content, std::size_t padBegin, int pads) {
    const std::string_view bytes(*out_);
    const LineFacts head = readLine(bytes.substr(0, headEnd), lineBegin);
    if (head.end != kNone || head.stringSequence || !head.simple) {
      return;
    }
    const bool headHasChar = head.leadEnd < headEnd;
    const bool headEndsInChar = head.last == LineEnd::asciiCharacter || head.last == LineEnd::otherCharacter;
    const bool hasContent = contentBegin != kNone;
    if (hasContent && headEndsInChar && contentBegin == headEnd &&
        (head.last == LineEnd::otherCharacter || static_cast<unsigned char>(bytes[contentBegin]) >= 0x80U)) {
      return;
    }
    const bool padChar = pads > 0 && bytes[padBegin] != kEsc;  // plain padding begins with its space
    if (padChar && (hasContent ? content.last : head.last) == LineEnd::otherCharacter) {
      return;
    }
    LineFacts f;
    f.begin = lineBegin;
    f.end = bytes.size() - 1;
    f.leadSgrOnly = head.leadSgrOnly;
    f.width = head.width + (hasContent ? content.width : 0) + pads;
    f.wrapWidth = head.wrapWidth + (hasContent ? content.wrapWidth : 0) + pads;
    std::size_t padFirst = padBegin;  // the first pad cell's space
    while (pads > 0 && bytes[padFirst] == kEsc) {
      Sgr kind = Sgr::none;
      padFirst += csiAt(bytes, padFirst, kind);
      f.leadSgrOnly = f.leadSgrOnly && (headHasChar || hasContent || kind != Sgr::none);
    }
    if (headHasChar) {
      f.leadEnd = head.leadEnd;
    } else if (hasContent) {
      f.leadEnd = contentBegin;
    } else {
      f.leadEnd = pads > 0 ? padFirst : f.end;
    }
    // The last reset after the first character, part by part from the end
    // (the styling renewed before the content has none: cells and markers
    // leave nothing in effect).
    if (pads > 0 && !padOpener_.empty()) {
      f.lastReset = f.end;  // every styled pad cell ends in one
    } else if (pads > 0 && padFirst > padBegin && padBegin + kReset.size() > f.leadEnd) {
      f.lastReset = padBegin + kReset.size();  // the reset before plain padding
    } else if (hasContent && content.lastReset != kNone) {
      f.lastReset = contentBegin + (content.lastReset - content.leadEnd);
    } else {
      f.lastReset = head.lastReset;
    }
    if (pads > 0) {
      f.last = padOpener_.empty() ? LineEnd::asciiCharacter : LineEnd::control;
      f.endsInSpace = true;
    } else if (hasContent) {
      f.last = content.last;
      f.endsInSpace = content.endsInSpace;
    } else {
      f.last = head.last;
      f.endsInSpace = head.endsInSpace;
    }
    written_->push_back(f);
  }

  // The rules, unit by unit, on a piece of text wrapped on its own.
  void takeWrapped(std::string_view piece) {
    std::string wrapped;
    if (limit_ >= 1) {
      wrapped = wrapText(piece, limit_);
      piece = wrapped;
    }
    while (!piece.empty()) {
      const text::DisplayUnit unit = text::nextDisplayUnit(piece);
      take(piece.substr(0, unit.length), unit);
      piece.remove_prefix(unit.length);
    }
  }

  void take(std::string_view bytes, const text::DisplayUnit& unit) {
    if (unit.control) {
      const Sgr kind = text::classifySgr(bytes);
      if (lineStart_) {
        pendingRaw_.append(bytes);
        if (kind != Sgr::none) {
          apply(logical_, kind, bytes);
        } else {
          pendingOther_.append(bytes);
        }
        return;
      }
      out().append(bytes);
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
    out().append(bytes);
    width_ += unit.width;
  }

  void startLine() {
    if (firstLine_ && o_.firstLine) {
      plainGround();
      out() += *o_.firstLine;
      terminal_.clear();  // a marker closes its own runs
    } else if (o_.indent > 0) {
      if (indentCells_.empty()) {
        indentCells_ = makeCells(cellOpener_, o_.indent, o_.token, ownIndentCells_);
      }
      cells(cellOpener_, indentCells_);
    }
    out() += pendingOther_;
    pendingOther_.clear();
    pendingRaw_.clear();
    lineStart_ = false;
    firstLine_ = false;
  }

  void endLine() {
    if (o_.padTo >= 0 && width_ < o_.padTo) {
      if (padCells_.empty()) {
        padCells_ = makeCells(padOpener_, o_.padTo, " ", ownPadCells_);
      }
      // Every pad cell is the same run: the line takes as many as it lacks.
      const std::size_t cell = padCells_.size() / static_cast<std::size_t>(o_.padTo);
      cells(padOpener_, padCells_.substr(0, cell * static_cast<std::size_t>(o_.padTo - width_)));
    }
    out() += '\n';
    width_ = 0;
    lineStart_ = true;
  }

  std::string_view makeCells(std::string_view opener, int count, std::string_view token, std::string& own) {
    if (o_.cellRuns != nullptr) {
      return o_.cellRuns->get(opener, count, token);
    }
    own = cellRun(opener, count, token);
    return own;
  }

  // Ends any styling in effect, so what follows starts from plain cells.
  void plainGround() {
    if (!terminal_.empty()) {
      out() += kReset;
      terminal_.clear();
    }
  }

  // Cells made beforehand, each a run opened by `opener`.
  void cells(const std::string& opener, std::string_view run) {
    // A run in the very codes in effect shows the same either way.
    if (terminal_ != opener) {
      plainGround();
    }
    out() += run;
    terminal_.clear();
  }

  // Brings the output's styling back to what the text has in effect.
  void renew() {
    if (terminal_ == logical_) {
      return;
    }
    plainGround();
    out() += logical_;
    terminal_ = logical_;
  }

  std::string* out_ = nullptr;  // where the lines go, and their facts
  std::vector<LineFacts>* written_ = nullptr;
  const LayoutOptions& o_;
  int limit_;
  std::string cellOpener_;
  std::string padOpener_;
  std::string_view indentCells_;  // made when first needed
  std::string_view padCells_;     // padTo cells, of which a line takes what it lacks
  std::string ownIndentCells_;    // the cells, without runs kept elsewhere
  std::string ownPadCells_;
  std::string logical_;   // SGR in effect in the text being laid out
  std::string terminal_;  // SGR in effect in what was written
  std::string pendingRaw_;
  std::string pendingOther_;
  bool lineStart_ = true;
  bool firstLine_ = true;
  int width_ = 0;
  bool held_ = false;  // a string sequence came: nothing more is fed
};

namespace {

// Runs of printable ASCII are counted a byte a cell, but the last of a run
// goes through the cluster rule when more than ASCII follows it (a combining
// mark joins it), as every other unit does. Reading stops once the wrapper's
// measure passes `bound`, the facts then known only that far.
LineFacts readLineUpTo(std::string_view text, std::size_t at, int bound) {
  LineFacts s;
  s.begin = at;
  const std::size_t n = text.size();
  std::size_t i = at;
  bool leading = true;
  while (i < n) {
    const auto b = static_cast<unsigned char>(text[i]);
    if (b == kEsc) {
      if (i + 1 < n && text[i + 1] == '[') {
        Sgr kind = Sgr::none;
        i += csiAt(text, i, kind);
        if (leading) {
          s.leadSgrOnly = s.leadSgrOnly && kind != Sgr::none;
        } else if (kind == Sgr::reset) {
          s.lastReset = i;
        }
      } else if (i + 1 < n && opensString(text[i + 1])) {
        s.stringSequence = true;
        return s;
      } else {
        i += text::controlSequenceLength(text.substr(i));
        s.leadSgrOnly = s.leadSgrOnly && !leading;
      }
      s.last = LineEnd::control;
      continue;
    }
    if (b == '\n') {
      s.end = i;
      break;
    }
    if (leading) {
      leading = false;
      s.leadEnd = i;
    }
    if (printableAscii(b)) {
      const std::size_t j = printableRunEnd(text, i + 1);
      const std::size_t k = j < n && static_cast<unsigned char>(text[j]) >= 0x80U ? j - 1 : j;
      if (k > i) {
        s.width += static_cast<int>(k - i);
        s.wrapWidth += static_cast<int>(k - i);
        if (s.wrapWidth > bound) {
          return s;
        }
        s.endsInSpace = text[k - 1] == ' ';
        s.last = LineEnd::asciiCharacter;
        i = k;
        continue;
      }
    } else if (b < 0x80U) {
      s.simple = false;  // a tab, a carriage return, another control character or DEL
      s.last = LineEnd::asciiCharacter;
      ++i;
      continue;
    }
    const text::DisplayUnit unit = text::nextDisplayUnit(text.substr(i));
    s.endsInSpace = isBreakingSpace(text.substr(i, unit.length));
    s.width += unit.width;
    s.wrapWidth += s.endsInSpace ? std::max(unit.width, 1) : unit.width;
    if (s.wrapWidth > bound) {
      return s;
    }
    s.last = static_cast<unsigned char>(text[i + unit.length - 1]) < 0x80U ? LineEnd::asciiCharacter
                                                                           : LineEnd::otherCharacter;
    i += unit.length;
  }
  if (leading) {
    s.leadEnd = i;
  }
  return s;
}

}  // namespace

LineFacts readLine(std::string_view text, std::size_t at) {
  return readLineUpTo(text, at, std::numeric_limits<int>::max());
}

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

namespace {

// Whether every line of the text fits in `limit` columns as it is, read
// only as far as its width allows.
bool linesFit(std::string_view text, int limit, bool lastLosesSpaces) {
  for (std::size_t p = 0; p < text.size();) {
    const LineFacts line = readLineUpTo(text, p, limit);
    if (!line.simple || line.stringSequence || line.wrapWidth > limit ||
        (lastLosesSpaces && line.end == kNone && line.endsInSpace)) {
      return false;
    }
    p = line.end == kNone ? text.size() : line.end + 1;
  }
  return true;
}

// The wrap of a text that does not fit: words wrapped so, the hard wrap has
// nothing to break, most of the time.
std::string wrapLines(std::string_view text, int limit) {
  std::string wrapped = text::wordWrap(text, limit);
  if (linesFit(wrapped, limit, false)) {
    return wrapped;
  }
  return text::hardWrap(wrapped, limit);
}

}  // namespace

std::string wrapText(std::string_view text, int limit) {
  // Text whose lines all fit keeps its bytes (what most blocks hold), but
  // for the spaces its last line ends in.
  if (limit < 1 || linesFit(text, limit, true)) {
    return std::string(text);
  }
  return wrapLines(text, limit);
}

void wrapTextInPlace(std::string& text, int limit) {
  if (limit >= 1 && !linesFit(text, limit, true)) {
    text = wrapLines(text, limit);
  }
}

std::string unwrapLines(std::string_view text) {
  std::string out(text);
  unwrapLinesInPlace(out);
  return out;
}

void unwrapLinesInPlace(std::string& text) {
  for (std::size_t at = 0; at < text.size();) {
    if (text[at] == '\n') {
      text[at++] = ' ';
    } else if (text[at] == kEsc) {
      at += text::controlSequenceLength(std::string_view(text).substr(at));
    } else {
      ++at;
    }
  }
}

bool hasContent(std::string_view text) {
  while (!text.empty()) {
    const text::DisplayUnit unit = text::nextDisplayUnit(text);
    if (!unit.control && !isBreakingSpace(text.substr(0, unit.length))) {
      return true;
    }
    text.remove_prefix(unit.length);
  }
  return false;
}

bool endsOpen(std::string_view text) {
  // The last line break ends a unit of its own, and what follows it is read
  // alone, unless a carriage return goes with it or a string sequence holds
  // it (the last ESC before it opens one that no BEL has ended yet); then the
  // whole text is read.
  const std::size_t nl = text.rfind('\n');
  bool alone = nl != std::string_view::npos && (nl == 0 || text[nl - 1] != '\r');
  if (alone) {
    const std::size_t esc = text.rfind(kEsc, nl);
    alone = esc == std::string_view::npos || esc + 1 >= nl || !opensString(text[esc + 1]) ||
            text.substr(esc, nl - esc).find('\x07') != std::string_view::npos;
  }
  std::string_view rest = alone ? text.substr(nl + 1) : text;
  bool open = false;
  while (!rest.empty()) {
    const text::DisplayUnit unit = text::nextDisplayUnit(rest);
    if (!unit.control) {
      open = rest.substr(0, unit.length) != "\n";
    }
    rest.remove_prefix(unit.length);
  }
  return open;
}

std::string_view CellRuns::get(std::string_view opener, int count, std::string_view token) {
  for (const Run& run : runs_) {
    if (run.count == count && run.opener == opener && run.token == token) {
      return run.cells;
    }
  }
  runs_.push_back({std::string(opener), std::string(token), count, cellRun(opener, count, token)});
  return runs_.back().cells;
}

LayoutStream::LayoutStream(LayoutOptions options, int limit)
    : options_(std::move(options)), layout_(std::make_unique<Layout>(options_, limit)) {}

LayoutStream::~LayoutStream() = default;

std::size_t LayoutStream::feed(std::string& out, std::vector<LineFacts>* written, std::string_view text,
                               std::span<const LineFacts> known) {
  layout_->writeOnto(out, written);
  return layout_->feed(text, known);
}

void LayoutStream::finish(std::string& out, std::vector<LineFacts>* written, std::string_view text,
                          std::span<const LineFacts> known) {
  layout_->writeOnto(out, written);
  layout_->run(text, known);
}

void layOutOnto(std::string& out, std::vector<LineFacts>* written, std::string_view text,
                std::span<const LineFacts> known, int limit, const LayoutOptions& options) {
  Layout layout(out, written, options, limit);
  layout.run(text, known);
}

std::string layOut(std::string_view text, const LayoutOptions& options) {
  std::string out;
  layOutOnto(out, nullptr, text, {}, 0, options);
  return out;
}

}  // namespace vantor::markdown::detail
