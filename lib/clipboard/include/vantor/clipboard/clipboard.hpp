#pragma once
/// @file
/// Reading the system clipboard as text, through the platform's paste command:
/// pbpaste on macOS; elsewhere wl-paste under Wayland, else xclip or xsel under
/// X11. The text comes back as the command wrote it (bytes, escape sequences
/// included): whoever shows it decides what to keep.

#include <chrono>
#include <cstddef>
#include <optional>
#include <string>
#include <vector>

namespace vantor::clipboard {

/// How readText() reads the clipboard.
struct ReadOptions {
  std::chrono::milliseconds timeLimit{2000};     ///< From the start of the paste command; then it is killed.
  std::size_t maxBytes = std::size_t{1} << 20U;  ///< a longer clipboard gives its first part
  /// "NAME=value" entries that choose the command (PATH, WAYLAND_DISPLAY,
  /// DISPLAY) and that it runs with; absent: this process's environment.
  std::optional<std::vector<std::string>> environment{};
};

/// The clipboard's text, or why there is none.
struct ReadResult {
  std::optional<std::string> text;  ///< absent on failure
  std::string failure;              ///< why, for diagnostics; empty on success
};

/// The commands that may read the clipboard under `environment`, the preferred
/// first; each is argv.
std::vector<std::vector<std::string>> pasteCommands(const std::vector<std::string>& environment);

/// Runs the first of pasteCommands() found on PATH. A missing command, a
/// non-zero exit, a signal or the time limit is a failure, and no partial text
/// is returned. An output over the bound is cut to it (never inside a UTF-8
/// character) and the command stopped: a clipboard too large, or a command
/// that writes without end, pastes its beginning.
ReadResult readText(const ReadOptions& options = {});

}  // namespace vantor::clipboard
