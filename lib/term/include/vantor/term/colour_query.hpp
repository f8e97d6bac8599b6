#pragma once
/// @file
/// Asking the terminal for its foreground (OSC 10) and background (OSC 11)
/// colours, with the COLORFGBG fallback and the per-run cache.

#include <atomic>
#include <chrono>
#include <functional>
#include <mutex>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include <vantor/colour/colour.hpp>
#include <vantor/term/answers.hpp>
#include <vantor/term/terminal.hpp>

namespace vantor::term {

/// Accepts one colour answer and returns its colour; nullopt when it breaks the
/// acceptance rules: 24 or 25 bytes, ending with BEL, ESC or ESC "\", ";rgb:"
/// after the first four bytes, then three "/"-separated components whose first
/// two hex digits give red, green and blue.
std::optional<colour::Rgb> parseColourAnswer(std::string_view answer);

/// One exchange: the questions for `codes` (10 or 11 each: OSC code, then a
/// cursor position request, whose answer marks the end of the colour's)
/// written to `fd` at once, and their answers read together, so the terminal
/// receives the bytes of asking one after the other, with one round trip.
/// Echo and line editing are off for the duration; the mode found is put back
/// in every case, by the signal handlers too (TerminalRestore, installed here
/// for the exchange, with the mode recorded before it changes).
///
/// Answers are read byte by byte, never past the last one (keys typed
/// meanwhile stay unread, up to 256 bytes of other input are passed over
/// before an answer), and each to its end: a colour answer to BEL or ESC ""
/// (or an ESC that begins something else) however long (its first 256 bytes
/// kept), a position answer to its "R" (at most 32 bytes); so no part of one
/// is left for the keys. Reading stops once
/// every question has its position answer (or, with `positionsUnanswered`,
/// its colour answer), or when `timeout` has passed since the asking. A
/// position answer that comes first closes its question without a colour;
/// one owed by an earlier exchange (counted in `owed`) is taken as that one.
/// What is still missing at the end is added to `owed`, for the key decoder
/// (loop::InputDecoder), which drops it should it come late.
struct ExchangeOptions {
  /// From asking to the last answer of the exchange.
  std::chrono::milliseconds timeout = std::chrono::seconds(5);
  /// The terminal is known not to answer position requests: each question
  /// ends with its colour answer.
  bool positionsUnanswered = false;
  OwedAnswers* owed = nullptr;  ///< Where answers still missing at the end are counted; null: nowhere.
};
/// What an exchange got.
struct Exchange {
  /// One per question: the colour, or nullopt (no colour answer, or one that
  /// breaks the acceptance rules).
  std::vector<std::optional<colour::Rgb>> colours;
  /// Nothing at all came within the time-out.
  bool silent = false;
  /// Colour answers came, but no position answer within the time-out.
  bool positionsMissing = false;
};
/// Asks for the colours of `codes` in one exchange (see ExchangeOptions).
Exchange askColours(int fd, std::span<const int> codes, const ExchangeOptions& options = {});

/// One question of its own: nullopt on any failure, including a terminal
/// that answers only the position request.
std::optional<colour::Rgb> queryColour(int fd, int code,
                                       std::chrono::milliseconds timeout = std::chrono::seconds(5));
/// queryColour, telling also whether the terminal stayed silent.
struct ColourAnswer {
  std::optional<colour::Rgb> colour;  ///< The colour, or nullopt.
  bool silent = false;                ///< Nothing came within the time-out.
};
/// queryColour(), saying also whether the terminal stayed silent.
ColourAnswer askColour(int fd, int code, std::chrono::milliseconds timeout = std::chrono::seconds(5));

/// The COLORFGBG fallback: the last ";"-separated field for the background
/// (else palette entry 0), the first for the foreground (else entry 7). A field
/// that is not a number from 0 to 255 gives black for the background and
/// entry 7 for the foreground.
colour::Rgb fallbackBackground(const std::string& colorfgbg);
/// The foreground from COLORFGBG (see fallbackBackground()).
colour::Rgb fallbackForeground(const std::string& colorfgbg);

/// The colour state of one output terminal: answers asked anew every time
/// until caching is switched on, then asked once each. Start-up stays within
/// one time-out whatever the terminal answers: once an exchange went
/// unanswered, later questions are not asked and take the fallback at once;
/// once colour answers came without position answers, later exchanges end
/// with their colour answers.
class TerminalColours {
 public:
  /// Which terminal, and how it is asked.
  struct Settings {
    int fd = 1;                                    ///< The terminal's descriptor.
    colour::Getenv getenv = colour::systemGetenv;  ///< The environment (COLORFGBG, CI).
    /// From asking to the last answer of an exchange.
    std::chrono::milliseconds timeout = std::chrono::seconds(5);
    /// Whether this process is in the terminal's foreground group (a seam for
    /// tests: a pseudo-terminal is nobody's controlling terminal).
    std::function<bool(int fd)> inForeground = inForegroundGroup;
  };
  /// The colour state of the terminal `settings.fd` is open on, asking nothing yet.
  explicit TerminalColours(Settings settings);

  colour::Rgb background();  ///< The background: asked, cached, or the fallback.
  colour::Rgb foreground();  ///< The foreground: asked, cached, or the fallback.
  bool backgroundIsDark();   ///< Whether the background is dark (colour::isDark).
  /// The colours for `codes` (10 foreground, 11 background) in one exchange
  /// (see askColours), or from the cache once caching is on.
  std::vector<colour::Rgb> colours(std::span<const int> codes);
  /// Switches caching on and asks once for foreground and background, in one
  /// exchange. Only the first call asks; it is safe from any thread, and the
  /// cached colours may be read from any thread afterwards.
  void enableCaching();
  /// Whether caching is on.
  [[nodiscard]] bool caching() const { return caching_.load(std::memory_order_acquire); }
  /// The answers this terminal still owes, for the key decoder of its input.
  [[nodiscard]] OwedAnswers& owed() { return owed_; }

 private:
  std::vector<colour::Rgb> ask(std::span<const int> codes);
  Settings settings_;
  std::mutex queryMutex_;  ///< one exchange on the terminal at a time
  std::once_flag cacheOnce_;
  std::atomic<bool> caching_{false};
  std::atomic<bool> silent_{false};
  std::atomic<bool> positionsUnanswered_{false};
  OwedAnswers owed_;
  colour::Rgb foreground_{};
  colour::Rgb background_{};
};

/// The state of standard output, shared by everything that draws.
TerminalColours& standardOutputColours();

}  // namespace vantor::term
