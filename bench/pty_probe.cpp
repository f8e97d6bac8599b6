// vantor-pty-probe: one program in a pseudo-terminal, its output fed to
// libvterm, and the timings a user would feel, as one JSON object on
// standard output. The report script runs it for vantor, fzf and the floor
// program in turns.
//
// A screen is complete when it stops changing: every read is timed as it
// arrives and fed to the emulator later (so the emulator's work never delays
// a read), and the time of a screen is that of the last read that changed
// any cell (text, width, attributes or colours) before the output went quiet.
// So a program that draws in several writes is timed to its last one, and
// bytes that change nothing on screen (cursor moves, a repeated frame) are
// not counted as a change.
//
//   vantor-pty-probe [options] -- PROGRAM [ARGS...]
//
//   --rows N, --cols N   window size (24, 80)
//   --stdin PATH         the program's standard input (default: the terminal)
//   --env NAME=VALUE     added to the environment (repeatable)
//   --settle MS          quiet time that ends the first screen (300)
//   --quiet MS           quiet time that ends the change a key makes (100)
//   --limit MS           longest wait for any screen (5000)
//   --expect TEXT        the first screen must show TEXT (else status 2)
//   --until TEXT         the first screen lasts until it shows TEXT (a
//                        program that streams its input in is timed to
//                        the read that made TEXT appear), then until quiet
//   --smaps              the resident memory at start, mapping by mapping
//   --trace              every read on standard error: time, size, screen changed
//   --idle S             context switches and CPU over S seconds, before any key
//   --prepare KEYS       keys sent once after the first screen, each waited out
//   --cycle KEYS         keys sent in turn and timed, e.g. 'j,k' or 'c,\x7f'
//   --repeat N           how many keys of the cycle are sent (20)
//   --gap MS             pause between a key's screen and the next key (30)
//   --burst N,MS         then N times the first cycle key MS apart, timed from
//                        the first; then N times the second key, untimed
//
// Keys are separated by commas and take C escapes (\e, \r, \t, \xHH, \\).
// The terminal answers colour (OSC 10/11) and cursor position questions.
// Linux figures come from /proc; elsewhere they are left out. The process's
// thread count is sampled while output is read (at most every 2 ms) and its
// highest value reported as threads_peak.

#include <fcntl.h>
#include <sys/ioctl.h>
#include <sys/resource.h>
#include <sys/select.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>
#include <vterm.h>
#include <csignal>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

extern char** environ;  // NOLINT(readability-redundant-declaration)

namespace {

using Clock = std::chrono::steady_clock;
using std::chrono::milliseconds;

[[noreturn]] void fail(const std::string& what) {
  (void)std::fprintf(stderr, "vantor-pty-probe: %s\n", what.c_str());
  std::exit(2);  // NOLINT(concurrency-mt-unsafe)
}

double msBetween(Clock::time_point from, Clock::time_point to) {
  return std::chrono::duration<double, std::milli>(to - from).count();
}

// --- options -----------------------------------------------------------------

struct Options {
  int rows = 24;
  int cols = 80;
  std::string stdinPath;
  std::vector<std::string> env;
  milliseconds settle{300};
  milliseconds quiet{100};
  milliseconds limit{5000};
  std::string expect;
  std::string until;
  bool smaps = false;
  bool trace = false;
  int idleSeconds = 0;
  std::vector<std::string> prepare;
  std::vector<std::string> cycle;
  int repeat = 20;
  milliseconds gap{30};
  int burstCount = 0;
  milliseconds burstSpacing{2};
  std::vector<std::string> command;
};

int hexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

std::string unescape(std::string_view text) {
  std::string out;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] != '\\' || i + 1 == text.size()) {
      out += text[i];
      continue;
    }
    const char c = text[++i];
    if (c == 'e') {
      out += '\x1b';
    } else if (c == 'r') {
      out += '\r';
    } else if (c == 'n') {
      out += '\n';
    } else if (c == 't') {
      out += '\t';
    } else if (c == 'x' && i + 2 < text.size() + 0 && hexDigit(text[i + 1]) >= 0 &&
               hexDigit(text[i + 2]) >= 0) {
      out += static_cast<char>(hexDigit(text[i + 1]) * 16 + hexDigit(text[i + 2]));
      i += 2;
    } else {
      out += c;
    }
  }
  return out;
}

