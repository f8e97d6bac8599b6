#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <string_view>
#include <vector>

#include <vterm.h>

#include <vantor/loop/frame_writer.hpp>
#include <vantor/text/block.hpp>

#include "visible.hpp"

namespace vantor::loop {
namespace {

using vantor::test_support::visible;

// Collects what the writer hands over, one string per write.
struct Recorder {
  std::vector<std::string> writes;
  FrameWriter writer{[this](std::string_view bytes) { writes.emplace_back(bytes); }};
};

TEST(FrameWriter, ExactBytesOfEachKindOfUpdate) {
  struct Step {
    std::string frame;
    std::string bytes;  // empty: nothing written
  };
  struct Case {
    std::string_view what;
    std::vector<Step> steps;
  };
  const std::vector<Case> cases = {
      {"first frame is drawn whole", {{"a\nb", "\r\x1b[2Ka\r\n\r\x1b[2Kb\r"}}},
      {"empty frame is a single space", {{"", "\r\x1b[2K \r"}}},
      {"unchanged frame writes nothing", {{"a\nb", "\r\x1b[2Ka\r\n\r\x1b[2Kb\r"}, {"a\nb", ""}}},
      {"one changed line is all that is written",
       {{"a\nb\nc", "\r\x1b[2Ka\r\n\r\x1b[2Kb\r\n\r\x1b[2Kc\r"}, {"a\nX\nc", "\x1b[1A\r\x1b[2KX\x1b[1B\r"}}},
      {"changed first line",
       {{"a\nb\nc", "\r\x1b[2Ka\r\n\r\x1b[2Kb\r\n\r\x1b[2Kc\r"}, {"Y\nb\nc", "\x1b[2A\r\x1b[2KY\x1b[2B\r"}}},
      {"changed last line", {{"a\nb", "\r\x1b[2Ka\r\n\r\x1b[2Kb\r"}, {"a\nZ", "\r\x1b[2KZ\r"}}},
      {"a growing frame scrolls with new lines", {{"a", "\r\x1b[2Ka\r"}, {"a\nb", "\r\n\r\x1b[2Kb\r"}}},
      {"a shrinking frame erases what is left below",
       {{"a\nb\nc", "\r\x1b[2Ka\r\n\r\x1b[2Kb\r\n\r\x1b[2Kc\r"}, {"a", "\x1b[1A\r\x1b[J\x1b[1A\r"}}},
      {"shrinking to an empty frame",
       {{"a\nb", "\r\x1b[2Ka\r\n\r\x1b[2Kb\r"}, {"", "\x1b[1A\r\x1b[2K \x1b[1B\r\x1b[J\x1b[1A\r"}}},
  };
  for (const Case& c : cases) {
    Recorder recorder;
    for (const Step& step : c.steps) {
      recorder.writes.clear();
      const bool wrote = recorder.writer.draw(step.frame);
      EXPECT_EQ(wrote, !step.bytes.empty()) << c.what;
      if (step.bytes.empty()) {
        EXPECT_TRUE(recorder.writes.empty()) << c.what;
      } else {
        ASSERT_EQ(recorder.writes.size(), 1U) << c.what << ": one write per frame";
        EXPECT_EQ(visible(recorder.writes[0]), visible(step.bytes)) << c.what;
      }
    }
  }
}

TEST(FrameWriter, SizeLimitsWhatIsDrawn) {
  struct Case {
    int columns;
    int rows;
    std::string frame;
    std::string bytes;
  };
  const std::vector<Case> cases = {
      {10, 2, "1\n2\n3", "\r\x1b[2K2\r\n\r\x1b[2K3\r"},       // taller than the terminal: its last rows
      {3, 5, "abcdef\nxy", "\r\x1b[2Kabc\r\n\r\x1b[2Kxy\r"},  // cut to the width
      {3, 1, "abcdef\nuvwxyz", "\r\x1b[2Kuvw\r"},
      {0, 0, "abcdef\nxy", "\r\x1b[2Kabcdef\r\n\r\x1b[2Kxy\r"},  // size unknown: nothing cut
  };
  for (const Case& c : cases) {
    Recorder recorder;
    recorder.writer.setSize(c.columns, c.rows);
    EXPECT_TRUE(recorder.writer.draw(c.frame));
    ASSERT_EQ(recorder.writes.size(), 1U);
    EXPECT_EQ(visible(recorder.writes[0]), visible(c.bytes)) << c.columns << "x" << c.rows;
  }
}

// A frame's lines come with their widths: the writer measures nothing, so
// the width a line carries decides whether it is cut, and only a changed line
// is looked at at all.
TEST(FrameWriter, CutsOnlyChangedLinesWiderThanTheTerminal) {
  Recorder recorder;
  recorder.writer.setSize(3, 5);
  text::Block frame;
  frame.append("abcdef", 6);  // wider: cut
  frame.newLine();
  frame.append("\x1b[1mxy\x1b[0m", 2);  // narrower, styled: whole
  frame.newLine();
  frame.append("uvw", 3);  // exactly as wide: whole
  EXPECT_TRUE(recorder.writer.draw(frame));
  ASSERT_EQ(recorder.writes.size(), 1U);
  EXPECT_EQ(visible(recorder.writes[0]),
            visible("\r\x1b[2Kabc\r\n\r\x1b[2K\x1b[1mxy\x1b[0m\r\n\r\x1b[2Kuvw\r"));

  recorder.writes.clear();
  text::Block next;
  next.append("abcdef", 6);
  next.newLine();
  next.append("\x1b[1mxy\x1b[0m", 2);
  next.newLine();
  next.append("\x1b[31mabcd", 4);  // changed and wider: cut, and its colour reset
  EXPECT_TRUE(recorder.writer.draw(next));
  ASSERT_EQ(recorder.writes.size(), 1U);
  EXPECT_EQ(visible(recorder.writes[0]), visible("\r\x1b[2K\x1b[31mabc\x1b[0m\r"));
}

TEST(FrameWriter, RepaintsRewriteEveryLine) {
  Recorder recorder;
  recorder.writer.draw("a\nb");
  const std::string inPlace = "\x1b[1A\r\x1b[2Ka\x1b[1B\r\x1b[2Kb\r";

  recorder.writes.clear();
  recorder.writer.setSize(80, 24);  // a resize repaints even an unchanged frame
  EXPECT_TRUE(recorder.writer.draw("a\nb"));
  ASSERT_EQ(recorder.writes.size(), 1U);
  EXPECT_EQ(visible(recorder.writes[0]), visible(inPlace));

  recorder.writes.clear();
  EXPECT_FALSE(recorder.writer.draw("a\nb"));

  recorder.writer.forceRepaint();
  EXPECT_TRUE(recorder.writer.draw("a\nb"));
  ASSERT_EQ(recorder.writes.size(), 1U);
  EXPECT_EQ(visible(recorder.writes[0]), visible(inPlace));

  // After the screen was cleared the frame starts where the cursor is.
  recorder.writes.clear();
  recorder.writer.reset();
  EXPECT_TRUE(recorder.writer.draw("a\nb"));
  ASSERT_EQ(recorder.writes.size(), 1U);
  EXPECT_EQ(visible(recorder.writes[0]), visible("\r\x1b[2Ka\r\n\r\x1b[2Kb\r"));
}

TEST(FrameWriter, DiffChangesNothing) {
  Recorder recorder;
  recorder.writer.draw("a\nb");
  EXPECT_EQ(visible(recorder.writer.diff("a\nc")), visible("\r\x1b[2Kc\r"));
  EXPECT_EQ(recorder.writer.diff("a\nb"), "");
  EXPECT_EQ(recorder.writes.size(), 1U);
  EXPECT_EQ(visible(recorder.writer.diff("a\nc")), visible("\r\x1b[2Kc\r"));
}

// A terminal emulator that the writer's bytes are fed to, so that what a user
// would see is checked rather than the bytes.
class Screen {
 public:
  Screen(int columns, int rows)
      : columns_(columns), rows_(rows), vt_(vterm_new(rows, columns)), screen_(vterm_obtain_screen(vt_)) {
    vterm_set_utf8(vt_, 1);
    vterm_screen_reset(screen_, 1);
  }
  ~Screen() { vterm_free(vt_); }
  Screen(const Screen&) = delete;
  Screen& operator=(const Screen&) = delete;

