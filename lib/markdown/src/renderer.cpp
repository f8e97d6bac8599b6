#include <cmark-gfm-core-extensions.h>
#include <cmark-gfm.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <limits>
#include <memory>
#include <mutex>
#include <utility>
#include <vector>

#include <vantor/markdown/highlight.hpp>
#include <vantor/markdown/renderer.hpp>
#include <vantor/text/text.hpp>

#include "code_runs.hpp"
#include "layout.hpp"
#include "runs.hpp"

namespace vantor::markdown {

namespace detail {

struct RendererCache {
  std::once_flag themeBuilt;
  std::optional<Theme> theme;  // for the code blocks, when the sheet has one
  ClassOpeners openers;        // the theme's, for each token class
};

}  // namespace detail

namespace {

using detail::endsOpen;
using detail::hasContent;
using detail::layOutOnto;
using detail::LayoutOptions;
using detail::LayoutStream;
using detail::LineFacts;
using detail::RunStyle;
using detail::unwrapLinesInPlace;
using detail::wrapText;
using detail::wrapTextInPlace;

constexpr int kTabWidth = 4;

// White space off both ends; the escape sequences among it stay.
void trimStyled(std::string& text) {
  text::trimSpaceInPlace(text, {.leading = true, .trailing = true, .pastControls = true});
}
constexpr std::array<std::string_view, 4> kExtensions = {"table", "strikethrough", "autolink", "tasklist"};

// ---- Text from the source ----

// Characters that a terminal would act on are shown as their pictures (C0
// controls as U+2400 and on, DEL as U+2421), C1 controls as U+FFFD, so the
// source can neither move the cursor nor leave attributes on. Line breaks
// and tabs stay.
std::string sanitize(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  while (!text.empty()) {
    // Printable ASCII, line breaks and tabs, most of any text, stay as they are.
    std::size_t plain = 0;
    while (plain < text.size()) {
      const auto b = static_cast<unsigned char>(text[plain]);
      if ((b < 0x20U && b != '\n' && b != '\t') || b >= 0x7FU) {
        break;
      }
      ++plain;
    }
    out.append(text.substr(0, plain));
    text.remove_prefix(plain);
    if (text.empty()) {
      break;
    }
    const text::DecodedRune r = text::decodeRune(text);
    const auto length = static_cast<std::size_t>(std::max(r.length, 1));
    if (!r.valid || (r.rune >= 0x80 && r.rune <= 0x9F)) {
      text::appendUtf8(out, 0xFFFD);
    } else if (r.rune < 0x20) {
      text::appendUtf8(out, 0x2400 + r.rune);
    } else if (r.rune == 0x7F) {
      text::appendUtf8(out, 0x2421);
    } else {
      out.append(text.substr(0, length));
    }
    text.remove_prefix(length);
  }
  return out;
}

// Tabs become spaces up to the next stop of every kTabWidth columns.
std::string expandTabs(std::string text) {
  if (text.find('\t') == std::string::npos) {
    return text;
  }
  std::string out;
  int column = 0;
  for (std::string_view rest = text; !rest.empty();) {
    const text::DisplayUnit unit = text::nextDisplayUnit(rest);
    const std::string_view bytes = rest.substr(0, unit.length);
    if (bytes == "\t") {
      const int spaces = kTabWidth - column % kTabWidth;
      out.append(static_cast<std::size_t>(spaces), ' ');
      column += spaces;
    } else {
      out += bytes;
      column = bytes == "\n" ? 0 : column + unit.width;
    }
    rest.remove_prefix(unit.length);
  }
  return out;
}

// Whole pieces, then spaces for what is left: a piece two columns wide at width 5 gives two pieces
// and one space.
std::string repeatToWidth(std::string_view piece, int width) {
  std::string out;
  const int w = text::displayWidth(piece);
  // A piece without width would never advance the loop below, so the room is filled with spaces.
  if (w <= 0) {
    out.append(static_cast<std::size_t>(std::max(width, 0)), ' ');
    return out;
  }
  int used = 0;
  while (used + w <= width) {
    out += piece;
    used += w;
  }
  out.append(static_cast<std::size_t>(std::max(width - used, 0)), ' ');
  return out;
}

// ---- Formats ----

struct FormatParts {
  std::string head;  // before the first "{}"
  std::string tail;  // after it
  bool placeholder = false;
  std::string error;
};

// "[{}]" gives the head "[" and the tail "]", while "{{" and "}}" stand for single braces. Without
// a placeholder the whole format ends up in the head, so it is written before the content. A
// second "{}" or a lone brace is an error, its byte counted from 1.
FormatParts splitFormat(std::string_view format) {
  FormatParts parts;
  std::string* into = &parts.head;
  for (std::size_t i = 0; i < format.size(); ++i) {
    const char c = format[i];
    const char next = i + 1 < format.size() ? format[i + 1] : '\0';
    if (c == '{' && next == '{') {
      *into += '{';
      ++i;
    } else if (c == '}' && next == '}') {
      *into += '}';
      ++i;
    } else if (c == '{' && next == '}' && !parts.placeholder) {
      parts.placeholder = true;
      into = &parts.tail;
      ++i;
    } else if (c == '{' || c == '}') {
      parts.error = "format \"" + std::string(format) + "\": unexpected \"" + std::string(1, c) +
                    "\" at byte " + std::to_string(i + 1);
      return parts;
    } else {
      *into += c;
    }
  }
  return parts;
}

// ---- The parser ----

struct ParserDeleter {
  void operator()(cmark_parser* p) const { cmark_parser_free(p); }
};
struct NodeDeleter {
  void operator()(cmark_node* n) const { cmark_node_free(n); }
};
using ParserPtr = std::unique_ptr<cmark_parser, ParserDeleter>;
using NodePtr = std::unique_ptr<cmark_node, NodeDeleter>;

// Either the document is set and the error empty, or the other way round.
struct Parsed {
  NodePtr document;
  std::string error;
};

Parsed parse(std::string_view markdown) {
  // The registry of extensions is process-wide and filled without a lock.
  static std::once_flag registered;
  std::call_once(registered, [] { cmark_gfm_core_extensions_ensure_registered(); });
  // Checked before the parser sees the text; the bound is 1073741823 bytes, half the largest
  // signed 32-bit value. openList() also relies on it when it adds item counts.
  if (markdown.size() > static_cast<std::size_t>(std::numeric_limits<std::int32_t>::max() / 2)) {
    return {nullptr, "markdown: the text is too long to parse"};
  }
  ParserPtr parser(cmark_parser_new(CMARK_OPT_VALIDATE_UTF8));
  if (!parser) {
    return {nullptr, "markdown: the parser could not be created"};
  }
  for (const std::string_view name : kExtensions) {
    // The copy into a string supplies the terminating null that a string_view does not promise.
    cmark_syntax_extension* extension = cmark_find_syntax_extension(std::string(name).c_str());
    if (extension == nullptr || cmark_parser_attach_syntax_extension(parser.get(), extension) == 0) {
      return {nullptr, "markdown: the " + std::string(name) + " extension is not available"};
    }
  }
  cmark_parser_feed(parser.get(), markdown.data(), markdown.size());
  NodePtr document(cmark_parser_finish(parser.get()));
  if (!document) {
    return {nullptr, "markdown: the text could not be parsed"};
  }
  return {std::move(document), {}};
}

std::string_view typeString(cmark_node* node) {
  const char* s = cmark_node_get_type_string(node);
  return s != nullptr ? std::string_view(s) : std::string_view();
}

// A null becomes an empty view, since a string_view must not be built from null. The view points
// into the node's storage, so it must not be kept beyond the tree.
std::string_view literalOf(cmark_node* node) {
  const char* s = cmark_node_get_literal(node);
  return s != nullptr ? std::string_view(s) : std::string_view();
}

std::string_view urlOf(cmark_node* node) {
  const char* s = cmark_node_get_url(node);
  return s != nullptr ? std::string_view(s) : std::string_view();
}

// A paragraph or block inside an item of a tight list gets no empty line
// before it.
bool inTightItem(cmark_node* node) {
  // Only the direct parent counts: a paragraph in a quote in a tight item is still separated from
  // the one before it.
  cmark_node* parent = cmark_node_parent(node);
  if (parent == nullptr || cmark_node_get_type(parent) != CMARK_NODE_ITEM) {
    return false;
  }
  cmark_node* list = cmark_node_parent(parent);
  return list != nullptr && cmark_node_get_list_tight(list) != 0;
}

bool hasPrevious(cmark_node* node) { return cmark_node_previous(node) != nullptr; }

// Whether a style laid over another leaves its runs as they were: it sets no
// colour, no attribute and no case of its own.
bool keepsRuns(const ElementStyle& own) {
  return !own.foreground && !own.background && !own.underline && !own.bold && !own.upper && !own.lower &&
         !own.title && !own.italic && !own.crossedOut && !own.overlined && !own.inverse && !own.blink;
}

// ---- Rendering ----

enum class BlockKind { document, heading, paragraph, container, list, item, table, cell };

// Texts that blocks have done with, kept for the blocks opened after them:
// most blocks hold a few hundred bytes, and growing a new text to that
// costs more than the work in it.
class SpareTexts {
 public:
  SpareTexts() { texts_.reserve(kKept); }
  std::string take() {
    if (texts_.empty()) {
      return {};
    }
    std::string text = std::move(texts_.back());
    texts_.pop_back();
    return text;
  }
  // Never allocates, so a destructor may give back.
  void giveBack(std::string& text) noexcept {
    if (texts_.size() < kKept && text.capacity() >= kWorthKeeping) {
      text.clear();
      texts_.push_back(std::move(text));
    }
  }

