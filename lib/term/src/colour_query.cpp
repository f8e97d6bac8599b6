#include <vantor/term/colour_query.hpp>

#include <sys/select.h>
#include <termios.h>
#include <unistd.h>
#include <cerrno>
#include <string>

namespace vantor::term {

namespace {

constexpr char kEsc = '\x1b';
constexpr char kBel = '\a';
constexpr std::size_t kLongestAnswer = 25;
// Bytes passed over before an answer begins (keys typed meanwhile, noise): a
// terminal that keeps sending something else must not hold the start-up for
// as long as it sends.
constexpr std::size_t kMostSkipped = 256;

int hexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// The first two hex digits of a component.
std::optional<std::uint8_t> channel(std::string_view component) {
  if (component.size() < 2) return std::nullopt;
  const int high = hexValue(component[0]);
  const int low = hexValue(component[1]);
  if (high < 0 || low < 0) return std::nullopt;
  return static_cast<std::uint8_t>(high * 16 + low);
}

enum class ByteRead { byte, timedOut, failed };

// One byte, waiting at most `limit` for it (select, so a terminal device
// works on every system). The query's mode has VMIN and VTIME 0, so a read
// with nothing pending returns 0 at once: a byte already there (an answer
// comes in one piece) is taken without a wait, one call instead of two.
ByteRead readByte(int fd, std::chrono::milliseconds limit, char& byte) {
  ssize_t got = 0;
  do {
    got = ::read(fd, &byte, 1);
  } while (got == -1 && errno == EINTR);
  if (got == 1) return ByteRead::byte;
  if (got == -1 && errno != EAGAIN) return ByteRead::failed;
  using Clock = std::chrono::steady_clock;
  const auto deadline = Clock::now() + limit;
  for (;;) {
    const auto left = std::chrono::duration_cast<std::chrono::microseconds>(deadline - Clock::now());
    if (left.count() < 0) return ByteRead::timedOut;
    timeval timeout{};
    timeout.tv_sec = static_cast<decltype(timeout.tv_sec)>(left.count() / 1000000);
    timeout.tv_usec = static_cast<decltype(timeout.tv_usec)>(left.count() % 1000000);
    fd_set readable;
    FD_ZERO(&readable);
    FD_SET(fd, &readable);
    const int ready = ::select(fd + 1, &readable, nullptr, nullptr, &timeout);
    if (ready == -1) {
      if (errno == EINTR) continue;
      return ByteRead::failed;
    }
    if (ready == 0) return ByteRead::timedOut;
    const ssize_t n = ::read(fd, &byte, 1);
    if (n == 1) return ByteRead::byte;
    if (n == 0) return ByteRead::failed;  // readable yet nothing to read: hung up
    if (errno != EINTR && errno != EAGAIN) return ByteRead::failed;
  }
}

struct Answer {
  bool colour = false;  // "]" answer; otherwise a "[" position answer
  std::string bytes;
};

// Skips to the next ESC (past at most kMostSkipped other bytes), then reads
// one colour answer (to BEL or the next ESC) or one position answer (to "R"),
// of at most kLongestAnswer bytes. `timedOut` tells a terminal that
// stopped sending from one that sent something else.
std::optional<Answer> readAnswer(int fd, std::chrono::milliseconds perByte, bool& timedOut) {
  timedOut = false;
  char byte = 0;
  const auto next = [&] {
    const ByteRead got = readByte(fd, perByte, byte);
    timedOut = got == ByteRead::timedOut;
    return got == ByteRead::byte;
  };
  for (std::size_t skipped = 0;; ++skipped) {
    if (!next() || (byte != kEsc && skipped == kMostSkipped)) return std::nullopt;
    if (byte == kEsc) break;
  }
  Answer answer;
  answer.bytes.push_back(kEsc);
  if (!next()) return std::nullopt;
  if (byte == ']') {
    answer.colour = true;
  } else if (byte != '[') {
    return std::nullopt;
  }
  answer.bytes.push_back(byte);
  for (;;) {
    if (!next()) return std::nullopt;
    answer.bytes.push_back(byte);
    if (answer.bytes.size() > kLongestAnswer) return std::nullopt;
    if (answer.colour ? (byte == kBel || byte == kEsc) : byte == 'R') return answer;
  }
}

// Puts the saved mode back however the query ends.
class ModeGuard {
 public:
  ModeGuard(int fd, const termios& saved) : fd_(fd), saved_(saved) {}
  ModeGuard(const ModeGuard&) = delete;
  ModeGuard& operator=(const ModeGuard&) = delete;
  ~ModeGuard() {
    while (::tcsetattr(fd_, TCSANOW, &saved_) != 0 && errno == EINTR) {
    }
  }

