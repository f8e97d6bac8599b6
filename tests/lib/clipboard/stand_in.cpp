/*
 * Makes a temporary directory, fills it with scripts and plain files, removes it on destruction,
 * and checks for leftover child processes.
 */
#include "stand_in.hpp"

#include <sys/stat.h>
#include <sys/wait.h>

#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <stdexcept>

namespace vantor::clipboard::testing {

StandInDirectory::StandInDirectory() {
  std::string pattern = (std::filesystem::temp_directory_path() / "vantor-clipboard-XXXXXX").string();
  // mkdtemp replaces the X's in pattern in place, so path_ is set only afterwards.
  if (::mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
  path_ = pattern;
}

StandInDirectory::~StandInDirectory() {
  // The error_code overload reports failure without a filesystem_error, which would terminate the
  // program if it escaped a destructor.
  std::error_code ignored;
  std::filesystem::remove_all(path_, ignored);
}

void StandInDirectory::write(const std::string& name, const std::string& body) const {
  writePlain(name, "#!/bin/sh\n" + body + "\n");
  ::chmod((path_ + "/" + name).c_str(), 0755);
}

void StandInDirectory::writePlain(const std::string& name, const std::string& contents) const {
  std::ofstream out(path_ + "/" + name, std::ios::binary | std::ios::trunc);
  out << contents;
}

bool noChildLeft() {
  int status = 0;
  // waitpid returns 0 while a child still runs.
  return ::waitpid(-1, &status, WNOHANG) == -1 && errno == ECHILD;
}

}  // namespace vantor::clipboard::testing
