#include <vantor/term/colour_query.hpp>

#include <sys/select.h>  // FD_SETSIZE
#include <termios.h>
#include <unistd.h>
#include <algorithm>
#include <cerrno>
#include <string>
#include <vector>

#include <vantor/term/signals.hpp>
#include <vantor/term/wait.hpp>

namespace vantor::term {

namespace {

constexpr char kEsc = '\x1b';
constexpr char kBel = '\a';
// An answer is read at most this far; the acceptance rules take at most 25.
constexpr std::size_t kLongestRead = 256;
constexpr std::size_t kLongestPosition = 32;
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

using Clock = std::chrono::steady_clock;

enum class ByteRead { byte, timedOut, failed };

// The terminal's bytes one at a time, each waited for at most until the
// exchange's deadline (in select(), so a terminal device works on every system),
// with room to put back what turned out to begin the next answer.
class AnswerInput {
 public:
  AnswerInput(int fd, Clock::time_point deadline) : fd_(fd), deadline_(deadline) {}

  ByteRead next(char& byte) {
    if (!back_.empty()) {
      byte = back_.back();
      back_.pop_back();
      return ByteRead::byte;
    }
    // The exchange's mode has VMIN and VTIME 0, so a read with nothing
    // pending returns 0 at once: a byte already there (an answer comes in
    // one piece) is taken without a wait, one call instead of two.
    bool waited = false;
    for (;;) {
      const ssize_t got = ::read(fd_, &byte, 1);
      if (got == 1) return ByteRead::byte;
      if (got == -1 && errno == EINTR) continue;
      if (got == -1 && errno != EAGAIN) return ByteRead::failed;
      if (got == 0 && waited) return ByteRead::failed;  // readable yet nothing to read: hung up
      const auto left = deadline_ - Clock::now();
      if (left <= Clock::duration::zero()) return ByteRead::timedOut;
      const int fds[] = {fd_};
      const WaitResult ready = waitReadable(fds, left);
      if (ready.error) return ByteRead::failed;
      if (!ready.interrupted && !ready.isReady(0)) return ByteRead::timedOut;
      waited = ready.isReady(0);
    }
  }
  // The next next() gives `byte` (the last put back first).
  void putBack(char byte) { back_.push_back(byte); }

