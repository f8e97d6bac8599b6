/*
 * Runs a program on a pseudo-terminal and plays the terminal for it. The constructor forks the
 * program onto the slave end; pump() reads what it draws from the master and hands it to take(),
 * which feeds libvterm, answers the program's queries and follows the cursor's visibility. The
 * wait functions mostly alternate pump() and reap() until a condition holds, the program ends or a
 * deadline passes. Nothing runs in the background, so output is taken in only while some call
 * pumps. runDetached() shares the fork helpers but uses pipes and no terminal.
 */
#include "screen_session.hpp"

#include <fcntl.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/select.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <sstream>
#include <stdexcept>
#include <thread>

#include <vterm.h>

// NOLINTNEXTLINE(readability-redundant-declaration): macOS declares none in unistd.h
extern char** environ;

namespace vantor::screen {

namespace {

using Clock = std::chrono::steady_clock;

// Prints the text of errno, so it has to be called before anything else can change it. It aborts
// the whole test process instead of failing one test.
[[noreturn]] void fail(const std::string& what) {
  (void)std::fprintf(stderr, "screen harness: %s: %s\n", what.c_str(), std::strerror(errno));
  std::abort();
}

int hexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// Picks the length by range and puts six bits in each continuation byte: U+00E9 gives 0xC0 | 3 and
// 0x80 | 0x29, the bytes C3 A9.
void appendUtf8(std::string& out, std::uint32_t cp) {
  if (cp < 0x80) {
    out += static_cast<char>(cp);
  } else if (cp < 0x800) {
    out += static_cast<char>(0xC0 | (cp >> 6));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else if (cp < 0x10000) {
    out += static_cast<char>(0xE0 | (cp >> 12));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (cp >> 18));
    out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  }
}

// A deadline that has passed gives zero, not a negative time, and so does less than a millisecond
// left, as the cast cuts off fractions. Callers take zero as the end of the wait.
std::chrono::milliseconds remaining(Clock::time_point deadline) {
  const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
  return left.count() > 0 ? left : std::chrono::milliseconds(0);
}

// A death by signal leaves `exited` as it was, which is how describe() tells the two endings
// apart.
ExitStatus decodeStatus(int status) {
  ExitStatus s;
  if (WIFEXITED(status)) {
    s.exited = true;
    s.code = WEXITSTATUS(status);
  } else if (WIFSIGNALED(status)) {
    s.signal = WTERMSIG(status);
  }
  return s;
}

// argv and envp arrays built before fork, so the child only calls
// async-signal-safe functions.
struct ExecArgs {
  // The pointers in argv and envp point into these strings. Both string vectors must therefore be
  // complete before the first pointer is taken, and neither may change or move until execve() has
  // run.
  std::vector<std::string> argvStrings;
  std::vector<std::string> envStrings;
  std::vector<char*> argv;
  std::vector<char*> envp;
  explicit ExecArgs(const Options& options) {
    // execve() does not search PATH, so the program has to be given as a path; the same string
    // becomes its argv[0].
    argvStrings.push_back(options.program);
    for (const auto& a : options.args) argvStrings.push_back(a);
    envStrings = buildEnvironment(options.env);
    for (auto& s : argvStrings) argv.push_back(s.data());
    argv.push_back(nullptr);
    for (auto& s : envStrings) envp.push_back(s.data());
    envp.push_back(nullptr);
  }
};

// The signal mask and ignored signals survive execve(). Without this reset the program would
// inherit those of the test process, such as the SIGPIPE that a Session with pipeStdin ignores.
// Signals the options want ignored are set after it.
void resetSignalsInChild() {
  sigset_t none;
  sigemptyset(&none);
  sigprocmask(SIG_SETMASK, &none, nullptr);
  struct sigaction dfl {};
  dfl.sa_handler = SIG_DFL;
  sigemptyset(&dfl.sa_mask);
  for (int sig : {SIGINT, SIGTERM, SIGQUIT, SIGHUP, SIGPIPE, SIGWINCH, SIGCHLD, SIGTSTP, SIGTTIN, SIGTTOU})
    sigaction(sig, &dfl, nullptr);
}

// Keeps stray pipe ends out of the programs that are executed, where a copy of a write end would
// hold off the end of file. dup2() does not pass the flag on, so the ends placed on 0 to 2 stay
// open.
void setCloexec(int fd) {
  const int flags = fcntl(fd, F_GETFD);
  if (flags < 0 || fcntl(fd, F_SETFD, flags | FD_CLOEXEC) < 0) fail("fcntl FD_CLOEXEC");
}

// The read loops rely on EAGAIN to learn that nothing more is there for now, and the write loops
// to learn that they must pump first.
void setNonBlocking(int fd) {
  const int flags = fcntl(fd, F_GETFL);
  if (flags < 0 || fcntl(fd, F_SETFL, flags | O_NONBLOCK) < 0) fail("fcntl O_NONBLOCK");
}

// The job-control shell, in the forked child that leads the session: runs
// the program in a group of its own in the terminal's foreground, tells the
// test its pid, takes the terminal back when it stops (writing 's') and
// gives it back on 'f', and ends as the program ended. Only async-signal-safe
// calls.
[[noreturn]] void runJobShell(const ExecArgs& exec, const std::vector<int>& ignored, int events,
                              int commands) {
  const pid_t program = fork();
  if (program < 0) _exit(126);
  if (program == 0) {
    setpgid(0, 0);
    (void)signal(SIGTTOU, SIG_IGN);
    // A background group that calls tcsetpgrp() is sent SIGTTOU, which by default stops it, so the
    // signal is ignored around this call. The default is put back because an ignored signal would
    // stay ignored in the program.
    tcsetpgrp(STDIN_FILENO, getpgrp());
    (void)signal(SIGTTOU, SIG_DFL);
    // Comes after SIGTTOU was set back to its default, so that a SIGTTOU in this list stays
    // ignored.
    for (const int sig : ignored) (void)signal(sig, SIG_IGN);
    execve(exec.argv[0], exec.argv.data(), exec.envp.data());
    // 127 stands for a failed execve() and 126 for a failed step of the set-up, in the manner of
    // shells.
    _exit(127);
  }
  // The child makes the same call, because either process may run first after fork(); whichever
  // comes first, the group exists before the shell hands it the terminal.
  setpgid(program, program);
  (void)signal(SIGTTOU, SIG_IGN);  // the shell moves the terminal between groups
  tcsetpgrp(STDIN_FILENO, program);
  // The pid goes out before any 's', so the constructor can read exactly one pid_t and leave
  // single event bytes for waitForStop().
  if (write(events, &program, sizeof program) != static_cast<ssize_t>(sizeof program)) _exit(126);
  for (;;) {
    int status = 0;
    // WUNTRACED makes waitpid() return for a stop too; otherwise the shell would sleep through it
    // and no 's' would be written.
    if (waitpid(program, &status, WUNTRACED) < 0) {
      if (errno == EINTR) continue;
      _exit(126);
    }
    if (WIFSTOPPED(status)) {
      // The terminal is taken back before 's' is written, so that it already belongs to the shell
      // when waitForStop() returns. The read then blocks until resumeJob() writes a byte.
      tcsetpgrp(STDIN_FILENO, getpgrp());
      const char stopped = 's';
      char command = 0;
      if (write(events, &stopped, 1) != 1 || read(commands, &command, 1) != 1) _exit(125);
      // The terminal is handed over before SIGCONT: a program continued in the background could be
      // stopped again as soon as it read from the terminal or set its mode. The negative pid
      // continues the whole group.
      tcsetpgrp(STDIN_FILENO, program);
      kill(-program, SIGCONT);
      continue;
    }
    if (WIFEXITED(status)) _exit(WEXITSTATUS(status));
    // Died of a signal: so does the shell, for the test to see.
    const int sig = WTERMSIG(status);
    (void)signal(sig, SIG_DFL);
    // A blocked signal would merely stay pending after kill(), so it is unblocked first. If the
    // signal does not end the shell, the exit status still names it, for example 128 + 15 = 143
    // for SIGTERM.
    sigset_t only;
    sigemptyset(&only);
    sigaddset(&only, sig);
    sigprocmask(SIG_UNBLOCK, &only, nullptr);
    kill(getpid(), sig);
    _exit(128 + sig);
  }
}

struct FlagName {
  tcflag_t flag;
  const char* name;
};

// Compares the whole words first, so a changed bit that has no entry in `names` still shows up in
// the hex values. With 0x5 before and 0x1 after, the name listed for 0x4 is reported as now off.
std::string flagDiff(const char* field, tcflag_t before, tcflag_t after, const std::vector<FlagName>& names) {
  if (before == after) return {};
  std::ostringstream out;
  out << field << " differs (before 0x" << std::hex << before << ", after 0x" << after << std::dec << ")";
  for (const auto& n : names) {
    if ((before & n.flag) != (after & n.flag))
      out << " " << n.name << (after & n.flag ? " now on" : " now off");
  }
  out << "\n";
  return out.str();
}

// `a` is the mode before and `b` the mode after. An empty result means that no difference was
// found, which terminalRestored() relies on.
std::string describeModeDifference(const termios& a, const termios& b) {
  std::string out;
  out += flagDiff("c_iflag", a.c_iflag, b.c_iflag,
                  {{ICRNL, "ICRNL"},
                   {IXON, "IXON"},
                   {BRKINT, "BRKINT"},
                   {INPCK, "INPCK"},
                   {ISTRIP, "ISTRIP"},
                   {INLCR, "INLCR"},
                   {IGNCR, "IGNCR"},
                   {IXOFF, "IXOFF"}});
  out += flagDiff("c_oflag", a.c_oflag, b.c_oflag, {{OPOST, "OPOST"}, {ONLCR, "ONLCR"}});
  out += flagDiff("c_cflag", a.c_cflag, b.c_cflag, {{CSIZE, "CSIZE"}, {PARENB, "PARENB"}, {CREAD, "CREAD"}});
  out += flagDiff("c_lflag", a.c_lflag, b.c_lflag,
                  {{ECHO, "ECHO"},
                   {ECHONL, "ECHONL"},
                   {ICANON, "ICANON"},
                   {ISIG, "ISIG"},
                   {IEXTEN, "IEXTEN"},
                   {ECHOE, "ECHOE"},
                   {ECHOK, "ECHOK"}});
  for (std::size_t k = 0; k < NCCS; ++k) {
    if (a.c_cc[k] != b.c_cc[k])
      out += "c_cc[" + std::to_string(k) + "] " + std::to_string(a.c_cc[k]) + " -> " +
             std::to_string(b.c_cc[k]) + "\n";
  }
  if (cfgetispeed(&a) != cfgetispeed(&b) || cfgetospeed(&a) != cfgetospeed(&b)) out += "speed differs\n";
  return out;
}

}  // namespace

// ---- small helpers -------------------------------------------------------

Rgb rgbFromHex(std::string_view hex) {
  // The '#' may be left out, and digits may be of either case: "#25A065" and "25a065" both give
  // 37, 160, 101. Anything but six hex digits, the three-digit short form included, aborts the
  // process.
  if (!hex.empty() && hex.front() == '#') hex.remove_prefix(1);
  if (hex.size() != 6) {
    (void)std::fprintf(stderr, "screen harness: bad colour '%.*s'\n", static_cast<int>(hex.size()),
                       hex.data());
    std::abort();
  }
  std::array<int, 6> d{};
  for (std::size_t k = 0; k < 6; ++k) {
    d[k] = hexDigit(hex[k]);
    if (d[k] < 0) {
      (void)std::fprintf(stderr, "screen harness: bad colour '%.*s'\n", static_cast<int>(hex.size()),
                         hex.data());
      std::abort();
    }
  }
  return Rgb{static_cast<std::uint8_t>(d[0] * 16 + d[1]), static_cast<std::uint8_t>(d[2] * 16 + d[3]),
             static_cast<std::uint8_t>(d[4] * 16 + d[5])};
}

std::string toHex(Rgb c) {
  // Room for '#', six digits and the closing null.
  char buf[8];
  (void)std::snprintf(buf, sizeof buf, "#%02x%02x%02x", c.r, c.g, c.b);
  return buf;
}

std::string CellColour::describe() const {
  switch (kind) {
    case Kind::terminalDefault:
      return "default";
    case Kind::palette:
      return "palette " + std::to_string(index) + " (" + toHex(rgb) + ")";
    case Kind::trueColour:
      return toHex(rgb);
  }
  return "?";
}

std::string Cell::describe() const {
  std::string out = "'" + text + "' fg " + fg.describe() + " bg " + bg.describe();
  if (bold) out += " bold";
  if (underline) out += " underline";
  if (reverse) out += " reverse";
  return out;
}

std::string ExitStatus::describe() const {
  if (exited) return "exit status " + std::to_string(code);
  return "killed by signal " + std::to_string(signal);
}

// Ctrl keeps the low five bits of the character: 'c' becomes 'C', 0x43, and then 0x03, while '['
// gives 0x1B, which is ESC.
std::string keys::ctrl(char letter) {
  const char upper = (letter >= 'a' && letter <= 'z') ? static_cast<char>(letter - 'a' + 'A') : letter;
  return std::string(1, static_cast<char>(upper & 0x1F));
}

// Terminals commonly send Alt as an ESC in front of the key's own bytes.
std::string keys::alt(std::string_view key) { return "\x1b" + std::string(key); }

// Builds the environment from three layers: fixed terminal settings, a few variables inherited
// when they are set, then the test's own. Other variables of the test process do not reach the
// program, so its TERM or LANG cannot change a result.
std::vector<std::string> buildEnvironment(const std::vector<EnvVar>& extra) {
  std::vector<std::pair<std::string, std::string>> vars = {
      {"TERM", "xterm-256color"}, {"COLORTERM", "truecolor"}, {"LANG", "C.UTF-8"}};
  for (const char* inherited :
       {"PATH", "HOME", "ASAN_OPTIONS", "UBSAN_OPTIONS", "TSAN_OPTIONS", "LSAN_OPTIONS"}) {
    if (const char* v = std::getenv(inherited)) vars.emplace_back(inherited, v);
  }
  for (const auto& e : extra) {
    // Erasing first serves both uses of an entry: one with a value replaces the variable, one
    // without a value removes it. If a name occurs twice in `extra`, the last entry counts.
    std::erase_if(vars, [&](const auto& v) { return v.first == e.name; });
    if (e.value) vars.emplace_back(e.name, *e.value);
  }
  std::vector<std::string> out;
  out.reserve(vars.size());
  for (const auto& [name, value] : vars) out.push_back(std::string(name).append("=").append(value));
  return out;
}

// ---- Screen --------------------------------------------------------------

std::vector<std::string> Screen::lines() const {
  std::vector<std::string> out;
  for (int r = 0; r < rows(); ++r) out.push_back(line(r));
  return out;
}

// Looks within single rows and gives -1 when none matches. Session::line() cuts trailing blanks,
// so text that ends in blanks is not found at the end of a row.
int Screen::findRow(std::string_view text, int fromRow) const {
  for (int r = fromRow; r < rows(); ++r) {
    if (line(r).find(text) != std::string::npos) return r;
  }
  return -1;
}

int Screen::findCol(int row, std::string_view text) const {
  // Column by column, so wide and multi-byte characters count in cells.
  std::vector<std::pair<int, std::string>> cells;
  // A wide character is listed once, under its first column. A width of zero still moves on by one
  // column, or the loop would not end.
  for (int c = 0; c < cols();) {
    const Cell cell = this->cell(row, c);
    cells.emplace_back(c, cell.text);
    c += cell.width > 0 ? cell.width : 1;
  }
  // Joins just enough cells from each start to cover `text`, so a match has to begin at a cell's
  // first byte. After two wide characters of three bytes each, an "x" is found at column 4, not at
  // byte 6. Empty text matches at column 0.
  for (std::size_t start = 0; start < cells.size(); ++start) {
    std::string joined;
    for (std::size_t k = start; k < cells.size() && joined.size() < text.size(); ++k)
      joined += cells[k].second;
    if (joined.compare(0, text.size(), text) == 0) return cells[start].first;
  }
  return -1;
}

std::string Screen::dump() const {
  std::ostringstream out;
  out << "screen " << cols() << "x" << rows() << ", alternate screen " << (altScreen() ? "on" : "off")
      << ", cursor " << (cursorVisible() ? "visible" : "hidden") << "\n";
  const std::string rule(static_cast<std::size_t>(cols()), '-');
  out << "   +" << rule << "+\n";
  for (int r = 0; r < rows(); ++r) {
    std::string l = line(r);
    char num[16];
    (void)std::snprintf(num, sizeof num, "%2d ", r);
    out << num << "|" << l << "\n";
  }
  out << "   +" << rule << "+\n";
  const std::string& raw = output();
  constexpr std::size_t tail = 2000;
  // The cut is made by bytes, so the tail may begin in the middle of an escape sequence or of a
  // character.
  const std::size_t from = raw.size() > tail ? raw.size() - tail : 0;
  out << "raw output (" << raw.size() << " bytes"
      << (from > 0 ? ", last " + std::to_string(tail) : std::string()) << "):\n"
      << visible(std::string_view(raw).substr(from)) << "\n";
  return out.str();
}

std::vector<test_support::StyledLine> Screen::styledLines() const {
  // Writes a colour the way CellStyle spells it: empty for the terminal's default, the number for
  // a palette entry, "#rrggbb" otherwise.
  const auto colour = [](const CellColour& c) {
    switch (c.kind) {
      case CellColour::Kind::terminalDefault:
        return std::string();
      case CellColour::Kind::palette:
        return std::to_string(c.index);
      case CellColour::Kind::trueColour:
        return toHex(c.rgb);
    }
    return std::string();
  };
  std::vector<test_support::StyledLine> out(static_cast<std::size_t>(rows()));
  for (int r = 0; r < rows(); ++r) {
    for (int c = 0; c < cols(); ++c) {
      const Cell cell = this->cell(r, c);
      // Bold, underline and reverse are carried over; the other attributes of CellStyle keep their
      // default of false. There is one entry for each column, so an index into the line is a
      // column.
      test_support::CellStyle style = test_support::colours(colour(cell.fg), colour(cell.bg));
      style.bold = cell.bold;
      style.underline = cell.underline;
      style.reverse = cell.reverse;
      out[static_cast<std::size_t>(r)].push_back({cell.text, style});
    }
  }
  return out;
}

::testing::AssertionResult expectScreen(const Screen& screen, const std::vector<std::string>& expected,
                                        const std::vector<std::string>& styles,
                                        const std::map<char, test_support::CellStyle>& legend) {
  // Goes by the rows of the screen, so rows past the end of `expected` have to be blank.
  for (int r = 0; r < screen.rows(); ++r) {
    const auto row = static_cast<std::size_t>(r);
    std::string want = row < expected.size() ? expected[row] : std::string();
    // Session::line() has no trailing blanks, so the expected row loses its own. For a row of
    // blanks the search gives npos, and npos + 1 wraps to 0, which erases the whole row.
    want.erase(want.find_last_not_of(' ') + 1);
    if (screen.line(r) != want) {
      return ::testing::AssertionFailure()
             << "row " << r << " is\n  \"" << screen.line(r) << "\"\nnot\n  \"" << want << "\"\n"
             << screen.dump();
    }
  }
  if (auto looks = test_support::expectStyles(screen.styledLines(), styles, legend); !looks) {
    return looks << "\n" << screen.dump();
  }
  return ::testing::AssertionSuccess();
}

// ---- Session -------------------------------------------------------------

struct Session::Terminal {
  // Owned here and freed in the destructor. It is declared before `screen` because that one is
  // obtained from it and belongs to it.
  VTerm* vt = nullptr;
  VTermScreen* screen = nullptr;
  // Follows the emulator's alternate screen property through the callback set in the constructor.
  bool alt = false;

