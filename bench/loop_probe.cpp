// vantor-loop-probe: the event loop and a list of many items under a burst
// of filter keys, in this process, on a pseudo-terminal of its own.
//
//   vantor-loop-probe [--items=N] [--scenario=one-write|per-key] [--gap-ms=M] [--pool=P]
//
// It starts the loop with a list of N generated titles (default 100,000) at
// 80x24, waits for the screen, then sends "/" and 64 characters, either in
// one write (one-write) or one key per write M ms apart (per-key, default
// 2 ms), waits until the screen is quiet, and quits with ctrl+c; tasks run on
// the process's shared pool, or on one of P workers. It prints
// one JSON object: the threads of the process before the burst (the loop
// idle), at its peak and after it; the pool's size; the rankings made,
// started, superseded (dropped before they started, or stopped while
// running), completed and left at the end; the longest a running ranking
// took to end after it was told to stop, next to the longest one chunk of
// the matcher takes here; Update and View calls and the frames drawn.
// Each run is a process of its own, so the pool starts from nothing.

#include <fcntl.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>
#include <utility>
#include <vector>

#include <vantor/fuzzy/fuzzy.hpp>
#include <vantor/list/list_view.hpp>
#include <vantor/loop/event_loop.hpp>
#include <vantor/style/style.hpp>
#include <vantor/text/block.hpp>
#include <vantor/work/pool.hpp>

#include "bench_item.hpp"
#include "thread_count.hpp"
#include "titles.hpp"

namespace {

using Clock = std::chrono::steady_clock;
using namespace std::chrono_literals;

[[noreturn]] void fail(const std::string& why) {
  (void)std::fprintf(stderr, "vantor-loop-probe: %s\n", why.c_str());
  std::exit(2);
}

// The list in a model of its own, as a program holds it.
struct ProbeModel {
  vantor::list::ListView list;
  vantor::style::Output output{.profile = vantor::colour::Profile::trueColour, .darkBackground = true};

  // A member because the loop calls it on the model.
  // NOLINTNEXTLINE(readability-convert-member-functions-to-static)
  vantor::loop::Effect Init() { return vantor::loop::enterAltScreen(); }
  std::pair<ProbeModel, vantor::loop::Effect> Update(const vantor::loop::Message& message) && {
    if (const auto* size = message.as<vantor::loop::WindowSizeEvent>())
      list.setSize(size->width, size->height);
    vantor::loop::Effect effect = list.update(message);
    return {std::move(*this), std::move(effect)};
  }
  [[nodiscard]] std::string View() const { return list.view(output); }
  // The same frame with its lines' widths, which the loop takes.
  [[nodiscard]] vantor::text::Block frame() const { return list.draw(output); }
};

// The master side of a pseudo-terminal, drained by a thread that notes when
// output last came.
class Terminal {
 public:
  Terminal() : master_(::posix_openpt(O_RDWR | O_NOCTTY)) {
    if (master_ < 0 || ::grantpt(master_) != 0 || ::unlockpt(master_) != 0) fail("no pseudo-terminal");
    const char* name = ::ptsname(master_);  // NOLINT(concurrency-mt-unsafe): one thread at this point
    if (name == nullptr) fail("no pseudo-terminal name");
    slave_ = ::open(name, O_RDWR | O_NOCTTY);
    if (slave_ < 0) fail("cannot open the pseudo-terminal");
    winsize size{};
    size.ws_row = 24;
    size.ws_col = 80;
    ::ioctl(slave_, TIOCSWINSZ, &size);
    drain_ = std::thread([this] {
      char buffer[4096];
      for (;;) {
        const ssize_t n = ::read(master_, buffer, sizeof buffer);
        if (n <= 0) return;
        const std::lock_guard lock(mutex_);
        bytes_ += static_cast<std::size_t>(n);
        last_ = Clock::now();
      }
    });
  }
  ~Terminal() {
    ::close(slave_);
    drain_.join();
    ::close(master_);
  }
  Terminal(const Terminal&) = delete;
  Terminal& operator=(const Terminal&) = delete;
  Terminal(Terminal&&) = delete;
  Terminal& operator=(Terminal&&) = delete;

  [[nodiscard]] int slave() const { return slave_; }
  void send(std::string_view bytes) const {
    if (::write(master_, bytes.data(), bytes.size()) != static_cast<ssize_t>(bytes.size())) fail("write");
  }
  // Waits until more than `seen` bytes have come and then nothing for
  // `quiet`.
  void waitQuiet(std::size_t seen, std::chrono::milliseconds quiet) {
    const Clock::time_point limit = Clock::now() + 60s;
    for (;;) {
      {
        const std::lock_guard lock(mutex_);
        if (bytes_ > seen && Clock::now() - last_ >= quiet) return;
      }
      if (Clock::now() > limit) fail("the screen never settled");
      std::this_thread::sleep_for(1ms);
    }
  }
  [[nodiscard]] std::size_t bytes() {
    const std::lock_guard lock(mutex_);
    return bytes_;
  }

