#pragma once
// Stand-in commands: small shell scripts written into a temporary directory
// of their own, which the tests put first on the PATH they hand over. The
// environment is always passed explicitly, so a test never changes its own.

#include <string>
#include <vector>

namespace vantor::clipboard::testing {

class StandInDirectory {
 public:
  StandInDirectory();
  ~StandInDirectory();
  StandInDirectory(const StandInDirectory&) = delete;
  StandInDirectory& operator=(const StandInDirectory&) = delete;

  // Writes an executable script `name` running `body` under /bin/sh.
  void write(const std::string& name, const std::string& body) const;
  // Writes a file that is not executable.
  void writePlain(const std::string& name, const std::string& contents) const;
  [[nodiscard]] const std::string& path() const { return path_; }

 private:
  std::string path_;
};

// True when this process has no child at all, running or waiting to be
// reaped.
bool noChildLeft();

}  // namespace vantor::clipboard::testing
