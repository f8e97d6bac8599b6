// The terminal device: is-a-terminal, size, the input descriptor, raw mode.

#include <vantor/term/terminal.hpp>

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/ioctl.h>
#include <unistd.h>
#include <cerrno>
#include <cstring>
#include <functional>
#include <string>

#include "term_test_support.hpp"

namespace vantor::term {
namespace {

using testing::describeMode;
using testing::inNewSession;
using testing::Pty;
using testing::sameMode;

using testing::Pipe;

// F_GETFD changes nothing and fails on a number that is not open, which makes it a plain probe.
bool isOpen(int fd) { return ::fcntl(fd, F_GETFD) != -1; }

TEST(IsTerminal, TellsDevicesFromEverythingElse) {
  Pty pty;
  Pipe pipe;
  const int devNull = ::open("/dev/null", O_RDONLY);
  ASSERT_GE(devNull, 0);
  struct Case {
    const char* name;
    int fd;
    bool terminal;
  };
  // The "closed" case relies on the test process having no descriptor numbered 987.
  const Case cases[] = {
      {"pty slave", pty.slave(), true}, {"pty master", pty.master(), true},
      {"pipe", pipe.read(), false},     {"/dev/null", devNull, false},
      {"negative", -1, false},          {"closed", 987, false},
  };
  for (const Case& c : cases) EXPECT_EQ(isTerminal(c.fd), c.terminal) << c.name;
  ::close(devNull);
}

TEST(TerminalSize, ReadsWhatTheTerminalWasGiven) {
  Pty pty;
  for (const Size want : {Size{80, 24}, Size{132, 43}, Size{1, 1}}) {
    pty.setSize(want.columns, want.rows);
    // A new Error for each size, so the last check speaks about this call alone.
    Error error;
    const auto got = size(pty.slave(), &error);
    ASSERT_TRUE(got.has_value()) << error.message;
    EXPECT_EQ(*got, want);
    EXPECT_FALSE(error);
  }
}

// rfind(prefix, 0) == 0 means "starts with"; what follows the prefix is left open because it comes
// from the system. The second call leaves out the error pointer, which must not change the
// outcome.
TEST(TerminalSize, FailsReadablyOnSomethingElse) {
  Pipe pipe;
  Error error;
  EXPECT_FALSE(size(pipe.read(), &error).has_value());
  EXPECT_EQ(error.message.rfind("reading the terminal size: ", 0), 0U) << error.message;
  EXPECT_FALSE(size(pipe.read()).has_value());  // no error wanted: fine too
}

TEST(ForegroundGroup, NoForegroundWithoutAControllingTerminal) {
  Pty pty;  // opened with O_NOCTTY: nobody's controlling terminal
  Pipe pipe;
  EXPECT_FALSE(inForegroundGroup(pty.slave()));
  EXPECT_FALSE(inForegroundGroup(pipe.read()));
  EXPECT_FALSE(inForegroundGroup(-1));
}

// Runs in a child because acquiring a controlling terminal takes a session leader that has none,
// and the test runner's session must stay as it is. The answer travels back as text, since a gtest
// failure recorded in the child would be lost with it.
TEST(ForegroundGroup, TheSessionOfTheControllingTerminalIsInTheForeground) {
  Pty pty;
  const std::string& slave = pty.slaveName();
  const std::string got = inNewSession([&] {
    const int fd =
        ::open(slave.c_str(), O_RDWR);  // the first terminal a session leader opens becomes its own
#ifdef TIOCSCTTY
    (void)::ioctl(fd, TIOCSCTTY, 0);  // the systems that do not do that by themselves
#endif
    std::string out = inForegroundGroup(fd) ? "foreground" : "not foreground";
    Pty other;  // a terminal that is not ours
    out += inForegroundGroup(other.slave()) ? " foreground" : " not foreground";
    return out;
  });
  EXPECT_EQ(got, "foreground not foreground");
}

// The child puts the slave on descriptor 0 and expects exactly that number back with an empty
// message, hence "0|". O_NOCTTY keeps the session without a controlling terminal, so /dev/tty
// could not have supplied the input instead.
TEST(InputOpen, StandardInputWhenItIsATerminal) {
  Pty pty;
  const std::string& slave = pty.slaveName();
  const std::string got = inNewSession([&] {
    const int fd = ::open(slave.c_str(), O_RDWR | O_NOCTTY);
    if (fd < 0 || ::dup2(fd, STDIN_FILENO) < 0) return std::string("setup failed");
    Error error;
    Input input = Input::open(error);
    return std::to_string(input.fd()) + "|" + error.message;
  });
  EXPECT_EQ(got, "0|");
}

// With /dev/null on descriptor 0, standard input is no terminal, and the new session has no
// controlling terminal to fall back on. Both conditions are needed to reach the error; the
// descriptor is then -1.
TEST(InputOpen, NoControllingTerminalIsAReadableError) {
  const std::string got = inNewSession([] {
    const int fd = ::open("/dev/null", O_RDONLY);
    if (fd < 0 || ::dup2(fd, STDIN_FILENO) < 0) return std::string("setup failed");
    Error error;
    Input input = Input::open(error);
    return std::to_string(input.fd()) + "|" + error.message;
  });
  // Without a controlling terminal, open("/dev/tty") fails (ENXIO on Linux,
  // ENXIO or EIO elsewhere); the reason is the system's.
  const std::string prefix = "-1|could not open a new TTY: open /dev/tty: ";
  ASSERT_EQ(got.rfind(prefix, 0), 0U) << got;
  // The prefix alone would pass the check above, so the length shows that a reason follows it.
  EXPECT_GT(got.size(), prefix.size()) << "the system's reason is missing";
}

// The pipe's read end passes from one Input to the next by construction and then by assignment.
// All three are destroyed at the end of the inner scope, and none may close a descriptor that was
// only borrowed.
TEST(Input, BorrowedDescriptorStaysOpenAndMovesCarryIt) {
  Pipe pipe;
  {
    Input input = Input::borrow(pipe.read());
    EXPECT_EQ(input.fd(), pipe.read());
    Input moved(std::move(input));
    EXPECT_EQ(moved.fd(), pipe.read());
    EXPECT_EQ(input.fd(), -1);  // NOLINT(bugprone-use-after-move): the moved-from state is the point
    Input assigned = Input::borrow(-1);
    assigned = std::move(moved);
    EXPECT_EQ(assigned.fd(), pipe.read());
  }
  EXPECT_TRUE(isOpen(pipe.read()));
}

// ---- raw mode ----

struct FlagCase {
  const char* name;
  // Selects the flag word of termios the flag lives in, so one loop can check input, output,
  // control and local flags.
  tcflag_t termios::*field;
  tcflag_t flag;
  // True when raw mode leaves the flag as it found it, false when it must clear it.
  bool kept;
};

const FlagCase kFlags[] = {
    {"ECHO", &termios::c_lflag, ECHO, false},   {"ICANON", &termios::c_lflag, ICANON, false},
    {"ISIG", &termios::c_lflag, ISIG, false},   {"IEXTEN", &termios::c_lflag, IEXTEN, false},
    {"ICRNL", &termios::c_iflag, ICRNL, false}, {"IXON", &termios::c_iflag, IXON, false},
    {"OPOST", &termios::c_oflag, OPOST, true},  {"ONLCR", &termios::c_oflag, ONLCR, true},
    {"ECHOE", &termios::c_lflag, ECHOE, true},  {"IXOFF", &termios::c_iflag, IXOFF, true},
    {"INLCR", &termios::c_iflag, INLCR, true},  {"BRKINT", &termios::c_iflag, BRKINT, true},
    {"CS8", &termios::c_cflag, CS8, true},      {"CREAD", &termios::c_cflag, CREAD, true},
};

// The memset gives every flag word the same repeating byte, and the control characters are then
// overwritten with a value of their own so that a change to one of them shows.
termios filled(unsigned char flagByte, cc_t ccValue) {
  termios mode{};
  std::memset(&mode, flagByte, sizeof mode);
  for (cc_t& c : mode.c_cc) c = ccValue;
  return mode;
}

TEST(RawAttributes, ClearsExactlyTheRawFlags) {
  // All bits set shows which flags are cleared, no bits set shows that none is switched on, and
  // 0x5a mixes the two.
  for (const termios& base : {filled(0xff, 7), filled(0x00, 0), filled(0x5a, 3)}) {
    const termios raw = rawAttributes(base);
    for (const FlagCase& c : kFlags) {
      // Compared with the whole flag, not with zero, because CS8 covers more than one bit. Where
      // it is 0x30, as on Linux, the base 0x5a gives 0x5a & 0x30 = 0x10, which is not CS8 and
      // counts as not set.
      const bool wasSet = (base.*c.field & c.flag) == c.flag;
      const bool isSet = (raw.*c.field & c.flag) == c.flag;
      EXPECT_EQ(isSet, c.kept && wasSet) << c.name << " from " << describeMode(base);
    }
    // Nothing else moves.
    EXPECT_EQ(raw.c_iflag, base.c_iflag & ~static_cast<tcflag_t>(ICRNL | IXON));
    EXPECT_EQ(raw.c_lflag, base.c_lflag & ~static_cast<tcflag_t>(ECHO | ICANON | ISIG | IEXTEN));
    EXPECT_EQ(raw.c_oflag, base.c_oflag);
    EXPECT_EQ(raw.c_cflag, base.c_cflag);
    // VMIN and VTIME are the two entries raw mode may change, and they are checked on their own
    // below.
    for (std::size_t i = 0; i < NCCS; ++i) {
      if (i == VMIN || i == VTIME) continue;
      EXPECT_EQ(raw.c_cc[i], base.c_cc[i]) << "c_cc[" << i << "]";
    }
    // One byte minimum and no timer: a blocking read waits for the first byte and then returns
    // what is there.
    EXPECT_EQ(raw.c_cc[VMIN], 1);
    EXPECT_EQ(raw.c_cc[VTIME], 0);
  }
}

TEST(RawMode, EnableSetsTheRawModeAndRestoreBringsBackTheOldOne) {
  Pty pty;
  const termios before = pty.mode();
  // If echo or line mode were already off, the comparisons below could pass without enable having
  // done anything.
  ASSERT_TRUE((before.c_lflag & ECHO) && (before.c_lflag & ICANON)) << "a new pty should start cooked";
  Error error;
  auto raw = RawMode::enable(pty.slave(), error);
  ASSERT_TRUE(raw.has_value()) << error.message;
  EXPECT_FALSE(error);
  EXPECT_TRUE(sameMode(pty.mode(), rawAttributes(before))) << describeMode(pty.mode());

  raw->restore();
  EXPECT_TRUE(sameMode(pty.mode(), before)) << describeMode(pty.mode());

  // Restoring is done once: a mode set afterwards survives later restores
  // and the destructor.
  termios other = before;
  // This mode has echo off but line input still on, so it differs from both the old mode and the
  // raw one, and a second restore could not go unnoticed.
  other.c_lflag &= ~static_cast<tcflag_t>(ECHO);
  ASSERT_EQ(::tcsetattr(pty.slave(), TCSANOW, &other), 0);
  raw->restore();
  // Destroys the RawMode after two explicit restores, the last path that could still write the old
  // mode.
  raw.reset();
  EXPECT_TRUE(sameMode(pty.mode(), other)) << describeMode(pty.mode());
}

// Only one object at a time owes the terminal a restore, and a move hands that duty over. The
// order of destruction matters here: the emptied source goes first while raw mode must hold, then
// the new owner leaves its scope and the old mode returns.
TEST(RawMode, DestructorRestoresAndMovedFromDoesNot) {
  Pty pty;
  const termios before = pty.mode();
  Error error;
  {
    auto raw = RawMode::enable(pty.slave(), error);
    ASSERT_TRUE(raw.has_value()) << error.message;
    {
      RawMode moved(std::move(*raw));
      raw.reset();  // the moved-from one goes first and must leave the mode alone
      EXPECT_TRUE(sameMode(pty.mode(), rawAttributes(before)));
    }
    EXPECT_TRUE(sameMode(pty.mode(), before)) << describeMode(pty.mode());
  }
  // The outer optional is already empty, so leaving its scope changes nothing more.
  EXPECT_TRUE(sameMode(pty.mode(), before));
}

TEST(RawMode, RefusedOnSomethingThatIsNoTerminal) {
  Pipe pipe;
  Error error;
  EXPECT_FALSE(RawMode::enable(pipe.read(), error).has_value());
  EXPECT_EQ(error.message.rfind("could not enter raw mode: ", 0), 0U) << error.message;
}

TEST(RawMode, KeysThatWouldRaiseSignalsArriveAsBytes) {
  // The point of the mode: ctrl+c, ctrl+z, ctrl+s, ctrl+q and Return reach
  // the reader unchanged.
  Pty pty;
  Error error;
  auto raw = RawMode::enable(pty.slave(), error);
  ASSERT_TRUE(raw.has_value()) << error.message;
  // With ISIG on, the first two bytes would raise signals; with IXON on, the next two would stop
  // and start output; with ICRNL on, the final \r would arrive as \n.
  const std::string keys = "\x03\x1a\x13\x11\r";
  pty.send(keys);
  std::string got;
  // A read may return fewer than the five bytes sent, so the pieces are gathered until all are
  // there.
  while (got.size() < keys.size()) {
    char buffer[16];
    const ssize_t n = ::read(pty.slave(), buffer, sizeof buffer);
    ASSERT_GT(n, 0);
    got.append(buffer, static_cast<std::size_t>(n));
  }
  EXPECT_EQ(testing::visible(got), testing::visible(keys));
  // Echoed keys would come back on the master end, which is where pending() looks.
  EXPECT_EQ(pty.pending(), "") << "nothing may be echoed";
}

}  // namespace
}  // namespace vantor::term
