#pragma once
// Signals, and the terminal put back whatever signal arrives.
//
// Every handler here is one function with one table of the dispositions
// found before it went in, so the two owners below can hold the same signal
// at once: SignalPipe turns the signals a running program reacts to into
// bytes on a self-pipe; TerminalRestore puts the terminal back when a signal
// ends or stops the process. The dispositions found come back when the last
// owner of a signal goes.

#include <cstdint>
#include <optional>
#include <string_view>

#include <vantor/term/terminal.hpp>

namespace vantor::term {

enum class Signal : char {
  interrupt = 'i',
  terminate = 't',
  hangUp = 'h',
  windowChange = 'w',
  // The process was stopped and has been continued: the terminal is back in
  // the program's mode, and the screen wants a full repaint.
  continued = 'c',
};

class SignalPipe {
 public:
  // SIGINT, SIGTERM, SIGHUP, SIGWINCH and SIGCONT arrive on the pipe; each
  // is then passed on to the handler found before, if that was a function.
  // SIGINT and SIGTERM are taken even when they were ignored (the run reacts
  // to them); SIGHUP is not, so a program started under nohup keeps ignoring
  // it. At most one live instance per process: a second install() while one
  // lives fails with "signal handlers are already installed". Other
  // failures: "create pipe: <reason>", "sigaction: <reason>".
  static std::optional<SignalPipe> install(Error& error);
  SignalPipe(SignalPipe&& other) noexcept;
  SignalPipe& operator=(SignalPipe&&) = delete;
  SignalPipe(const SignalPipe&) = delete;
  SignalPipe& operator=(const SignalPipe&) = delete;
  ~SignalPipe();

  // Readable when a signal arrived (wait for it together with the other
  // descriptors, as the event loop does); each byte read is a Signal.
  [[nodiscard]] int fd() const { return readFd_; }
  // The next signal that arrived, without waiting; nullopt when none did.
  std::optional<Signal> take();

 private:
  SignalPipe(int readFd, int writeFd, std::uint32_t held) : readFd_(readFd), writeFd_(writeFd), held_(held) {}
  int readFd_ = -1;
  int writeFd_ = -1;
  std::uint32_t held_ = 0;  // the signals this instance installed
};

// The bytes that undo (show, leave) and redo (hide, enter) what a program
// changes on its output terminal; each at most 63 bytes.
struct ScreenBytes {
  std::string_view hideCursor;
  std::string_view showCursor;
  std::string_view enterAltScreen;
  std::string_view leaveAltScreen;
};

// Puts the terminal back however a signal ends or stops the process, for as
// long as an instance lives:
// - SIGINT, SIGTERM and SIGHUP while no SignalPipe takes them, SIGQUIT and
//   SIGPIPE: the terminal is put back, then the handler found before runs if
//   it was a function, else the signal is raised again with its default
//   action, so the process ends as it would have. A signal that was ignored
//   when the first instance was made stays ignored.
// - SIGSEGV, SIGBUS, SIGFPE, SIGILL and SIGABRT: put back, then raised again
//   with the default action (exit status and core dump stay true). These run
//   on an alternate signal stack, which install() gives the calling thread
//   when it has none, so a stack overflow on it restores too.
// - SIGTSTP: put back, and the process stops; when it is continued the mode
//   and the screen come back and the SignalPipe, if any, reports
//   Signal::continued. SIGCONT after any other stop puts the mode back too.
// "Put back" is the mode a RawMode found before its change, and the cursor
// and the alternate screen of the claimed screen, written with
// async-signal-safe calls only. Instances may live on several threads at
// once (the dispositions are taken by the first and put back by the last).
// Failure: "sigaction: <reason>".
class TerminalRestore {
 public:
  static std::optional<TerminalRestore> install(Error& error);
  TerminalRestore(TerminalRestore&& other) noexcept;
  TerminalRestore& operator=(TerminalRestore&&) = delete;
  TerminalRestore(const TerminalRestore&) = delete;
  TerminalRestore& operator=(const TerminalRestore&) = delete;
  ~TerminalRestore();

  // The output terminal whose cursor and alternate screen this instance's
  // owner changes, with the bytes for each. One claim in the process at a
  // time: false when another instance holds it, or a text is too long.
  bool claimScreen(int outputFd, const ScreenBytes& bytes);
  // What is in force on the claimed screen. Say so before writing the bytes
  // that make a change and after writing those that undo it: a signal in
  // between then undoes a change not yet made, never leaves one in place.
  void setCursorHidden(bool hidden);
  void setAltScreen(bool on);

 private:
  explicit TerminalRestore(std::uint32_t held) : held_(held), owner_(true) {}
  std::uint32_t held_ = 0;
  bool owner_ = false;
  bool screen_ = false;  // this instance holds the screen claim
};

}  // namespace vantor::term