std::vector<std::string> keyList(std::string_view text) {
  std::vector<std::string> keys;
  std::size_t start = 0;
  while (start <= text.size()) {
    const std::size_t comma = text.find(',', start);
    const std::size_t end = comma == std::string_view::npos ? text.size() : comma;
    if (end > start) keys.push_back(unescape(text.substr(start, end - start)));
    if (comma == std::string_view::npos) break;
    start = comma + 1;
  }
  return keys;
}

int number(std::string_view text, std::string_view what) {
  try {
    std::size_t used = 0;
    const int value = std::stoi(std::string(text), &used);
    if (used != text.size() || value < 0) throw std::invalid_argument("");
    return value;
  } catch (const std::exception&) {
    fail("bad " + std::string(what) + ": " + std::string(text));
  }
}

Options parse(int argc, char** argv) {
  Options options;
  int k = 1;
  const auto value = [&](std::string_view name) -> std::string {
    if (k + 1 >= argc) fail("missing value for " + std::string(name));
    return argv[++k];
  };
  for (; k < argc; ++k) {
    const std::string_view arg = argv[k];
    if (arg == "--") {
      ++k;
      break;
    }
    if (arg == "--rows") {
      options.rows = number(value(arg), arg);
    } else if (arg == "--cols") {
      options.cols = number(value(arg), arg);
    } else if (arg == "--stdin") {
      options.stdinPath = value(arg);
    } else if (arg == "--env") {
      options.env.push_back(value(arg));
    } else if (arg == "--settle") {
      options.settle = milliseconds(number(value(arg), arg));
    } else if (arg == "--quiet") {
      options.quiet = milliseconds(number(value(arg), arg));
    } else if (arg == "--limit") {
      options.limit = milliseconds(number(value(arg), arg));
    } else if (arg == "--expect") {
      options.expect = value(arg);
    } else if (arg == "--until") {
      options.until = value(arg);
    } else if (arg == "--trace") {
      options.trace = true;
    } else if (arg == "--smaps") {
      options.smaps = true;
    } else if (arg == "--idle") {
      options.idleSeconds = number(value(arg), arg);
    } else if (arg == "--prepare") {
      options.prepare = keyList(value(arg));
    } else if (arg == "--cycle") {
      options.cycle = keyList(value(arg));
    } else if (arg == "--repeat") {
      options.repeat = number(value(arg), arg);
    } else if (arg == "--gap") {
      options.gap = milliseconds(number(value(arg), arg));
    } else if (arg == "--burst") {
      const std::string burst = value(arg);
      const std::size_t comma = burst.find(',');
      if (comma == std::string::npos) fail("--burst takes N,MS");
      options.burstCount = number(std::string_view(burst).substr(0, comma), arg);
      options.burstSpacing = milliseconds(number(std::string_view(burst).substr(comma + 1), arg));
    } else {
      fail("unknown option " + std::string(arg));
    }
  }
  for (; k < argc; ++k) options.command.emplace_back(argv[k]);
  if (options.command.empty()) fail("no program given (after --)");
  if (options.burstCount > 0 && options.cycle.size() < 2) fail("--burst needs a cycle of two keys");
  return options;
}

// --- JSON output ---------------------------------------------------------------

std::string jsonText(std::string_view text) {
  std::string out = "\"";
  for (const char c : text) {
    const auto byte = static_cast<unsigned char>(c);
    if (c == '"' || c == '\\') {
      out += '\\';
      out += c;
    } else if (byte < 0x20 || byte == 0x7f) {
      char escaped[8];
      (void)std::snprintf(escaped, sizeof escaped, "\\u%04x", byte);
      out += escaped;
    } else {
      out += c;
    }
  }
  return out + "\"";
}

std::string fixed(double value) {
  char text[32];
  (void)std::snprintf(text, sizeof text, "%.4f", value);
  return text;
}

// --- the emulated screen -------------------------------------------------------

// What a cell shows, in a form that compares exactly.
struct ShownCell {
  std::uint32_t chars[VTERM_MAX_CHARS_PER_CELL] = {};
  int width = 0;
  unsigned attrs = 0;
  std::uint32_t fg = 0;
  std::uint32_t bg = 0;
  friend bool operator==(const ShownCell&, const ShownCell&) = default;
};

class Emulator {
 public:
  Emulator(int rows, int cols)
      : rows_(rows), cols_(cols), vt_(vterm_new(rows, cols)), screen_(vterm_obtain_screen(vt_)) {
    vterm_set_utf8(vt_, 1);
    vterm_screen_enable_altscreen(screen_, 1);
    vterm_screen_reset(screen_, 1);
  }
  ~Emulator() { vterm_free(vt_); }
  Emulator(const Emulator&) = delete;
  Emulator& operator=(const Emulator&) = delete;

