// Running a command and capturing its output, bounded in time and size.

#include <vantor/clipboard/capture.hpp>

#include <fcntl.h>
#include <spawn.h>
#include <sys/select.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <csignal>
#include <cstdint>
#include <cstdlib>
#include <map>
#include <mutex>
#include <optional>
#include <thread>

// POSIX declares it in no header.
extern char**
    environ;  // NOLINT(readability-redundant-declaration,cppcoreguidelines-avoid-non-const-global-variables)

namespace vantor::clipboard {

namespace {

using Clock = std::chrono::steady_clock;

class Descriptor {
 public:
  Descriptor() = default;
  explicit Descriptor(int fd) : fd_(fd) {}
  ~Descriptor() { reset(); }
  Descriptor(const Descriptor&) = delete;
  Descriptor& operator=(const Descriptor&) = delete;
  [[nodiscard]] int get() const { return fd_; }
  void reset(int fd = -1) {
    if (fd_ >= 0) ::close(fd_);
    fd_ = fd;
  }

 private:
  int fd_ = -1;
};

// Close-on-exec, and above the standard descriptors: were an end 0, 1 or 2
// (this process's own closed), the child's dup2 onto it would be a no-op that
// leaves it closed on exec. There is no portable pipe2; a command started by
// another thread in between does not inherit the end all the same, as every
// command started here gets only the descriptors its spawn names.
bool prepareEnd(Descriptor& end) {
  if (end.get() <= STDERR_FILENO) {
    const int moved = ::fcntl(end.get(), F_DUPFD_CLOEXEC, STDERR_FILENO + 1);
    if (moved < 0) return false;
    end.reset(moved);
    return true;
  }
  return ::fcntl(end.get(), F_SETFD, FD_CLOEXEC) == 0;
}

struct SpawnSetup {
  posix_spawn_file_actions_t actions{};
  posix_spawnattr_t attributes{};
  bool actionsMade = false;
  bool attributesMade = false;

  SpawnSetup() = default;
  SpawnSetup(const SpawnSetup&) = delete;
  SpawnSetup& operator=(const SpawnSetup&) = delete;
  ~SpawnSetup() {
    if (actionsMade) posix_spawn_file_actions_destroy(&actions);
    if (attributesMade) posix_spawnattr_destroy(&attributes);
  }

  // 0 or an error number.
  int make(int outputEnd) {
    if (const int e = posix_spawn_file_actions_init(&actions)) return e;
    actionsMade = true;
    if (const int e = posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0))
      return e;
    if (const int e = posix_spawn_file_actions_adddup2(&actions, outputEnd, STDOUT_FILENO)) return e;
    if (const int e = posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0))
      return e;
#if !defined(__APPLE__) && VANTOR_HAVE_SPAWN_CLOSEFROM
    // Every other descriptor, whatever its close-on-exec flag: another
    // thread's pipe made a moment ago has none yet.
    if (const int e = posix_spawn_file_actions_addclosefrom_np(&actions, STDERR_FILENO + 1)) return e;
#endif
    if (const int e = posix_spawnattr_init(&attributes)) return e;
    attributesMade = true;
    // The calling thread may block signals or this process ignore some (a
    // terminal program often ignores SIGPIPE); the command starts as if run
    // from a shell, in a session of its own: it has no terminal to write to
    // or read from, and its group (the session's) takes a kill to its
    // children too.
    sigset_t none;
    sigemptyset(&none);
    sigset_t defaults;
    sigemptyset(&defaults);
    for (const int s : {SIGPIPE, SIGINT, SIGQUIT, SIGTERM, SIGHUP, SIGCHLD, SIGALRM, SIGUSR1, SIGUSR2,
                        SIGTSTP, SIGTTIN, SIGTTOU, SIGWINCH}) {
      sigaddset(&defaults, s);
    }
    if (const int e = posix_spawnattr_setsigmask(&attributes, &none)) return e;
    if (const int e = posix_spawnattr_setsigdefault(&attributes, &defaults)) return e;
    int flags = POSIX_SPAWN_SETSID | POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF;
#ifdef __APPLE__
    // Only the descriptors the file actions name are open in the command.
    flags |= POSIX_SPAWN_CLOEXEC_DEFAULT;
#endif
    return posix_spawnattr_setflags(&attributes, static_cast<short>(flags));
  }
};

timeval toTimeval(Clock::duration d) {
  const auto us = std::max<std::int64_t>(0, std::chrono::duration_cast<std::chrono::microseconds>(d).count());
  timeval tv{};
  tv.tv_sec = static_cast<decltype(tv.tv_sec)>(us / 1'000'000);
  tv.tv_usec = static_cast<decltype(tv.tv_usec)>(us % 1'000'000);
  return tv;
}

enum class ReadEnd { endOfOutput, timedOut, tooLong, failed };

