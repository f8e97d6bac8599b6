// What a command started by captureOutput finds itself with, written on
// its standard output: "fds" lists every descriptor above 2 that is open,
// "tty" says whether it can open a controlling terminal.

#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <string>

int main(int argc, char** argv) {
  const std::string mode = argc > 1 ? argv[1] : "";
  if (mode == "fds") {
    const long most = ::sysconf(_SC_OPEN_MAX);
    for (int fd = 3; fd < (most > 0 && most < 65536 ? most : 65536); ++fd) {
      if (::fcntl(fd, F_GETFD) != -1) std::printf("%d ", fd);
    }
    return 0;
  }
  if (mode == "tty") {
    const int fd = ::open("/dev/tty", O_RDWR | O_NOCTTY);
    std::printf("%s", fd >= 0 ? "has a terminal" : "no terminal");
    return 0;
  }
  return 2;
}
