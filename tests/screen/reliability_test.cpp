// The real program under faults and load, in a pseudo-terminal: every way
// out, repeated, leaves the terminal as it was; a storm of window changes;
// terminals that answer little or nothing; output to a file; a clipboard
// flood pasted into the filter. Each test prints its figure (and records it
// as a test property) for docs/RELIABILITY.md; none of them times anything
// as a pass condition.

#include <fcntl.h>
#include <sys/ioctl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iostream>
#include <iterator>
#include <optional>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "list_screen.hpp"
#include "screen_session.hpp"
#include "stand_ins.hpp"

namespace vantor::screen {
namespace {

using Clock = std::chrono::steady_clock;

constexpr int kRuns = 20;

Options app(int rows = 24, int cols = 80) {
  Options o;
  o.program = VANTOR_BINARY;
  o.rows = rows;
  o.cols = cols;
  return o;
}

double secondsSince(Clock::time_point start) {
  return std::chrono::duration<double>(Clock::now() - start).count();
}

// The first row of the page carries the selection border ("│" in the
// margin's next column) on its two lines.
bool firstRowSelected(const Screen& s) {
  return s.rows() > 6 && s.cell(5, 2).text == "│" && s.cell(6, 2).text == "│";
}

::testing::AssertionResult waitStarted(Session& s, std::chrono::milliseconds limit = 30s) {
  return s.waitFor(
      "the start screen", [](const Screen& sc) { return status(sc) == "24 items" && firstRowSelected(sc); },
      limit);
}

// ---- every way out, twenty times -------------------------------------------

enum class Way { key, signal, endOfInput };

struct ExitPath {
  const char* name;
  Way way;
  std::string key;  // Way::key
  int signal = 0;   // Way::signal
  ExitStatus status{true, 0, 0};
  std::string lastWords;  // the line left on the normal screen, if any
};

void PrintTo(const ExitPath& p, std::ostream* os) { *os << p.name; }

// The terminal device the program reads, opened anew through /proc (where the
// system has it): the harness holds the only other descriptor.
int openProgramTerminal(pid_t pid) {
  const std::string link = "/proc/" + std::to_string(pid) + "/fd/0";
  return ::open(link.c_str(), O_RDWR | O_NOCTTY | O_CLOEXEC);
}

// Makes the terminal report the end of input: back in canonical mode the
// end-of-file character alone on a line reads as zero bytes. On a terminal
// that is a hang-up: the run ends as the quit keys end it.
::testing::AssertionResult endTheInput(Session& s) {
  const int fd = openProgramTerminal(s.pid());
  if (fd < 0) return ::testing::AssertionFailure() << "cannot open the program's terminal";
  termios mode{};
  const bool set = ::tcgetattr(fd, &mode) == 0 && [&] {
    mode.c_lflag |= ICANON;
    mode.c_cc[VEOF] = 4;
    return ::tcsetattr(fd, TCSANOW, &mode) == 0;
  }();
  ::close(fd);
  if (!set) return ::testing::AssertionFailure() << "cannot set the terminal's mode";
  s.send("\x04");
  return ::testing::AssertionSuccess();
}

class ExitPaths : public ::testing::TestWithParam<ExitPath> {};

TEST_P(ExitPaths, RestoreTheTerminalEveryTime) {
  const ExitPath& path = GetParam();
  if (path.way == Way::endOfInput && ::access("/proc/self/fd", F_OK) != 0) {
    GTEST_SKIP() << "no /proc to reach the program's terminal";
  }
  const rlimit noCore{0, 0};
  ASSERT_EQ(::setrlimit(RLIMIT_CORE, &noCore), 0);  // inherited: no core file from a crash signal
  int restored = 0;
  for (int run = 0; run < kRuns; ++run) {
    SCOPED_TRACE("run " + std::to_string(run + 1));
    Session s(app());
    ASSERT_TRUE(waitStarted(s));
    switch (path.way) {
      case Way::key:
        s.send(path.key);
        break;
      case Way::signal:
        s.signal(path.signal);
        break;
      case Way::endOfInput:
        ASSERT_TRUE(endTheInput(s));
        break;
    }
    ASSERT_TRUE(s.waitForExit(30s));
    EXPECT_EQ(*s.exitStatus(), path.status) << s.exitStatus()->describe();
    const ::testing::AssertionResult back = s.terminalRestored();
    EXPECT_TRUE(back);
    if (!path.lastWords.empty()) {
      EXPECT_EQ(s.line(0), path.lastWords) << s.dump();
    }
    restored += back ? 1 : 0;
  }
  std::cout << path.name << ": terminal restored after " << restored << " of " << kRuns << " runs\n";
  RecordProperty("runs", kRuns);
  RecordProperty("restored", restored);
}

ExitPath exitPath(const char* name, Way way, std::string key, int signal = 0,
                  ExitStatus status = {true, 0, 0}, std::string lastWords = {}) {
  return ExitPath{name, way, std::move(key), signal, status, std::move(lastWords)};
}

INSTANTIATE_TEST_SUITE_P(
    Ways, ExitPaths,
    ::testing::Values(exitPath("q", Way::key, "q"), exitPath("esc", Way::key, "\x1b"),
                      exitPath("ctrl_c", Way::key, "\x03"), exitPath("SIGINT", Way::signal, "", SIGINT),
                      exitPath("SIGTERM", Way::signal, "", SIGTERM),
                      exitPath("invalid_utf8", Way::key, "\xff", 0, ExitStatus{true, 1, 0},
                               "Error running program: could not decode rune"),
                      exitPath("end_of_input", Way::endOfInput, ""),
                      exitPath("SIGSEGV", Way::signal, "", SIGSEGV, ExitStatus{false, -1, SIGSEGV}),
                      exitPath("SIGABRT", Way::signal, "", SIGABRT, ExitStatus{false, -1, SIGABRT})),
    [](const auto& p) { return std::string(p.param.name); });

// ---- resize storm ------------------------------------------------------------

std::string joined(const std::vector<std::string>& lines) {
  std::string out;
  for (const std::string& l : lines) out += "|" + l + "\n";
  return out;
}

// 400 window changes in a second or two, from 1x1 to 300x100, then the size
// a second program starts with: the first is still up and shows what the
// second shows.
TEST(ResizeStorm, TheProgramStaysUpAndEndsLikeAFreshStartAtTheFinalSize) {
  constexpr int kChanges = 400;
  constexpr int kFinalRows = 30;
  constexpr int kFinalCols = 100;
  // Both programs draw the same items, so their whole screens compare.
  Options storming = app();
  storming.env = {{"VANTOR_SEED", "11"}};
  Options fresh = app(kFinalRows, kFinalCols);
  fresh.env = storming.env;
  Session s(storming);
  ASSERT_TRUE(waitStarted(s));
  std::mt19937 random(11);  // NOLINT(cert-msc32-c,cert-msc51-cpp): the same storm every run
  std::uniform_int_distribution<int> rows(1, 100);
  std::uniform_int_distribution<int> cols(1, 300);
  const auto start = Clock::now();
  for (int k = 0; k + 3 < kChanges; ++k) {
    s.resize(rows(random), cols(random));
    std::this_thread::sleep_for(3ms);  // spreads the changes; not a wait for anything
  }
  s.resize(1, 1);
  s.resize(100, 300);
  s.resize(kFinalRows, kFinalCols);
  const double storm = secondsSince(start);
  ASSERT_FALSE(s.exitStatus().has_value());

  Session second(fresh);
  ASSERT_TRUE(waitStarted(second));
  const std::vector<std::string> expected = second.lines();
  const auto settling = Clock::now();
  EXPECT_TRUE(s.waitFor(
      "the screen of a fresh start at 30x100",
      [&](const Screen& sc) { return sc.rows() == kFinalRows && sc.lines() == expected; }, 60s))
      << "a fresh start shows:\n"
      << joined(expected) << "the storm's program shows:\n"
      << joined(s.lines());
  const double settled = secondsSince(settling);
  std::cout << "resize storm: " << kChanges << " window changes in " << storm
            << " s; the same screen as a fresh start " << settled << " s later\n";
  RecordProperty("changes", kChanges);
  RecordProperty("storm_ms", static_cast<int>(storm * 1000));
  s.send("q");
  ASSERT_TRUE(s.waitForExit());
  EXPECT_EQ(*s.exitStatus(), (ExitStatus{true, 0, 0})) << s.exitStatus()->describe();
  EXPECT_TRUE(s.terminalRestored());
}

// ---- terminals that answer little or nothing ----------------------------------

struct Answering {
  const char* name;
  Replies replies;
};

void PrintTo(const Answering& a, std::ostream* os) { *os << a.name; }

class StartUp : public ::testing::TestWithParam<Answering> {};

// Whatever the terminal answers, the list comes up and the run ends with the
// terminal restored. The time to the first full screen is the figure (a
// terminal that never answers costs one question's time-out, 5 s).
TEST_P(StartUp, ShowsTheListWhateverTheTerminalAnswers) {
  Options o = app();
  o.replies = GetParam().replies;
  const auto start = Clock::now();
  Session s(o);
  ASSERT_TRUE(waitStarted(s, 60s));
  const double seconds = secondsSince(start);
  std::cout << GetParam().name << " terminal: start screen after " << seconds << " s, questions "
            << ::testing::PrintToString(s.queries()) << "\n";
  RecordProperty("start_ms", static_cast<int>(seconds * 1000));
  s.send("q");
  ASSERT_TRUE(s.waitForExit());
  EXPECT_EQ(*s.exitStatus(), (ExitStatus{true, 0, 0})) << s.exitStatus()->describe();
  EXPECT_TRUE(s.terminalRestored());
}

INSTANTIATE_TEST_SUITE_P(Terminals, StartUp,
                         ::testing::Values(Answering{"answering", Replies::answer},
                                           Answering{"position_only", Replies::positionOnly},
                                           Answering{"silent", Replies::silent}),
                         [](const auto& p) { return std::string(p.param.name); });

// ---- standard output to a file ---------------------------------------------------

std::string readFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// The program on a pseudo-terminal for its input (and standard error) with
// standard output going to a file.
class OutputToFile {
 public:
  explicit OutputToFile(const std::string& file) : master_(::posix_openpt(O_RDWR | O_NOCTTY)) {
    if (master_ < 0 || ::grantpt(master_) != 0 || ::unlockpt(master_) != 0)
      throw std::runtime_error("posix_openpt");
    ::fcntl(master_, F_SETFD, FD_CLOEXEC);
    const std::string name = ::ptsname(master_);  // NOLINT(concurrency-mt-unsafe): the test's only thread
    slave_ = ::open(name.c_str(), O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (slave_ < 0 || ::tcgetattr(slave_, &before_) != 0) throw std::runtime_error("open " + name);
    std::vector<std::string> env = buildEnvironment({});
    std::vector<char*> envp;
    envp.reserve(env.size() + 1);
    for (std::string& e : env) envp.push_back(e.data());
    envp.push_back(nullptr);
    std::string program = VANTOR_BINARY;
    std::array<char*, 2> argv{program.data(), nullptr};
    pid_ = ::fork();
    if (pid_ < 0) throw std::runtime_error("fork");
    if (pid_ == 0) {
      const int out = ::open(file.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
      if (::setsid() < 0 || out < 0) ::_exit(126);
      const int tty = ::open(name.c_str(), O_RDWR);
      if (tty < 0 || ::ioctl(tty, TIOCSCTTY, 0) != 0) ::_exit(126);
      if (::dup2(tty, 0) < 0 || ::dup2(out, 1) < 0 || ::dup2(tty, 2) < 0) ::_exit(126);
      ::execve(argv[0], argv.data(), envp.data());
      ::_exit(127);
    }
    ::fcntl(master_, F_SETFL, ::fcntl(master_, F_GETFL) | O_NONBLOCK);
  }
  ~OutputToFile() {
    if (!status_) {
      ::kill(pid_, SIGKILL);
      ::waitpid(pid_, nullptr, 0);
    }
    ::close(slave_);
    ::close(master_);
  }
  OutputToFile(const OutputToFile&) = delete;
  OutputToFile& operator=(const OutputToFile&) = delete;

  void send(std::string_view bytes) const {
    ASSERT_EQ(::write(master_, bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
  }
  // Waits for the program to end, taking in (and keeping) what reaches the
  // terminal meanwhile.
  std::optional<int> waitForExit(std::chrono::seconds limit) {
    const auto deadline = Clock::now() + limit;
    while (!status_ && Clock::now() < deadline) {
      drain();
      int raw = 0;
      if (::waitpid(pid_, &raw, WNOHANG) == pid_) status_ = raw;
      std::this_thread::sleep_for(10ms);
    }
    drain();
    return status_;
  }
  void drain() {
    std::array<char, 4096> buffer{};
    for (ssize_t n = 0; (n = ::read(master_, buffer.data(), buffer.size())) > 0;) {
      terminal_.append(buffer.data(), static_cast<std::size_t>(n));
    }
  }
  [[nodiscard]] bool modeRestored() const {
    termios now{};
    return ::tcgetattr(slave_, &now) == 0 && now.c_iflag == before_.c_iflag &&
           now.c_oflag == before_.c_oflag && now.c_lflag == before_.c_lflag &&
           now.c_cflag == before_.c_cflag &&
           std::equal(std::begin(now.c_cc), std::end(now.c_cc), std::begin(before_.c_cc));
  }
  [[nodiscard]] const std::string& terminal() const { return terminal_; }

 private:
  int master_ = -1;
  int slave_ = -1;
  pid_t pid_ = -1;
  termios before_{};
  std::optional<int> status_;
  std::string terminal_;
};

bool eventually(const std::function<bool()>& condition, std::chrono::seconds limit) {
  const auto deadline = Clock::now() + limit;
  while (!condition()) {
    if (Clock::now() >= deadline) return false;
    std::this_thread::sleep_for(20ms);
  }
  return true;
}

// Keys still come from the terminal and the list still runs; its frames go
// to the file (at the size it was made with: no window size arrives), and
// the terminal gets nothing but its mode back.
TEST(OutputToAFile, TheListStillRunsOnTheKeysOfTheTerminal) {
  const std::string file = std::string(VANTOR_TEST_TMP) + "/output_" + std::to_string(::getpid()) + ".txt";
  OutputToFile run(file);
  ASSERT_TRUE(eventually([&] { return readFile(file).find("24 items") != std::string::npos; }, 30s))
      << test_support::visible(readFile(file));
  run.send("a");
  ASSERT_TRUE(eventually([&] { return readFile(file).find("25 items") != std::string::npos; }, 30s))
      << test_support::visible(readFile(file));
  run.send("q");
  const std::optional<int> status = run.waitForExit(30s);
  ASSERT_TRUE(status.has_value()) << "still running";
  EXPECT_TRUE(WIFEXITED(*status) && WEXITSTATUS(*status) == 0) << *status;
  EXPECT_TRUE(run.modeRestored());
  EXPECT_EQ(run.terminal(), "") << test_support::visible(run.terminal());
  const std::string frames = readFile(file);
  EXPECT_NE(frames.find("Added "), std::string::npos);
  EXPECT_TRUE(frames.ends_with("\x1b[?25h\x1b[?1049l"))
      << test_support::visible(frames.substr(frames.size() - 80));
  std::cout << "output to a file: " << frames.size() << " bytes of frames, exit status 0\n";
  ::unlink(file.c_str());
}

// ---- words of the command line echoed on standard error --------------------------

struct Words {
  const char* name;
  std::vector<std::string> args;
  std::string firstLine;  // of standard error
  int status;
};

void PrintTo(const Words& w, std::ostream* os) { *os << w.name; }

class HostileWords : public ::testing::TestWithParam<Words> {};

// Standard error is usually the terminal: a word that would set its title or
// clear it is shown with its control characters escaped.
TEST_P(HostileWords, ReachStandardErrorEscaped) {
  Options o = app();
  o.args = GetParam().args;
  const DetachedRun run = runDetached(o);
  ASSERT_TRUE(run.status.has_value());
  EXPECT_EQ(*run.status, (ExitStatus{true, GetParam().status, 0})) << run.status->describe();
  EXPECT_EQ(run.err.substr(0, run.err.find('\n')), GetParam().firstLine) << test_support::visible(run.err);
  // Everything before the usage (whose example is the program's own styled text).
  const std::string message = run.err.substr(0, run.err.find("Usage:"));
  EXPECT_EQ(message.find_first_of("\x1b\x07\r"), std::string::npos) << test_support::visible(message);
}

INSTANTIATE_TEST_SUITE_P(
    Words, HostileWords,
    ::testing::Values(
        Words{"unknown_flag", {"--\x1b]0;owned\x07"}, R"(Error: unknown flag: --\x1b]0;owned\a)", 1},
        Words{"bad_syntax", {"---\x1b[2J\r"}, R"(Error: bad flag syntax: ---\x1b[2J\r)", 1},
        Words{"completion_message",
              {"__complete", "--\x1b[31m", ""},
              R"([Debug] [Error] Error while parsing flags from args [--\x1b[31m]: unknown flag: --\x1b[31m)",
              0}),
    [](const auto& p) { return std::string(p.param.name); });

// ---- clipboard flood into the filter ---------------------------------------------

struct Flood {
  const char* name;
  std::string clipboard;
  std::string filter;  // the 64 characters the filter keeps
  std::vector<std::string> neverShown;
};

void PrintTo(const Flood& f, std::ostream* os) { *os << f.name; }

std::string times(const std::string& unit, std::size_t bytes) {
  std::string out;
  while (out.size() + unit.size() <= bytes) out += unit;
  return out;
}

// One unit of the hostile clipboard: a title set, a screen clear, a colour
// through a C1 CSI, line breaks and a tab (each a blank), a stray byte, and
// "ok". The filter keeps "]0;owned[2J31m   ok" of it (19 characters).
const std::string kHostile =
    "\x1b]0;owned\x07\x1b[2J\xc2\x9b"
    "31m\r\n\tok\xff";
const std::string kHostileKept = "]0;owned[2J31m   ok";

class PasteFlood : public ::testing::TestWithParam<Flood> {};

// ctrl+v while a filter is typed: the paste is cut to 64 sanitised
// characters, and nothing of the clipboard reaches the terminal as it was.
TEST_P(PasteFlood, TheFilterKeepsSixtyFourSanitisedCharacters) {
  const Flood& f = GetParam();
  StandIns standIns;
  standIns.clipboard(f.clipboard);
  Options o = app();
  o.env = standIns.environment();
  Session s(o);
  ASSERT_TRUE(waitStarted(s));
  s.send("/");
  ASSERT_TRUE(s.waitForText("Filter:"));  // a line ends at its last character: no blank after it
  const std::size_t before = s.output().size();
  s.send("\x16");  // ctrl+v
  ASSERT_TRUE(s.waitForText("Filter: " + f.filter, 30s));
  const int row = s.findRow("Filter: ");
  const std::string line = s.line(row);
  EXPECT_TRUE(line.ends_with("Filter: " + f.filter)) << "only the first 64 characters: " << s.dump();
  const std::string written = s.output().substr(before);
  for (const std::string& bytes : f.neverShown) {
    EXPECT_EQ(written.find(bytes), std::string::npos)
        << test_support::visible(bytes) << " reached the terminal";
  }
  s.send("\x1b");  // cancels the filter; alone, or it would be alt with the next key
  ASSERT_TRUE(s.waitForNoText("Filter:"));
  s.send("q");
  ASSERT_TRUE(s.waitForExit());
  EXPECT_TRUE(s.terminalRestored());
}

INSTANTIATE_TEST_SUITE_P(Clipboards, PasteFlood,
                         ::testing::Values(Flood{"one_megabyte",
                                                 times("0123456789", 1'000'000),
                                                 times("0123456789", 60) + "0123",
                                                 // The kept text followed by its 65th character.
                                                 {times("0123456789", 60) + "01234"}},
                                           Flood{"escapes_and_controls",
                                                 times(kHostile, 300'000),
                                                 kHostileKept + kHostileKept + kHostileKept + "]0;owne",
                                                 {"\x1b]0;", "\x07", "\xc2\x9b", "\xff", "\t"}}),
                         [](const auto& p) { return std::string(p.param.name); });

}  // namespace
}  // namespace vantor::screen
