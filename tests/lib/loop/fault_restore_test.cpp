// A model that throws, from each place a fault can come from, twenty times
// over: every run leaves the terminal as it found it (its mode, the normal
// screen, the cursor shown) and ends without an error.

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <future>
#include <iostream>
#include <iterator>
#include <memory>
#include <mutex>
#include <stdexcept>
#include <string>
#include <string_view>
#include <thread>
#include <utility>

#include <vantor/loop/event_loop.hpp>
#include <vantor/loop/key.hpp>
#include <vantor/loop/message.hpp>

#include "visible.hpp"

namespace vantor::loop {
namespace {

using namespace std::chrono_literals;
constexpr auto kPatience = 20s;  // a guard against hanging, never a measure
constexpr int kRuns = 20;

// A pseudo-terminal whose output a thread drains into a string; output
// processing is off, so the bytes read are the bytes the loop wrote.
class Pty {
 public:
  // Opens the master side, sets up the slave and only then starts the drain thread. O_NOCTTY keeps
  // the pseudo-terminal from becoming the test process's controlling terminal.
  Pty() : master_(::posix_openpt(O_RDWR | O_NOCTTY)) {
    if (master_ < 0 || ::grantpt(master_) != 0 || ::unlockpt(master_) != 0) {
      throw std::runtime_error("posix_openpt failed");
    }
    slave_ =
        ::open(::ptsname(master_), O_RDWR | O_NOCTTY);  // NOLINT(concurrency-mt-unsafe): before any thread
    winsize size{};
    size.ws_col = 40;
    size.ws_row = 10;
    if (slave_ < 0 || ::ioctl(slave_, TIOCSWINSZ, &size) != 0) {
      throw std::runtime_error("opening the pseudo-terminal failed");
    }
    termios mode{};
    ::tcgetattr(slave_, &mode);
    // With OPOST left on, a "\n" could reach the master as "\r\n", and the exact report text the
    // test waits for would not be found.
    mode.c_oflag &= ~static_cast<tcflag_t>(OPOST);
    ::tcsetattr(slave_, TCSANOW, &mode);
    // The baseline is taken after output processing is switched off, so modeRestored() compares
    // against the mode the loop is actually handed.
    before_ = mode;
    // Started in the constructor body, because the thread uses the mutex, condition variable and
    // string that are declared after drain_ and must already exist.
    drain_ = std::thread([this] {
      std::array<char, 512> buffer{};
      for (ssize_t n = 0; (n = ::read(master_, buffer.data(), buffer.size())) > 0;) {
        {
          const std::lock_guard lock(mutex_);
          output_.append(buffer.data(), static_cast<std::size_t>(n));
        }
        changed_.notify_all();
      }
    });
  }
  // The order matters: closing the last slave descriptor makes the blocked read on the master fail
  // or return 0, which ends the drain loop. Joining first would wait for ever. The master stays
  // open until the thread has stopped using it.
  ~Pty() {
    ::close(slave_);
    drain_.join();
    ::close(master_);
  }
  Pty(const Pty&) = delete;
  Pty& operator=(const Pty&) = delete;