 private:
  int fd_;
  termios saved_;
};

std::optional<int> paletteField(std::string_view field) {
  if (field.empty() || field.size() > 3) return std::nullopt;
  int value = 0;
  for (char c : field) {
    if (c < '0' || c > '9') return std::nullopt;
    value = value * 10 + (c - '0');
  }
  if (value > 255) return std::nullopt;
  return value;
}

}  // namespace

std::optional<colour::Rgb> parseColourAnswer(std::string_view answer) {
  if (answer.size() != 24 && answer.size() != 25) return std::nullopt;
  if (answer.ends_with("\x1b\\")) {
    answer.remove_suffix(2);
  } else if (answer.back() == kBel || answer.back() == kEsc) {
    answer.remove_suffix(1);
  } else {
    return std::nullopt;
  }
  answer.remove_prefix(4);
  constexpr std::string_view prefix = ";rgb:";
  if (!answer.starts_with(prefix)) return std::nullopt;
  answer.remove_prefix(prefix.size());

  std::uint8_t channels[3] = {};
  for (int i = 0; i < 3; ++i) {
    const std::size_t slash = answer.find('/');
    if ((i < 2) != (slash != std::string_view::npos)) return std::nullopt;  // exactly three components
    const auto value = channel(answer.substr(0, slash));
    if (!value) return std::nullopt;
    channels[i] = *value;
    answer = slash == std::string_view::npos ? std::string_view() : answer.substr(slash + 1);
  }
  return colour::Rgb{channels[0], channels[1], channels[2]};
}

std::optional<colour::Rgb> queryColour(int fd, int code, std::chrono::milliseconds perByte) {
  return askColour(fd, code, perByte).colour;
}

ColourAnswer askColour(int fd, int code, std::chrono::milliseconds perByte) {
  ColourAnswer result;
  if (fd < 0 || fd >= FD_SETSIZE) return result;
  termios saved{};
  if (::tcgetattr(fd, &saved) != 0) return result;
  termios quiet = saved;
  quiet.c_lflag &= ~static_cast<tcflag_t>(ECHO | ICANON);
  quiet.c_cc[VMIN] = 0;  // reads never block: readByte waits in select()
  quiet.c_cc[VTIME] = 0;
  if (::tcsetattr(fd, TCSANOW, &quiet) != 0) {
    ::tcsetattr(fd, TCSANOW, &saved);
    return result;
  }
  const ModeGuard guard(fd, saved);

  const std::string request = "\x1b]" + std::to_string(code) + ";?\x1b\\\x1b[6n";
  if (!writeAll(fd, request)) return result;

  bool timedOut = false;
  const auto first = readAnswer(fd, perByte, timedOut);
  if (!first) {
    result.silent = timedOut;
    return result;
  }
  if (!first->colour) return result;  // the position came first: no colour answer
  // The position answer is read too, so it does not end up as key input; the
  // colour is used whether or not it comes.
  (void)readAnswer(fd, perByte, timedOut);
  result.colour = parseColourAnswer(first->bytes);
  return result;
}

colour::Rgb fallbackBackground(const std::string& colorfgbg) {
  const std::size_t last = colorfgbg.rfind(';');
  if (last == std::string::npos) return colour::paletteColour(0);
  const auto entry = paletteField(std::string_view(colorfgbg).substr(last + 1));
  return entry ? colour::paletteColour(*entry) : colour::Rgb{};
}

colour::Rgb fallbackForeground(const std::string& colorfgbg) {
  const std::size_t first = colorfgbg.find(';');
  if (first == std::string::npos) return colour::paletteColour(7);
  const auto entry = paletteField(std::string_view(colorfgbg).substr(0, first));
  return colour::paletteColour(entry ? *entry : 7);
}

TerminalColours::TerminalColours(Settings settings) : settings_(std::move(settings)) {
  if (!settings_.getenv) settings_.getenv = colour::systemGetenv;
  if (!settings_.inForeground) settings_.inForeground = inForegroundGroup;
}

colour::Rgb TerminalColours::ask(int code) {
  const bool wantBackground = code == 11;
  if (!isTerminal(settings_.fd) || !settings_.getenv("CI").empty()) return colour::Rgb{};
  const auto fallback = [&] {
    const std::string colorfgbg = settings_.getenv("COLORFGBG");
    return wantBackground ? fallbackBackground(colorfgbg) : fallbackForeground(colorfgbg);
  };
  const std::string termName = settings_.getenv("TERM");
  if (termName.starts_with("screen") || termName.starts_with("tmux") ||
      !settings_.inForeground(settings_.fd)) {
    return fallback();
  }
  // A terminal that let one question go unanswered is taken to answer none:
  // asking again would only add another time-out to the start.
  if (silent_.load(std::memory_order_acquire)) return fallback();
  ColourAnswer answer;
  {
    const std::lock_guard lock(queryMutex_);
    if (silent_.load(std::memory_order_acquire)) return fallback();
    answer = askColour(settings_.fd, code, settings_.perByte);
    if (answer.silent) silent_.store(true, std::memory_order_release);
  }
  return answer.colour ? *answer.colour : fallback();
}

colour::Rgb TerminalColours::background() {
  if (caching_.load(std::memory_order_acquire)) return background_;
  return ask(11);
}

colour::Rgb TerminalColours::foreground() {
  if (caching_.load(std::memory_order_acquire)) return foreground_;
  return ask(10);
}

bool TerminalColours::backgroundIsDark() { return colour::isDark(background()); }

void TerminalColours::enableCaching() {
  std::call_once(cacheOnce_, [this] {
    foreground_ = ask(10);
    background_ = ask(11);
    caching_.store(true, std::memory_order_release);
  });
}

TerminalColours& standardOutputColours() {
  static TerminalColours colours(TerminalColours::Settings{});
  return colours;
}

}  // namespace vantor::term