 private:
  int master_ = -1;
  int slave_ = -1;
  std::thread drain_;
  std::mutex mutex_;
  std::size_t bytes_ = 0;
  Clock::time_point last_{};
};

// The longest the matcher takes for one chunk of these titles, alone on one
// thread, for any prefix of the text typed: a stop is seen at the end of
// the chunk in hand.
double longestChunkMs(const std::vector<std::string>& titles, const std::string& typed) {
  const std::vector<std::string> chunk(
      titles.begin(),
      titles.begin() + static_cast<std::ptrdiff_t>(std::min(titles.size(), vantor::fuzzy::kChunkTexts)));
  double longest = 0;
  for (std::size_t length = 1; length <= typed.size(); ++length) {
    double best = 1e9;
    for (int round = 0; round < 5; ++round) {
      const Clock::time_point start = Clock::now();
      const vantor::fuzzy::Ranking ranking =
          vantor::fuzzy::rank(typed.substr(0, length), chunk, {.threads = 1});
      const std::chrono::duration<double, std::milli> took = Clock::now() - start;
      if (ranking.size() > chunk.size()) fail("impossible ranking");
      best = std::min(best, took.count());
    }
    longest = std::max(longest, best);
  }
  return longest;
}

std::string option(int argc, char** argv, const std::string& name, const std::string& fallback) {
  const std::string prefix = "--" + name + "=";
  for (int i = 1; i < argc; ++i) {
    const std::string_view arg(argv[i]);  // NOLINT(cppcoreguidelines-pro-bounds-pointer-arithmetic)
    if (arg.substr(0, prefix.size()) == prefix) return std::string(arg.substr(prefix.size()));
  }
  return fallback;
}

}  // namespace

int main(int argc, char** argv) {
  const std::size_t items = std::stoul(option(argc, argv, "items", "100000"));
  const std::string scenario = option(argc, argv, "scenario", "one-write");
  const int gapMs = std::stoi(option(argc, argv, "gap-ms", "2"));
  // 0: the process's shared pool (the hardware's concurrency).
  const std::size_t poolSize = std::stoul(option(argc, argv, "pool", "0"));
  std::unique_ptr<vantor::work::Pool> ownPool;
  if (poolSize > 0) ownPool = std::make_unique<vantor::work::Pool>(poolSize);
  vantor::work::Pool& pool = ownPool ? *ownPool : vantor::work::Pool::shared();
  if (scenario != "one-write" && scenario != "per-key") fail("--scenario is one-write or per-key");
  // 64 characters, as a user might paste a long name.
  const std::string typed = "cashew chocolate chip cookie dough with sea salt caramel sauce 1";
  if (typed.size() != vantor::list::ListView::maxFilterLength) fail("the text is not 64 characters");

  std::vector<std::string> titles = vantor::bench::groceryTitles(items);
  vantor::list::ItemList list;
  list.reserve(items);
  for (std::size_t n = 0; n < titles.size(); ++n)
    list.push_back(std::make_shared<vantor::bench::BenchItem>(titles[n], n));
  ProbeModel model{.list = vantor::list::ListView(list, 0, 0)};

  Terminal terminal;
  vantor::loop::RunResult result;
  std::thread loop([&] {
    vantor::loop::EventLoop eventLoop(std::move(model), {.inputFd = terminal.slave(),
                                                         .outputFd = terminal.slave(),
                                                         .handleSignals = false,
                                                         .pool = ownPool.get()});
    result = eventLoop.run();
  });
  terminal.waitQuiet(0, 300ms);

  const int before = vantor::test_support::threadCount();
  std::atomic<int> peak{before};
  std::atomic<bool> sampling{true};
  std::thread sampler([&] {
    while (sampling.load()) {
      peak.store(std::max(peak.load(), vantor::test_support::threadCount() - 1));  // less the sampler itself
      std::this_thread::sleep_for(200us);
    }
  });
  const std::size_t bytesBefore = terminal.bytes();
  if (scenario == "one-write") {
    terminal.send("/" + typed);
  } else {
    terminal.send("/");
    for (const char c : typed) {
      std::this_thread::sleep_for(std::chrono::milliseconds(gapMs));
      terminal.send(std::string(1, c));
    }
  }
  terminal.waitQuiet(bytesBefore, 300ms);
  sampling.store(false);
  sampler.join();
  const int after = vantor::test_support::threadCount();
  const std::size_t burstBytes = terminal.bytes() - bytesBefore;
  terminal.send("\x03");
  loop.join();
  if (!result.error.empty()) fail("the run ended with: " + result.error);

  const vantor::loop::Stats& s = result.stats;
  const double stopMs = std::chrono::duration<double, std::milli>(s.longestStop).count();
  std::printf(
      "{\"scenario\": \"%s\", \"items\": %zu, \"characters\": %zu, \"pool_size\": %zu, \"threads_before\": "
      "%d, "
      "\"threads_peak\": %d, \"threads_after\": %d, \"rankings\": %llu, \"started\": %llu, \"dropped\": "
      "%llu, "
      "\"superseded\": %llu, \"completed\": %llu, \"abandoned\": %llu, \"longest_stop_ms\": %.3f, "
      "\"longest_chunk_ms\": %.3f, \"updates\": %llu, \"views\": %llu, \"frames\": %llu, \"burst_bytes\": "
      "%zu}\n",
      scenario.c_str(), items, typed.size(), pool.size(), before, peak.load(), after,
      static_cast<unsigned long long>(s.tasks), static_cast<unsigned long long>(s.tasksStarted),
      static_cast<unsigned long long>(s.tasksDropped), static_cast<unsigned long long>(s.tasksSuperseded),
      static_cast<unsigned long long>(s.tasksCompleted), static_cast<unsigned long long>(s.tasksAbandoned),
      stopMs, longestChunkMs(titles, typed), static_cast<unsigned long long>(s.updates),
      static_cast<unsigned long long>(s.views), static_cast<unsigned long long>(s.frames), burstBytes);
  return 0;
}