 private:
  static constexpr std::size_t kKept = 16;
  static constexpr std::size_t kWorthKeeping = 64;
  std::vector<std::string> texts_;
};

struct Block {
  Block() = default;
  Block(const Block&) = delete;
  Block& operator=(const Block&) = delete;
  Block(Block&&) = default;
  Block& operator=(Block&&) = default;
  ~Block() {
    if (spares != nullptr) {
      spares->giveBack(buffer);
    }
  }

  BlockKind kind = BlockKind::container;
  ElementStyle style;               // effective: colours and flags combined, texts its own
  RunStyle run;                     // its runs, worked out once
  std::optional<RunStyle> textRun;  // those of text in it, when first needed
  int indent = 0;
  int margin = 0;
  std::string token = " ";
  int width = 0;
  // What the block holds and has not laid out yet: a block made of blocks
  // lays its lines out as they come (`stream`, onto the block it is in), so
  // it holds the line still open; any other block holds all of its content
  // until it ends.
  std::string buffer;
  std::vector<LineFacts> lines;  // of the lines in `buffer` that blocks inside it laid out
  std::unique_ptr<LayoutStream> stream;
  bool fed = false;  // lines went to the stream
  // Lists: the numbering; items: the first line's marker.
  bool ordered = false;
  int nextNumber = 1;
  int markerWidth = 0;
  std::optional<std::string> marker;
  // Tables: the cells of each row, and which rows are header rows.
  std::vector<std::vector<std::string>> rows;
  std::vector<bool> headerRows;
  std::vector<std::string> row;
  std::vector<std::uint8_t> alignments;
  SpareTexts* spares = nullptr;  // where `buffer` goes when the block is done
};

enum class FrameKind { none, block, inlineStyle, link, image, tableRow };

// What an entered node has to undo when it is left. Each entered node has exactly one, so leave()
// can go by the frame alone.
struct Frame {
  FrameKind kind = FrameKind::none;
  cmark_node* node = nullptr;
};

struct InlineStyle {
  ElementStyle style;
  RunStyle run;
  std::optional<RunStyle> textRun;
  std::string tail;       // the format's end, written at the close
  std::string plain;      // link text as written, to tell whether the address adds anything
  bool collects = false;  // a link: text is collected into `plain`
};

class Rendering {
 public:
  Rendering(const MarkdownStyleSheet& sheet, int wordWrap, detail::RendererCache& cache,
            std::size_t sourceLines)
      : sheet_(sheet),
        wordWrap_(std::max(wordWrap, 0)),
        cache_(cache),
        sourceLines_(std::max<std::size_t>(sourceLines, 1)) {}