  Terminal(int rows, int cols, Rgb fg, Rgb bg) : vt(vterm_new(rows, cols)), screen(vterm_obtain_screen(vt)) {
    vterm_set_utf8(vt, 1);
    vterm_output_set_callback(
        vt, [](const char*, size_t, void*) {}, nullptr);  // replies are the harness's business
    // With these as the defaults, a cell without colours of its own still converts to the Rgb
    // values given in the options.
    VTermColor dfg;
    VTermColor dbg;
    vterm_color_rgb(&dfg, fg.r, fg.g, fg.b);
    vterm_color_rgb(&dbg, bg.r, bg.g, bg.b);
    vterm_state_set_default_colors(vterm_obtain_state(vt), &dfg, &dbg);
    // Static because libvterm keeps the pointer and not a copy of the table. It also keeps `this`
    // as the user pointer, so a Terminal must stay at its address, and copying is deleted.
    static const VTermScreenCallbacks callbacks = [] {
      VTermScreenCallbacks cb{};
      cb.settermprop = [](VTermProp prop, VTermValue* val, void* user) -> int {
        auto* self = static_cast<Terminal*>(user);
        if (prop == VTERM_PROP_ALTSCREEN) self->alt = val->boolean != 0;
        return 1;
      };
      return cb;
    }();
    vterm_screen_set_callbacks(screen, &callbacks, this);
    // Without this call libvterm has no second buffer, and a program's switch to the alternate
    // screen would change nothing.
    vterm_screen_enable_altscreen(screen, 1);
    vterm_screen_reset(screen, 1);
  }
  ~Terminal() { vterm_free(vt); }
  Terminal(const Terminal&) = delete;
  Terminal& operator=(const Terminal&) = delete;

