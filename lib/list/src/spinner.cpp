#include <vantor/list/spinner.hpp>

#include <atomic>
#include <cstddef>

#include <vantor/text/text.hpp>

namespace vantor::list {

namespace {

// Process-wide, so ticks of one spinner are never taken by another.
std::atomic<int> nextSpinnerId{1};  // NOLINT(cppcoreguidelines-avoid-non-const-global-variables)

}  // namespace

Spinner::Spinner(SpinnerOptions options)
    : frames_(std::move(options.frames)),
      interval_(options.interval),
      style_(std::move(options.style)),
      id_(nextSpinnerId.fetch_add(1, std::memory_order_relaxed)) {
  if (frames_.empty()) frames_.emplace_back();
}

loop::Effect Spinner::start() {
  running_ = true;
  return loop::message(SpinnerTick{std::chrono::steady_clock::now(), id_, sequence_});
}

loop::Effect Spinner::update(const loop::Message& msg) {
  const auto* tick = msg.as<SpinnerTick>();
  if (tick == nullptr || (tick->id != 0 && tick->id != id_)) return {};
  // A tick left over from before a quick stop and start carries an older
  // sequence number; taking it would run a second chain.
  if (tick->sequence != 0 && tick->sequence != sequence_) return {};
  frame_ = (frame_ + 1) % static_cast<int>(frames_.size());
  ++sequence_;
  if (!running_) return {};
  return loop::after(interval_, SpinnerTick{std::chrono::steady_clock::now() + interval_, id_, sequence_});
}

const std::string& Spinner::frameText() const { return frames_[static_cast<std::size_t>(frame_)]; }

text::Block Spinner::draw(const style::Output& output) const {
  text::Block out;
  drawTo(out, output);
  return out;
}

void Spinner::drawTo(text::Block& out, const style::Output& output) const {
  const std::string& frame = frameText();
  if (frame.find('\n') == std::string::npos) {
    style_.renderTo(out, output, frame, text::displayWidth(frame));
  } else {
    style_.renderTo(out, output, text::Block(frame));
  }
}

}  // namespace vantor::list
