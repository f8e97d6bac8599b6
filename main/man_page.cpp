// Build-time generator: writes vantor's manual page, made from the root
// command's own help texts, the key maps, the environment and the exit
// statuses, to the file named by its first argument. The second argument is
// the version shown in the page footer. The page is dated at the build, or
// at SOURCE_DATE_EPOCH when that is set, so a build can be repeated byte for
// byte.

#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <string>

#include <vantor/cli/man_page.hpp>

#include "root/manual.hpp"
#include "root/root.hpp"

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
                                                          .date = vantor::cli::manPageDate(),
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
