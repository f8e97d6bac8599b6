// A small full-screen program for testing the screen harness itself: it asks
// the terminal for its background colour, enters the alternate screen, shows
// its size, a few styled cells and the last key read, and restores the
// terminal on "q", SIGINT or SIGTERM.
//
//   --no-restore      leave without restoring anything
//   --exit=N          exit status after a normal end
//   --query-wait=MS   per-byte wait for the colour query's answers (default 2000)

#include <fcntl.h>
#include <sys/ioctl.h>
#include <sys/select.h>
#include <termios.h>
#include <unistd.h>
#include <csignal>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

int selfPipe[2] = {-1, -1};

void onSignal(int sig) {
  const char c = static_cast<char>(sig);
  const ssize_t ignored = write(selfPipe[1], &c, 1);
  (void)ignored;
}

void writeAll(int fd, const std::string& s) {
  std::size_t off = 0;
  while (off < s.size()) {
    const ssize_t n = write(fd, s.data() + off, s.size() - off);
    if (n > 0) {
      off += static_cast<std::size_t>(n);
    } else if (errno != EINTR) {
      return;
    }
  }
}

std::string hex(const std::string& bytes) {
  std::string out;
  char buf[4];
  for (const char ch : bytes) {
    const auto c = static_cast<unsigned char>(ch);
    (void)std::snprintf(buf, sizeof buf, "%02x", c);
    out += buf;
  }
  return out;
}

std::string printable(const std::string& bytes) {
  std::string out;
  for (const char ch : bytes) out += (ch == 0x1b) ? std::string("^") : std::string(1, ch);
  return out;
}

// Answers to ESC ]11;? ESC \ ESC [6n, read until the position report ends.
std::string askBackground(int fd, int waitMs) {
  writeAll(fd, "\x1b]11;?\x1b\\\x1b[6n");
  std::string answer;
  for (;;) {
    fd_set readable;
    FD_ZERO(&readable);
    FD_SET(fd, &readable);
    timeval wait{waitMs / 1000, static_cast<suseconds_t>(waitMs % 1000) * 1000};
    if (select(fd + 1, &readable, nullptr, nullptr, &wait) <= 0) break;
    char c = 0;
    if (read(fd, &c, 1) != 1) break;
    answer += c;
    if (c == 'R') break;
  }
  return answer;
}

std::string sizeText(int fd) {
  winsize ws{};
  ioctl(fd, TIOCGWINSZ, &ws);
  return std::to_string(ws.ws_col) + "x" + std::to_string(ws.ws_row);
}

}  // namespace

int main(int argc, char** argv) {
  bool restore = true;
  int status = 0;
  int queryWait = 2000;
  for (int k = 1; k < argc; ++k) {
    const std::string a = argv[k];
    if (a == "--no-restore") restore = false;
    if (a.rfind("--exit=", 0) == 0) status = static_cast<int>(std::strtol(a.c_str() + 7, nullptr, 10));
    if (a.rfind("--query-wait=", 0) == 0)
      queryWait = static_cast<int>(std::strtol(a.c_str() + 13, nullptr, 10));
  }

  int in = 0;
  if (!isatty(0)) {
    in = open("/dev/tty", O_RDWR);
    if (in < 0) {
      std::printf("Error running program: could not open a new TTY: %s\n", std::strerror(errno));
      return 1;
    }
  }
  termios saved{};
  if (tcgetattr(in, &saved) != 0) {
    std::printf("Error running program: %s\n", std::strerror(errno));
    return 1;
  }
  termios raw = saved;
  raw.c_lflag &= ~static_cast<tcflag_t>(ECHO | ICANON | ISIG | IEXTEN);
  raw.c_iflag &= ~static_cast<tcflag_t>(ICRNL | IXON);
  raw.c_cc[VMIN] = 1;
  raw.c_cc[VTIME] = 0;
  tcsetattr(in, TCSANOW, &raw);

  if (pipe(selfPipe) != 0) return 1;
  struct sigaction sa {};
  sa.sa_handler = onSignal;
  sigemptyset(&sa.sa_mask);
  for (int sig : {SIGINT, SIGTERM, SIGWINCH}) sigaction(sig, &sa, nullptr);

  const std::string answer = askBackground(1, queryWait);
  std::string lastKey = "none";
  auto draw = [&] {
    std::string frame = "\x1b[H\x1b[2J";
    frame += "fixture " + sizeText(1) + "\r\n";
    frame += "answer: " + (answer.empty() ? std::string("none") : printable(answer)) + "\r\n";
    frame +=
        "\x1b[38;2;255;253;245;48;2;37;160;101mTT\x1b[0m \x1b[1;4;7;38;5;200mBU\x1b[0m \x1b[97;42mPP\x1b[0m "
        "plain\r\n";
    frame += "key: " + lastKey;
    writeAll(1, frame);
  };
  // Hidden before the alternate screen is entered and shown before it is
  // left, as full-screen programs commonly do.
  writeAll(1, "\x1b[?25l\x1b[?1049h");
  draw();

  bool running = true;
  while (running) {
    // select(), not poll(): macOS cannot poll() a terminal.
    fd_set readable;
    FD_ZERO(&readable);
    FD_SET(in, &readable);
    FD_SET(selfPipe[0], &readable);
    if (select(std::max(in, selfPipe[0]) + 1, &readable, nullptr, nullptr, nullptr) < 0) {
      if (errno == EINTR) continue;
      break;
    }
    if (FD_ISSET(selfPipe[0], &readable)) {
      char sig = 0;
      if (read(selfPipe[0], &sig, 1) == 1) {
        if (sig == SIGWINCH) {
          draw();
        } else {
          running = false;
        }
      }
    }
    if (running && FD_ISSET(in, &readable)) {
      char buf[64];
      const ssize_t n = read(in, buf, sizeof buf);
      if (n <= 0) break;
      const std::string got(buf, static_cast<std::size_t>(n));
      if (got == "q") {
        running = false;
      } else {
        lastKey = hex(got);
        draw();
      }
    }
  }
  if (!restore) return status;
  writeAll(1, "\x1b[?25h\x1b[?1049l");
  tcsetattr(in, TCSANOW, &saved);
  return status;
}