  void feed(std::string_view bytes) { vterm_input_write(vt_, bytes.data(), bytes.size()); }
  // Like a window made smaller or larger: the cursor stays on the screen.
  void resize(int columns, int rows) {
    columns_ = columns;
    rows_ = rows;
    vterm_set_size(vt_, rows, columns);
  }
  [[nodiscard]] std::vector<std::string> lines() const {
    std::vector<std::string> out;
    for (int row = 0; row < rows_; ++row) {
      std::string buffer(static_cast<std::size_t>(columns_) * 4 + 1, '\0');
      const VTermRect rect{row, row + 1, 0, columns_};
      const std::size_t length = vterm_screen_get_text(screen_, buffer.data(), buffer.size(), rect);
      buffer.resize(length);
      while (!buffer.empty() && buffer.back() == ' ') {
        buffer.pop_back();
      }
      out.push_back(buffer);
    }
    return out;
  }

 private:
  int columns_;
  int rows_;
  VTerm* vt_;
  VTermScreen* screen_ = nullptr;
};

TEST(FrameWriter, ScreenShowsEachFrameInTurn) {
  constexpr int kColumns = 8;
  constexpr int kRows = 4;
  struct Step {
    std::string frame;
    std::vector<std::string> screen;
  };
  const std::vector<Step> steps = {
      {"one\ntwo\nthree", {"one", "two", "three", ""}},
      {"one\n2\nthree", {"one", "2", "three", ""}},
      {"one", {"one", "", "", ""}},
      {"a\nb\nc\nd\ne\nf", {"c", "d", "e", "f"}},
      {"a\nb\nc\nd\ne\nX", {"c", "d", "e", "X"}},
      {"longer than eight\nx", {"longer t", "x", "", ""}},
      {"", {"", "", "", ""}},
      {"1\n\n3", {"1", "", "3", ""}},
      {"\n\n\nend", {"", "", "", "end"}},
      {"top", {"top", "", "", ""}},
  };
  Screen screen(kColumns, kRows);
  FrameWriter writer([&screen](std::string_view bytes) { screen.feed(bytes); });
  writer.setSize(kColumns, kRows);
  for (const Step& step : steps) {
    writer.draw(step.frame);
    EXPECT_EQ(screen.lines(), step.screen) << "after " << visible(step.frame);
  }
}

// A terminal made shorter than the frame on it keeps the cursor on its last
// row, so the writer must not count on lines that no longer fit: the repaint
// and every later update land on the rows they belong to.
TEST(FrameWriter, TerminalShorterThanTheLastFrame) {
  struct Step {
    int rows;  // the terminal's height for this frame
    std::string frame;
    std::vector<std::string> screen;
  };
  const std::vector<Step> steps = {
      {6, "1\n2\n3\n4\n5\n6", {"1", "2", "3", "4", "5", "6"}},
      {3, "a\nb\nc", {"a", "b", "c"}},
      {3, "a\nX\nc", {"a", "X", "c"}},
      {3, "a\nX\nY", {"a", "X", "Y"}},
      {2, "p\nq\nr\ns", {"r", "s"}},
      {2, "r\nS", {"r", "S"}},
      {4, "1\n2", {"1", "2", "", ""}},
  };
  constexpr int kColumns = 8;
  Screen screen(kColumns, steps.front().rows);
  FrameWriter writer([&screen](std::string_view bytes) { screen.feed(bytes); });
  int rows = 0;
  for (const Step& step : steps) {
    if (step.rows != rows) {
      rows = step.rows;
      screen.resize(kColumns, rows);
      writer.setSize(kColumns, rows);
    }
    writer.draw(step.frame);
    EXPECT_EQ(screen.lines(), step.screen) << rows << " rows, after " << visible(step.frame);
  }
}

// Once the screen was cleared with the cursor home (the alternate screen),
// frames stand at its top: a repaint after a resize starts from home and
// clears below the frame, whatever the terminal did with the cursor.
TEST(FrameWriter, ARepaintOfAFrameAtTheTopStartsFromHome) {
  struct Step {
    int rows;  // 0: no resize before this frame
    std::string frame;
    std::string bytes;
  };
  const std::vector<Step> steps = {
      {0, "a\nb", "\r\x1b[2Ka\r\n\r\x1b[2Kb\r"},  // from home, where the clear left the cursor
      {0, "a\nc", "\r\x1b[2Kc\r"},                // an update: only what changed, as ever
      {4, "a\nc", "\x1b[H\r\x1b[2Ka\r\n\r\x1b[2Kc\x1b[3;1H\x1b[J\x1b[2;1H"},
      {2, "x\ny", "\x1b[H\r\x1b[2Kx\r\n\r\x1b[2Ky\r"},  // as tall as the screen: nothing below
  };
  Recorder recorder;
  recorder.writer.setSize(10, 6);
  recorder.writer.reset();
  for (const Step& step : steps) {
    if (step.rows > 0) recorder.writer.setSize(10, step.rows);
    recorder.writes.clear();
    EXPECT_TRUE(recorder.writer.draw(step.frame));
    ASSERT_EQ(recorder.writes.size(), 1U);
    EXPECT_EQ(visible(recorder.writes[0]), visible(step.bytes)) << visible(step.frame);
  }
}

// What a user sees: a terminal that moved the cursor when it resized (as
// one that moves its lines up on a shrink does) shows the new frame alone,
// from the top.
TEST(FrameWriter, ScreenAfterAResizeThatMovedTheCursorShowsTheFrameAlone) {
  constexpr int kColumns = 8;
  Screen screen(kColumns, 6);
  FrameWriter writer([&screen](std::string_view bytes) { screen.feed(bytes); });
  screen.feed("\x1b[2J\x1b[H");
  writer.reset();
  writer.setSize(kColumns, 6);
  writer.draw("1\n2\n3\n4");
  EXPECT_EQ(screen.lines(), (std::vector<std::string>{"1", "2", "3", "4", "", ""}));
  screen.feed("\x1b[6;1H");  // the terminal put the cursor elsewhere
  writer.setSize(kColumns, 6);
  writer.draw("x\ny");
  EXPECT_EQ(screen.lines(), (std::vector<std::string>{"x", "y", "", "", "", ""}));
  writer.draw("x\nz");
  EXPECT_EQ(screen.lines(), (std::vector<std::string>{"x", "z", "", "", "", ""}))
      << "and updates land after it";
}

TEST(FramePacer, QuietPeriodDrawsAtOnceBurstsWait) {
  using namespace std::chrono_literals;
  using Clock = FramePacer::Clock;
  const Clock::time_point t0{};
  FramePacer pacer(10ms);

  EXPECT_FALSE(pacer.deadline().has_value());
  EXPECT_TRUE(pacer.request(t0 + 100ms));  // nothing drawn yet
  pacer.drawn(t0 + 100ms);
  EXPECT_FALSE(pacer.deadline().has_value());

  EXPECT_FALSE(pacer.request(t0 + 103ms));  // within the interval: held
  ASSERT_TRUE(pacer.deadline().has_value());
  EXPECT_EQ(*pacer.deadline(), t0 + 110ms);
  EXPECT_FALSE(pacer.due(t0 + 109ms));
  EXPECT_TRUE(pacer.due(t0 + 110ms));
  EXPECT_FALSE(pacer.request(t0 + 106ms));  // a newer frame keeps the deadline
  EXPECT_EQ(*pacer.deadline(), t0 + 110ms);
  pacer.drawn(t0 + 110ms);
  EXPECT_FALSE(pacer.deadline().has_value());
  EXPECT_FALSE(pacer.due(t0 + 200ms));

  EXPECT_TRUE(pacer.request(t0 + 500ms));  // after a quiet period: at once
  EXPECT_FALSE(pacer.deadline().has_value());
}

TEST(FramePacer, DefaultIsSixtyPerSecond) {
  using Clock = FramePacer::Clock;
  const Clock::time_point t0{};
  FramePacer pacer;
  pacer.drawn(t0);
  EXPECT_FALSE(pacer.request(t0 + std::chrono::milliseconds(16)));
  EXPECT_TRUE(pacer.request(t0 + std::chrono::microseconds(16'667)));
}

}  // namespace
}  // namespace vantor::loop
