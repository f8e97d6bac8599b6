// vantor-match: a batch filter for timing the matcher against
// `fzf --filter=QUERY`. Reads items one per line from standard input and
// writes the matching ones to standard output, highest score first, equal
// scores in input order.
//
//   vantor-match [--threads=N] [--filter=]QUERY < items
//   vantor-match --generate=N [--seed=S] > items
//   vantor-match --floor[=RUNS] < items
//
// --floor times the least a keystroke's search of the items can cost: one
// memchr pass over all their bytes, for a byte none of them holds, cut into
// the pieces the list holds them in (256 lines) and shared out on the
// threads a ranking uses (the shared pool's, at most fuzzy::kMaxThreads);
// it writes {"threads": T, "bytes": B, "runs": R, "median_ms": M,
// "min_ms": m} after one run that warms the pool.
//
// Exit status: 0 when something matched, 1 when nothing did, 2 on an error.
//
// The input is one buffer (a regular file is mapped, anything else read in
// doubling steps) and the lines are views into it: no allocation per line.
// Large inputs are split, ranked (without positions) and written out by up to
// as many threads as the ranking uses; the output is formed in one buffer and
// written at once.

#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <bit>
#include <cerrno>
#include <charconv>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <memory>
#include <new>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <system_error>
#include <thread>
#include <vector>

#include <vantor/fuzzy/fuzzy.hpp>
#include <vantor/work/pool.hpp>

#include "titles.hpp"

namespace {

constexpr std::string_view kUsage =
    "usage: vantor-match [--threads=N] [--filter=]QUERY < items\n"
    "       vantor-match --generate=N [--seed=S] > items\n"
    "       vantor-match --floor[=RUNS] < items\n";

// Below this many bytes of input everything stays on the main thread.
constexpr std::size_t kParallelBytes = std::size_t{1} << 20U;

// Runs fn(0) .. fn(count - 1), fn(0) on this thread; a thread that cannot be
// started leaves its part to this one.
template <class Fn>
void inParallel(std::size_t count, const Fn& fn) {
  std::vector<std::thread> workers;
  std::size_t started = 1;
  for (; started < count; ++started) {
    try {
      workers.emplace_back(fn, started);
    } catch (const std::system_error&) {
      break;
    }
  }
  for (std::size_t part = started; part < count; ++part) fn(part);
  fn(std::size_t{0});
  for (std::thread& worker : workers) worker.join();
}

class Input {
 public:
  Input() = default;
  Input(const Input&) = delete;
  Input& operator=(const Input&) = delete;
  ~Input() {
    if (mapped_) {
      munmap(data_, size_);
    } else {
      std::free(data_);  // NOLINT(cppcoreguidelines-owning-memory): the buffer read() grew
    }
  }

  bool read(int fd) {
    struct stat info {};
    if (fstat(fd, &info) == 0 && S_ISREG(info.st_mode) && info.st_size > 0) {
      const auto size = static_cast<std::size_t>(info.st_size);
      void* const map = mmap(nullptr, size, PROT_READ, MAP_PRIVATE, fd, 0);
      if (map != MAP_FAILED) {
        posix_madvise(map, size, POSIX_MADV_SEQUENTIAL);
        data_ = static_cast<char*>(map);
        size_ = size;
        mapped_ = true;
        return true;
      }
    }
    std::size_t capacity = std::size_t{1} << 20U;
    // A raw buffer grown in place: nothing in it is written twice.
    data_ = static_cast<char*>(std::malloc(capacity));  // NOLINT(cppcoreguidelines-owning-memory)
    if (data_ == nullptr) return false;
    while (true) {
      if (size_ == capacity) {
        capacity *= 2;
        // NOLINTNEXTLINE(cppcoreguidelines-owning-memory)
        char* const grown = static_cast<char*>(std::realloc(data_, capacity));
        if (grown == nullptr) return false;
        data_ = grown;
      }
      const ssize_t n = ::read(fd, data_ + size_, capacity - size_);
      if (n < 0) {
        if (errno == EINTR) continue;
        return false;
      }
      if (n == 0) return true;
      size_ += static_cast<std::size_t>(n);
    }
  }

  [[nodiscard]] std::string_view bytes() const { return {data_, size_}; }

