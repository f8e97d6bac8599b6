#pragma once
// A folder of stand-in commands for the PATH the program gets: the X11 paste
// command (xclip) as a script, so a screen test decides what ctrl+v reads.

#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "screen_session.hpp"

namespace vantor::screen {

class StandIns {
 public:
  StandIns() {
    std::string pattern = (std::filesystem::temp_directory_path() / "vantor-paste-XXXXXX").string();
    if (::mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp");
    path_ = pattern;
  }
  ~StandIns() {
    std::error_code ignored;
    std::filesystem::remove_all(path_, ignored);
  }
  StandIns(const StandIns&) = delete;
  StandIns& operator=(const StandIns&) = delete;
  // An X11 paste command that writes `contents` as they are.
  void clipboard(const std::string& contents) const {
    std::ofstream(path_ + "/clipboard", std::ios::binary) << contents;
    pasteCommand("exec cat '" + path_ + "/clipboard'");
  }
  // An X11 paste command running the shell script `body`.
  void pasteCommand(const std::string& body) const {
    std::ofstream(path_ + "/xclip") << "#!/bin/sh\n" << body << "\n";
    ::chmod((path_ + "/xclip").c_str(), 0755);
  }
  // The environment that makes the program take the stand-in for its paste
  // command: the folder first on PATH, an X11 display, no Wayland.
  [[nodiscard]] std::vector<EnvVar> environment() const {
    const char* inherited = std::getenv("PATH");  // NOLINT(concurrency-mt-unsafe): read before any thread
    return {{"PATH", path_ + ":" + std::string(inherited != nullptr ? inherited : "/usr/bin:/bin")},
            {"DISPLAY", ":99"},
            {"WAYLAND_DISPLAY", std::nullopt}};
  }
  [[nodiscard]] const std::string& path() const { return path_; }

 private:
  std::string path_;
};

}  // namespace vantor::screen