  // Feeds bytes; true when any cell now shows something else.
  bool feed(std::string_view bytes) {
    vterm_input_write(vt_, bytes.data(), bytes.size());
    std::vector<ShownCell> now = snapshot();
    const bool changed = now != shown_;
    shown_ = std::move(now);
    return changed;
  }

  [[nodiscard]] std::vector<std::string> lines() const {
    std::vector<std::string> out;
    for (int row = 0; row < rows_; ++row) {
      std::string line;
      for (int col = 0; col < cols_; ++col) {
        const ShownCell& cell = shown_.empty() ? ShownCell{} : shown_[index(row, col)];
        if (cell.width == 0) continue;  // the right half of a wide character
        if (cell.chars[0] == 0) {
          line += ' ';
          continue;
        }
        for (const std::uint32_t c : cell.chars) {
          if (c == 0) break;
          appendUtf8(line, c);
        }
      }
      while (!line.empty() && line.back() == ' ') line.pop_back();
      out.push_back(std::move(line));
    }
    return out;
  }

 private:
  [[nodiscard]] std::size_t index(int row, int col) const {
    return static_cast<std::size_t>(row) * static_cast<std::size_t>(cols_) + static_cast<std::size_t>(col);
  }

  [[nodiscard]] std::uint32_t rgb(VTermColor colour) const {
    vterm_screen_convert_color_to_rgb(screen_, &colour);
    return (std::uint32_t{colour.rgb.red} << 16) | (std::uint32_t{colour.rgb.green} << 8) | colour.rgb.blue;
  }

  [[nodiscard]] std::vector<ShownCell> snapshot() const {
    std::vector<ShownCell> cells(static_cast<std::size_t>(rows_) * static_cast<std::size_t>(cols_));
    for (int row = 0; row < rows_; ++row) {
      for (int col = 0; col < cols_; ++col) {
        VTermScreenCell cell{};
        vterm_screen_get_cell(screen_, VTermPos{row, col}, &cell);
        ShownCell& shown = cells[index(row, col)];
        std::copy(std::begin(cell.chars), std::end(cell.chars), std::begin(shown.chars));
        shown.width = static_cast<unsigned char>(cell.width);
        const auto bit = [](unsigned value, unsigned at) { return value << at; };
        shown.attrs = bit(cell.attrs.bold, 0) | bit(cell.attrs.underline, 1) | bit(cell.attrs.italic, 3) |
                      bit(cell.attrs.blink, 4) | bit(cell.attrs.reverse, 5) | bit(cell.attrs.strike, 6);
        shown.fg = rgb(cell.fg);
        shown.bg = rgb(cell.bg);
      }
    }
    return cells;
  }

  static void appendUtf8(std::string& out, std::uint32_t c) {
    if (c < 0x80) {
      out += static_cast<char>(c);
    } else if (c < 0x800) {
      out += static_cast<char>(0xC0 | (c >> 6));
      out += static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
      out += static_cast<char>(0xE0 | (c >> 12));
      out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
      out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
      out += static_cast<char>(0xF0 | (c >> 18));
      out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
      out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
      out += static_cast<char>(0x80 | (c & 0x3F));
    }
  }

  int rows_;
  int cols_;
  VTerm* vt_;
  VTermScreen* screen_ = nullptr;
  std::vector<ShownCell> shown_;
};

// --- /proc ------------------------------------------------------------------------

