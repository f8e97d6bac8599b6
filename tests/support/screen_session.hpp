#pragma once
// A program running in a pseudo-terminal, its output fed into libvterm, so a
// test can read the screen a user would see (text and cells), send keys as a
// terminal sends them, resize the window, send signals, and wait for a screen
// state with a time limit instead of sleeping.

#include <sys/types.h>
#include <termios.h>

#include <chrono>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "expect_screen.hpp"
#include "pty.hpp"
#include "visible.hpp"

namespace vantor::screen {

using namespace std::chrono_literals;

struct Rgb {
  std::uint8_t r = 0, g = 0, b = 0;
  friend bool operator==(const Rgb&, const Rgb&) = default;
};
// "#RRGGBB" (or "RRGGBB"); a malformed text aborts the test program.
Rgb rgbFromHex(std::string_view hex);
std::string toHex(Rgb colour);

// The colour of a cell as the terminal holds it: the terminal's default, a
// palette entry (0-255, as set by 3x/4x/9x/10x or 38;5;n) or a 24-bit colour.
struct CellColour {
  enum class Kind { terminalDefault, palette, trueColour };
  Kind kind = Kind::terminalDefault;
  int index = -1;  // palette entry when kind is palette
  Rgb rgb;         // the colour shown (palette entries and defaults converted)
  [[nodiscard]] bool isDefault() const { return kind == Kind::terminalDefault; }
  [[nodiscard]] bool isTrueColour(Rgb c) const { return kind == Kind::trueColour && rgb == c; }
  [[nodiscard]] std::string describe() const;
};

struct Cell {
  std::string text;  // UTF-8 of the cell's characters; " " for an empty cell
  int width = 1;
  CellColour fg, bg;
  bool bold = false;
  bool underline = false;
  bool reverse = false;
  [[nodiscard]] std::string describe() const;
};

// How the fake terminal answers the queries a program writes.
enum class Replies {
  answer,        // OSC 10 / OSC 11 colour answers, and cursor position reports
  positionOnly,  // cursor position reports only
  silent,        // nothing at all
};

struct EnvVar {
  std::string name;
  std::optional<std::string> value;  // nullopt removes a default variable
};

struct Options {
  std::string program;
  std::vector<std::string> args;
  int rows = 24;
  int cols = 80;
  // Applied over the defaults: TERM=xterm-256color, COLORTERM=truecolor,
  // LANG=C.UTF-8 (and PATH, HOME, and sanitizer settings from the test's own
  // environment). Nothing else is inherited; in particular CI stays unset.
  std::vector<EnvVar> env;
  Replies replies = Replies::answer;
  Rgb background{0, 0, 0};
  Rgb foreground{0xff, 0xff, 0xff};
  // Replaces the answer to a query as the terminal sends it: called with the
  // query's kind ("OSC 11", "OSC 10", "CPR") and its number among all the
  // queries so far (from 0); nullopt keeps the answer `replies` gives.
  std::function<std::optional<std::string>(std::string_view kind, std::size_t index)> answer;
  // Signals the program starts with ignored (as under nohup).
  std::vector<int> ignoredSignals;
  // Runs the program as a job-control shell would: in a process group of its
  // own, in the foreground of the terminal, under a small shell that leads
  // the session. A stop then really stops it (a session leader's own group
  // is orphaned, and the system discards its stops), and resumeJob() brings
  // it back as "fg" does.
  bool jobControl = false;
  // Standard input and standard output as pipes of the test's instead of the
  // terminal, for a program that reads its data from standard input and
  // writes its result to standard output while it draws on the terminal
  // (/dev/tty): writeStdin(), closeStdin() and stdoutBytes().
  bool pipeStdin = false;
  bool captureStdout = false;
};

struct ExitStatus {
  bool exited = false;  // normal exit; otherwise killed by `signal`
  int code = -1;
  int signal = 0;
  [[nodiscard]] std::string describe() const;
  friend bool operator==(const ExitStatus&, const ExitStatus&) = default;
};

class Screen;
using ScreenPredicate = std::function<bool(const Screen&)>;

// Read-only view of the emulated screen.
class Screen {
 public:
  virtual ~Screen() = default;
  [[nodiscard]] virtual int rows() const = 0;
  [[nodiscard]] virtual int cols() const = 0;
  [[nodiscard]] virtual Cell cell(int row, int col) const = 0;
  // A row as text, trailing blanks removed (wide characters appear once).
  [[nodiscard]] virtual std::string line(int row) const = 0;
  [[nodiscard]] std::vector<std::string> lines() const;
  [[nodiscard]] virtual bool altScreen() const = 0;
  [[nodiscard]] virtual bool cursorVisible() const = 0;
  // Every byte the program wrote so far.
  [[nodiscard]] virtual const std::string& output() const = 0;

