#pragma once
// Asking the terminal for its foreground (OSC 10) and background (OSC 11)
// colours, with the COLORFGBG fallback and the per-run cache.

#include <chrono>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>

#include <vantor/colour/colour.hpp>

namespace vantor::term {

// Accepts one colour answer (ESC ] ... BEL or ESC \ or ESC) and returns its
// colour; nullopt when it breaks the acceptance rules.
std::optional<colour::Rgb> parseColourAnswer(std::string_view answer);

// Writes OSC `code` (10 or 11) and a cursor position request to `fd`, with
// echo and line editing off for the duration, and reads the answers byte by
// byte, waiting at most `perByte` for each. nullopt on any failure.
std::optional<colour::Rgb> queryColour(int fd, int code,
                                       std::chrono::milliseconds perByte = std::chrono::seconds(5));

// The colour state of one output terminal: answers asked anew every time
// until caching is switched on, then asked once each.
class TerminalColours {
 public:
  struct Settings {
    int fd = 1;
    colour::Getenv getenv = colour::systemGetenv;
    std::chrono::milliseconds perByte = std::chrono::seconds(5);
  };
  explicit TerminalColours(Settings settings);

  colour::Rgb background();
  colour::Rgb foreground();
  bool backgroundIsDark();
  // Switches caching on and asks once for foreground, then background.
  void enableCaching();

 private:
  colour::Rgb ask(int code);
  Settings settings_;
  std::once_flag cacheOnce_;
  bool caching_ = false;
  colour::Rgb foreground_{};
  colour::Rgb background_{};
};

// The state of standard output, shared by everything that draws.
TerminalColours& standardOutputColours();

}  // namespace vantor::term
