#pragma once
// The picker: a list of the lines read from a descriptor, filtered as the
// user types, run by the event loop on the terminal.

#include <string>

namespace pick {

enum class Ending {
  chosen,          // enter on a line
  nothingMatched,  // enter with no line to choose
  cancelled,       // esc, ctrl+c, an interrupt or the terminal gone
  failed,          // the event loop could not run (error says why)
};

struct Options {
  std::string query;  // typed into the filter at the start
  int inputFd = 0;    // where the lines come from (not a terminal)
};

struct Outcome {
  Ending ending = Ending::cancelled;
  std::string line;        // the chosen line, as it was read
  std::string error;       // why the loop failed
  std::string inputError;  // why reading the lines stopped early, if it did
};

// Draws on the terminal (/dev/tty) and reads keys from it; returns once the
// user chose, gave up, or the run could not go on.
Outcome run(const Options& options);

}  // namespace pick
