#include <vantor/loop/frame_writer.hpp>

#include <algorithm>
#include <cstddef>
#include <utility>

#include <vantor/text/text.hpp>

namespace vantor::loop {

namespace {

void appendNumber(std::string& out, std::size_t number) {
  char digits[20];
  std::size_t n = 0;
  do {
    digits[n++] = static_cast<char>('0' + number % 10);
    number /= 10;
  } while (number > 0);
  while (n > 0) out += digits[--n];
}

void appendCsi(std::string& out, std::size_t count, char final) {
  out += "\x1b[";
  appendNumber(out, count);
  out += final;
}

// The cursor to the start of a row (counted from 1).
void appendCsiAt(std::string& out, std::size_t row) {
  out += "\x1b[";
  appendNumber(out, row);
  out += ";1H";
}

// An empty frame is a single space, so there is a line to rest on.
const text::Block& orBlank(const text::Block& frame) {
  static const text::Block blank = text::Block::line(" ", 1);
  return frame.empty() ? blank : frame;
}

}  // namespace

FrameWriter::FrameWriter(std::function<void(std::string_view)> write) : write_(std::move(write)) {}

void FrameWriter::setSize(int columns, int rows) {
  columns_ = std::max(columns, 0);
  rows_ = std::max(rows, 0);
  repaint_ = true;
}

void FrameWriter::reset() {
  drawn_ = false;
  repaint_ = true;
  atTop_ = true;
  last_ = {};
  lastFirst_ = 0;
}

std::size_t FrameWriter::firstShown(const text::Block& frame) const {
  const auto rows = static_cast<std::size_t>(rows_);
  return rows_ > 0 && frame.height() > rows ? frame.height() - rows : 0;
}

// The cursor rests at column 0 of the last line drawn (or where drawing is to
// begin, before the first frame). Lines on screen are reached with cursor
// movement; lines below the old frame with CR LF, so the terminal scrolls.
// A line the same as the one drawn there is left alone; only a line wider
// than the terminal is cut.
void FrameWriter::render(const text::Block& frame, std::string& out) const {
  const text::Block& lines = orBlank(frame);
  const std::size_t first = firstShown(lines);
  // A terminal made shorter than the last frame keeps the cursor on screen,
  // so no more than `rows_` of the old lines can be above it; counting the
  // rest would move past the screen's edge, where terminals stop.
  std::size_t old = drawn_ ? last_.height() - lastFirst_ : 0;
  if (rows_ > 0) {
    old = std::min(old, static_cast<std::size_t>(rows_));
  }
  const std::size_t count = lines.height() - first;
  const bool full = repaint_ || !drawn_;
  const std::size_t lastExisting = old > 0 ? old - 1 : 0;

  out.clear();
  const auto putLine = [&](std::size_t i) {
    const std::string_view line = lines.line(first + i);
    out += "\r\x1b[2K";
    if (columns_ > 0 && lines.lineWidth(first + i) > columns_) {
      out += text::cutLine(line, columns_);
    } else {
      out += line;
    }
  };
  if (full && atTop_ && drawn_ && rows_ > 0) {
    // A repaint of a frame at the screen's top (after a resize, say) starts
    // at home: a terminal that moved its lines or the cursor when it resized
    // leaves nothing of the old frame above the new one, nor below it.
    out += "\x1b[H";
    for (std::size_t i = 0; i < count; ++i) {
      if (i > 0) out += "\r\n";
      putLine(i);
    }
    if (count < static_cast<std::size_t>(rows_)) {
      appendCsiAt(out, count + 1);
      out += "\x1b[J";
      appendCsiAt(out, count);
    } else {
      out += '\r';
    }
    return;
  }
  std::size_t at = lastExisting;  // line the cursor is on, from the frame's top
  const auto moveTo = [&](std::size_t line) {
    if (line < at) {
      appendCsi(out, at - line, 'A');
      at = line;
    }
    if (at < lastExisting && line > at) {
      const std::size_t down = std::min(line, lastExisting) - at;
      appendCsi(out, down, 'B');
      at += down;
    }
    for (; at < line; ++at) {
      out += "\r\n";
    }
  };

  bool changed = false;
  for (std::size_t i = 0; i < count; ++i) {
    const std::string_view line = lines.line(first + i);
    if (!full && i < old && line == last_.line(lastFirst_ + i)) {
      continue;
    }
    moveTo(i);
    putLine(i);
    changed = true;
  }
  if (count < old) {
    moveTo(count);
    out += "\r\x1b[J";
    changed = true;
  }
  if (!changed) {
    out.clear();
    return;
  }
  moveTo(count - 1);
  out += '\r';
}

std::string FrameWriter::diff(const text::Block& frame) const {
  std::string out;
  if (repaint_ || !drawn_ || orBlank(frame) != last_) render(frame, out);
  return out;
}

bool FrameWriter::draw(const text::Block& frame) { return draw(text::Block(frame)); }

bool FrameWriter::draw(text::Block&& frame) {
  if (!repaint_ && drawn_ && orBlank(frame) == last_) {
    return false;
  }
  // The bytes go out first, the old frame is let go after: nothing stands
  // between the key and its screen but making the frame and its diff. The
  // buffer is kept from frame to frame, so a frame's bytes take no memory
  // of their own.
  render(frame, bytes_);
  if (!bytes_.empty()) write_(bytes_);
  // The frame drawn becomes the last one: taken over, not copied.
  if (frame.empty()) {
    last_ = orBlank(frame);
  } else {
    last_ = std::move(frame);
  }
  lastFirst_ = firstShown(last_);
  drawn_ = true;
  repaint_ = false;
  return !bytes_.empty();
}

bool FramePacer::request(Clock::time_point now) {
  if (!lastDraw_ || now - *lastDraw_ >= interval_) {
    pending_ = false;
    return true;
  }
  pending_ = true;
  return false;
}

std::optional<FramePacer::Clock::time_point> FramePacer::deadline() const {
  if (!pending_ || !lastDraw_) {
    return std::nullopt;
  }
  return *lastDraw_ + interval_;
}

bool FramePacer::due(Clock::time_point now) const {
  const auto at = deadline();
  return at && now >= *at;
}

void FramePacer::drawn(Clock::time_point now) {
  lastDraw_ = now;
  pending_ = false;
}

}  // namespace vantor::loop