  RenderResult run(cmark_node* document) {
    // Every node is entered and left once, without recursion: nesting depth
    // is the input's to choose.
    cmark_node* node = document;
    // The document is entered by hand; the loop below enters the others, going down to the first
    // child while there is one.
    enter(node);
    while (error_.empty()) {
      if (cmark_node* child = cmark_node_first_child(node); child != nullptr) {
        node = child;
        enter(node);
        continue;
      }
      bool done = false;
      while (error_.empty()) {
        // Nothing below this node remains, so it is left; the walk then goes on to its next
        // sibling, or up to its parent, which is left in turn.
        leave(node);
        // Tested before siblings are looked for, so the walk ends at the node it began with.
        if (node == document) {
          done = true;
          break;
        }
        if (cmark_node* next = cmark_node_next(node); next != nullptr) {
          node = next;
          enter(node);
          break;
        }
        node = cmark_node_parent(node);
      }
      if (done) {
        break;
      }
    }
    // Text gathered before the error is dropped, not returned in part.
    if (!error_.empty()) {
      return {{}, error_};
    }
    return {std::move(result_), {}};
  }

 private:
  // ---- Blocks ----

  Block& top() { return blocks_.back(); }
  const ElementStyle& enclosingStyle() const {
    static const ElementStyle kNone;
    return blocks_.empty() ? kNone : blocks_.back().style;
  }
  const RunStyle& enclosingRun() const {
    static const RunStyle kNone;
    return blocks_.empty() ? kNone : blocks_.back().run;
  }
  std::string enclosingCodes() const { return enclosingRun().codes; }

  Block& open(BlockKind kind, const BlockStyle& own) {
    ElementStyle style = combine(enclosingStyle(), own.element);
    RunStyle run = keepsRuns(own.element) ? enclosingRun() : detail::runStyle(style);
    const long long available = blocks_.empty() ? wordWrap_ : blocks_.back().width;
    long long indent = std::clamp<long long>(own.indent.value_or(0), 0, 1 << 20);
    long long margin = std::clamp<long long>(own.margin.value_or(0), 0, 1 << 20);
    if (available - indent - 2 * margin < kMinimumContentWidth) {
      indent = 0;  // too deep or too narrow for this block's own room
      margin = 0;
    }
    // Made in place: a block is large to move.
    Block& b = blocks_.emplace_back();
    b.kind = kind;
    b.buffer = spareTexts_.take();
    b.spares = &spareTexts_;
    b.style = std::move(style);
    b.run = std::move(run);
    b.indent = static_cast<int>(indent);
    b.margin = static_cast<int>(margin);
    if (own.indentToken) {
      b.token = *own.indentToken;
    }
    b.width = static_cast<int>(std::max<long long>(available - indent - 2 * margin, 0));
    frames_.push_back({FrameKind::block, nullptr});
    return b;
  }

  // Pops only the block. Its frame is popped by leave(), or by hand in codeBlock() and
  // textBlock().
  Block close() {
    Block b = std::move(blocks_.back());
    blocks_.pop_back();
    return b;
  }

  // The block prefix goes before the block, in the enclosing block's style.
  void writeBlockPrefix(const Block& inner) {
    if (blocks_.size() >= 2) {
      Block& enclosing = blocks_[blocks_.size() - 2];
      detail::appendRun(enclosing.buffer, inner.style.blockPrefix, enclosing.run);
    }
  }
  // The suffix in the block's own style, the block suffix in the enclosing one's.
  void writeSuffixes(const Block& closed) {
    detail::appendRun(top().buffer, closed.style.suffix, closed.run);
    detail::appendRun(top().buffer, closed.style.blockSuffix, top().run);
  }

  // An empty line before a block that follows another in the same block.
  void separate(cmark_node* node) {
    if (hasPrevious(node) && !inTightItem(node)) {
      top().buffer += '\n';
    }
  }