 private:
  char* data_ = nullptr;
  std::size_t size_ = 0;
  bool mapped_ = false;
};

// Eight bytes at a time: the newline bytes of a word, each as its high bit
// (exact per byte, so no borrow marks a neighbour).
static_assert(std::endian::native == std::endian::little, "the newline scan reads words in memory order");
constexpr std::uint64_t kLow7 = 0x7F7F7F7F7F7F7F7FULL;
constexpr std::uint64_t kNewlines = 0x0A0A0A0A0A0A0A0AULL;
std::uint64_t newlineBits(const char* p) {
  std::uint64_t word = 0;
  std::memcpy(&word, p, sizeof word);
  const std::uint64_t x = word ^ kNewlines;  // newline bytes become zero
  return ~(((x & kLow7) + kLow7) | x | kLow7);
}

std::size_t countNewlines(std::string_view bytes) {
  std::size_t count = 0;
  std::size_t i = 0;
  for (; i + 8 <= bytes.size(); i += 8)
    count += static_cast<std::size_t>(std::popcount(newlineBits(&bytes[i])));
  for (; i < bytes.size(); ++i) count += bytes[i] == '\n' ? 1U : 0U;
  return count;
}

// Writes a view of every line of `bytes` to `out`, in order; a last line
// without a newline counts.
void splitInto(std::string_view bytes, std::string_view* out) {
  const char* const data = bytes.data();
  std::size_t begin = 0;
  std::size_t i = 0;
  for (; i + 8 <= bytes.size(); i += 8) {
    for (std::uint64_t bits = newlineBits(data + i); bits != 0; bits &= bits - 1) {
      const std::size_t at = i + static_cast<std::size_t>(std::countr_zero(bits)) / 8;
      *out++ = std::string_view(data + begin, at - begin);
      begin = at + 1;
    }
  }
  for (; i < bytes.size(); ++i) {
    if (data[i] == '\n') {
      *out++ = std::string_view(data + begin, i - begin);
      begin = i + 1;
    }
  }
  if (begin < bytes.size()) *out = std::string_view(data + begin, bytes.size() - begin);
}

// The lines of the input, as views into it: counted and then filled by
// `parts` threads, each over a stretch that ends after a newline.
class Lines {
 public:
  Lines(std::string_view bytes, std::size_t parts) {
    std::vector<std::string_view> stretches;
    std::size_t begin = 0;
    for (std::size_t part = 1; part <= parts; ++part) {
      std::size_t end = bytes.size() * part / parts;
      if (part < parts) {
        const void* newline =
            end < bytes.size() ? std::memchr(bytes.data() + end, '\n', bytes.size() - end) : nullptr;
        end = newline != nullptr
                  ? static_cast<std::size_t>(static_cast<const char*>(newline) - bytes.data()) + 1
                  : bytes.size();
      } else {
        end = bytes.size();
      }
      end = std::max(end, begin);
      stretches.push_back(bytes.substr(begin, end - begin));
      begin = end;
    }
    std::vector<std::size_t> first(parts + 1, 0);
    std::vector<std::size_t> counts(parts, 0);
    inParallel(parts, [&](std::size_t part) { counts[part] = countNewlines(stretches[part]); });
    for (std::size_t part = 0; part < parts; ++part) first[part + 1] = first[part] + counts[part];
    count_ = first[parts] + (!bytes.empty() && bytes.back() != '\n' ? 1 : 0);
    // string_view is an implicit-lifetime type, so the views live in raw
    // memory that nobody fills twice.
    views_ = static_cast<std::string_view*>(  // NOLINT(cppcoreguidelines-owning-memory): freed by ~Lines
        std::malloc(std::max<std::size_t>(count_, 1) * sizeof(std::string_view)));
    if (views_ == nullptr) throw std::bad_alloc();
    inParallel(parts, [&](std::size_t part) { splitInto(stretches[part], views_ + first[part]); });
  }
  Lines(const Lines&) = delete;
  Lines& operator=(const Lines&) = delete;
  ~Lines() { std::free(views_); }  // NOLINT(cppcoreguidelines-owning-memory)

  [[nodiscard]] std::span<const std::string_view> views() const { return {views_, count_}; }

