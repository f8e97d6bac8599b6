/*
 * Walks the folders of PATH in order and returns the first candidate that access() reports as
 * executable; an empty entry stands for the current folder.
 */
#include "find_program.hpp"

#include <unistd.h>

#include <cstdlib>
#include <sstream>

namespace vantor::test_support {

std::string findProgram(const std::string& name) {
  const char* path = std::getenv("PATH");  // NOLINT(concurrency-mt-unsafe): read before any thread starts
  std::stringstream dirs(path != nullptr ? path : "");
  std::string dir;
  while (std::getline(dirs, dir, ':')) {
    std::string candidate = (dir.empty() ? std::string(".") : dir) + "/" + name;
    if (::access(candidate.c_str(), X_OK) == 0) return candidate;
  }
  return {};
}

}  // namespace vantor::test_support
