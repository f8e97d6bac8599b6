// Build-time generator: writes vantor's manual page, made from the root
// command's own help texts, the key maps, the environment and the exit
// statuses, to the file named by its first argument. The second argument is
// the version shown in the page footer. The page is dated at the build, or
// at SOURCE_DATE_EPOCH when that is set, so a build can be repeated byte for
// byte.

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <fstream>
#include <string>

#include <vantor/cli/man_page.hpp>

#include "root/manual.hpp"
#include "root/root.hpp"

namespace {

// YYYY-MM-DD in UTC.
std::string buildDate() {
  std::time_t when = std::time(nullptr);
  // NOLINTNEXTLINE(concurrency-mt-unsafe): read before anything else runs
  if (const char* epoch = std::getenv("SOURCE_DATE_EPOCH"); epoch != nullptr && *epoch != '\0') {
    char* end = nullptr;
    errno = 0;
    const long long seconds = std::strtoll(epoch, &end, 10);
    if (errno == 0 && *end == '\0' && seconds >= 0) {
      when = static_cast<std::time_t>(seconds);
    }
  }
  std::tm utc{};
  char text[16] = {};
  if (::gmtime_r(&when, &utc) == nullptr || std::strftime(text, sizeof text, "%Y-%m-%d", &utc) == 0) {
    return {};
  }
  return text;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    (void)std::fprintf(stderr, "usage: %s <output file> <version>\n", argc > 0 ? argv[0] : "vantor_man_page");
    return 2;
  }
  // The texts are rendered as for output that is no terminal, so a build
  // run from a terminal never has it asked for its colours.
  const int devNull = ::open("/dev/null", O_WRONLY);
  if (devNull < 0 || ::dup2(devNull, STDOUT_FILENO) < 0) {
    std::perror("/dev/null");
    return 1;
  }
  ::close(devNull);

  const vantor::cli::Command command = vantor::root::NewRootCmd();
  const std::string page = vantor::cli::manPage(command, {.section = "1",
                                                          .source = std::string("vantor ") + argv[2],
                                                          .manual = "User Commands",
                                                          .date = buildDate(),
                                                          .sections = vantor::root::manualSections()});
  std::ofstream out(argv[1], std::ios::binary | std::ios::trunc);
  out << page;
  out.close();
  if (!out) {
    std::perror(argv[1]);
    return 1;
  }
  return 0;
}