// Reads until the end of output, the deadline or more than maxBytes.
ReadEnd readOutput(int fd, Clock::time_point deadline, std::size_t maxBytes, std::string& out, int& error) {
  std::array<char, 16384> buffer{};
  for (;;) {
    const auto now = Clock::now();
    if (now >= deadline) return ReadEnd::timedOut;
    timeval tv = toTimeval(deadline - now);
    fd_set readable;
    FD_ZERO(&readable);
    FD_SET(fd, &readable);
    const int ready = ::select(fd + 1, &readable, nullptr, nullptr, &tv);
    if (ready < 0) {
      if (errno == EINTR) continue;
      error = errno;
      return ReadEnd::failed;
    }
    if (ready == 0) continue;
    // One byte past the bound tells "too long" from "exactly maxBytes".
    const std::size_t want = std::min(buffer.size(), maxBytes - out.size() + 1);
    const ssize_t n = ::read(fd, buffer.data(), want);
    if (n < 0) {
      if (errno == EINTR || errno == EAGAIN || errno == EWOULDBLOCK) continue;
      error = errno;
      return ReadEnd::failed;
    }
    if (n == 0) return ReadEnd::endOfOutput;
    out.append(buffer.data(), static_cast<std::size_t>(n));
    if (out.size() > maxBytes) {
      out.resize(maxBytes);
      return ReadEnd::tooLong;
    }
  }
}

// The commands started here that have not been reaped, so that they can be
// ended when the program ends (std::atexit), while their captures may still
// be running on other threads. A pid is reaped only under the lock and
// leaves the table as it is, so a kill never reaches a pid that was reused.
struct Running {
  std::mutex mutex;
  std::map<pid_t, std::optional<int>> children;  // pid, and its wait status once ended here
  bool ending = false;                           // no command starts any more
};

Running& running() {
  // Never destroyed: captures on other threads may outlive static destruction.
  static Running* const table = new Running;  // NOLINT(cppcoreguidelines-owning-memory)
  return *table;
}

void endAtExit() { endRunningCommands(); }

