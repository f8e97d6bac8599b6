#include <vantor/clipboard/capture.hpp>

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "stand_in.hpp"
#include "visible.hpp"

namespace vantor::clipboard {
namespace {

using namespace std::chrono_literals;
using testing::noChildLeft;
using testing::StandInDirectory;
using vantor::test_support::visible;

// `run` writes each script under the same name, so a test can go through many scripts in turn with
// one directory.
class CaptureTest : public ::testing::Test {
 protected:
  // The stand-ins first; the system's directories for sleep and yes.
  [[nodiscard]] std::vector<std::string> environment() const {
    // MARK exists for the row that prints it, which shows that the child got this list.
    return {"PATH=" + dir_.path() + ":/usr/bin:/bin", "MARK=given", "LC_ALL=C"};
  }
  CaptureResult run(const std::string& script,
                    CaptureOptions options = {.timeLimit = 30s, .maxBytes = 1024, .environment = {}}) {
    dir_.write("stand-in", script);
    // The `{}` in the default options leaves the environment unset, which is different from an
    // empty list. Filling it in here lets a test give only the limits.
    if (!options.environment) options.environment = environment();
    return captureOutput({"stand-in"}, options);
  }
  void TearDown() override { EXPECT_TRUE(noChildLeft()) << "a child was left running or unreaped"; }

