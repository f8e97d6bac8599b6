#pragma once
// What a command printed and returned when run with some arguments, for the
// command-line tests.

#include <sstream>
#include <string>
#include <vector>

#include <vantor/cli/command.hpp>

namespace vantor::cli::testing {

struct Printed {
  int status = -1;
  std::string out;
  std::string err;
};

inline Printed executePrinting(Command& command, const std::vector<std::string>& args) {
  std::ostringstream out;
  std::ostringstream err;
  Printed printed;
  printed.status = execute(command, args, {out, err});
  printed.out = out.str();
  printed.err = err.str();
  return printed;
}

}  // namespace vantor::cli::testing