  [[nodiscard]] int slave() const { return slave_; }
  // Bytes written to the master arrive as input on the slave, as if typed at a keyboard.
  void type(std::string_view bytes) const {
    ASSERT_EQ(::write(master_, bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
  }
  bool waitFor(std::string_view part) {
    std::unique_lock lock(mutex_);
    // Searches everything collected so far, so text that came before the call counts, as does text
    // split over two reads. Returns false once kPatience has passed without a match.
    return changed_.wait_for(lock, kPatience, [&] { return output_.find(part) != std::string::npos; });
  }
  [[nodiscard]] std::string output() {
    const std::lock_guard lock(mutex_);
    return output_;
  }
  // Compares field by field: the four flag words and the control characters. Line speeds are not
  // part of the comparison.
  [[nodiscard]] bool modeRestored() const {
    termios now{};
    ::tcgetattr(slave_, &now);
    return now.c_iflag == before_.c_iflag && now.c_oflag == before_.c_oflag &&
           now.c_cflag == before_.c_cflag && now.c_lflag == before_.c_lflag &&
           std::equal(std::begin(now.c_cc), std::end(now.c_cc), std::begin(before_.c_cc));
  }

 private:
  int master_ = -1;
  int slave_ = -1;
  termios before_{};
  std::thread drain_;
  std::mutex mutex_;
  std::condition_variable changed_;
  std::string output_;
};

// A mode switched on last is the one in force: `on` after the last `off`.
bool lastIs(const std::string& out, std::string_view on, std::string_view off) {
  // For "\x1b[?25l", then "ready", then "\x1b[?25h", the on sequence is found later and the result
  // is true. The npos test on lastOn is needed because npos is the largest size_t and would
  // otherwise count as later than any real position.
  const std::size_t lastOn = out.rfind(on);
  const std::size_t lastOff = out.rfind(off);
  return lastOn != std::string::npos && (lastOff == std::string::npos || lastOn > lastOff);
}

enum class Origin { init, update, view, effect };

// Draws "ready" and enters the alternate screen; "x" sets off the fault
// where the test asks (Init throws at once).
struct ThrowingModel {
  Origin origin;
  // Shared through a pointer, so the flag set in Update is seen by the model that is moved on and
  // by any copy of it.
  std::shared_ptr<std::atomic<bool>> armed = std::make_shared<std::atomic<bool>>(false);

  [[nodiscard]] Effect Init() const {
    if (origin == Origin::init) throw std::runtime_error("from Init");
    return enterAltScreen();
  }
  std::pair<ThrowingModel, Effect> Update(const Message& message) && {
    Effect effect;
    if (const auto* key = message.as<KeyEvent>(); key != nullptr && keyName(*key) == "x") {
      switch (origin) {
        case Origin::update:
          throw std::runtime_error("from Update");
        case Origin::view:
          // Update itself returns normally here; the throw comes from the next View call, which
          // finds the flag set.
          armed->store(true);
          break;
        case Origin::effect:
          // The throw happens when the effect is run, not while Update builds it. The return type
          // is spelled out because a body that only throws would deduce void.
          effect = Effect([]() -> Message { throw std::runtime_error("from an effect"); });
          break;
        case Origin::init:
          break;
      }
    }
    return {std::move(*this), std::move(effect)};
  }
  [[nodiscard]] std::string View() const {
    if (armed->load()) throw std::runtime_error("from View");
    return "ready";
  }
};

// Standard error into a pipe while the object lives: the fault reports
// (their stacks) are not the test's output.
class QuietStderr {
 public:
  QuietStderr() {
    std::array<int, 2> ends{-1, -1};
    if (::pipe(ends.data()) != 0) throw std::runtime_error("pipe failed");
    saved_ = ::dup(STDERR_FILENO);
    ::dup2(ends[1], STDERR_FILENO);
    ::close(ends[1]);
    read_ = ends[0];
    drain_ = std::thread([this] {
      std::array<char, 512> buffer{};
      while (::read(read_, buffer.data(), buffer.size()) > 0) {
      }
    });
  }
  // Putting the saved descriptor back over stderr closes the pipe's write end, since the
  // constructor already closed the other copy. The drain thread then reads end of file, so this
  // has to come before the join.
  ~QuietStderr() {
    ::dup2(saved_, STDERR_FILENO);
    ::close(saved_);
    drain_.join();
    ::close(read_);
  }
  QuietStderr(const QuietStderr&) = delete;
  QuietStderr& operator=(const QuietStderr&) = delete;

 private:
  int saved_ = -1;
  int read_ = -1;
  std::thread drain_;
};

struct Place {
  const char* name;
  Origin origin;
  std::string text;
};

// GoogleTest finds this overload by argument-dependent lookup and prints the short name for a
// parameter.
void PrintTo(const Place& p, std::ostream* os) { *os << p.name; }

class FaultFromTheModel : public ::testing::TestWithParam<Place> {};

TEST_P(FaultFromTheModel, RestoresTheTerminalEveryTime) {
  const Place& place = GetParam();
  int restored = 0;
  for (int run = 0; run < kRuns; ++run) {
    SCOPED_TRACE("run " + std::to_string(run + 1));
    // A fresh terminal for each run, so output left by an earlier run cannot satisfy a wait or a
    // check.
    Pty pty;
    RunResult result;
    {
      const QuietStderr quiet;
      // The loop lives inside the task, so it is already destroyed when the future becomes ready,
      // and the checks below see the terminal after its destructor has run.
      auto running = std::async(std::launch::async, [&] {
        EventLoop loop(ThrowingModel{place.origin},
                       Options{.inputFd = pty.slave(), .outputFd = pty.slave(), .handleSignals = false});
        return loop.run();
      });
      // The key is sent only once the first frame has appeared. An Init fault comes before any
      // "ready" could be waited for, so that case goes straight to waiting for the end.
      if (place.origin != Origin::init) {
        ASSERT_TRUE(pty.waitFor("ready")) << test_support::visible(pty.output());
        pty.type("x");
      }
      if (running.wait_for(kPatience) != std::future_status::ready) {
        ADD_FAILURE() << "the run did not end";
        std::abort();  // the future would wait for it for ever
      }
      // An exception that escaped run() would be rethrown here and fail the test.
      result = running.get();
    }
    EXPECT_EQ(result.error, "") << "a fault is no error";
    const std::string report = "Caught panic:\n\n" + place.text + "\n\nRestoring terminal...\n\n";
    // The run can end before the drain thread has read its last bytes. Waiting for the report
    // ensures the copy taken next holds it and everything written before it.
    ASSERT_TRUE(pty.waitFor(report)) << test_support::visible(pty.output());
    const std::string out = pty.output();
    const bool modeBack = pty.modeRestored();
    const bool cursorShown = lastIs(out, "\x1b[?25h", "\x1b[?25l");
    // A run that never entered the alternate screen counts as being on the normal one; otherwise
    // the last leave sequence must follow the last enter sequence.
    const bool normalScreen =
        out.find("\x1b[?1049h") == std::string::npos || lastIs(out, "\x1b[?1049l", "\x1b[?1049h");
    EXPECT_TRUE(modeBack);
    EXPECT_TRUE(cursorShown) << test_support::visible(out);
    EXPECT_TRUE(normalScreen) << test_support::visible(out);
    // The conditional binds more loosely than &&, so a run adds 1 only if all three checks hold.
    restored += modeBack && cursorShown && normalScreen ? 1 : 0;
  }
  std::cout << "fault from " << place.name << ": terminal restored after " << restored << " of " << kRuns
            << " runs\n";
  RecordProperty("runs", kRuns);
  RecordProperty("restored", restored);
}

// Each text must match the message thrown for its origin, because the expected report is built
// from it. The names become test name suffixes, so they must be unique and alphanumeric.
INSTANTIATE_TEST_SUITE_P(Places, FaultFromTheModel,
                         ::testing::Values(Place{"Init", Origin::init, "from Init"},
                                           Place{"Update", Origin::update, "from Update"},
                                           Place{"View", Origin::view, "from View"},
                                           Place{"effect", Origin::effect, "from an effect"}),
                         [](const auto& p) { return std::string(p.param.name); });

}  // namespace
}  // namespace vantor::loop