  LayoutOptions marginOptions(const Block& b, bool pad) { return marginOptions(b, pad, enclosingCodes()); }
  LayoutOptions marginOptions(const Block& b, bool pad, std::string enclosingCodes) {
    LayoutOptions o;
    o.cellRuns = &cellRuns_;
    o.indent = b.indent + b.margin;
    o.token = b.token;
    o.cellCodes = std::move(enclosingCodes);
    o.padTo = pad ? b.width : -1;
    o.padCodes = b.run.codes;
    return o;
  }

  // ---- Entering and leaving nodes ----

  void enter(cmark_node* node) {
    // Leaves, and containers too deep to open, add no frame, so an empty one stands in. Without it
    // leave() would pop the parent's frame and close the parent too early.
    const std::size_t framesBefore = frames_.size();
    enterNode(node);
    if (frames_.size() == framesBefore) {
      frames_.push_back({FrameKind::none, nullptr});
    }
    // open() and pushInline() push a null node; popInline() needs the real one for the address,
    // and leave() for the kind of table row.
    frames_.back().node = node;
  }

  void enterNode(cmark_node* node) {
    switch (cmark_node_get_type(node)) {
      case CMARK_NODE_DOCUMENT: {
        result_ += sheet_.document.element.blockPrefix;
        Block& b = open(BlockKind::document, sheet_.document);
        detail::appendRun(b.buffer, b.style.prefix, b.run);
        // Nothing encloses the document's cells.
        streamLines(b, marginOptions(b, true, {}));
        return;
      }
      case CMARK_NODE_HEADING: {
        if (hasPrevious(node)) {
          detail::appendRun(top().buffer, "\n", top().run);
        }
        openWithPrefix(BlockKind::heading, headingStyle(sheet_, cmark_node_get_heading_level(node)));
        return;
      }
      case CMARK_NODE_PARAGRAPH:
        separate(node);
        openWithPrefix(BlockKind::paragraph, sheet_.paragraph);
        return;
      case CMARK_NODE_BLOCK_QUOTE:
        separate(node);
        if (roomToNest()) {
          streamLines(openWithPrefix(BlockKind::container, sheet_.blockQuote));
        }
        return;
      case CMARK_NODE_LIST:
        separate(node);
        if (roomToNest()) {
          openList(node);
        }
        return;
      case CMARK_NODE_ITEM:
        openItem(node);
        return;
      case CMARK_NODE_CODE_BLOCK:
        codeBlock(node);
        return;
      case CMARK_NODE_HTML_BLOCK:
        separate(node);
        textBlock(literalOf(node), sheet_.htmlBlock);
        return;
      case CMARK_NODE_THEMATIC_BREAK:
        separate(node);
        rule();
        return;
      case CMARK_NODE_TEXT:
        writeText(literalOf(node));
        return;
      case CMARK_NODE_SOFTBREAK:
        writeText(" ");  // source line breaks are not kept
        return;
      case CMARK_NODE_LINEBREAK:
        writeText("\n");
        return;
      case CMARK_NODE_CODE:
        inlineCode(literalOf(node));
        return;
      case CMARK_NODE_HTML_INLINE:
        writeStyled(literalOf(node), combine(currentStyle(), sheet_.htmlSpan));
        return;
      case CMARK_NODE_EMPH:
        pushInline(sheet_.emph, FrameKind::inlineStyle);
        return;
      case CMARK_NODE_STRONG:
        pushInline(sheet_.strong, FrameKind::inlineStyle);
        return;
      case CMARK_NODE_LINK:
        pushInline(sheet_.linkText, FrameKind::link);
        return;
      case CMARK_NODE_IMAGE:
        pushInline(sheet_.imageText, FrameKind::image);
        return;
      case CMARK_NODE_FOOTNOTE_REFERENCE:
        writeText("[^" + std::string(literalOf(node)) + "]");
        return;
      case CMARK_NODE_CUSTOM_INLINE:
        writeText(cmark_node_get_on_enter(node) != nullptr ? cmark_node_get_on_enter(node) : "");
        return;
      default:
        break;
    }
    enterExtension(node);
  }

  void enterExtension(cmark_node* node) {
    const std::string_view type = typeString(node);
    if (type == "strikethrough") {
      pushInline(sheet_.strikethrough, FrameKind::inlineStyle);
    } else if (type == "table") {
      separate(node);
      Block& t = open(BlockKind::table, BlockStyle{sheet_.table.element, {}, {}, {}});
      const std::uint16_t columns = cmark_gfm_extensions_get_table_columns(node);
      const std::uint8_t* alignments = cmark_gfm_extensions_get_table_alignments(node);
      if (alignments != nullptr) {
        t.alignments.assign(alignments, alignments + columns);
      }
    } else if (type == "table_header" || type == "table_row") {
      if (!blocks_.empty() && top().kind == BlockKind::table) {
        top().row.clear();
        frames_.push_back({FrameKind::tableRow, nullptr});
      }
    } else if (type == "table_cell") {
      ElementStyle cell;
      if (cmark_node* row = cmark_node_parent(node); row != nullptr && typeString(row) == "table_header") {
        cell.bold = true;
      }
      open(BlockKind::cell, BlockStyle{cell, {}, {}, {}});
    } else if ((cmark_node_get_type(node) & CMARK_NODE_TYPE_MASK) == CMARK_NODE_TYPE_BLOCK) {
      // A block this renderer does not know (a footnote definition, a
      // custom block): its content, laid out like a quote without a bar.
      separate(node);
      if (roomToNest()) {
        streamLines(openWithPrefix(BlockKind::container, BlockStyle{}));
      }
    } else if (!literalOf(node).empty()) {
      writeText(literalOf(node));
    }
  }

