// The entry point: builds the root command and executes it.

#include <iostream>
#include <string>
#include <vector>

#include <vantor/cli/command.hpp>

#include "root/root.hpp"

int main(int argc, char** argv) {
  vantor::cli::Command command = vantor::root::NewRootCmd();
  std::vector<std::string> args;
  for (int k = 1; k < argc; ++k) {
    args.emplace_back(argv[k]);
  }
  const int status = vantor::cli::execute(command, args, {std::cout, std::cerr});
  return status == 0 ? 0 : 1;
}