  // The first row whose text contains `text`, or -1.
  [[nodiscard]] int findRow(std::string_view text, int fromRow = 0) const;
  [[nodiscard]] bool contains(std::string_view text) const { return findRow(text) >= 0; }
  // The column (in cells) where `text` starts on `row`, or -1.
  [[nodiscard]] int findCol(int row, std::string_view text) const;
  // Whole screen with row numbers, modes, and the tail of the raw output.
  [[nodiscard]] std::string dump() const;
  // Every cell's character and look, for the legend form of expectScreen.
  [[nodiscard]] std::vector<test_support::StyledLine> styledLines() const;
};

// The screen's rows are `expected` (trailing blanks aside; rows past the end
// of `expected` blank), and every cell has the style its letter in `styles`
// names in `legend` (see expect_screen.hpp).
::testing::AssertionResult expectScreen(const Screen& screen, const std::vector<std::string>& expected,
                                        const std::vector<std::string>& styles = {},
                                        const std::map<char, test_support::CellStyle>& legend = {});

// Bytes a terminal sends for keys.
namespace keys {
inline constexpr std::string_view up = "\x1b[A";
inline constexpr std::string_view down = "\x1b[B";
inline constexpr std::string_view right = "\x1b[C";
inline constexpr std::string_view left = "\x1b[D";
inline constexpr std::string_view enter = "\r";
inline constexpr std::string_view esc = "\x1b";
inline constexpr std::string_view backspace = "\x7f";
inline constexpr std::string_view tab = "\t";
// ctrl('c') -> "\x03"
std::string ctrl(char letter);
// alt("x") -> "\x1bx"
std::string alt(std::string_view key);
}  // namespace keys

// The raw bytes with escapes and control characters made visible ("\x1b["),
// a new line after each \n.
inline std::string visible(std::string_view bytes) {
  return vantor::test_support::visible(bytes, {.breakAfterNewline = true});
}

// A program on a pseudo-terminal. The harness keeps the slave side open for
// the whole session so the terminal mode can be compared after the program
// ends and no output is lost.
class Session final : public Screen {
 public:
  explicit Session(Options options);
  ~Session() override;  // kills the program if it is still running
  Session(const Session&) = delete;
  Session& operator=(const Session&) = delete;

  void send(std::string_view bytes);
  // pipeStdin only: bytes to the program's standard input, and its end.
  void writeStdin(std::string_view bytes);
  void closeStdin();
  // captureStdout only: what the program wrote to its standard output so far
  // (all of it once waitForExit() succeeded).
  [[nodiscard]] const std::string& stdoutBytes();
  // Closes the terminal's end of the pseudo-terminal, as closing a window
  // does: the program's terminal hangs up. Nothing more can be sent or
  // read; the screen keeps what it showed.
  void hangUp();
  // jobControl only: waits until the program has stopped, the shell having
  // taken the terminal back; then "fg": the terminal given back to the
  // program's group, and SIGCONT.
  ::testing::AssertionResult waitForStop(std::chrono::milliseconds limit = 10s);
  void resumeJob();
  // Sets the pseudo-terminal's window size (the program gets SIGWINCH) and
  // the emulated screen's.
  void resize(int rows, int cols);
  // Sets the pseudo-terminal's window size alone (the program gets
  // SIGWINCH): the emulated screen keeps its size, so a program can be told
  // of a window far larger than a test could emulate.
  void setWindowSize(int rows, int cols);
  void signal(int sig);
  // What the program wrote that the terminal has not read yet (a terminal
  // that stops reading: only waitFor* and the calls that say so read).
  [[nodiscard]] std::size_t unread() const;
  // Waits for the program to end without reading anything it writes, as a
  // terminal that stopped reading; what it wrote stays unread.
  ::testing::AssertionResult waitForExitUnread(std::chrono::milliseconds limit = 10s);