  void leave(cmark_node* node) {
    linesDone_ = std::max(linesDone_, static_cast<std::size_t>(std::max(cmark_node_get_end_line(node), 0)));
    leaveFrame(node);
    layOutCompleteLines();
  }

  // A block made of blocks: its layout takes its lines as they come.
  void streamLines(Block& b) {
    streamLines(b, marginOptions(b, true, blocks_[blocks_.size() - 2].run.codes));
  }
  static void streamLines(Block& b, LayoutOptions options) {
    b.stream = std::make_unique<LayoutStream>(std::move(options), b.width);
    b.lines.reserve(16);  // the facts of the lines the blocks in it lay out
  }

  // The complete lines the open blocks made of blocks hold go to their
  // layouts, from the innermost out.
  void layOutCompleteLines() {
    for (std::size_t k = blocks_.size(); k > 0 && blocks_[k - 1].stream; --k) {
      Block& b = blocks_[k - 1];
      const std::size_t lastBreak = b.buffer.rfind('\n');
      if (lastBreak == std::string::npos) {
        continue;
      }
      std::string* out = &result_;
      std::vector<LineFacts>* written = nullptr;
      if (k == 1) {
        makeRoom(lastBreak + 1);
      } else {
        out = &blocks_[k - 2].buffer;
        written = &blocks_[k - 2].lines;
      }
      const std::size_t taken =
          b.stream->feed(*out, written, std::string_view(b.buffer).substr(0, lastBreak + 1), b.lines);
      if (taken == 0) {
        continue;
      }
      b.fed = true;
      b.buffer.erase(0, taken);
      std::erase_if(b.lines, [taken](const LineFacts& f) { return f.begin < taken; });
      for (LineFacts& f : b.lines) {
        f.begin -= taken;
        f.leadEnd -= taken;
        f.end -= taken;
        if (f.lastReset != std::string::npos) {
          f.lastReset -= taken;
        }
      }
    }
  }

  // Room in the output for about `coming` more bytes, from how far into the
  // source the rendering is: the output is made about its size at once, not
  // grown step by step (every step a copy, and pages newly touched). Until a
  // twentieth of the source is done it only doubles, so the guess, at most 25
  // times what is wanted then, rests on enough of the document.
  void makeRoom(std::size_t coming) {
    const std::size_t wanted = result_.size() + coming + coming / 4;
    if (wanted <= result_.capacity()) {
      return;
    }
    const double done = std::min(static_cast<double>(linesDone_) / static_cast<double>(sourceLines_), 1.0);
    const double expected =
        done < 0.05 ? 2.0 * static_cast<double>(wanted) : static_cast<double>(wanted) / done * 1.25;
    result_.reserve(std::max(wanted, static_cast<std::size_t>(expected)));
  }

  void leaveFrame(cmark_node* /*node*/) {
    const Frame frame = frames_.back();
    frames_.pop_back();
    switch (frame.kind) {
      case FrameKind::none:
        return;
      case FrameKind::inlineStyle:
      case FrameKind::link:
      case FrameKind::image:
        popInline(frame);
        return;
      case FrameKind::tableRow: {
        Block& t = top();
        t.rows.push_back(std::move(t.row));
        t.row.clear();
        t.headerRows.push_back(typeString(frame.node) == "table_header");
        return;
      }
      case FrameKind::block:
        finishBlock();
        return;
    }
  }

  void finishBlock() {
    switch (top().kind) {
      case BlockKind::document:
        finishDocument();
        return;
      case BlockKind::heading:
        finishHeading();
        return;
      case BlockKind::paragraph:
        finishParagraph();
        return;
      case BlockKind::item:
        finishItem();
        return;
      case BlockKind::table:
        finishTable();
        return;
      case BlockKind::cell: {
        Block cell = close();
        if (top().kind == BlockKind::table) {
          unwrapLinesInPlace(cell.buffer);
          trimStyled(cell.buffer);
          top().row.push_back(cell.buffer);  // a copy: the buffer goes back for the next block
        } else {
          top().buffer += cell.buffer;
        }
        return;
      }
      case BlockKind::container:
      case BlockKind::list:
        finishContainer();
        return;
    }
  }

  // Every open block lays out all that is inside it once more, so the depth
  // of blocks is bounded; deeper containers join the innermost block.
  bool roomToNest() const { return blocks_.size() < static_cast<std::size_t>(kMaximumDepth); }

  Block& openWithPrefix(BlockKind kind, const BlockStyle& style) {
    Block& b = open(kind, style);
    writeBlockPrefix(b);
    detail::appendRun(b.buffer, b.style.prefix, b.run);
    return b;
  }

  // ---- Block steps ----

  // Blocks end their content with a line break, so each of their lines is
  // padded; only inline content written straight into a block can leave one
  // open (a task box alone, a bullet of a list nested too deep).
  static void closeLastLine(std::string& content) {
    if (endsOpen(content)) {
      content += '\n';
    }
  }

