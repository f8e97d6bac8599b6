#pragma once
// Asking the terminal for its foreground (OSC 10) and background (OSC 11)
// colours, with the COLORFGBG fallback and the per-run cache.

#include <atomic>
#include <chrono>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>

#include <vantor/colour/colour.hpp>
#include <vantor/term/terminal.hpp>

namespace vantor::term {

// Accepts one colour answer and returns its colour; nullopt when it breaks the
// acceptance rules: 24 or 25 bytes, ending with BEL, ESC or ESC "\", ";rgb:"
// after the first four bytes, then three "/"-separated components whose first
// two hex digits give red, green and blue.
std::optional<colour::Rgb> parseColourAnswer(std::string_view answer);

// Writes OSC `code` (10 or 11) and a cursor position request to `fd`, with
// echo and line editing off for the duration (the mode found is restored in
// every case), and reads the answers byte by byte, waiting at most `perByte`
// for each. nullopt on any failure, including a terminal that answers only
// the position request.
std::optional<colour::Rgb> queryColour(int fd, int code,
                                       std::chrono::milliseconds perByte = std::chrono::seconds(5));
// queryColour, telling also whether the terminal stayed silent: no colour
// answer (nor a position answer before it) arrived within the time-out.
struct ColourAnswer {
  std::optional<colour::Rgb> colour;
  bool silent = false;
};
ColourAnswer askColour(int fd, int code, std::chrono::milliseconds perByte = std::chrono::seconds(5));

// The COLORFGBG fallback: the last ";"-separated field for the background
// (else palette entry 0), the first for the foreground (else entry 7). A field
// that is not a number from 0 to 255 gives black for the background and
// entry 7 for the foreground.
colour::Rgb fallbackBackground(const std::string& colorfgbg);
colour::Rgb fallbackForeground(const std::string& colorfgbg);

// The colour state of one output terminal: answers asked anew every time
// until caching is switched on, then asked once each. Once a question went
// unanswered within its time-out, later questions are not asked and take
// the fallback at once, so a silent terminal costs one time-out per run.
class TerminalColours {
 public:
  struct Settings {
    int fd = 1;
    colour::Getenv getenv = colour::systemGetenv;
    std::chrono::milliseconds perByte = std::chrono::seconds(5);
    // Whether this process is in the terminal's foreground group (a seam for
    // tests: a pseudo-terminal is nobody's controlling terminal).
    std::function<bool(int fd)> inForeground = inForegroundGroup;
  };
  explicit TerminalColours(Settings settings);

  colour::Rgb background();
  colour::Rgb foreground();
  bool backgroundIsDark();
  // Switches caching on and asks once for foreground, then background. Only
  // the first call asks; it is safe from any thread, and the cached colours
  // may be read from any thread afterwards.
  void enableCaching();
  [[nodiscard]] bool caching() const { return caching_.load(std::memory_order_acquire); }

 private:
  colour::Rgb ask(int code);
  Settings settings_;
  std::mutex queryMutex_;  // one query on the terminal at a time
  std::once_flag cacheOnce_;
  std::atomic<bool> caching_{false};
  std::atomic<bool> silent_{false};
  colour::Rgb foreground_{};
  colour::Rgb background_{};
};

// The state of standard output, shared by everything that draws.
TerminalColours& standardOutputColours();

}  // namespace vantor::term
