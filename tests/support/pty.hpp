#pragma once
// A pseudo-terminal for tests: the program's end (the slave, a real terminal
// device) and the terminal's end (the master), which the test plays. The one
// helper every terminal test opens its pseudo-terminal with.

#include <termios.h>

#include <chrono>
#include <string>
#include <string_view>

namespace vantor::test_support {

struct PseudoTerminalOptions {
  int rows = 24;
  int columns = 80;
  // Off: the bytes a program writes are the bytes the master reads ("\n"
  // is not turned into "\r\n").
  bool outputProcessing = true;
};

class PseudoTerminal {
 public:
  // Both ends open and closed on exec. Throws std::runtime_error when no
  // pseudo-terminal can be had.
  explicit PseudoTerminal(PseudoTerminalOptions options = {});
  PseudoTerminal(const PseudoTerminal&) = delete;
  PseudoTerminal& operator=(const PseudoTerminal&) = delete;
  ~PseudoTerminal();

  [[nodiscard]] int master() const { return master_; }
  [[nodiscard]] int slave() const { return slave_; }
  [[nodiscard]] const std::string& slaveName() const { return slaveName_; }
  // Closes the program's end early (a reader of the master then sees the end).
  void closeSlave();
  // Closes the terminal's end, as a closed window does: the program's end
  // is hung up.
  void closeMaster();

  // Bytes the terminal sends to the program, all of them.
  void send(std::string_view bytes) const;
  // Reads from the master until `needle` has been seen, the master reports
  // an error, or `limit` passes (a safety net, not a measurement).
  std::string readUntil(std::string_view needle,
                        std::chrono::milliseconds limit = std::chrono::seconds(20)) const;
  // Whatever the master can read right now, without waiting.
  [[nodiscard]] std::string pending() const;

  // The window size the program reads (and SIGWINCH for its foreground group).
  void setSize(int columns, int rows) const;
  [[nodiscard]] termios mode() const;

 private:
  int master_ = -1;
  int slave_ = -1;
  std::string slaveName_;
};

// The parts of two terminal modes that matter, compared whole.
bool sameMode(const termios& a, const termios& b);
std::string describeMode(const termios& mode);

}  // namespace vantor::test_support