  void finishDocument() {
    Block doc = close();
    closeLastLine(doc.buffer);
    linesDone_ = sourceLines_;
    makeRoom(doc.buffer.size());
    doc.stream->finish(result_, nullptr, doc.buffer, doc.lines);
    result_ += doc.style.suffix;
    result_ += doc.style.blockSuffix;
  }

  void finishHeading() {
    Block h = close();
    // The suffix follows the last line, so the lines leave room for it.
    const int limit = std::max(h.width - text::displayWidth(h.style.suffix), 1);
    layOutOnto(top().buffer, &top().lines, h.buffer, {}, limit, marginOptions(h, false));
    writeSuffixes(h);
  }

  void finishParagraph() {
    Block p = close();
    if (hasContent(p.buffer)) {
      // In the paragraph's own text, which most of the time needs no other.
      trimStyled(p.buffer);
      unwrapLinesInPlace(p.buffer);
      wrapTextInPlace(p.buffer, p.width);
      p.buffer += '\n';
      layOutOnto(top().buffer, &top().lines, p.buffer, {}, 0, marginOptions(p, true));
    }
    writeSuffixes(p);
  }

  void finishContainer() {
    Block b = close();
    closeLastLine(b.buffer);
    b.stream->finish(top().buffer, &top().lines, b.buffer, b.lines);
    writeSuffixes(b);
  }

  void openList(cmark_node* node) {
    const bool ordered = cmark_node_get_list_type(node) == CMARK_ORDERED_LIST;
    int items = 0;
    for (cmark_node* c = cmark_node_first_child(node); c != nullptr; c = cmark_node_next(c)) {
      ++items;
    }
    const int start = std::clamp(cmark_node_get_list_start(node), 0, 999999999);
    Block& list = openWithPrefix(BlockKind::list, sheet_.list);
    streamLines(list);
    list.ordered = ordered;
    list.nextNumber = start;
    if (ordered) {
      const FormatParts f = splitFormat(sheet_.enumeration.format);
      if (!f.error.empty()) {
        error_ = f.error;
        return;
      }
      // Numbers line up: every marker takes the width of the widest.
      const std::string widest = f.head + std::to_string(start + std::max(items - 1, 0)) + f.tail;
      list.markerWidth = text::displayWidth(widest);
    } else {
      list.markerWidth = text::displayWidth(sheet_.item.prefix);
    }
  }

  void openItem(cmark_node* node) {
    if (top().kind != BlockKind::list) {
      // Its list was too deep to open: the item's content joins the block
      // it is in, after a bullet.
      if (hasPrevious(node)) {
        top().buffer += '\n';
      }
      writeStyled(sheet_.item.prefix, combine(top().style, sheet_.item));
      return;
    }
    Block& list = top();
    if (hasPrevious(node) && cmark_node_get_list_tight(cmark_node_parent(node)) == 0) {
      list.buffer += '\n';
    }
    std::string markerText;
    const ElementStyle markerStyle = combine(list.style, list.ordered ? sheet_.enumeration : sheet_.item);
    if (list.ordered) {
      const FormatParts f = splitFormat(sheet_.enumeration.format);
      markerText = f.head + std::to_string(list.nextNumber) + f.tail;
      list.nextNumber =
          list.nextNumber < std::numeric_limits<int>::max() ? list.nextNumber + 1 : list.nextNumber;
    } else {
      markerText = sheet_.item.prefix;
    }
    const int markerWidth = list.markerWidth;
    BlockStyle itemStyle;
    itemStyle.indent = markerWidth;
    Block& item = open(BlockKind::item, itemStyle);
    const std::string padded =
        markerText +
        std::string(static_cast<std::size_t>(std::max(markerWidth - text::displayWidth(markerText), 0)), ' ');
    std::string marker;
    appendRun(marker, padded, markerStyle);
    if (item.indent > 0) {
      item.marker = marker;
    } else {
      item.buffer += marker;  // no room to hang it: it leads the content
    }
    if (typeString(node) == "tasklist") {
      const bool ticked = cmark_gfm_extensions_get_tasklist_item_checked(node);
      appendRun(item.buffer, ticked ? sheet_.task.ticked : sheet_.task.unticked,
                combine(item.style, sheet_.task.element));
    }
    // `list` moved when the item opened: it is the block before the item now.
    LayoutOptions o = marginOptions(item, true, blocks_[blocks_.size() - 2].run.codes);
    o.token = " ";
    o.firstLine = item.marker;
    streamLines(item, std::move(o));
  }

  void finishItem() {
    Block item = close();
    if (!item.fed && !hasContent(item.buffer) && item.buffer.find('\n') == std::string::npos) {
      item.buffer += '\n';  // an empty item still shows its marker
    }
    closeLastLine(item.buffer);
    item.stream->finish(top().buffer, &top().lines, item.buffer, item.lines);
  }

