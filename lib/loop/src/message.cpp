/*
 * Packs messages, tasks, timers, batches and cancellations into the variant of an Effect, and
 * run() turns one into the message it yields. run() itself neither waits for a timer nor acts on a
 * key: delay(), timer(), key() and effects() expose what a caller needs for that. An accessor
 * asked of the wrong kind answers with an empty or zero value instead of failing.
 */
#include <vantor/loop/message.hpp>

#include <algorithm>
#include <memory>

namespace vantor::loop {

TimerHandle TimerHandle::create() {
  TimerHandle handle;
  // A default-made handle has no flag and counts as cancelled, so a live timer needs this one.
  // Copies share the flag, which is why cancel() can be const.
  handle.state_ = std::make_shared<std::atomic<bool>>(false);
  return handle;
}

void TimerHandle::cancel() const {
  if (state_) state_->store(true, std::memory_order_release);
}

bool TimerHandle::cancelled() const { return !state_ || state_->load(std::memory_order_acquire); }

std::span<const Effect> Effect::effects() const {
  // The span points into the shared list and must not outlive the last effect that holds it.
  if (const auto* held = std::get_if<Batch>(&value_)) return **held;
  return {};
}

Effect::Duration Effect::delay() const {
  if (const auto* timer = std::get_if<Timer>(&value_)) return timer->delay;
  return Duration::zero();
}

TimerHandle Effect::timer() const {
  if (const auto* timer = std::get_if<Timer>(&value_)) return timer->handle;
  return {};
}

const std::string& Effect::key() const {
  if (const auto* task = std::get_if<TaskSpec>(&value_)) return task->key;
  if (const auto* cancel = std::get_if<Cancel>(&value_)) return cancel->key;
  static const std::string none;
  return none;
}

Message Effect::operator()() const { return run(work::StopToken()); }

Message Effect::run(const work::StopToken& stop) const {
  switch (kind()) {
    case Kind::none:
    case Kind::cancel:
      return {};
    case Kind::task: {
      const TaskSpec& task = std::get<TaskSpec>(value_);
      return task.stoppable ? task.stoppable(stop) : task.plain();
    }
    case Kind::batch:
      // The members are not run here, only copied into the message.
      return BatchMessage{std::vector<Effect>(effects().begin(), effects().end())};
    case Kind::message:
      return std::get<Message>(value_);
    case Kind::timer: {
      const Timer& timer = std::get<Timer>(value_);
      // Checked when the timer is run, so a cancel() at any moment before this still silences it.
      if (timer.handle.cancelled()) return {};
      return timer.message;
    }
  }
  return {};
}

Effect batch(std::vector<Effect> effects) {
  std::erase_if(effects, [](const Effect& effect) { return !effect; });
  // One remaining effect is still wrapped as a batch.
  if (effects.empty()) return {};
  Effect combined;
  // Shared so that copies of the batch effect do not copy the list.
  combined.value_.emplace<Effect::Batch>(std::make_shared<const std::vector<Effect>>(std::move(effects)));
  return combined;
}

Effect message(Message value) {
  Effect effect;
  if (!value.empty()) effect.value_.emplace<Message>(std::move(value));
  return effect;
}

Effect after(Effect::Duration delay, Message value) {
  Effect effect;
  effect.value_.emplace<Effect::Timer>(Effect::Timer{delay, std::move(value), TimerHandle::create()});
  return effect;
}

Effect keyedTask(std::string key, Effect::StoppableTask task) {
  Effect effect;
  if (task) {
    effect.value_.emplace<Effect::TaskSpec>(
        Effect::TaskSpec{.plain = {}, .stoppable = std::move(task), .key = std::move(key)});
  }
  return effect;
}

Effect cancelTask(std::string key) {
  Effect effect;
  if (!key.empty()) effect.value_.emplace<Effect::Cancel>(Effect::Cancel{std::move(key)});
  return effect;
}

Effect quit() { return message(QuitMessage{}); }

Effect enterAltScreen() { return message(EnterAltScreenMessage{}); }

}  // namespace vantor::loop
