#pragma once
// Terminal tests play the terminal on the master end of the harness's
// pseudo-terminal, directly or through a FakeTerminal thread.

#include <chrono>
#include <functional>
#include <ostream>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include <vantor/colour/colour.hpp>

#include "pty.hpp"
#include "visible.hpp"

namespace vantor::term::testing {

using Pty = vantor::test_support::PseudoTerminal;
using vantor::test_support::describeMode;
using vantor::test_support::sameMode;

// A terminal on its own thread: for each exchange, waits for the request bytes
// on the master, then sends the reply (possibly nothing).
class FakeTerminal {
 public:
  struct Exchange {
    std::string request;
    std::string reply;
  };
  FakeTerminal(Pty& pty, std::vector<Exchange> exchanges);
  FakeTerminal(const FakeTerminal&) = delete;
  FakeTerminal& operator=(const FakeTerminal&) = delete;
  ~FakeTerminal();
  // Joins the thread and returns every byte the program wrote.
  std::string finish();

 private:
  Pty& pty_;
  std::string received_;
  std::thread thread_;
};

// Runs `body` in a forked child that leads a session of its own (so it starts
// without a controlling terminal) and returns the text `body` returned. The
// parent's `whileRunning` runs meanwhile, for instance to play the terminal;
// start no thread before calling this.
std::string inNewSession(const std::function<std::string()>& body,
                         const std::function<void()>& whileRunning = {});

using vantor::test_support::visible;

// Both ends of a pipe, closed with the object.
struct Pipe {
  int ends[2] = {-1, -1};
  Pipe();
  Pipe(const Pipe&) = delete;
  Pipe& operator=(const Pipe&) = delete;
  ~Pipe();
  [[nodiscard]] int read() const { return ends[0]; }
  [[nodiscard]] int write() const { return ends[1]; }
  void put(std::string_view bytes) const;
  void closeRead();
  void closeWrite();
};

}  // namespace vantor::term::testing

namespace vantor::colour {
inline void PrintTo(const Rgb& colour, std::ostream* out) {
  *out << "Rgb{" << int(colour.r) << ", " << int(colour.g) << ", " << int(colour.b) << "}";
}
}  // namespace vantor::colour