  void codeBlock(cmark_node* node) {
    Block& parent = top();
    if (parent.kind == BlockKind::document || (hasPrevious(node) && !inTightItem(node))) {
      parent.buffer += '\n';
    }
    const CodeBlockStyle& cs = sheet_.codeBlock;
    Block& code = open(BlockKind::container, cs.block);
    writeBlockPrefix(code);

    std::string source = expandTabs(sanitize(literalOf(node)));
    if (!source.empty() && source.back() != '\n') {
      source += '\n';
    }
    const char* info = cmark_node_get_fence_info(node);
    std::string_view language = info != nullptr ? std::string_view(info) : std::string_view();
    language = language.substr(0, language.find_first_of(" \t{"));

    std::string written;
    written.reserve(4 * source.size() + 64);  // a token's codes are about as long as the token
    detail::appendRun(written, code.style.prefix, code.run);
    // The same for every code block of the sheet.
    std::call_once(cache_.themeBuilt, [&cs, this] {
      std::optional<CodeTheme> theme = cs.codeTheme;
      if (!theme && !cs.theme.empty()) {
        if (const auto named = styleSheetNamed(cs.theme)) {
          theme = named->codeBlock.codeTheme;
        }
      }
      if (theme) {
        cache_.theme = buildTheme(*theme);
        cache_.openers = detail::classOpeners(*cache_.theme);
      }
    });
    if (cache_.theme) {
      detail::appendHighlighted(written, detail::lexCodeSpans(language, source), cache_.openers);
    } else {
      detail::appendRun(written, source, code.run);
    }
    detail::appendRun(written, code.style.suffix, code.run);

    Block closed = close();
    frames_.pop_back();  // a leaf: nothing will leave it
    layOutOnto(top().buffer, &top().lines, written, {}, closed.width, marginOptions(closed, false));
    detail::appendRun(top().buffer, closed.style.blockSuffix, top().run);
  }

  // Literal text in a style of its own, line breaks kept (HTML blocks).
  void textBlock(std::string_view literal, const ElementStyle& own) {
    std::string source = expandTabs(sanitize(literal));
    while (!source.empty() && source.back() == '\n') {
      source.pop_back();
    }
    BlockStyle style;
    style.element = own;
    Block& b = open(BlockKind::container, style);
    detail::appendRun(b.buffer, source, b.run);
    Block closed = close();
    frames_.pop_back();
    std::string content = wrapText(closed.buffer, closed.width);
    content += '\n';
    layOutOnto(top().buffer, &top().lines, content, {}, 0, marginOptions(closed, true));
  }

  void rule() {
    std::string line;
    // A rule opens no block: it is drawn across the width of the block on top, which already
    // excludes that block's indent and margins.
    appendRun(line, repeatToWidth("\u2500", top().width), combine(top().style, sheet_.horizontalRule));
    top().buffer += line;
    top().buffer += '\n';
  }

  // Rows line up in columns when they fit the width; else each row is one
  // wrapped line of its cells.
  void finishTable() {
    Block t = close();
    std::size_t columns = t.alignments.size();
    for (const auto& row : t.rows) {
      columns = std::max(columns, row.size());
    }
    std::vector<int> widths(columns, 0);
    for (const auto& row : t.rows) {
      for (std::size_t c = 0; c < row.size(); ++c) {
        widths[c] = std::max(widths[c], text::displayWidth(row[c]));
      }
    }
    const std::string separator = " " + sheet_.table.columnSeparator + " ";
    const int separatorWidth = text::displayWidth(separator);
    long long total = 0;
    for (const int w : widths) {
      total += w;
    }
    total += static_cast<long long>(separatorWidth) * static_cast<long long>(columns > 0 ? columns - 1 : 0);
    const bool grid = columns > 0 && total <= t.width;

    std::string out;
    for (std::size_t r = 0; r < t.rows.size(); ++r) {
      const auto& row = t.rows[r];
      std::string line;
      for (std::size_t c = 0; c < (grid ? columns : row.size()); ++c) {
        if (c > 0) {
          detail::appendRun(line, separator, t.run);
        }
        const std::string cell = c < row.size() ? row[c] : std::string();
        if (grid) {
          line += aligned(cell, widths[c], c < t.alignments.size() ? t.alignments[c] : 0);
        } else {
          line += cell;
        }
      }
      if (grid) {
        out += line;
      } else {
        out += wrapText(line, t.width);
      }
      out += '\n';
      if (r < t.headerRows.size() && t.headerRows[r]) {
        std::string ruleLine;
        if (grid) {
          const std::string& rs = sheet_.table.rowSeparator;
          for (std::size_t c = 0; c < columns; ++c) {
            if (c > 0) {
              ruleLine += repeatToWidth(rs, 1) + sheet_.table.centerSeparator + repeatToWidth(rs, 1);
            }
            ruleLine += repeatToWidth(rs, widths[c]);
          }
          if (text::displayWidth(ruleLine) > t.width) {
            ruleLine = repeatToWidth(rs, t.width);
          }
        } else {
          ruleLine = repeatToWidth(sheet_.table.rowSeparator, t.width);
        }
        detail::appendRun(out, ruleLine, t.run);
        out += '\n';
      }
    }
    top().buffer += out;
  }

  static std::string aligned(const std::string& cell, int width, std::uint8_t alignment) {
    // Centred with 5 columns of room, a cell gets 2 on the left and 3 on the right. Values other
    // than 'r' and 'c' put all the room on the right.
    const int room = std::max(width - text::displayWidth(cell), 0);
    int left = 0;
    if (alignment == 'r') {
      left = room;
    } else if (alignment == 'c') {
      left = room / 2;
    }
    return std::string(static_cast<std::size_t>(left), ' ') + cell +
           std::string(static_cast<std::size_t>(room - left), ' ');
  }

  // ---- Inline content ----