std::optional<std::string> readFile(const std::string& path) {
  std::ifstream in(path);
  if (!in) return std::nullopt;
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

// A "Name:  value kB" field of a /proc status-like text; -1 when missing.
long long field(const std::string& text, std::string_view name) {
  std::size_t at = 0;
  while ((at = text.find(name, at)) != std::string::npos) {
    if ((at == 0 || text[at - 1] == '\n') && at + name.size() < text.size() &&
        text[at + name.size()] == ':') {
      return std::strtoll(text.c_str() + at + name.size() + 1, nullptr, 10);
    }
    at += name.size();
  }
  return -1;
}

struct TaskTotals {
  long long voluntary = 0;
  long long involuntary = 0;
  long long cpuNs = 0;
  int threads = 0;
  bool known = false;
};

// Context switches and CPU time summed over the process's threads.
TaskTotals taskTotals(pid_t pid) {
  TaskTotals totals;
  const std::string folder = "/proc/" + std::to_string(pid) + "/task";
  std::error_code error;
  for (const auto& entry : std::filesystem::directory_iterator(folder, error)) {
    const std::optional<std::string> status = readFile(entry.path().string() + "/status");
    if (!status) continue;
    totals.voluntary += std::max(0LL, field(*status, "voluntary_ctxt_switches"));
    totals.involuntary += std::max(0LL, field(*status, "nonvoluntary_ctxt_switches"));
    // The first figure of schedstat is the time run on a CPU, in ns.
    if (const std::optional<std::string> sched = readFile(entry.path().string() + "/schedstat")) {
      totals.cpuNs += std::strtoll(sched->c_str(), nullptr, 10);
    }
    ++totals.threads;
    totals.known = true;
  }
  return totals;
}

std::string memoryJson(pid_t pid) {
  const std::optional<std::string> status = readFile("/proc/" + std::to_string(pid) + "/status");
  if (!status) return "null";
  return "{\"hwm_kib\": " + std::to_string(field(*status, "VmHWM")) +
         ", \"rss_kib\": " + std::to_string(field(*status, "VmRSS")) +
         ", \"anon_kib\": " + std::to_string(field(*status, "RssAnon")) +
         ", \"file_kib\": " + std::to_string(field(*status, "RssFile")) +
         ", \"threads\": " + std::to_string(field(*status, "Threads")) + "}";
}

// Every mapping with resident pages: where it comes from and how its pages
// are held.
std::string smapsJson(pid_t pid) {
  std::ifstream in("/proc/" + std::to_string(pid) + "/smaps");
  if (!in) return "null";
  struct Mapping {
    std::string path, perms;
    long long size = 0;
    long long values[7] = {};
  };
  static constexpr std::string_view kFields[7] = {
      "Rss", "Pss", "Shared_Clean", "Shared_Dirty", "Private_Clean", "Private_Dirty", "Anonymous"};
  std::vector<Mapping> mappings;
  std::string line;
  while (std::getline(in, line)) {
    const std::size_t colon = line.find(':');
    const std::size_t space = line.find(' ');
    if (colon != std::string::npos && (space == std::string::npos || colon < space)) {
      if (mappings.empty()) continue;
      for (std::size_t f = 0; f < 7; ++f) {
        if (line.compare(0, colon, kFields[f]) == 0) {
          mappings.back().values[f] = std::strtoll(line.c_str() + colon + 1, nullptr, 10);
        }
      }
      continue;
    }
    std::istringstream words(line);
    std::string range, perms, offset, device, inode, path;
    words >> range >> perms >> offset >> device >> inode;
    std::getline(words >> std::ws, path);
    Mapping mapping;
    mapping.perms = perms;
    mapping.path = path.empty() ? "[anon]" : path;
    const std::size_t dash = range.find('-');
    if (dash != std::string::npos) {
      const unsigned long long from = std::strtoull(range.c_str(), nullptr, 16);
      const unsigned long long to = std::strtoull(range.c_str() + dash + 1, nullptr, 16);
      mapping.size = static_cast<long long>((to - from) / 1024);
    }
    mappings.push_back(mapping);
  }
  std::string out = "[";
  bool first = true;
  for (const Mapping& m : mappings) {
    if (m.values[0] == 0) continue;
    out += first ? "" : ", ";
    first = false;
    out += "{\"path\": " + jsonText(m.path) + ", \"perms\": " + jsonText(m.perms) +
           ", \"size\": " + std::to_string(m.size);
    for (std::size_t f = 0; f < 7; ++f) {
      std::string name(kFields[f]);
      std::transform(name.begin(), name.end(), name.begin(),
                     [](char c) { return static_cast<char>(std::tolower(c)); });
      out += ", " + jsonText(name) + ": " + std::to_string(m.values[f]);
    }
    out += "}";
  }
  return out + "]";
}

// --- the session -------------------------------------------------------------------

struct Read {
  Clock::time_point at;
  std::string bytes;
};

// What a stretch of output did to the screen.
struct Change {
  bool changed = false;
  Clock::time_point last;  // the read after which the screen was as it ended
  std::size_t bytes = 0;
  std::vector<Clock::time_point> changes;  // every read that changed the screen
  std::optional<Clock::time_point> shown;  // the read after which the watched text first showed
};

class Session {
 public:
  explicit Session(const Options& options) : options_(options), emulator_(options.rows, options.cols) {}
  ~Session() { stop(); }
  Session(const Session&) = delete;
  Session& operator=(const Session&) = delete;

  Clock::time_point start();
  // Reads until nothing came for `quiet` (or `limit` passed), timing each read.
  void collect(milliseconds quiet, Clock::time_point limit);
  // Reads for `span` whatever comes, timing each read.
  void collectFor(milliseconds span);
  // Feeds the reads taken so far to the emulator; with a `watch` text, notes
  // the first read after which a line of the screen holds it.
  Change settle(std::string_view watch = {});
  // The most threads the program was seen running with (0: unknown).
  [[nodiscard]] long long threadsPeak() const { return threadsPeak_; }
  void send(std::string_view key);
  std::string stop();

  [[nodiscard]] pid_t pid() const { return pid_; }
  [[nodiscard]] bool ended() const { return ended_; }
  [[nodiscard]] const Emulator& screen() const { return emulator_; }

 private:
  void answerQueries(std::string_view bytes);
  bool readOnce(std::optional<milliseconds> wait);
  void sampleThreads();

  const Options& options_;
  Emulator emulator_;
  int master_ = -1;
  pid_t pid_ = -1;
  std::vector<Read> reads_;
  std::string tail_;  // the end of the last read, for a query cut in two
  bool ended_ = false;
  Clock::time_point traceStart_;
  long long threadsPeak_ = 0;
  Clock::time_point lastSample_;
};

Clock::time_point Session::start() {
  master_ = ::posix_openpt(O_RDWR | O_NOCTTY);
  if (master_ < 0 || ::grantpt(master_) != 0 || ::unlockpt(master_) != 0) fail("no pseudo-terminal");
  const char* slaveName = ::ptsname(master_);
  if (slaveName == nullptr) fail("no pseudo-terminal name");
  const std::string slavePath = slaveName;
  winsize size{};
  size.ws_row = static_cast<unsigned short>(options_.rows);
  size.ws_col = static_cast<unsigned short>(options_.cols);

  std::vector<std::string> env;
  for (char** entry = environ; *entry != nullptr; ++entry) {
    const std::string_view var = *entry;
    const std::string_view name = var.substr(0, var.find('='));
    // Variables that would make the programs differ from one run to another.
    static constexpr std::string_view kDropped[] = {"TERM",
                                                    "COLORTERM",
                                                    "LANG",
                                                    "LC_ALL",
                                                    "CI",
                                                    "TMUX",
                                                    "COLUMNS",
                                                    "LINES",
                                                    "NO_COLOR",
                                                    "FZF_DEFAULT_OPTS",
                                                    "FZF_DEFAULT_COMMAND"};
    if (std::find(std::begin(kDropped), std::end(kDropped), name) == std::end(kDropped))
      env.emplace_back(var);
  }
  env.emplace_back("TERM=xterm-256color");
  env.emplace_back("COLORTERM=truecolor");
  env.emplace_back("LANG=C.UTF-8");
  for (const std::string& extra : options_.env) env.push_back(extra);
  std::vector<char*> envp;
  envp.reserve(env.size() + 1);
  for (std::string& var : env) envp.push_back(var.data());
  envp.push_back(nullptr);
  std::vector<std::string> args = options_.command;
  std::vector<char*> argv;
  argv.reserve(args.size() + 1);
  for (std::string& arg : args) argv.push_back(arg.data());
  argv.push_back(nullptr);
  const std::string program = options_.command.front();

  const Clock::time_point started = Clock::now();
  traceStart_ = started;
  pid_ = ::fork();
  if (pid_ < 0) fail("fork failed");
  if (pid_ == 0) {
    ::setsid();
    const int slave = ::open(slavePath.c_str(), O_RDWR);
    if (slave < 0) ::_exit(126);
    ::ioctl(slave, TIOCSCTTY, 0);
    ::ioctl(slave, TIOCSWINSZ, &size);
    int input = slave;
    if (!options_.stdinPath.empty()) {
      input = ::open(options_.stdinPath.c_str(), O_RDONLY);
      if (input < 0) ::_exit(126);
    }
    ::dup2(input, 0);
    ::dup2(slave, 1);
    ::dup2(slave, 2);
    if (input > 2) ::close(input);
    if (slave > 2) ::close(slave);
    ::close(master_);
    ::execve(program.c_str(), argv.data(), envp.data());
    ::_exit(127);
  }
  ::ioctl(master_, TIOCSWINSZ, &size);
  return started;
}

void Session::answerQueries(std::string_view bytes) {
  const std::string text = tail_ + std::string(bytes);
  // Answers in the order the questions were asked.
  struct Query {
    std::string_view ask, answer;
  };
  static constexpr Query kQueries[] = {
      {"\x1b]11;?", "\x1b]11;rgb:0000/0000/0000\x1b\\"},
      {"\x1b]10;?", "\x1b]10;rgb:ffff/ffff/ffff\x1b\\"},
      {"\x1b[6n", "\x1b[1;1R"},
  };
  std::vector<std::pair<std::size_t, std::string_view>> found;
  for (const Query& query : kQueries) {
    for (std::size_t at = text.find(query.ask); at != std::string::npos; at = text.find(query.ask, at + 1)) {
      // A question wholly inside the carried tail was answered already.
      if (at + query.ask.size() > tail_.size()) found.emplace_back(at, query.answer);
    }
  }
  std::sort(found.begin(), found.end());
  for (const auto& [at, answer] : found) {
    if (::write(master_, answer.data(), answer.size()) < 0) fail("cannot answer the program's question");
  }
  constexpr std::size_t kKeep = 8;
  tail_ = text.size() > kKeep ? text.substr(text.size() - kKeep) : text;
}

void Session::sampleThreads() {
  const Clock::time_point now = Clock::now();
  if (pid_ <= 0 || now - lastSample_ < milliseconds(2)) return;
  lastSample_ = now;
  const std::optional<std::string> status = readFile("/proc/" + std::to_string(pid_) + "/status");
  if (status) threadsPeak_ = std::max(threadsPeak_, field(*status, "Threads"));
}

bool Session::readOnce(std::optional<milliseconds> wait) {
  sampleThreads();
  if (ended_) {
    if (wait) std::this_thread::sleep_for(*wait);
    return false;
  }
  fd_set readable;
  FD_ZERO(&readable);
  FD_SET(master_, &readable);
  timeval timeout{};
  if (wait) {
    timeout.tv_sec = static_cast<decltype(timeout.tv_sec)>(wait->count() / 1000);
    timeout.tv_usec = static_cast<decltype(timeout.tv_usec)>((wait->count() % 1000) * 1000);
  }
  const int ready = ::select(master_ + 1, &readable, nullptr, nullptr, &timeout);
  if (ready < 0) {
    if (errno == EINTR) return false;
    fail("select failed");
  }
  if (ready == 0) return false;
  char buffer[65536];
  const ssize_t count = ::read(master_, buffer, sizeof buffer);
  const Clock::time_point at = Clock::now();
  if (count <= 0) {
    ended_ = true;  // the program closed the terminal (EIO on Linux)
    return false;
  }
  const std::string_view bytes(buffer, static_cast<std::size_t>(count));
  answerQueries(bytes);
  reads_.push_back({at, std::string(bytes)});
  return true;
}

void Session::collect(milliseconds quiet, Clock::time_point limit) {
  Clock::time_point lastRead = Clock::now();
  while (!ended_) {
    const Clock::time_point now = Clock::now();
    if (now >= limit) break;
    const auto untilQuiet = std::chrono::duration_cast<milliseconds>(lastRead + quiet - now);
    if (untilQuiet.count() <= 0) break;
    const auto untilLimit = std::chrono::duration_cast<milliseconds>(limit - now);
    if (readOnce(std::min(untilQuiet, untilLimit) + milliseconds(1))) lastRead = reads_.back().at;
  }
}

void Session::collectFor(milliseconds span) {
  const Clock::time_point end = Clock::now() + span;
  for (Clock::time_point now = Clock::now(); now < end; now = Clock::now()) {
    readOnce(std::chrono::duration_cast<milliseconds>(end - now) + milliseconds(1));
  }
}

Change Session::settle(std::string_view watch) {
  Change change;
  for (const Read& read : reads_) {
    change.bytes += read.bytes.size();
    const bool changed = emulator_.feed(read.bytes);
    if (changed && !watch.empty() && !change.shown) {
      const std::vector<std::string> now = emulator_.lines();
      if (std::any_of(now.begin(), now.end(),
                      [&](const std::string& line) { return line.find(watch) != std::string::npos; })) {
        change.shown = read.at;
      }
    }
    if (options_.trace) {
      (void)std::fprintf(stderr, "%12.3f ms  %6zu bytes%s\n", msBetween(traceStart_, read.at),
                         read.bytes.size(), changed ? "  (screen changed)" : "");
    }
    if (changed) {
      change.changed = true;
      change.last = read.at;
      change.changes.push_back(read.at);
    }
  }
  reads_.clear();
  return change;
}

void Session::send(std::string_view key) {
  if (::write(master_, key.data(), key.size()) != static_cast<ssize_t>(key.size())) fail("cannot send a key");
}

// Ends the program (SIGTERM, then SIGKILL) and describes how it ended.
std::string Session::stop() {
  if (pid_ <= 0) return "null";
  ::kill(pid_, SIGTERM);
  int status = 0;
  rusage usage{};
  const Clock::time_point limit = Clock::now() + milliseconds(2000);
  pid_t done = 0;
  while ((done = ::wait4(pid_, &status, WNOHANG, &usage)) == 0 && Clock::now() < limit) {
    readOnce(milliseconds(10));  // a program that still writes must not block on a full terminal
  }
  if (done == 0) {
    ::kill(pid_, SIGKILL);
    done = ::wait4(pid_, &status, 0, &usage);
  }
  pid_ = -1;
  if (master_ >= 0) ::close(master_);
  master_ = -1;
  if (done < 0) return "null";
  const auto cpuMs = [](const timeval& t) {
    return static_cast<double>(t.tv_sec) * 1e3 + static_cast<double>(t.tv_usec) / 1e3;
  };
  return "{\"status\": " + std::to_string(WIFEXITED(status) ? WEXITSTATUS(status) : -WTERMSIG(status)) +
         ", \"user_ms\": " + fixed(cpuMs(usage.ru_utime)) +
         ", \"system_ms\": " + fixed(cpuMs(usage.ru_stime)) +
         ", \"voluntary_switches\": " + std::to_string(usage.ru_nvcsw) +
         ", \"involuntary_switches\": " + std::to_string(usage.ru_nivcsw) + "}";
}

// Adds a later stretch of output to an earlier one.
void absorb(Change& into, const Change& later) {
  into.bytes += later.bytes;
  if (later.changed) {
    into.changed = true;
    into.last = later.last;
  }
  into.changes.insert(into.changes.end(), later.changes.begin(), later.changes.end());
  if (!into.shown) into.shown = later.shown;
}

std::string linesJson(const std::vector<std::string>& lines) {
  std::string out = "[";
  for (std::size_t i = 0; i < lines.size(); ++i) out += (i ? ", " : "") + jsonText(lines[i]);
  return out + "]";
}

// ms runs to the last change of the screen; first_ms to the first (a key's
// echo, when its results come in a later frame).
std::string keyJson(std::string_view key, double ms, double firstMs, const Change& change) {
  return "{\"key\": " + jsonText(key) + ", \"changed\": " + (change.changed ? "true" : "false") +
         ", \"ms\": " + (change.changed ? fixed(ms) : "null") +
         ", \"first_ms\": " + (change.changed ? fixed(firstMs) : "null") +
         ", \"bytes\": " + std::to_string(change.bytes) + "}";
}

}  // namespace