  StandInDirectory dir_;
};

std::string repeated(const std::string& piece, int times) {
  std::string out;
  for (int i = 0; i < times; ++i) out += piece;
  return out;
}

// The limits are generous where a command is meant to finish: they only
// bound a failure.
struct CaptureCase {
  // Names the row in the trace of a failure.
  const char* what;
  const char* script;
  std::size_t maxBytes;
  CaptureStatus status;
  // -1 in the rows where the command did not exit by itself.
  int exitCode;
  std::string output;
};

TEST_F(CaptureTest, EndsAsTheCommandDid) {
  constexpr std::size_t mib = std::size_t{1} << 20U;
  // The scripts are raw strings, so the shell's printf turns `\303\274` into the bytes C3 BC. With
  // a bound of 5, five bytes end as `exited`, while a sixth makes it `tooLong` and the first five
  // are kept. `yes` writes two bytes per line, so 65536 bytes are 32768 lines.
  const std::vector<CaptureCase> cases = {
      {"text", R"(printf 'Gr\303\274n tea\n')", mib, CaptureStatus::exited, 0, "Gr\xC3\xBCn tea\n"},
      {"nothing", "exit 0", mib, CaptureStatus::exited, 0, ""},
      {"escape sequences and controls come back as bytes",
       R"(printf '\033[31mred\033[0m\007\r\n\033]52;c;eA==\007')", mib, CaptureStatus::exited, 0,
       "\x1b[31mred\x1b[0m\a\r\n\x1b]52;c;eA==\a"},
      {"non-zero exit keeps what was written", "printf partial; exit 3", mib, CaptureStatus::exited, 3,
       "partial"},
      {"the environment handed over", R"(printf '%s' "$MARK")", mib, CaptureStatus::exited, 0, "given"},
      {"standard error is not captured", "printf out; printf err >&2", mib, CaptureStatus::exited, 0, "out"},
      {"exactly the bound", "printf 12345", 5, CaptureStatus::exited, 0, "12345"},
      {"one byte over the bound", "printf 123456", 5, CaptureStatus::tooLong, -1, "12345"},
      {"writes without end", "exec yes", 65536, CaptureStatus::tooLong, -1, repeated("y\n", 32768)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const CaptureResult r =
        run(c.script, {.timeLimit = 30s, .maxBytes = c.maxBytes, .environment = environment()});
    EXPECT_EQ(r.status, c.status);
    EXPECT_EQ(r.exitCode, c.exitCode);
    // Success needs both a normal exit and code 0: the "partial" row has status `exited` with code
    // 3 and does not count.
    EXPECT_EQ(r.succeeded(), c.status == CaptureStatus::exited && c.exitCode == 0);
    EXPECT_EQ(visible(r.output), visible(c.output));
    // Checked for every row as well as in TearDown, so that a leftover child is reported under the
    // script that caused it.
    EXPECT_TRUE(noChildLeft());
  }
}

TEST_F(CaptureTest, EndedBySignal) {
  // `$$` is the shell's own process, so the direct child dies by the signal rather than exiting
  // with a code.
  const CaptureResult r = run("kill -TERM $$");
  EXPECT_EQ(r.status, CaptureStatus::signalled);
  EXPECT_EQ(r.signal, SIGTERM);
  EXPECT_FALSE(r.succeeded());
}

TEST_F(CaptureTest, HangingCommandsAreKilledAtTheLimit) {
  struct HangCase {
    const char* what;
    const char* script;
    std::string output;
  };
  // `exec` replaces the shell, so the sleeping process is the direct child. In the third row the
  // shell has to wait for a separate sleep, which also holds the pipe: killing the shell alone
  // would leave the output open. In the fourth the output ends at once while the process goes on,
  // so the limit must cover the wait for its exit and not just the reading.
  const std::vector<HangCase> cases = {
      {"silent", "exec sleep 30", ""},
      {"after some output", "printf early; exec sleep 30", "early"},
      {"a child of its own holds the output", "sleep 30; printf late", ""},
      {"output closed, still running", "printf done; exec >&-; exec sleep 30", "done"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // Far below the 30 seconds of the sleeps, so only a kill can end the call in time.
    const CaptureResult r =
        run(c.script, {.timeLimit = 200ms, .maxBytes = 1024, .environment = environment()});
    EXPECT_EQ(r.status, CaptureStatus::timedOut);
    // A loaded machine may not have run the printf yet; what arrived is kept.
    EXPECT_TRUE(c.output.starts_with(r.output)) << r.output;
    EXPECT_FALSE(r.succeeded());
    EXPECT_TRUE(noChildLeft());
  }
}

TEST_F(CaptureTest, CommandsThatCannotStart) {
  // With no words there is no command name to look up.
  EXPECT_EQ(captureOutput({}).status, CaptureStatus::notStarted);

  // The reason is given as an errno value: ENOENT, as the name is in none of the PATH directories.
  const CaptureResult missing = captureOutput(
      {"vantor-no-such-command"}, {.timeLimit = 30s, .maxBytes = 1024, .environment = environment()});
  EXPECT_EQ(missing.status, CaptureStatus::notStarted);
  EXPECT_EQ(missing.error, ENOENT);

  // The file is found by name but may not be executed. Empty output shows that it was not handed
  // to a shell instead.
  dir_.writePlain("not-executable", "#!/bin/sh\nprintf no\n");
  const CaptureResult plain =
      captureOutput({"not-executable"}, {.timeLimit = 30s, .maxBytes = 1024, .environment = environment()});
  EXPECT_EQ(plain.status, CaptureStatus::notStarted);
  EXPECT_EQ(plain.output, "");
}

TEST_F(CaptureTest, ArgumentsReachTheCommandUnchanged) {
  // The brackets make the borders between arguments visible. A shell in between would split "two
  // words", expand `$HOME` and `*`, and lose the empty argument that appears as the final `[]`.
  dir_.write("echo-args", R"(for a in "$@"; do printf '[%s]' "$a"; done)");
  const CaptureResult r = captureOutput({"echo-args", "two words", "$HOME", "*", ""},
                                        {.timeLimit = 30s, .maxBytes = 1024, .environment = environment()});
  EXPECT_EQ(r.output, "[two words][$HOME][*][]");
}

// The child's standard input is /dev/null, never this process's: whatever
// waits on this process's input (a terminal's keys) stays unread.
class CaptureStdinTest : public CaptureTest {
 protected:
  void SetUp() override {
    // Gives -1 if standard input was closed to begin with; TearDown then closes it again instead
    // of restoring it.
    saved_ = ::dup(STDIN_FILENO);
    std::array<int, 2> ends{};
    ASSERT_EQ(::pipe(ends.data()), 0);
    // The 11 bytes fit into the pipe's buffer, so the write does not block although nobody reads
    // yet.
    ASSERT_EQ(::write(ends[1], "typed keys\n", 11), 11);
    ::close(ends[1]);
    // From here on the test program's own standard input holds the text, and a child that
    // inherited it could read it.
    ASSERT_EQ(::dup2(ends[0], STDIN_FILENO), STDIN_FILENO);
    ::close(ends[0]);
  }
  // Also runs when SetUp fails halfway, so it depends on nothing but `saved_`.
  void TearDown() override {
    if (saved_ >= 0) {
      ::dup2(saved_, STDIN_FILENO);
      ::close(saved_);
    } else {
      ::close(STDIN_FILENO);
    }
    CaptureTest::TearDown();
  }
  int saved_ = -1;
};

TEST_F(CaptureStdinTest, TheChildReadsNothing) {
  // At the end of input `read` fails and the script prints "eof"; an inherited input would give
  // "read:typed keys".
  const CaptureResult r = run(R"(if read -r line; then printf 'read:%s' "$line"; else printf eof; fi)");
  EXPECT_EQ(r.output, "eof");
  // The first byte must still be the 't' of "typed keys": had the child taken even one byte,
  // another letter or none would come.
  char c = 0;
  EXPECT_EQ(::read(STDIN_FILENO, &c, 1), 1) << "this process's input was taken";
  EXPECT_EQ(c, 't');
}

// ---- what a command starts with --------------------------------------------------

CaptureResult probe(const std::string& mode) {
  // The environment is set but empty, so the probe starts without any variables. It is run by its
  // path and needs no PATH.
  return captureOutput({VANTOR_SPAWN_PROBE, mode},
                       {.timeLimit = 30s, .maxBytes = 4096, .environment = std::vector<std::string>{}});
}

// Runs `body` in a forked child and returns what it returned; `status` is
// the child's wait status.
std::string inChild(const std::function<std::string()>& body, int& status) {
  std::array<int, 2> result{};
  if (::pipe(result.data()) != 0) return "pipe failed";
  // The child has a copy of the whole process, including everything `body` captured by reference;
  // what it changes there stays in the child.
  const pid_t child = ::fork();
  if (child < 0) return "fork failed";
  if (child == 0) {
    ::close(result[0]);
    // `_exit` below skips the exit handlers and buffers copied from the test program. A body that
    // ends the process itself sends no text.
    const std::string out = body();
    (void)!::write(result[1], out.data(), out.size());
    ::_exit(0);
  }
  ::close(result[1]);
  std::string out;
  char buffer[128];
  // Reads to the end before waiting: a child with more text than the pipe holds would block in its
  // write and never exit. The write end was closed above, since otherwise this loop would not see
  // the end.
  for (ssize_t n = 0; (n = ::read(result[0], buffer, sizeof buffer)) > 0;)
    out.append(buffer, static_cast<std::size_t>(n));
  ::close(result[0]);
  // A signal can interrupt the wait, so it is repeated; otherwise `status` would stay unset and
  // the child unreaped.
  while (::waitpid(child, &status, 0) < 0 && errno == EINTR) {
  }
  return out;
}

// Only its pipe and /dev/null: no descriptor of this process reaches it,
// close-on-exec or not, however many commands start at once (another
// thread's pipe is inheritable for a moment after pipe()).
TEST(CaptureDescriptors, TheCommandGetsOnlyItsThree) {
  std::array<int, 2> inheritable{};
  // Both ends stay open while the probe runs, so a leak would show up in its output.
  ASSERT_EQ(::pipe(inheritable.data()), 0);  // no close-on-exec on purpose
  const CaptureResult alone = probe("fds");
  ASSERT_TRUE(alone.succeeded()) << alone.output;
  EXPECT_EQ(alone.output, "");

  // Eight threads with 25 commands each make 200 starts, many of them overlapping.
  constexpr int kThreads = 8;
  constexpr int kEach = 25;
  std::array<std::string, kThreads> seen{};
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    // Each thread writes to its own element of `seen`, so no lock is needed. `t` is captured by
    // value because the loop goes on changing it.
    threads.emplace_back([t, &seen] {
      for (int i = 0; i < kEach; ++i) {
        const CaptureResult r = probe("fds");
        if (!r.succeeded() || !r.output.empty()) seen[static_cast<std::size_t>(t)] += "[" + r.output + "]";
      }
    });
  }
  // The strings may be read only after every thread has finished.
  for (std::thread& thread : threads) thread.join();
  for (const std::string& s : seen) EXPECT_EQ(s, "") << "descriptors a concurrent command inherited";
  ::close(inheritable[0]);
  ::close(inheritable[1]);
  EXPECT_TRUE(noChildLeft());
}

// In a session of its own it has no controlling terminal: it cannot reach
// the program's screen through /dev/tty.
TEST(CaptureDescriptors, TheCommandHasNoTerminal) {
  // O_NOCTTY keeps the test program itself from taking this terminal as its controlling one.
  const int master = ::posix_openpt(O_RDWR | O_NOCTTY);
  ASSERT_GE(master, 0);
  // The other side can be opened only after grantpt and unlockpt, in this order.
  ASSERT_EQ(::grantpt(master), 0);
  ASSERT_EQ(::unlockpt(master), 0);
  const std::string slave = ::ptsname(master);  // NOLINT(concurrency-mt-unsafe): no other thread yet
  int status = 0;
  // Only a session leader without a terminal can take one, hence setsid in a forked child; the
  // session of the test program stays as it was.
  const std::string out = inChild(
      [&slave] {
        ::setsid();
        // On some systems the open alone makes this the controlling terminal, on others the ioctl
        // is needed.
        const int tty = ::open(slave.c_str(), O_RDWR);
#ifdef TIOCSCTTY
        (void)::ioctl(tty, TIOCSCTTY, 0);
#endif
        // Proves that the caller does have a terminal. Without this, the probe's "no terminal"
        // could just mean that there was none to inherit.
        const int own = ::open("/dev/tty", O_RDWR | O_NOCTTY);
        return std::string(own >= 0 ? "caller has a terminal, " : "caller has none, ") + probe("tty").output;
      },
      status);
  ::close(master);
  EXPECT_EQ(out, "caller has a terminal, no terminal");
}

// Commands still running when the program ends are ended with their group:
// by endRunningCommands, and by itself at exit. Each runs in a child of its
// own, since nothing starts after the end.
TEST(CaptureEnd, RunningCommandsAreEndedWhenTheProgramEnds) {
  StandInDirectory dir;
  const std::string marker = dir.path() + "/started";
  // `exec` keeps the process number, so the number in the marker is that of the sleep itself.
  dir.write("slow", "echo $$ > '" + marker + "'; exec sleep 30");
  const std::vector<std::string> environment{"PATH=" + dir.path() + ":/usr/bin:/bin"};
  // Waits up to 3000 × 10 ms, about 30 seconds, and gives 0 when time runs out. The shell creates
  // the file before it writes the number, so an empty file counts as not ready.
  const auto waitForMarker = [&marker] {
    for (int i = 0; i < 3000; ++i) {
      std::ifstream in(marker);
      pid_t pid = 0;
      if (in >> pid && pid > 0) return pid;
      std::this_thread::sleep_for(10ms);
    }
    return pid_t{0};
  };
  // The marker is removed at the start of each round, or the second would read the process number
  // of the first.
  for (const bool atExit : {false, true}) {
    SCOPED_TRACE(atExit ? "at exit" : "endRunningCommands");
    ::unlink(marker.c_str());
    int status = 0;
    const std::string out = inChild(
        [&]() -> std::string {
          CaptureResult r;
          // captureOutput blocks until its command ends, so it needs a thread of its own while
          // this one ends the command.
          std::thread capture([&] {
            r = captureOutput({"slow"}, {.timeLimit = 60s, .maxBytes = 64, .environment = environment});
          });
          // Code 20 makes the exit check below fail if the command did not start in time.
          if (waitForMarker() == 0) ::_exit(20);
          if (atExit) {
            // The thread is still blocked in its capture. std::exit does not unwind this function,
            // so the variables it refers to stay in place.
            capture.detach();
            std::exit(0);  // NOLINT(concurrency-mt-unsafe): the test's child ends here
          }
          const std::size_t ended = endRunningCommands();
          // `r` may be read only after the join.
          capture.join();
          // The text holds the number of ended commands, the status and signal of the capture, and
          // the status of one more call, separated by spaces.
          return std::to_string(ended) + " " + std::to_string(static_cast<int>(r.status)) + " " +
                 std::to_string(r.signal) + " " +
                 std::to_string(static_cast<int>(captureOutput({"slow"}, {}).status));
        },
        status);
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
    if (!atExit) {
      EXPECT_EQ(out, "1 " + std::to_string(static_cast<int>(CaptureStatus::signalled)) + " " +
                         std::to_string(SIGKILL) + " " +
                         std::to_string(static_cast<int>(CaptureStatus::notStarted)));
    }
    // Signal 0 delivers nothing and only asks whether the process exists. ESRCH means that it is
    // gone, while EPERM would mean that it still runs.
    const pid_t command = waitForMarker();
    ASSERT_GT(command, 0);
    EXPECT_EQ(::kill(command, 0), -1) << "the command " << command << " is still there";
    EXPECT_EQ(errno, ESRCH);
  }
}

// The file in the first directory has the right name but is not executable, so the search goes on.
// The `::` leaves an empty entry, which stands for the current directory. A name with a slash is
// taken as a path, and the PATH, empty here, plays no part.
TEST(FindExecutable, SearchesThePathInOrder) {
  StandInDirectory first;
  StandInDirectory second;
  second.write("tool", "exit 0");
  first.writePlain("tool", "not executable");
  const std::string path = first.path() + "::" + second.path();
  EXPECT_EQ(findExecutable("tool", path), second.path() + "/tool");
  EXPECT_EQ(findExecutable("tool", first.path()), std::nullopt);
  EXPECT_EQ(findExecutable(second.path() + "/tool", ""), second.path() + "/tool");
  EXPECT_EQ(findExecutable("", path), std::nullopt);
  EXPECT_EQ(findExecutable("tool", ""), std::nullopt) << "the current directory holds no tool";
}

// "PATHX" comes first and must not match on its beginning. Of two PATH entries the first counts,
// and a variable set to nothing gives an empty text, not nullopt.
TEST(EnvironmentValue, ExactNamesOnly) {
  const std::vector<std::string> env{"PATHX=no", "PATH=/bin", "EMPTY=", "PATH=/second"};
  EXPECT_EQ(environmentValue(env, "PATH"), "/bin");
  EXPECT_EQ(environmentValue(env, "EMPTY"), "");
  EXPECT_EQ(environmentValue(env, "PAT"), std::nullopt);
  EXPECT_EQ(environmentValue(env, "MISSING"), std::nullopt);
}

}  // namespace
}  // namespace vantor::clipboard
