// The picker without a screen: the lines of a made-up tree of paths ranked
// as the screen ranks them, the query taken as the filter would hold it, and
// every line of the input read before any is written.

#include "filter.hpp"

#include <fcntl.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <array>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace pick {
namespace {

struct Filtered {
  FilterOutcome outcome;
  std::vector<std::string> lines;
};

// A file of no name (unlinked at once), open for reading and writing.
int anonymousFile() {
  char path[] = "/tmp/vantor-pick-filter-XXXXXX";
  const int fd = ::mkstemp(path);
  EXPECT_GE(fd, 0);
  ::unlink(path);
  return fd;
}

// Filters the file at `path` into a file of no name and reads it back.
Filtered filterFile(const std::string& path, const std::string& query) {
  const int input = ::open(path.c_str(), O_RDONLY);
  EXPECT_GE(input, 0) << path;
  const int output = anonymousFile();
  Filtered f;
  f.outcome = filterLines(input, output, query);
  ::close(input);
  std::string written;
  EXPECT_EQ(::lseek(output, 0, SEEK_SET), 0);
  std::array<char, 4096> buffer{};
  for (ssize_t n = ::read(output, buffer.data(), buffer.size()); n > 0;
       n = ::read(output, buffer.data(), buffer.size())) {
    written.append(buffer.data(), static_cast<std::size_t>(n));
  }
  ::close(output);
  std::istringstream lines(written);
  for (std::string line; std::getline(lines, line);) f.lines.push_back(line);
  EXPECT_TRUE(written.empty() || written.back() == '\n') << "every line written ends with a newline";
  return f;
}

const std::string kPaths = VANTOR_SOURCE_DIR "/tests/data/paths.txt";

TEST(PickFilter, TheLineAUserLooksForComesFirst) {
  struct Case {
    std::string query;
    std::vector<std::string> first;
  };
  const std::vector<Case> cases = {
      {"main.c",
       {"/usr/share/cmake-3.25/Modules/CheckIPOSupported/main.c",
        "/usr/share/cmake-3.25/Modules/FortranCInterface/Verify/main.c"}},
      {"libc.so",
       {"/usr/lib/x86_64-linux-gnu/libc.so", "/usr/lib32/libc.so.6", "/usr/lib/x86_64-linux-gnu/libc.so.6"}},
      {"sshd_config", {"/etc/ssh/sshd_config", "/usr/share/openssh/sshd_config"}},
      {"makefile", {"/home/ada/src/vantor/Makefile", "/home/ada/src/tinyhttp/Makefile"}},
      {"^/etc .conf$", {"/etc/gai.conf", "/etc/host.conf"}},
      // Typed into the filter, a tab is a blank and a control character
      // nothing: the same query.
      {"ssh\tconfig\x01", {"/etc/ssh/ssh_config", "/etc/ssh/sshd_config"}},
  };
  for (const Case& c : cases) {
    const Filtered f = filterFile(kPaths, c.query);
    ASSERT_GE(f.lines.size(), c.first.size()) << c.query;
    EXPECT_EQ(std::vector<std::string>(f.lines.begin(),
                                       f.lines.begin() + static_cast<std::ptrdiff_t>(c.first.size())),
              c.first)
        << "query \"" << c.query << "\"";
    EXPECT_EQ(f.outcome.matched, f.lines.size());
    EXPECT_TRUE(f.outcome.inputError.empty());
  }
}

TEST(PickFilter, AnEmptyQueryWritesEveryLineAsItCame) {
  const Filtered f = filterFile(kPaths, "");
  std::ifstream in(kPaths);
  std::vector<std::string> all;
  for (std::string line; std::getline(in, line);) all.push_back(line);
  EXPECT_EQ(f.lines, all);
}

TEST(PickFilter, NothingMatchedWritesNothing) {
  const Filtered f = filterFile(kPaths, "zzzzqqq");
  EXPECT_EQ(f.outcome.matched, 0U);
  EXPECT_TRUE(f.lines.empty());
}

}  // namespace
}  // namespace pick