int main(int argc, char** argv) {
  const Options options = parse(argc, argv);
  (void)std::signal(SIGPIPE, SIG_IGN);
  Session session(options);
  std::vector<std::string> out;

  const Clock::time_point started = session.start();
  const Clock::time_point firstLimit = started + options.limit;
  Change first;
  if (options.until.empty()) {
    session.collect(options.settle, firstLimit);
    first = session.settle();
  } else {
    // The output of a program that streams its input in goes quiet only at
    // times, so the screen is looked at each time until the text shows;
    // then the screen is waited out as any first screen is.
    while (!first.shown && !session.ended() && Clock::now() < firstLimit) {
      session.collect(options.settle, firstLimit);
      absorb(first, session.settle(options.until));
    }
    if (first.shown) {
      session.collect(options.settle, firstLimit);
      absorb(first, session.settle());
    }
  }
  const std::vector<std::string> firstLines = session.screen().lines();
  out.push_back("\"program\": " + jsonText(options.command.front()));
  out.push_back(
      "\"first_screen\": {\"ms\": " + (first.changed ? fixed(msBetween(started, first.last)) : "null") +
      ", \"bytes\": " + std::to_string(first.bytes) + ", \"lines\": " + linesJson(firstLines) + "}");
  if (!options.until.empty()) {
    out.push_back("\"until\": {\"text\": " + jsonText(options.until) +
                  ", \"ms\": " + (first.shown ? fixed(msBetween(started, *first.shown)) : "null") + "}");
    if (!first.shown) {
      session.stop();
      std::printf("{%s}\n", (out[0] + ", " + out[1] + ", " + out[2]).c_str());
      fail("the screen never showed " + jsonText(options.until));
    }
  }
  if (!options.expect.empty()) {
    const bool shown = std::any_of(firstLines.begin(), firstLines.end(), [&](const std::string& line) {
      return line.find(options.expect) != std::string::npos;
    });
    if (!shown) {
      session.stop();
      std::printf("{%s}\n", (out[0] + ", " + out[1]).c_str());
      fail("the first screen does not show " + jsonText(options.expect));
    }
  }
  out.push_back("\"memory_at_start\": " + memoryJson(session.pid()));
  if (options.smaps) out.push_back("\"smaps\": " + smapsJson(session.pid()));

  if (options.idleSeconds > 0) {
    const TaskTotals before = taskTotals(session.pid());
    session.collectFor(std::chrono::seconds(options.idleSeconds));
    const TaskTotals after = taskTotals(session.pid());
    const Change idle = session.settle();
    if (before.known && after.known) {
      out.push_back("\"idle\": {\"seconds\": " + std::to_string(options.idleSeconds) +
                    ", \"voluntary_switches\": " + std::to_string(after.voluntary - before.voluntary) +
                    ", \"involuntary_switches\": " + std::to_string(after.involuntary - before.involuntary) +
                    ", \"cpu_ms\": " + fixed(static_cast<double>(after.cpuNs - before.cpuNs) / 1e6) +
                    ", \"threads\": " + std::to_string(after.threads) +
                    ", \"bytes\": " + std::to_string(idle.bytes) + "}");
    }
  }

  for (const std::string& key : options.prepare) {
    session.send(key);
    session.collect(options.quiet, Clock::now() + options.limit);
    (void)session.settle();
  }

  std::vector<std::string> keys;
  for (int i = 0; i < options.repeat && !options.cycle.empty(); ++i) {
    const std::string& key = options.cycle[static_cast<std::size_t>(i) % options.cycle.size()];
    session.collectFor(options.gap);
    (void)session.settle();
    const Clock::time_point sent = Clock::now();
    session.send(key);
    session.collect(options.quiet, sent + options.limit);
    const Change change = session.settle();
    keys.push_back(keyJson(key, msBetween(sent, change.last),
                           change.changes.empty() ? 0.0 : msBetween(sent, change.changes.front()), change));
  }
  if (!options.cycle.empty()) {
    std::string list = "[";
    for (std::size_t i = 0; i < keys.size(); ++i) list += (i ? ", " : "") + keys[i];
    out.push_back("\"keys\": " + list + "]");
  }

  if (options.burstCount > 0) {
    session.collectFor(options.gap);
    (void)session.settle();
    const Clock::time_point sent = Clock::now();
    for (int i = 0; i < options.burstCount; ++i) {
      if (i > 0) session.collectFor(options.burstSpacing);
      session.send(options.cycle[0]);
    }
    session.collect(options.quiet, sent + options.limit);
    const Change change = session.settle();
    std::string changes = "[";
    for (std::size_t i = 0; i < change.changes.size(); ++i) {
      changes += (i ? ", " : "") + fixed(msBetween(sent, change.changes[i]));
    }
    out.push_back("\"burst\": {\"key\": " + jsonText(options.cycle[0]) +
                  ", \"count\": " + std::to_string(options.burstCount) +
                  ", \"spacing_ms\": " + std::to_string(options.burstSpacing.count()) +
                  ", \"changes_ms\": " + changes + "], \"bytes\": " + std::to_string(change.bytes) + "}");
    for (int i = 0; i < options.burstCount; ++i) {
      session.send(options.cycle[1]);
      session.collectFor(options.burstSpacing);
    }
    session.collect(options.quiet, Clock::now() + options.limit);
    (void)session.settle();
  }

  out.push_back("\"memory_at_end\": " + memoryJson(session.pid()));
  out.push_back("\"threads_peak\": " + std::to_string(session.threadsPeak()));
  out.push_back("\"exit\": " + session.stop());
  std::string json = "{";
  for (std::size_t i = 0; i < out.size(); ++i) json += (i ? ",\n " : "") + out[i];
  std::printf("%s}\n", json.c_str());
  return first.changed ? 0 : 1;
}
