/*
 * Plays a terminal from a script on a clock of its own, so a loop can be run without a real
 * terminal. The scripting calls queue happenings sorted by time; wait takes them from the front,
 * moves now_ forward and lets each change the shared state: input, signals, room for output, write
 * error and size. The calls read, takeSignal, write and size then answer from that state and leave
 * the clock alone, so the script advances through wait.
 */
#include <vantor/loop/fake_port.hpp>

#include <algorithm>
#include <array>
#include <utility>

#include <vantor/term/wait.hpp>

namespace vantor::loop {

namespace {

// Far from the clock's start, so times before "now" stay representable.
const Clock::time_point kStart = Clock::time_point(std::chrono::hours(1000));
// With nothing left to happen and no time-out, how long the port waits for
// the wake descriptor before saying the run would wait for ever.
constexpr std::chrono::seconds kPatience{20};

// A negative descriptor stands for none: it reports false at once, without sitting out the limit.
bool readable(int fd, std::chrono::microseconds limit) {
  return fd >= 0 && term::waitReadable(std::array{fd}, limit).isReady(0);
}

}  // namespace

FakePort::FakePort(Settings settings) : settings_(settings), start_(kStart), now_(kStart) {}

// `at` counts from start_, not from now_. The script is kept sorted by time because wait looks no
// further than its front.
FakePort& FakePort::add(Clock::duration at, std::function<void(FakePort&)> apply) {
  Happening happening{.at = at, .order = script_.size(), .apply = std::move(apply)};
  const auto later = std::upper_bound(
      script_.begin(), script_.end(), happening,
      [](const auto& a, const auto& b) { return a.at != b.at ? a.at < b.at : a.order < b.order; });
  script_.insert(later, std::move(happening));
  return *this;
}

FakePort& FakePort::type(Clock::duration at, std::string bytes) {
  return add(at, [bytes = std::move(bytes)](FakePort& port) { port.input_ += bytes; });
}

FakePort& FakePort::signal(Clock::duration at, PortSignal signal) {
  return add(at, [signal](FakePort& port) { port.signals_.push_back(signal); });
}

FakePort& FakePort::hangUp(Clock::duration at) {
  return add(at, [](FakePort& port) { port.inputEnded_ = true; });
}

FakePort& FakePort::resize(Clock::duration at, int columns, int rows) {
  return add(at, [columns, rows](FakePort& port) {
    // Size and signal change in one step, so whoever sees the window change already gets the new
    // numbers from size().
    port.settings_.columns = columns;
    port.settings_.rows = rows;
    port.signals_.push_back(PortSignal::windowChange);
  });
}

FakePort& FakePort::stallOutput(Clock::duration at, std::size_t bytes) {
  // The room replaces what was left rather than adding to it; 0 stops output altogether until it
  // is set again or resumed.
  return add(at, [bytes](FakePort& port) { port.outputRoom_ = bytes; });
}

FakePort& FakePort::resumeOutput(Clock::duration at) {
  return add(at, [](FakePort& port) { port.outputRoom_.reset(); });
}

FakePort& FakePort::failWrites(Clock::duration at, std::string error) {
  return add(at, [error = std::move(error)](FakePort& port) { port.writeError_ = error; });
}

FakePort& FakePort::at(Clock::duration at, std::function<void(FakePort&)> happening) {
  return add(at, std::move(happening));
}

PortReady FakePort::readyNow(bool input, bool output, int wakeFd) const {
  PortReady ready;
  ready.signal = !signals_.empty();
  // Ended input counts as ready, so that the loop calls read and learns of the end.
  ready.input = input && (!input_.empty() || inputEnded_);
  // A write error makes output ready even with no room left, or a stalled loop would not call
  // write and meet the error.
  ready.output = output && (!outputRoom_ || *outputRoom_ > 0 || !writeError_.empty());
  ready.wake = readable(wakeFd, std::chrono::microseconds(0));
  return ready;
}

PortReady FakePort::wait(bool input, bool output, int wakeFd, std::optional<Clock::duration> timeout) {
  // A plain time and a flag rather than an optional time: the same, and no
  // compiler takes the limit for unset where it is read.
  const bool bounded = timeout.has_value();
  // A negative time-out counts as zero. The limit has no meaning when the wait is unbounded.
  const Clock::time_point limit =
      now_ + std::max(timeout.value_or(Clock::duration::zero()), Clock::duration::zero());
  for (;;) {
    PortReady ready = readyNow(input, output, wakeFd);
    if (ready.signal || ready.input || ready.output || ready.wake) return ready;
    if (!script_.empty() && (!bounded || start_ + script_.front().at <= limit)) {
      // Taken out of the script before it runs, since apply may add happenings and so move the
      // elements of script_.
      Happening next = std::move(script_.front());
      script_.erase(script_.begin());
      // The clock jumps instead of sleeping: input scripted at 10 ms ends a 50 ms wait with now_
      // at 10 ms. A happening whose time has passed runs without turning the clock back.
      now_ = std::max(now_, start_ + next.at);
      next.apply(*this);
      continue;
    }
    if (bounded) {
      now_ = std::max(now_, limit);
      return readyNow(input, output, wakeFd);
    }
    // Nothing more will happen here: only a task or a post can end the wait.
    PortReady woken;
    // This wait takes real time, and now_ stays where it is.
    woken.wake = readable(wakeFd, std::chrono::microseconds(kPatience));
    if (!woken.wake) woken.error = "the fake port: nothing more happens, and the run waits for ever";
    return woken;
  }
}

PortRead FakePort::read(std::span<char> buffer) {
  PortRead out;
  // The end is reported once the bytes typed before it have been read.
  if (input_.empty()) {
    out.status = inputEnded_ ? PortRead::Status::end : PortRead::Status::nothing;
    return out;
  }
  out.status = PortRead::Status::data;
  out.count = std::min(buffer.size(), input_.size());
  std::copy_n(input_.begin(), out.count, buffer.begin());
  input_.erase(0, out.count);
  return out;
}

std::optional<PortSignal> FakePort::takeSignal() {
  if (signals_.empty()) return std::nullopt;
  const PortSignal first = signals_.front();
  signals_.erase(signals_.begin());
  return first;
}

PortWrite FakePort::write(std::string_view bytes) {
  PortWrite out;
  if (!writeError_.empty()) {
    out.error = writeError_;
    return out;
  }
  // With room for 5, a write of 8 takes 5, leaves no room and adds 3 to refused_. Bytes offered
  // again and refused again are counted again.
  out.taken = outputRoom_ ? std::min(*outputRoom_, bytes.size()) : bytes.size();
  if (outputRoom_) *outputRoom_ -= out.taken;
  refused_ += bytes.size() - out.taken;
  written_.append(bytes.substr(0, out.taken));
  return out;
}

std::optional<WindowSizeEvent> FakePort::size(std::string& /*error*/) {
  return WindowSizeEvent{settings_.columns, settings_.rows};
}

}  // namespace vantor::loop