// Reaps the child once it exits, up to the deadline. There is no portable
// way to wait for one child with a time-out without a SIGCHLD handler, and
// the handler is the application's; the output has ended, so the exit is
// normally a moment away and the back-off stays short.
bool reapBy(pid_t pid, Clock::time_point deadline, int& status, int& error) {
  auto pause = std::chrono::microseconds(100);
  for (;;) {
    pid_t r = 0;
    {
      Running& table = running();
      const std::lock_guard lock(table.mutex);
      const auto child = table.children.find(pid);
      if (child != table.children.end() && child->second) {  // ended at the program's end
        status = *child->second;
        table.children.erase(child);
        return true;
      }
      do {
        r = ::waitpid(pid, &status, WNOHANG);
      } while (r < 0 && errno == EINTR);
      if (r != 0) table.children.erase(pid);
    }
    if (r == pid) return true;
    if (r < 0) {
      error = errno;  // ECHILD: SIGCHLD is ignored, and the system reaped it
      return true;
    }
    if (Clock::now() >= deadline) return false;
    std::this_thread::sleep_for(pause);
    pause = std::min(pause * 2, std::chrono::microseconds(10'000));
  }
}

// Kills the child's group (the child and what it started) and reaps the
// child; its group id cannot be reused before that.
void killAndReap(pid_t pid) {
  Running& table = running();
  const std::lock_guard lock(table.mutex);
  const auto child = table.children.find(pid);
  if (child == table.children.end()) return;
  if (!child->second) {
    ::kill(-pid, SIGKILL);
    ::kill(pid, SIGKILL);
    int status = 0;
    while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
  }
  table.children.erase(child);
}

std::string pathOf(const std::vector<std::string>* environment) {
  if (environment != nullptr) {
    if (auto value = environmentValue(*environment, "PATH")) return std::string(*value);
  } else if (const char* value = std::getenv("PATH")) {  // NOLINT(concurrency-mt-unsafe): read only
    return value;
  }
  // No PATH at all: the system's default search path.
  std::string fallback(::confstr(_CS_PATH, nullptr, 0), '\0');
  if (fallback.empty()) return "/usr/bin:/bin";
  ::confstr(_CS_PATH, fallback.data(), fallback.size());
  fallback.pop_back();
  return fallback;
}

}  // namespace

std::size_t endRunningCommands() {
  Running& table = running();
  const std::lock_guard lock(table.mutex);
  table.ending = true;
  std::size_t ended = 0;
  for (auto& [pid, status] : table.children) {
    if (status) continue;
    ::kill(-pid, SIGKILL);
    ::kill(pid, SIGKILL);
    int raw = 0;
    while (::waitpid(pid, &raw, 0) < 0 && errno == EINTR) {
    }
    status = raw;
    ++ended;
  }
  return ended;
}

std::optional<std::string_view> environmentValue(const std::vector<std::string>& environment,
                                                 std::string_view name) {
  for (const auto& entry : environment) {
    const std::string_view e = entry;
    if (e.size() > name.size() && e.substr(0, name.size()) == name && e[name.size()] == '=') {
      return e.substr(name.size() + 1);
    }
  }
  return std::nullopt;
}

std::vector<std::string> processEnvironment() {
  std::vector<std::string> out;
  for (char** e = environ; e != nullptr && *e != nullptr; ++e) out.emplace_back(*e);
  return out;
}

std::optional<std::string> findExecutable(std::string_view name, std::string_view path) {
  const auto runnable = [](const std::string& candidate) {
    struct stat st {};
    return ::stat(candidate.c_str(), &st) == 0 && S_ISREG(st.st_mode) &&
           ::access(candidate.c_str(), X_OK) == 0;
  };
  if (name.empty()) return std::nullopt;
  if (name.find('/') != std::string_view::npos) {
    std::string candidate(name);
    if (runnable(candidate)) return candidate;
    return std::nullopt;
  }
  std::size_t start = 0;
  for (;;) {
    const std::size_t colon = path.find(':', start);
    std::string_view dir =
        path.substr(start, colon == std::string_view::npos ? std::string_view::npos : colon - start);
    if (dir.empty()) dir = ".";
    std::string candidate(dir);
    candidate += '/';
    candidate += name;
    if (runnable(candidate)) return candidate;
    if (colon == std::string_view::npos) return std::nullopt;
    start = colon + 1;
  }
}

CaptureResult captureOutput(const std::vector<std::string>& argv, const CaptureOptions& options) {
  CaptureResult result;
  const auto deadline = Clock::now() + options.timeLimit;
  if (argv.empty()) {
    result.status = CaptureStatus::notStarted;
    result.error = ENOENT;
    return result;
  }
  const std::vector<std::string>* environment = options.environment ? &*options.environment : nullptr;
  // Looked up here, on the PATH the command gets: posix_spawnp would search
  // this process's PATH, not the one handed over.
  const auto executable = findExecutable(argv.front(), pathOf(environment));
  if (!executable) {
    result.status = CaptureStatus::notStarted;
    result.error = ENOENT;
    return result;
  }

  std::array<int, 2> ends{};
  if (::pipe(ends.data()) != 0) {
    result.error = errno;
    return result;
  }
  Descriptor readEnd(ends[0]);
  Descriptor writeEnd(ends[1]);
  if (!prepareEnd(readEnd) || !prepareEnd(writeEnd)) {
    result.error = errno;
    return result;
  }
  if (readEnd.get() >= FD_SETSIZE) {
    result.error = EMFILE;  // too high a number for select()
    return result;
  }
  const int flags = ::fcntl(readEnd.get(), F_GETFL);
  if (flags < 0 || ::fcntl(readEnd.get(), F_SETFL, flags | O_NONBLOCK) < 0) {
    result.error = errno;
    return result;
  }

  SpawnSetup setup;
  if (const int e = setup.make(writeEnd.get())) {
    result.error = e;
    return result;
  }
  std::vector<char*> args;
  args.reserve(argv.size() + 1);
  // posix_spawn's argv and envp are not const-qualified but are not changed.
  for (const auto& a : argv)
    args.push_back(const_cast<char*>(a.c_str()));  // NOLINT(cppcoreguidelines-pro-type-const-cast)
  args.push_back(nullptr);
  std::vector<char*> env;
  char** envp = environ;
  if (environment != nullptr) {
    env.reserve(environment->size() + 1);
    for (const auto& e : *environment)
      env.push_back(const_cast<char*>(e.c_str()));  // NOLINT(cppcoreguidelines-pro-type-const-cast)
    env.push_back(nullptr);
    envp = env.data();
  }
  pid_t pid = -1;
  {
    Running& table = running();
    static std::once_flag atExit;
    std::call_once(atExit, [] { (void)std::atexit(endAtExit); });
    // Under the lock, so the program's end either sees the command or stops it starting.
    const std::lock_guard lock(table.mutex);
    const int e = table.ending ? ECANCELED
                               : ::posix_spawnp(&pid, executable->c_str(), &setup.actions, &setup.attributes,
                                                args.data(), envp);
    if (e != 0) {
      result.status = CaptureStatus::notStarted;
      result.error = e;
      return result;
    }
    table.children.emplace(pid, std::nullopt);
  }
  writeEnd.reset();  // only the child writes, so its exit ends the output

  int error = 0;
  const ReadEnd end = readOutput(readEnd.get(), deadline, options.maxBytes, result.output, error);
  int status = 0;
  bool reaped = false;
  if (end == ReadEnd::endOfOutput) reaped = reapBy(pid, deadline, status, error);
  if (!reaped) killAndReap(pid);

  if (end == ReadEnd::tooLong) {
    result.status = CaptureStatus::tooLong;
  } else if (end == ReadEnd::failed || error != 0) {
    result.status = CaptureStatus::failed;
    result.error = error;
  } else if (!reaped || end == ReadEnd::timedOut) {
    result.status = CaptureStatus::timedOut;
  } else if (WIFEXITED(status)) {
    result.status = CaptureStatus::exited;
    result.exitCode = WEXITSTATUS(status);
  } else {
    result.status = CaptureStatus::signalled;
    result.signal = WIFSIGNALED(status) ? WTERMSIG(status) : 0;
  }
  return result;
}

}  // namespace vantor::clipboard