  CellColour colour(const VTermColor& c, bool foreground) const {
    CellColour out;
    // The conversion overwrites its argument with plain RGB and drops the marks for default and
    // palette colours. It therefore works on a copy, and the kind is read from `c`.
    VTermColor copy = c;
    vterm_screen_convert_color_to_rgb(screen, &copy);
    out.rgb = Rgb{copy.rgb.red, copy.rgb.green, copy.rgb.blue};
    if (foreground ? VTERM_COLOR_IS_DEFAULT_FG(&c) : VTERM_COLOR_IS_DEFAULT_BG(&c)) {
      out.kind = CellColour::Kind::terminalDefault;
    } else if (VTERM_COLOR_IS_INDEXED(&c)) {
      out.kind = CellColour::Kind::palette;
      out.index = c.indexed.idx;
    } else {
      out.kind = CellColour::Kind::trueColour;
    }
    return out;
  }
};

// Prepares whatever needs memory, such as the emulator, the argument strings and the slave's name,
// before fork(), since the child must not allocate. After the fork the parent closes the child's
// pipe ends, keeps its own and makes the ones it polls in loops non-blocking.
Session::Session(Options options)
    : options_(std::move(options)),
      pty_(std::make_unique<test_support::PseudoTerminal>(test_support::PseudoTerminalOptions{
          .rows = options_.rows, .columns = options_.cols, .outputProcessing = true})),
      master_(pty_->master()),
      slave_(pty_->slave()) {
  const std::string slaveName = pty_->slaveName();
  // Read before the program exists, so this is the untouched mode that terminalRestored() compares
  // with.
  before_ = pty_->mode();

  term_ = std::make_unique<Terminal>(options_.rows, options_.cols, options_.foreground, options_.background);

  ExecArgs exec(options_);
  const std::vector<int> ignored = options_.ignoredSignals;
  std::array<int, 2> events{-1, -1};
  std::array<int, 2> commands{-1, -1};
  if (options_.jobControl) {
    // `events` runs from the job shell to the test, `commands` from the test to the shell.
    if (pipe(events.data()) != 0 || pipe(commands.data()) != 0) fail("pipe");
    for (const int fd : {events[0], events[1], commands[0], commands[1]}) setCloexec(fd);
  }
  std::array<int, 2> input{-1, -1};
  std::array<int, 2> output{-1, -1};
  if (options_.pipeStdin) {
    // A write to a program that has gone must fail, not end the test.
    static const bool pipeSignalIgnored = [] { return ::signal(SIGPIPE, SIG_IGN) != SIG_ERR; }();
    if (!pipeSignalIgnored || pipe(input.data()) != 0) fail("pipe");
  }
  if (options_.captureStdout && pipe(output.data()) != 0) fail("pipe");
  for (const int fd : {input[0], input[1], output[0], output[1]}) {
    if (fd >= 0) setCloexec(fd);
  }
  pid_ = fork();
  if (pid_ < 0) fail("fork");
  if (pid_ == 0) {
    // Only async-signal-safe calls from here on.
    resetSignalsInChild();
    // Makes the child a session leader without a controlling terminal, which TIOCSCTTY below
    // requires. With the slave as controlling terminal, /dev/tty opens it and Ctrl+C typed at the
    // master becomes a signal.
    if (setsid() < 0) _exit(126);
    const int fd = open(slaveName.c_str(), O_RDWR);
    if (fd < 0) _exit(126);
    if (ioctl(fd, TIOCSCTTY, 0) != 0) _exit(126);
    for (int target = 0; target < 3; ++target) {
      if (dup2(fd, target) < 0) _exit(126);
    }
    // If open() itself returned 0, 1 or 2, the descriptor is one of the three standard ones and
    // has to stay open.
    if (fd > 2) close(fd);
    // The pipes replace the terminal after it was put on all three descriptors, so standard error
    // and any stream without a pipe stay on the terminal.
    if (input[0] >= 0 && dup2(input[0], STDIN_FILENO) < 0) _exit(126);
    if (output[1] >= 0 && dup2(output[1], STDOUT_FILENO) < 0) _exit(126);
    if (!options_.jobControl) {
      for (const int sig : ignored) (void)::signal(sig, SIG_IGN);
      execve(exec.argv[0], exec.argv.data(), exec.envp.data());
      _exit(127);
    }
    runJobShell(exec, ignored, events[1], commands[0]);
  }
  if (options_.jobControl) {
    // The parent's copy of this write end has to go: the end of file on jobEvents_ is how the
    // constructor and waitForStop() notice that the shell has ended.
    close(events[1]);
    close(commands[0]);
    jobEvents_ = events[0];
    jobCommands_ = commands[1];
    pid_t program = -1;
    // Blocks until the shell has forked the program. From here on pid_ is the shell, which reap()
    // waits for, and programPid_ the program, which signals are sent to; without job control they
    // are the same process.
    if (read(jobEvents_, &program, sizeof program) != static_cast<ssize_t>(sizeof program)) fail("job shell");
    programPid_ = program;
  } else {
    programPid_ = pid_;
  }
  // Left open here, the write end would keep drainStdout() from reaching the end of file, and the
  // read end would keep writeStdin() from getting EPIPE once the program has gone.
  for (const int fd : {input[0], output[1]}) {
    if (fd >= 0) close(fd);
  }
  stdinWriter_ = input[1];
  stdoutReader_ = output[0];
  if (stdinWriter_ >= 0) setNonBlocking(stdinWriter_);
  if (stdoutReader_ >= 0) setNonBlocking(stdoutReader_);
  setNonBlocking(master_);
}

Session::~Session() {
  if (pid_ > 0 && !exit_) {
    // Under job control the program is a grandchild, and killing the shell alone would leave it
    // running.
    if (programPid_ != pid_) kill(programPid_, SIGKILL);
    kill(pid_, SIGKILL);
    // A blocking wait, which SIGKILL keeps short, so that no zombie is left behind.
    reap(true);
  }
  for (const int fd : {jobEvents_, jobCommands_, stdinWriter_, stdoutReader_}) {
    if (fd >= 0) close(fd);
  }
}

void Session::writeStdin(std::string_view bytes) {
  if (stdinWriter_ < 0) fail("writeStdin without pipeStdin, or after closeStdin");
  // Goes on until the pipe has accepted all the bytes or has lost its reader. A short write just
  // advances the view.
  while (!bytes.empty()) {
    const ssize_t n = write(stdinWriter_, bytes.data(), bytes.size());
    if (n > 0) {
      bytes.remove_prefix(static_cast<std::size_t>(n));
      continue;
    }
    if (n < 0 && errno == EPIPE) return;  // the program has gone: what it did not read is lost
    if (n < 0 && errno != EAGAIN && errno != EINTR) fail("write to standard input");
    // The pipe is full: keep reading the screen so the program can go on.
    pump(std::chrono::milliseconds(10));
  }
}

// The program reads the end of file once it has used up what the pipe still holds. The -1 makes a
// second call do nothing and keeps the destructor from closing the number again.
void Session::closeStdin() {
  if (stdinWriter_ >= 0) close(stdinWriter_);
  stdinWriter_ = -1;
}

// True means that the end was reached or that there is no pipe; false means there may be more
// later. waitForExit() repeats the call on false.
bool Session::drainStdout() {
  if (stdoutReader_ < 0) return true;
  std::array<char, 65536> buf{};
  for (;;) {
    const ssize_t n = read(stdoutReader_, buf.data(), buf.size());
    if (n > 0) {
      stdout_.append(buf.data(), static_cast<std::size_t>(n));
      continue;
    }
    if (n < 0 && errno == EINTR) continue;
    return n == 0;
  }
}

// Gives a reference to the buffer that later pumping appends to, so a caller comparing two moments
// has to copy it.
const std::string& Session::stdoutBytes() {
  drainStdout();
  return stdout_;
}

void Session::send(std::string_view bytes) {
  // After hangUp() master_ is -1 and the bytes are dropped.
  while (master_ >= 0 && !bytes.empty()) {
    const ssize_t n = write(master_, bytes.data(), bytes.size());
    if (n > 0) {
      bytes.remove_prefix(static_cast<std::size_t>(n));
      continue;
    }
    if (n < 0 && errno != EAGAIN && errno != EINTR) fail("write to pseudo-terminal");
    // The input queue is full: keep reading output so the program can go on.
    pump(std::chrono::milliseconds(10));
  }
}

void Session::resize(int rows, int cols) {
  // Take in what was drawn at the old size first.
  while (pump(std::chrono::milliseconds(0))) {
  }
  // The program may redraw as soon as it learns the new size, but nothing is read until the next
  // pump. By then the emulator has the new size too.
  pty_->setSize(cols, rows);
  vterm_set_size(term_->vt, rows, cols);
}

// Changes what the program is told and leaves the emulator alone, so rows() and cols() keep their
// old values, unlike after resize().
void Session::setWindowSize(int rows, int cols) { pty_->setSize(cols, rows); }

// Counts what waits at the master and has not been pumped yet; zero after hangUp() or when the
// count cannot be had.
std::size_t Session::unread() const {
  int count = 0;
  if (master_ < 0 || ioctl(master_, FIONREAD, &count) != 0) return 0;
  return static_cast<std::size_t>(count);
}

::testing::AssertionResult Session::waitForExitUnread(std::chrono::milliseconds limit) {
  const auto deadline = Clock::now() + limit;
  // Does not pump, so the output stays in the terminal for unread() to count. A program that
  // writes more than the terminal holds blocks, and then the limit is reached.
  for (reap(false); !exit_; reap(false)) {
    if (Clock::now() >= deadline) {
      return ::testing::AssertionFailure() << "the program did not end within " << limit.count() << " ms";
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  return ::testing::AssertionSuccess();
}

void Session::signal(int sig) {
  // Sent to the program alone, not to its group. Once the exit has been collected the pid may
  // belong to another process, hence the test of exit_.
  if (programPid_ > 0 && !exit_) kill(programPid_, sig);
}

void Session::hangUp() {
  while (pump(std::chrono::milliseconds(0))) {
  }
  // Closed after the loop above has drained it, since unread bytes are lost with the master. The
  // -1 that follows tells send(), pump() and unread() that the terminal is gone.
  pty_->closeMaster();
  master_ = -1;
}

::testing::AssertionResult Session::waitForStop(std::chrono::milliseconds limit) {
  if (jobEvents_ < 0) return ::testing::AssertionFailure() << "not run under job control";
  const auto deadline = Clock::now() + limit;
  for (;;) {
    fd_set readable;
    FD_ZERO(&readable);
    FD_SET(jobEvents_, &readable);
    // A zero timeout only looks for an event. The waiting is done by pump() below, so that a
    // program with much to draw is not held up before it can stop.
    timeval none{0, 0};
    if (select(jobEvents_ + 1, &readable, nullptr, nullptr, &none) == 1) {
      char event = 0;
      // When the shell has ended, the pipe is at its end: select() reports it as readable and
      // read() returns 0, which leads to the failure below.
      if (read(jobEvents_, &event, 1) == 1 && event == 's') return ::testing::AssertionSuccess();
      return ::testing::AssertionFailure() << "the program ended instead of stopping\n" << dump();
    }
    const auto left = remaining(deadline);
    if (left.count() == 0) break;
    pump(std::min(left, std::chrono::milliseconds(20)));
  }
  return ::testing::AssertionFailure() << "the program did not stop within " << limit.count() << " ms\n"
                                       << dump();
}

// To be called after waitForStop(): a byte written earlier would wait in the pipe and undo the
// next stop at once. Without job control it does nothing.
void Session::resumeJob() {
  const char command = 'f';
  if (jobCommands_ >= 0 && write(jobCommands_, &command, 1) != 1) fail("job shell");
}

// Waits up to `limit` for the first bytes, then reads on without waiting until the master is
// empty. The result says whether anything came, so callers drain the terminal by repeating it with
// a limit of zero.
bool Session::pump(std::chrono::milliseconds limit) {
  drainStdout();  // a full pipe would hold the program up
  if (master_ < 0) {
    std::this_thread::sleep_for(limit);  // hung up: nothing comes any more
    return false;
  }
  // select(), not poll(): macOS cannot poll() a terminal device.
  fd_set readable;
  FD_ZERO(&readable);
  FD_SET(master_, &readable);
  // select() takes seconds and microseconds: 1500 ms become 1 s and 500000 us.
  timeval wait{static_cast<time_t>(limit.count() / 1000),
               static_cast<suseconds_t>((limit.count() % 1000) * 1000)};
  const int ready = select(master_ + 1, &readable, nullptr, nullptr, &wait);
  if (ready <= 0) return false;
  bool got = false;
  std::array<char, 65536> buf{};
  for (;;) {
    const ssize_t n = read(master_, buf.data(), buf.size());
    if (n > 0) {
      take(buf.data(), static_cast<std::size_t>(n));
      got = true;
      continue;
    }
    if (n < 0 && errno == EINTR) continue;
    break;  // EAGAIN, or EIO once nothing holds the slave side
  }
  return got;
}

void Session::take(const char* data, std::size_t size) {
  // output_ keeps all that was read. At the end of a call the emulator has been fed all of it,
  // while scanned_ may lie further back, at the start of a sequence whose end has not arrived.
  // Hence the two separate positions.
  const std::size_t fedBefore = output_.size();
  output_.append(data, size);
  // Feed the emulator piecewise so a cursor position report gives the
  // position at the moment of the request.
  std::size_t fed = fedBefore;
  auto feedTo = [&](std::size_t end) {
    if (end > fed) {
      vterm_input_write(term_->vt, output_.data() + fed, end - fed);
      fed = end;
    }
  };
  static const std::array<std::pair<std::string_view, std::string_view>, 5> patterns = {{
      {"\x1b]11;?\x1b\\", "OSC 11"},
      {"\x1b]11;?\x07", "OSC 11"},
      {"\x1b]10;?\x1b\\", "OSC 10"},
      {"\x1b]10;?\x07", "OSC 10"},
      {"\x1b[6n", "CPR"},
  }};
  std::string replies;
  std::vector<std::pair<std::size_t, bool>> pendingCursor;  // (end of sequence, visible)
  std::size_t i = scanned_;
  while (i < output_.size()) {
    if (output_[i] != '\x1b') {
      ++i;
      continue;
    }
    const std::string_view rest = std::string_view(output_).substr(i);
    bool partial = false;
    bool matched = false;
    for (const auto& [pattern, kind] : patterns) {
      // A read can end inside a query. If the chunk stops after ESC [ 6, the scan halts at that
      // ESC, and the n of the next chunk completes the match.
      if (rest.size() < pattern.size()) {
        if (pattern.substr(0, rest.size()) == rest) partial = true;
        continue;
      }
      if (rest.substr(0, pattern.size()) != pattern) continue;
      feedTo(i + pattern.size());
      queries_.emplace_back(kind);
      // Replies::answer covers both sorts of query, Replies::silent neither, and a setting other
      // than these two the position alone.
      const bool answerColour = options_.replies == Replies::answer && kind != "CPR";
      const bool answerPosition = options_.replies != Replies::silent && kind == "CPR";
      std::optional<std::string> custom;
      // The options' own function is asked first, and no value from it means the usual answer. Its
      // second argument is the query's place in queries_, counted from 0 over all kinds together.
      if (options_.answer) custom = options_.answer(kind, queries_.size() - 1);
      if (custom) {
        replies += *custom;
      } else if (answerColour) {
        const Rgb c = kind == "OSC 11" ? options_.background : options_.foreground;
        // The reply has four hex digits for a channel, so each byte is written twice: 0x25 becomes
        // 2525, and 0xff the full ffff.
        char reply[64];
        (void)std::snprintf(reply, sizeof reply, "\x1b]%s;rgb:%02x%02x/%02x%02x/%02x%02x\x1b\\",
                            kind == "OSC 11" ? "11" : "10", c.r, c.r, c.g, c.g, c.b, c.b);
        replies += reply;
      } else if (answerPosition) {
        // libvterm counts from 0 and the report from 1, so the top left corner is answered with
        // ESC [1;1R.
        VTermPos pos;
        vterm_state_get_cursorpos(vterm_obtain_state(term_->vt), &pos);
        char reply[32];
        (void)std::snprintf(reply, sizeof reply, "\x1b[%d;%dR", pos.row + 1, pos.col + 1);
        replies += reply;
      }
      i += pattern.size();
      matched = true;
      break;
    }
    if (matched) continue;
    // DEC private modes: the cursor's visibility is taken from ?25h / ?25l
    // as a terminal does. (libvterm also restores it with the cursor saved
    // by ?1049, which real terminals do not.)
    if (rest.size() >= 3 && rest[1] == '[' && rest[2] == '?') {
      std::size_t k = 3;
      while (k < rest.size() && ((rest[k] >= '0' && rest[k] <= '9') || rest[k] == ';')) ++k;
      // Leaves scanned_ at this ESC, so the whole sequence is looked at again when more bytes have
      // come.
      if (k == rest.size()) break;  // incomplete
      if (rest[k] == 'h' || rest[k] == 'l') {
        // One sequence can name several modes, as ESC [?1049;25l does, so the numbers are compared
        // one by one and whole: 2025 is not taken for 25. The stored position lies just past the
        // final letter.
        std::string_view params = rest.substr(3, k - 3);
        while (!params.empty()) {
          const std::size_t semi = params.find(';');
          const std::string_view p = params.substr(0, semi);
          if (p == "25") pendingCursor.emplace_back(i + k + 1, rest[k] == 'h');
          if (semi == std::string_view::npos) break;
          params.remove_prefix(semi + 1);
        }
      }
      i += k + 1;
      continue;
    }
    // A chunk that ends in ESC or ESC [ stops here too, as both begin the position query; this
    // also keeps a ?25 sequence cut at that point from being missed.
    if (partial) break;  // wait for the rest of a possible query
    ++i;
  }
  scanned_ = i;
  // Feed up to each cursor mode change, then apply it, so that libvterm's
  // own idea of the cursor is overridden at the right moment.
  for (const auto& [end, visibleNow] : pendingCursor) {
    feedTo(end);
    cursorVisible_ = visibleNow;
  }
  feedTo(output_.size());
  // Sent last, because send() may pump when the input queue is full and so enter take() again. By
  // now scanned_ and the emulator are up to date with output_.
  if (!replies.empty()) send(replies);
}

void Session::reap(bool block) {
  // A child can be collected just once, so after exit_ is set there is nothing left to wait for.
  if (pid_ <= 0 || exit_) return;
  int status = 0;
  pid_t r = 0;
  do {
    // With WNOHANG the result is 0 while the program still runs, and exit_ stays empty.
    r = waitpid(pid_, &status, block ? 0 : WNOHANG);
  } while (r < 0 && errno == EINTR);
  if (r == pid_) exit_ = decodeStatus(status);
}

::testing::AssertionResult Session::waitFor(std::string_view what, const ScreenPredicate& pred,
                                            std::chrono::milliseconds limit) {
  const auto deadline = Clock::now() + limit;
  for (;;) {
    // Tested before any pumping, so a screen that already satisfies the condition returns at once,
    // even with a limit of zero. Text left over from before a key was sent counts as well.
    if (pred(*this)) return ::testing::AssertionSuccess();
    if (exit_) {
      // The program is gone: take in what it still wrote, then decide.
      while (pump(std::chrono::milliseconds(0))) {
      }
      if (pred(*this)) return ::testing::AssertionSuccess();
      return ::testing::AssertionFailure()
             << "waiting for " << what << ": the program ended (" << exit_->describe() << ") first\n"
             << dump();
    }
    const auto left = remaining(deadline);
    if (left.count() == 0) break;
    // pump() comes back as soon as there is output; the cap of 50 ms makes sure that the end of a
    // silent program is noticed soon.
    pump(std::min(left, std::chrono::milliseconds(50)));
    reap(false);
  }
  return ::testing::AssertionFailure()
         << "waiting for " << what << ": not seen within " << limit.count() << " ms\n"
         << dump();
}

::testing::AssertionResult Session::waitForText(std::string_view text, std::chrono::milliseconds limit) {
  const std::string t(text);
  return waitFor(
      "text \"" + t + "\"", [t](const Screen& s) { return s.contains(t); }, limit);
}

::testing::AssertionResult Session::waitForNoText(std::string_view text, std::chrono::milliseconds limit) {
  // Also met when the text has not been drawn yet, so a test that means "gone again" has to wait
  // for the text first.
  const std::string t(text);
  return waitFor(
      "text \"" + t + "\" to disappear", [t](const Screen& s) { return !s.contains(t); }, limit);
}

::testing::AssertionResult Session::waitForExit(std::chrono::milliseconds limit) {
  const auto deadline = Clock::now() + limit;
  // Pumps while it waits, unlike waitForExitUnread(), so a program blocked on a full terminal can
  // finish. Success says that the program ended, not with which status.
  while (!exit_) {
    const auto left = remaining(deadline);
    if (left.count() == 0) {
      return ::testing::AssertionFailure() << "the program did not end within " << limit.count() << " ms\n"
                                           << dump();
    }
    pump(std::min(left, std::chrono::milliseconds(20)));
    reap(false);
  }
  while (pump(std::chrono::milliseconds(0))) {
  }
  // What the program wrote to its standard output, to the end; a process it
  // left behind could hold the pipe open, so not beyond the limit.
  while (!drainStdout() && Clock::now() < deadline) std::this_thread::sleep_for(std::chrono::milliseconds(5));
  return ::testing::AssertionSuccess();
}

termios Session::currentMode() const {
  termios now{};
  // Both ends describe the same terminal, so one that still answers is enough.
  if (tcgetattr(slave_, &now) != 0 && tcgetattr(master_, &now) != 0) fail("tcgetattr");
  return now;
}

::testing::AssertionResult Session::terminalRestored() const {
  // exit_ is set by reap(), so one of the wait functions has to come first. waitForExit() also
  // takes in the last output, without which the two checks on the screen and the cursor would
  // judge an older state.
  if (!exit_) return ::testing::AssertionFailure() << "the program is still running";
  std::string problems = describeModeDifference(before_, currentMode());
  if (term_->alt) problems += "the alternate screen is still active\n";
  if (!cursorVisible_) problems += "the cursor is still hidden\n";
  if (problems.empty()) return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << "terminal not restored:\n" << problems << dump();
}

int Session::rows() const {
  int r = 0;
  int c = 0;
  vterm_get_size(term_->vt, &r, &c);
  return r;
}

int Session::cols() const {
  int r = 0;
  int c = 0;
  vterm_get_size(term_->vt, &r, &c);
  return c;
}

Cell Session::cell(int row, int col) const {
  VTermScreenCell raw{};
  Cell out;
  // libvterm returns 0 for a position outside the screen, and the caller gets a blank cell.
  if (vterm_screen_get_cell(term_->screen, VTermPos{row, col}, &raw) == 0) {
    out.text = " ";
    return out;
  }
  for (int k = 0; k < VTERM_MAX_CHARS_PER_CELL && raw.chars[k] != 0; ++k) {
    // libvterm marks the second column of a wide character with this value. Such a cell ends up as
    // a blank, which line() steps over by the width of the first one. Other cells may hold a
    // character and its combining marks, which are joined.
    if (raw.chars[k] == static_cast<std::uint32_t>(-1)) break;
    appendUtf8(out.text, raw.chars[k]);
  }
  // Cells that were not written to have no characters; a blank keeps the columns in line when
  // line() joins them.
  if (out.text.empty()) out.text = " ";
  out.width = static_cast<unsigned char>(raw.width);
  out.fg = term_->colour(raw.fg, true);
  out.bg = term_->colour(raw.bg, false);
  out.bold = raw.attrs.bold != 0;
  out.underline = raw.attrs.underline != 0;
  out.reverse = raw.attrs.reverse != 0;
  return out;
}

std::string Session::line(int row) const {
  std::string out;
  // Moves on by the cell's width, so the second half of a wide character adds no blank of its own.
  for (int c = 0; c < cols();) {
    const Cell cl = cell(row, c);
    out += cl.text;
    c += cl.width > 0 ? cl.width : 1;
  }
  while (!out.empty() && out.back() == ' ') out.pop_back();
  return out;
}

bool Session::altScreen() const { return term_->alt; }
bool Session::cursorVisible() const { return cursorVisible_; }

// ---- runs without a terminal ---------------------------------------------

DetachedRun runDetached(const Options& options, std::chrono::milliseconds limit) {
  int out[2];
  int err[2];
  if (pipe(out) != 0 || pipe(err) != 0) fail("pipe");
  for (int fd : {out[0], out[1], err[0], err[1]}) setCloexec(fd);
  ExecArgs exec(options);
  const pid_t pid = fork();
  if (pid < 0) fail("fork");
  if (pid == 0) {
    resetSignalsInChild();
    // A new session has no controlling terminal, so the program cannot reach the one the tests run
    // in through /dev/tty.
    if (setsid() < 0) _exit(126);
    const int null = open("/dev/null", O_RDONLY | O_NOCTTY);
    if (null < 0 || dup2(null, 0) < 0 || dup2(out[1], 1) < 0 || dup2(err[1], 2) < 0) _exit(126);
    execve(exec.argv[0], exec.argv.data(), exec.envp.data());
    _exit(127);
  }
  // While the parent held the write ends, the pipes would not come to an end and the loop below
  // would run to its limit.
  close(out[1]);
  close(err[1]);
  DetachedRun run;
  const auto deadline = Clock::now() + limit;
  // Both pipes are watched together: reading one to its end first could leave the program blocked
  // on the other when that is full.
  std::array<pollfd, 2> fds{{{out[0], POLLIN, 0}, {err[0], POLLIN, 0}}};
  std::array<std::string*, 2> sinks{&run.out, &run.err};
  int open = 2;
  while (open > 0) {
    const auto left = remaining(deadline);
    if (left.count() == 0) break;
    const int ready = poll(fds.data(), fds.size(), static_cast<int>(left.count()));
    if (ready < 0 && errno == EINTR) continue;
    if (ready <= 0) break;
    for (std::size_t k = 0; k < fds.size(); ++k) {
      if (fds[k].fd < 0 || fds[k].revents == 0) continue;
      char buf[4096];
      const ssize_t n = read(fds[k].fd, buf, sizeof buf);
      if (n > 0) {
        sinks[k]->append(buf, static_cast<std::size_t>(n));
      } else if (n == 0 || errno != EINTR) {
        close(fds[k].fd);
        // poll() passes over negative descriptors, so a finished pipe drops out while the array
        // keeps its two places.
        fds[k].fd = -1;
        --open;
      }
    }
  }
  for (auto& p : fds) {
    // Still open here only after the deadline or a failed poll(). Once they are closed, a program
    // that goes on writing gets SIGPIPE or an error and does not block.
    if (p.fd >= 0) close(p.fd);
  }
  int status = 0;
  for (;;) {
    const pid_t r = waitpid(pid, &status, WNOHANG);
    if (r == pid) {
      run.status = decodeStatus(status);
      break;
    }
    if (remaining(deadline).count() == 0) {
      kill(pid, SIGKILL);
      // Collects the killed child without decoding its status, so run.status keeps its initial
      // value when the limit was reached.
      waitpid(pid, &status, 0);
      break;
    }
    // Output is closed but the process lingers: wait in short steps.
    pollfd none{-1, 0, 0};
    poll(&none, 0, 10);
  }
  return run;
}

}  // namespace vantor::screen
