#pragma once
/// @file
/// Signals, and the terminal put back whatever signal arrives.
///
/// Every handler here is one function with one table of the dispositions
/// found before it went in, so the two owners below can hold the same signal
/// at once: SignalPipe turns the signals a running program reacts to into
/// bytes on a self-pipe; TerminalRestore puts the terminal back when a signal
/// ends or stops the process. The dispositions found come back when the last
/// owner of a signal goes.

#include <csignal>
#include <cstdint>
#include <optional>
#include <string_view>

#include <vantor/term/terminal.hpp>

namespace vantor::term {

/// What the signal pipe tells of a signal that arrived.
enum class Signal : char {
  interrupt = 'i',
  terminate = 't',
  hangUp = 'h',
  windowChange = 'w',
  /// The process was stopped and has been continued: the terminal is back in
  /// the program's mode, and the screen wants a full repaint.
  continued = 'c',
};

/// The signals a loop handles, delivered as bytes on a pipe: see install().
class SignalPipe {
 public:
  /// SIGINT, SIGTERM, SIGHUP, SIGWINCH and SIGCONT arrive on the pipe; each
  /// is then passed on to the handler found before, if that was a function.
  /// SIGINT and SIGTERM are taken even when they were ignored (the run reacts
  /// to them); SIGHUP is not, so a program started under nohup keeps ignoring
  /// it. At most one live instance per process: a second install() while one
  /// lives fails with "signal handlers are already installed". Other
  /// failures: "create pipe: <reason>", "sigaction: <reason>".
  static std::optional<SignalPipe> install(Error& error);
  SignalPipe(SignalPipe&& other) noexcept;  ///< Moved: the moved-from instance holds nothing.
  SignalPipe& operator=(SignalPipe&&) = delete;
  SignalPipe(const SignalPipe&) = delete;
  SignalPipe& operator=(const SignalPipe&) = delete;
  ~SignalPipe();

  /// Readable when a signal arrived (wait for it together with the other
  /// descriptors, as the event loop does); each byte read is a Signal.
  [[nodiscard]] int fd() const { return readFd_; }
  /// The next signal that arrived, without waiting; nullopt when none did.
  std::optional<Signal> take();

 private:
  SignalPipe(int readFd, int writeFd, std::uint64_t held) : readFd_(readFd), writeFd_(writeFd), held_(held) {}
  int readFd_ = -1;
  int writeFd_ = -1;
  std::uint64_t held_ = 0;  ///< the signals this instance installed
};

/// The bytes that undo (show, leave) and redo (hide, enter) what a program
/// changes on its output terminal; each at most 63 bytes.
struct ScreenBytes {
  std::string_view hideCursor;      ///< Hides the cursor.
  std::string_view showCursor;      ///< Shows it again.
  std::string_view enterAltScreen;  ///< Enters the alternate screen.
  std::string_view leaveAltScreen;  ///< Leaves it.
};

/// Puts the terminal back however a signal ends or stops the process, for as
/// long as an instance lives:
/// - SIGINT, SIGTERM and SIGHUP while no SignalPipe takes them: the terminal
///   is put back, then the handler found before runs if it was a function,
///   else the signal is raised again with its default action, so the process
///   ends as it would have. A signal that was ignored when the first
///   instance was made stays ignored.
/// - Every other signal whose default action ends the process (SIGQUIT,
///   SIGPIPE, SIGUSR1, SIGUSR2, SIGALRM, SIGVTALRM, SIGPROF, SIGXCPU,
///   SIGXFSZ, SIGSYS, SIGTRAP, the real-time signals, and those the system
///   adds: SIGIO, SIGPWR and SIGSTKFLT on Linux, SIGEMT where it exists):
///   taken only while at its default action (one ignored, or with a handler
///   of someone else's, is left as it is), put back, then raised again with
///   the default action.
/// - SIGSEGV, SIGBUS, SIGFPE, SIGILL and SIGABRT: put back, then raised again
///   with the default action (exit status and core dump stay true). These run
///   on an alternate signal stack, which install() gives the calling thread
///   when it has none, so a stack overflow on it restores too.
/// - SIGTSTP: put back, and the process stops; when it is continued the mode
///   and the screen come back and the SignalPipe, if any, reports
///   Signal::continued. SIGCONT after any other stop puts the mode back too.
/// "Put back" is the mode a RawMode found before its change, and the cursor
/// and the alternate screen of the claimed screen, written with
/// async-signal-safe calls only; a terminal that takes nothing of those
/// bytes for 200 ms is given up on, and the mode put back all the same.
/// Instances may live on several threads at once (the dispositions are taken
/// by the first and put back by the last). Failure: "sigaction: <reason>".
class TerminalRestore {
 public:
  /// Installs the handlers (the first instance) or shares them.
  static std::optional<TerminalRestore> install(Error& error);
  TerminalRestore(TerminalRestore&& other) noexcept;  ///< Moved: the moved-from instance holds nothing.
  TerminalRestore& operator=(TerminalRestore&&) = delete;
  TerminalRestore(const TerminalRestore&) = delete;
  TerminalRestore& operator=(const TerminalRestore&) = delete;
  ~TerminalRestore();

  /// The output terminal whose cursor and alternate screen this instance's
  /// owner changes, with the bytes for each. One claim in the process at a
  /// time: false when another instance holds it, or a text is too long.
  bool claimScreen(int outputFd, const ScreenBytes& bytes);
  /// What is in force on the claimed screen. Say so before writing the bytes
  /// that make a change and after writing those that undo it: a signal in
  /// between then undoes a change not yet made, never leaves one in place.
  void setCursorHidden(bool hidden);
  void setAltScreen(bool on);  ///< Whether the alternate screen is on (see setCursorHidden()).

 private:
  explicit TerminalRestore(std::uint64_t held) : held_(held), owner_(true) {}
  std::uint64_t held_ = 0;
  bool owner_ = false;
  bool screen_ = false;  ///< this instance holds the screen claim
};

/// A frame's bytes being written on the claimed screen: while one lives, the
/// signals whose handlers write there (all but the faults) are blocked on this
/// thread, and a handler running on another thread waits for it to go (at
/// most 200 ms), so the bytes that put the terminal back never land inside an
/// escape sequence of the frame. Keep it around the write call alone.
class ScreenWrite {
 public:
  ScreenWrite();
  ~ScreenWrite();
  ScreenWrite(const ScreenWrite&) = delete;
  ScreenWrite& operator=(const ScreenWrite&) = delete;
  ScreenWrite(ScreenWrite&&) = delete;
  ScreenWrite& operator=(ScreenWrite&&) = delete;

 private:
  sigset_t previous_{};
};

/// Says whether what was written on the claimed screen ends inside a frame
/// whose rest is still to be written (a terminal that stopped reading took
/// part of it): a handler then writes CAN before its own bytes, which ends
/// whatever sequence the terminal was reading.
void setScreenMidFrame(bool midFrame);

}  // namespace vantor::term