  // Re-checks `pred` as output arrives until it holds or `limit` runs out.
  // On failure the message names `what` and holds the whole screen.
  ::testing::AssertionResult waitFor(std::string_view what, const ScreenPredicate& pred,
                                     std::chrono::milliseconds limit = 10s);
  ::testing::AssertionResult waitForText(std::string_view text, std::chrono::milliseconds limit = 10s);
  ::testing::AssertionResult waitForNoText(std::string_view text, std::chrono::milliseconds limit = 10s);
  // Waits for the program to end, reading its output meanwhile.
  ::testing::AssertionResult waitForExit(std::chrono::milliseconds limit = 10s);
  [[nodiscard]] std::optional<ExitStatus> exitStatus() const { return exit_; }

  // After the program ended: the terminal mode equals the one before it
  // started, the alternate screen is left and the cursor visible.
  ::testing::AssertionResult terminalRestored() const;
  [[nodiscard]] const termios& modeBefore() const { return before_; }
  [[nodiscard]] termios currentMode() const;

  // The program's process (under jobControl, not the shell's).
  [[nodiscard]] pid_t pid() const { return programPid_; }

  // Screen
  [[nodiscard]] int rows() const override;
  [[nodiscard]] int cols() const override;
  [[nodiscard]] Cell cell(int row, int col) const override;
  [[nodiscard]] std::string line(int row) const override;
  [[nodiscard]] bool altScreen() const override;
  [[nodiscard]] bool cursorVisible() const override;
  [[nodiscard]] const std::string& output() const override { return output_; }

  // The queries the program wrote so far, in order ("OSC 11", "OSC 10", "CPR").
  [[nodiscard]] const std::vector<std::string>& queries() const { return queries_; }

 private:
  struct Terminal;
  // Reads what is available within `limit`; false when nothing came.
  bool pump(std::chrono::milliseconds limit);
  // Takes what the standard output pipe holds; true when it reached its end.
  bool drainStdout();
  void take(const char* data, std::size_t size);
  void reap(bool block);

  Options options_;
  std::unique_ptr<test_support::PseudoTerminal> pty_;  // owns both ends
  int master_ = -1;
  int slave_ = -1;
  pid_t pid_ = -1;         // the process waited for: the program, or the job-control shell
  pid_t programPid_ = -1;  // the process signals go to
  int jobEvents_ = -1;     // jobControl: the shell says "stopped" here ('s')
  int jobCommands_ = -1;   // jobControl: "fg" ('f') goes to the shell here
  int stdinWriter_ = -1;   // pipeStdin: the program's standard input
  int stdoutReader_ = -1;  // captureStdout: the program's standard output
  std::string stdout_;
  termios before_{};
  std::optional<ExitStatus> exit_;
  std::string output_;
  std::size_t scanned_ = 0;
  std::vector<std::string> queries_;
  bool cursorVisible_ = true;
  std::unique_ptr<Terminal> term_;
};

// A run without any controlling terminal: a new session that never acquires
// one, standard input from /dev/null, standard output and error to pipes.
struct DetachedRun {
  std::string out;
  std::string err;
  std::optional<ExitStatus> status;  // nullopt: it did not end within the limit (it was killed)
};
DetachedRun runDetached(const Options& options, std::chrono::milliseconds limit = 10s);

// The environment a session starts with (defaults with `extra` applied), as
// NAME=VALUE texts.
std::vector<std::string> buildEnvironment(const std::vector<EnvVar>& extra);

}  // namespace vantor::screen
