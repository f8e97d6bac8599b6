#pragma once
/// @file
/// Runs a command directly (no shell) and captures its standard output, with a
/// time limit and a bound on the bytes read. Safe to call from any thread: it
/// changes no process-wide state (signal dispositions, SIGCHLD included, stay
/// as they are) and waits for its own child only, which is always reaped.

#include <chrono>
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace vantor::clipboard {

/// How captureOutput() runs a command.
struct CaptureOptions {
  /// From the start of the command; then it is killed.
  std::chrono::milliseconds timeLimit{2000};
  /// More output than this kills the command.
  std::size_t maxBytes = std::size_t{1} << 20U;
  /// "NAME=value" entries the command runs with, and whose PATH finds it;
  /// absent: this process's environment.
  std::optional<std::vector<std::string>> environment{};
};

/// How a captured command ended.
enum class CaptureStatus {
  exited,      ///< ran to its end; exitCode says how
  notStarted,  ///< not found, not executable, or no resources to start it
  signalled,   ///< ended by a signal it was not sent here
  timedOut,    ///< killed at the time limit
  tooLong,     ///< killed once its output passed maxBytes
  failed,      ///< a pipe, select() or wait failure here
};

/// What a captured command did and wrote.
struct CaptureResult {
  CaptureStatus status = CaptureStatus::failed;  ///< How it ended.
  int exitCode = -1;                             ///< when exited
  int signal = 0;                                ///< when signalled
  int error = 0;                                 ///< errno, when notStarted or failed
  std::string output;                            ///< what was read: all of it when exited, at most maxBytes
  /// Whether it ran to its end with status 0.
  [[nodiscard]] bool succeeded() const { return status == CaptureStatus::exited && exitCode == 0; }
};

/// Runs argv[0] with the arguments argv. A name without "/" is looked up on
/// the PATH of the environment the command gets. Standard input is /dev/null
/// (a command that reads it sees the end at once, and never the terminal's
/// keys), standard error is discarded, and no other descriptor of this
/// process reaches it, close-on-exec or not. The command starts a session of
/// its own, without a controlling terminal (so it cannot write on the
/// program's screen through /dev/tty), and a kill at the limit reaches its
/// process group, what it started included. Commands still running when the
/// program exits are ended (see endRunningCommands).
CaptureResult captureOutput(const std::vector<std::string>& argv, const CaptureOptions& options = {});

/// Kills the process group of every command captureOutput started that is
/// still running, and reaps it; their captures end as signalled. After this
/// no command starts (notStarted, ECANCELED). Runs by itself when the program
/// exits; returns how many were ended.
std::size_t endRunningCommands();

/// The executable `name` stands for on `path` (a PATH value; an empty entry is
/// the current directory), or nullopt. A name with "/" is taken as it is when
/// it is executable.
std::optional<std::string> findExecutable(std::string_view name, std::string_view path);

/// The value of `name` in "NAME=value" entries, or nullopt when absent.
std::optional<std::string_view> environmentValue(const std::vector<std::string>& environment,
                                                 std::string_view name);

/// This process's environment as "NAME=value" entries.
std::vector<std::string> processEnvironment();

}  // namespace vantor::clipboard