 private:
  int fd_;
  Clock::time_point deadline_;
  std::string back_;
};

struct Answer {
  bool colour = false;  // "]" answer; otherwise a "[" position answer
  std::string bytes;
};

enum class AnswerEnd { answer, timedOut, failed, gaveUp };

AnswerEnd endOf(ByteRead got) { return got == ByteRead::timedOut ? AnswerEnd::timedOut : AnswerEnd::failed; }

// The rest of a colour answer after its ESC "]": to BEL, ESC "\" or an ESC
// that begins something else (which is put back). At most kLongestRead bytes
// are kept; past them the answer is still read to its end (within the
// exchange's deadline), so none of it is left for the keys however long.
AnswerEnd readColourAnswer(AnswerInput& in, std::string& bytes) {
  char byte = 0;
  for (;;) {
    if (const ByteRead got = in.next(byte); got != ByteRead::byte) return endOf(got);
    if (bytes.size() < kLongestRead) bytes.push_back(byte);
    if (byte == kBel) return AnswerEnd::answer;
    if (byte == kEsc) {
      // The string terminator is ESC "\"; the answer ends at the ESC either way.
      char after = 0;
      if (in.next(after) == ByteRead::byte && after != '\\') {
        in.putBack(after);
        in.putBack(kEsc);
      }
      return AnswerEnd::answer;
    }
  }
}

// Skips to the next ESC (past at most kMostSkipped other bytes), then reads
// one colour answer or one position answer (ESC "[" digits and ";" to "R")
// to its end. An ESC followed by anything else counts as passed over.
AnswerEnd readAnswer(AnswerInput& in, Answer& answer) {
  char byte = 0;
  std::size_t skipped = 0;
  for (;;) {
    if (const ByteRead got = in.next(byte); got != ByteRead::byte) return endOf(got);
    if (byte != kEsc) {
      if (++skipped > kMostSkipped) return AnswerEnd::gaveUp;
      continue;
    }
    answer.bytes.assign(1, kEsc);
    if (const ByteRead got = in.next(byte); got != ByteRead::byte) return endOf(got);
    answer.bytes.push_back(byte);
    if (byte == ']') {
      answer.colour = true;
      return readColourAnswer(in, answer.bytes);
    }
    if (byte == '[') {
      answer.colour = false;
      for (;;) {
        if (const ByteRead got = in.next(byte); got != ByteRead::byte) return endOf(got);
        if (byte == 'R' && answer.bytes.size() > 2) {
          answer.bytes.push_back(byte);
          return AnswerEnd::answer;
        }
        if ((byte < '0' || byte > '9') && byte != ';') break;
        answer.bytes.push_back(byte);
        if (answer.bytes.size() > kLongestPosition) break;
      }
    }
    // Not an answer: passed over like any other byte. An ESC may begin one.
    skipped += answer.bytes.size();
    if (byte == kEsc) in.putBack(byte);
    if (skipped > kMostSkipped) return AnswerEnd::gaveUp;
  }
}

// The code an OSC answer names ("10" or "11" after ESC "]"), else 0.
int answeredCode(std::string_view bytes) {
  if (bytes.starts_with("\x1b]10;")) return 10;
  if (bytes.starts_with("\x1b]11;")) return 11;
  return 0;
}

termios questionAttributes(termios base) {
  base.c_lflag &= ~static_cast<tcflag_t>(ECHO | ICANON);
  base.c_cc[VMIN] = 0;  // reads never block: AnswerInput waits in select()
  base.c_cc[VTIME] = 0;
  return base;
}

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

Exchange askColours(int fd, std::span<const int> codes, const ExchangeOptions& options) {
  Exchange result;
  result.colours.resize(codes.size());
  if (codes.empty() || fd < 0 || fd >= FD_SETSIZE || !isTerminal(fd)) return result;
  // The handlers before the change, so a signal at any moment of it puts the
  // mode back; the mode is recorded before it changes.
  Error error;
  const std::optional<TerminalRestore> restore = TerminalRestore::install(error);
  std::optional<RawMode> mode = RawMode::enable(fd, questionAttributes, error);
  if (!mode) return result;

  std::string request;
  for (const int code : codes) request += "\x1b]" + std::to_string(code) + ";?\x1b\\\x1b[6n";
  if (!writeAll(fd, request)) return result;

  AnswerInput in(fd, Clock::now() + options.timeout);
  const std::size_t count = codes.size();
  std::vector<bool> coloured(count, false);
  std::size_t open = 0;  // the first question still waiting for its position answer
  int earlier = options.owed != nullptr ? options.owed->positions() : 0;
  bool anything = false;
  bool positions = false;
  const auto done = [&] {
    if (open == count) return true;
    return options.positionsUnanswered && std::all_of(coloured.begin() + static_cast<std::ptrdiff_t>(open),
                                                      coloured.end(), [](bool c) { return c; });
  };
  AnswerEnd end = AnswerEnd::answer;
  while (!done()) {
    Answer answer;
    end = readAnswer(in, answer);
    if (end != AnswerEnd::answer) break;
    anything = true;
    if (!answer.colour) {
      if (earlier > 0) {  // owed by an exchange given up before, and answered in order
        --earlier;
        options.owed->positionArrived();
        continue;
      }
      positions = true;
      ++open;
      continue;
    }
    // The first question of its code still without a colour answer.
    const int code = answeredCode(answer.bytes);
    for (std::size_t i = open; i < count; ++i) {
      if (!coloured[i] && (code == 0 || code == codes[i])) {
        coloured[i] = true;
        result.colours[i] = parseColourAnswer(answer.bytes);
        break;
      }
    }
  }
  mode->restore();
  if (end == AnswerEnd::timedOut) {
    result.silent = !anything;
    result.positionsMissing = anything && !positions;
  }
  if (options.owed != nullptr) {
    // Still on their way, or never to come: either way not keys.
    int colours = 0;
    for (std::size_t i = open; i < count; ++i) colours += coloured[i] ? 0 : 1;
    options.owed->owe(colours, static_cast<int>(count - open));
  }
  return result;
}

std::optional<colour::Rgb> queryColour(int fd, int code, std::chrono::milliseconds timeout) {
  return askColour(fd, code, timeout).colour;
}

ColourAnswer askColour(int fd, int code, std::chrono::milliseconds timeout) {
  const int codes[] = {code};
  const Exchange exchange =
      askColours(fd, codes, {.timeout = timeout, .positionsUnanswered = false, .owed = nullptr});
  return {.colour = exchange.colours.front(), .silent = exchange.silent};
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

std::vector<colour::Rgb> TerminalColours::ask(std::span<const int> codes) {
  std::vector<colour::Rgb> answers(codes.size());
  if (!isTerminal(settings_.fd) || !settings_.getenv("CI").empty()) return answers;  // black
  const std::string colorfgbg = settings_.getenv("COLORFGBG");
  const auto fallbacks = [&] {
    for (std::size_t i = 0; i < codes.size(); ++i) {
      answers[i] = codes[i] == 11 ? fallbackBackground(colorfgbg) : fallbackForeground(colorfgbg);
    }
    return answers;
  };
  const std::string termName = settings_.getenv("TERM");
  if (termName.starts_with("screen") || termName.starts_with("tmux") ||
      !settings_.inForeground(settings_.fd)) {
    return fallbacks();
  }
  // A terminal that let a whole exchange go unanswered is taken to answer
  // none: asking again would only add another time-out to the start.
  if (silent_.load(std::memory_order_acquire)) return fallbacks();
  Exchange exchange;
  {
    const std::lock_guard lock(queryMutex_);
    if (silent_.load(std::memory_order_acquire)) return fallbacks();
    exchange = askColours(settings_.fd, codes,
                          {.timeout = settings_.timeout,
                           .positionsUnanswered = positionsUnanswered_.load(std::memory_order_acquire),
                           .owed = &owed_});
    if (exchange.silent) silent_.store(true, std::memory_order_release);
    if (exchange.positionsMissing) positionsUnanswered_.store(true, std::memory_order_release);
  }
  fallbacks();
  for (std::size_t i = 0; i < codes.size(); ++i) {
    if (exchange.colours[i]) answers[i] = *exchange.colours[i];
  }
  return answers;
}

std::vector<colour::Rgb> TerminalColours::colours(std::span<const int> codes) {
  if (!caching_.load(std::memory_order_acquire)) return ask(codes);
  std::vector<colour::Rgb> cached;
  cached.reserve(codes.size());
  for (const int code : codes) cached.push_back(code == 11 ? background_ : foreground_);
  return cached;
}

colour::Rgb TerminalColours::background() {
  const int codes[] = {11};
  return colours(codes).front();
}

colour::Rgb TerminalColours::foreground() {
  const int codes[] = {10};
  return colours(codes).front();
}

bool TerminalColours::backgroundIsDark() { return colour::isDark(background()); }

void TerminalColours::enableCaching() {
  std::call_once(cacheOnce_, [this] {
    const int codes[] = {10, 11};
    const std::vector<colour::Rgb> answers = ask(codes);
    foreground_ = answers[0];
    background_ = answers[1];
    caching_.store(true, std::memory_order_release);
  });
}

TerminalColours& standardOutputColours() {
  static TerminalColours colours(TerminalColours::Settings{});
  return colours;
}

}  // namespace vantor::term