  const ElementStyle& currentStyle() const {
    return inlines_.empty() ? enclosingStyle() : inlines_.back().style;
  }
  const RunStyle& currentRun() const { return inlines_.empty() ? enclosingRun() : inlines_.back().run; }
  // Text's runs where it is written now: the sheet's text style over the
  // current one, worked out once where it is.
  const RunStyle& textRun() {
    if (keepsRuns(sheet_.text)) {
      return currentRun();
    }
    std::optional<RunStyle>& run = inlines_.empty() ? top().textRun : inlines_.back().textRun;
    if (!run) {
      run = detail::runStyle(combine(currentStyle(), sheet_.text));
    }
    return *run;
  }

  void writeStyled(std::string_view raw, const ElementStyle& style) {
    writeStyled(raw, detail::runStyle(style));
  }
  void writeStyled(std::string_view raw, const RunStyle& run) {
    const std::string text = expandTabs(sanitize(raw));
    detail::appendRun(top().buffer, text, run);
    for (InlineStyle& s : inlines_) {
      if (s.collects) {
        s.plain += text;
      }
    }
  }

  void writeText(std::string_view raw) { writeStyled(raw, textRun()); }

  void pushInline(const ElementStyle& own, FrameKind kind) {
    const FormatParts f = splitFormat(own.format);
    if (!f.error.empty()) {
      error_ = f.error;
      return;
    }
    InlineStyle s;
    s.style = combine(currentStyle(), own);
    s.run = keepsRuns(own) ? currentRun() : detail::runStyle(s.style);
    s.tail = f.tail + own.suffix;
    s.collects = kind == FrameKind::link;
    detail::appendRun(top().buffer, own.prefix + f.head, s.run);
    inlines_.push_back(std::move(s));
    frames_.push_back({kind, nullptr});
  }

  void popInline(const Frame& frame) {
    InlineStyle s = std::move(inlines_.back());
    inlines_.pop_back();
    detail::appendRun(top().buffer, s.tail, s.run);
    if (frame.kind == FrameKind::inlineStyle) {
      return;
    }
    // An autolink shows its address already.
    const std::string url = sanitize(urlOf(frame.node));
    const bool shown = frame.kind == FrameKind::link &&
                       (url == s.plain || url == "mailto:" + s.plain || url == "http://" + s.plain);
    std::string address = shown ? std::string() : url;
    if (const char* title = cmark_node_get_title(frame.node); title != nullptr && *title != '\0') {
      address += (address.empty() ? "\"" : " \"") + expandTabs(sanitize(title)) + "\"";
    }
    if (address.empty()) {
      return;
    }
    const ElementStyle& own = frame.kind == FrameKind::link ? sheet_.link : sheet_.image;
    const FormatParts f = splitFormat(own.format);
    if (!f.error.empty()) {
      error_ = f.error;
      return;
    }
    const ElementStyle style = combine(currentStyle(), own);
    detail::appendRun(top().buffer, " ", currentRun());
    appendRun(top().buffer, own.prefix + f.head + address + f.tail + own.suffix, style);
  }

  void inlineCode(std::string_view literal) {
    const FormatParts f = splitFormat(sheet_.code.format);
    if (!f.error.empty()) {
      error_ = f.error;
      return;
    }
    // Expanded before the prefix is added, so tab stops count from the start of the code. The
    // second pass in writeStyled() finds nothing left to change in this part.
    const std::string text = expandTabs(sanitize(literal));
    writeStyled(sheet_.code.prefix + f.head + text + f.tail + sheet_.code.suffix,
                combine(currentStyle(), sheet_.code));
  }

  const MarkdownStyleSheet& sheet_;
  int wordWrap_;
  detail::RendererCache& cache_;
  detail::CellRuns cellRuns_;
  std::size_t sourceLines_;
  std::size_t linesDone_ = 0;  // of the source, as far as the nodes left so far reach
  SpareTexts spareTexts_;      // before the blocks, which give theirs back
  std::vector<Block> blocks_;
  std::vector<Frame> frames_;
  std::vector<InlineStyle> inlines_;
  std::string result_;
  std::string error_;
};

}  // namespace

Renderer::Renderer(MarkdownStyleSheet sheet, int wordWrap)
    : sheet_(std::move(sheet)), wordWrap_(wordWrap), cache_(std::make_shared<detail::RendererCache>()) {}

NewRendererResult Renderer::create(const RendererOptions& options) {
  // The sheet made where it stays: a sheet is some twenty kilobytes to move.
  NewRendererResult made;
  if (options.style == "auto") {
    const bool dark = options.backgroundIsDark ? options.backgroundIsDark() : true;
    made.renderer.emplace(dark ? darkStyleSheet() : lightStyleSheet(), options.wordWrap);
  } else if (std::optional<MarkdownStyleSheet> sheet = styleSheetNamed(options.style)) {
    made.renderer.emplace(std::move(*sheet), options.wordWrap);
  } else {
    made.error = options.style + ": style not found";
  }
  return made;
}

RenderResult Renderer::render(std::string_view markdown) const {
  Parsed parsed = parse(markdown);
  if (!parsed.error.empty()) {
    return {{}, parsed.error};
  }
  detail::RendererCache fresh;  // a moved-from renderer has none of its own
  const auto lines = static_cast<std::size_t>(std::count(markdown.begin(), markdown.end(), '\n')) + 1;
  Rendering rendering(sheet_, wordWrap_, cache_ ? *cache_ : fresh, lines);
  return rendering.run(parsed.document.get());
}

}  // namespace vantor::markdown