 private:
  std::string_view* views_ = nullptr;
  std::size_t count_ = 0;
};

bool writeAll(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t n = ::write(fd, bytes.data(), bytes.size());
    if (n < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    bytes.remove_prefix(static_cast<std::size_t>(n));
  }
  return true;
}

// The ranked lines, one per line, formed by `parts` threads into one buffer.
bool writeRanked(std::span<const std::string_view> lines, const vantor::fuzzy::Ranking& ranking,
                 std::size_t parts) {
  const std::span<const vantor::fuzzy::Ranking::Entry> entries = ranking.entries();
  const auto slice = [&](std::size_t part) {
    return entries.subspan(entries.size() * part / parts,
                           entries.size() * (part + 1) / parts - entries.size() * part / parts);
  };
  std::vector<std::size_t> first(parts + 1, 0);
  inParallel(parts, [&](std::size_t part) {
    std::size_t bytes = 0;
    for (const auto& entry : slice(part)) bytes += lines[entry.index].size() + 1;
    first[part + 1] = bytes;
  });
  for (std::size_t part = 0; part < parts; ++part) first[part + 1] += first[part];
  std::unique_ptr<char[]> buffer(new char[std::max<std::size_t>(first[parts], 1)]);
  inParallel(parts, [&](std::size_t part) {
    char* out = buffer.get() + first[part];
    for (const auto& entry : slice(part)) {
      const std::string_view line = lines[entry.index];
      std::memcpy(out, line.data(), line.size());
      out += line.size();
      *out++ = '\n';
    }
  });
  return writeAll(STDOUT_FILENO, std::string_view(buffer.get(), first[parts]));
}

std::optional<std::uint64_t> number(std::string_view s) {
  std::uint64_t value = 0;
  const auto [end, error] = std::from_chars(s.data(), s.data() + s.size(), value);
  if (error != std::errc() || end != s.data() + s.size() || s.empty()) return std::nullopt;
  return value;
}

int fail(std::string_view message) {
  (void)std::fprintf(stderr, "vantor-match: %.*s\n%.*s", static_cast<int>(message.size()), message.data(),
                     static_cast<int>(kUsage.size()), kUsage.data());
  return 2;
}

int generate(std::uint64_t count, std::uint64_t seed) {
  vantor::bench::TitleGenerator generator(seed);
  std::string buffer;
  for (std::uint64_t i = 0; i < count; ++i) {
    generator.appendNext(buffer);
    buffer.push_back('\n');
    if (buffer.size() >= (std::size_t{1} << 20U)) {
      if (!writeAll(STDOUT_FILENO, buffer)) return 2;
      buffer.clear();
    }
  }
  return writeAll(STDOUT_FILENO, buffer) ? 0 : 2;
}

// With VANTOR_MATCH_PHASES set, the time of each phase goes to standard error.
class Phases {
 public:
  Phases() : on_(std::getenv("VANTOR_MATCH_PHASES") != nullptr), last_(std::chrono::steady_clock::now()) {}
  void mark(const char* name) {
    if (!on_) return;
    const auto now = std::chrono::steady_clock::now();
    (void)std::fprintf(stderr, "%s %.2f ms\n", name,
                       std::chrono::duration<double, std::milli>(now - last_).count());
    last_ = now;
  }

 private:
  bool on_;
  std::chrono::steady_clock::time_point last_;
};

int filter(std::string_view query, unsigned threads) {
  Phases phases;
  Input input;
  if (!input.read(STDIN_FILENO)) {
    return fail(std::string("cannot read standard input: ") + std::strerror(errno));
  }
  phases.mark("read");
  std::size_t parts = 1;
  if (input.bytes().size() >= kParallelBytes && threads != 1) {
    parts = std::min<std::size_t>(threads == 0 ? std::max(1U, std::thread::hardware_concurrency()) : threads,
                                  vantor::fuzzy::kMaxThreads);
  }
  const Lines lines(input.bytes(), parts);
  phases.mark("split");
  const vantor::fuzzy::Ranking ranking =
      vantor::fuzzy::rank(query, lines.views(), {.threads = threads, .positions = false});
  phases.mark("rank");
  if (!writeRanked(lines.views(), ranking, parts)) return 2;
  phases.mark("write");
  return ranking.empty() ? 1 : 0;
}

// The memchr pass over the items' bytes, timed (see --floor).
int memchrFloor(std::size_t runs) {
  Input input;
  if (!input.read(STDIN_FILENO)) return fail("cannot read the items");
  const std::string_view bytes = input.bytes();
  std::array<std::size_t, 256> seen{};
  for (const char c : bytes) ++seen[static_cast<unsigned char>(c)];
  const auto absent = std::find(seen.begin(), seen.end(), 0);
  if (absent == seen.end()) return fail("the items hold every byte value: nothing to look for");
  const char wanted = static_cast<char>(absent - seen.begin());
  // The pieces of 256 lines the list would hold.
  std::vector<std::string_view> pieces;
  for (std::size_t at = 0, lines = 0, start = 0; at < bytes.size(); ++at) {
    if (bytes[at] == '\n' && ++lines % 256 == 0) {
      pieces.push_back(bytes.substr(start, at + 1 - start));
      start = at + 1;
    }
    if (at + 1 == bytes.size() && start < bytes.size()) pieces.push_back(bytes.substr(start));
  }
  vantor::work::Pool& pool = vantor::work::Pool::shared();
  const std::size_t threads = std::min<std::size_t>(pool.size(), vantor::fuzzy::kMaxThreads);
  const std::size_t shares = std::min(pieces.size(), threads * 4);
  std::vector<double> ms;
  std::atomic<std::size_t> found{0};
  for (std::size_t run = 0; run <= runs; ++run) {
    std::atomic<std::size_t> next{0};
    const auto start = std::chrono::steady_clock::now();
    pool.parallelFor(std::min(threads, shares), [&](std::size_t) {
      for (std::size_t s = next.fetch_add(1); s < shares; s = next.fetch_add(1)) {
        for (std::size_t p = pieces.size() * s / shares; p < pieces.size() * (s + 1) / shares; ++p) {
          if (std::memchr(pieces[p].data(), wanted, pieces[p].size()) != nullptr) found.fetch_add(1);
        }
      }
    });
    const double took =
        std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
    if (run > 0) ms.push_back(took);  // the first starts the pool's threads
  }
  std::sort(ms.begin(), ms.end());
  std::printf("{\"threads\": %zu, \"bytes\": %zu, \"runs\": %zu, \"median_ms\": %.3f, \"min_ms\": %.3f}\n",
              threads, bytes.size(), runs, ms[ms.size() / 2], ms.front());
  return found.load() == 0 ? 0 : 2;
}

}  // namespace

int main(int argc, char** argv) {
  std::optional<std::string_view> query;
  std::optional<std::uint64_t> generateCount;
  std::uint64_t seed = 1;
  unsigned threads = 0;
  std::optional<std::uint64_t> floorRuns;
  for (int i = 1; i < argc; ++i) {
    const std::string_view arg = argv[i];
    if (arg == "--floor") {
      floorRuns = 20;
    } else if (arg.starts_with("--floor=")) {
      floorRuns = number(arg.substr(8));
      if (!floorRuns || *floorRuns == 0) return fail("--floor takes a number of runs");
    } else if (arg.starts_with("--filter=")) {
      query = arg.substr(9);
    } else if (arg.starts_with("--threads=")) {
      const auto n = number(arg.substr(10));
      if (!n || *n > vantor::fuzzy::kMaxThreads) return fail("--threads takes 0 to 8");
      threads = static_cast<unsigned>(*n);
    } else if (arg.starts_with("--generate=")) {
      generateCount = number(arg.substr(11));
      if (!generateCount) return fail("--generate takes a count");
    } else if (arg.starts_with("--seed=")) {
      const auto n = number(arg.substr(7));
      if (!n) return fail("--seed takes a number");
      seed = *n;
    } else if (arg.starts_with("-") && arg != "-") {
      return fail("unknown flag " + std::string(arg));
    } else if (!query) {
      query = arg;
    } else {
      return fail("one query only");
    }
  }
  if (generateCount) return generate(*generateCount, seed);
  if (floorRuns) return memchrFloor(static_cast<std::size_t>(*floorRuns));
  if (!query) return fail("no query");
  try {
    return filter(*query, threads);
  } catch (const std::exception& e) {
    return fail(e.what());
  }
}
