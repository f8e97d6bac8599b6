#include "runtime.hpp"

#include <optional>
#include <utility>

namespace vantor::loop::detail {

std::shared_ptr<Inbox> Inbox::create(term::Error& error) {
  std::optional<term::WakePipe> pipe = term::WakePipe::create(error);
  if (!pipe) return nullptr;
  return std::make_shared<Inbox>(std::move(*pipe));
}

void Inbox::post(Event event) {
  const std::lock_guard lock(mutex_);
  if (closed_) return;
  items_.push_back(std::move(event));
  // One byte per batch of posts: the reader takes them all at once.
  if (!wakePending_) {
    wakePending_ = true;
    pipe_.wake();
  }
}

std::deque<Event> Inbox::take() {
  // The pipe first: a post after the swap below writes a new byte, one
  // before it is taken by the swap.
  pipe_.drain();
  std::deque<Event> taken;
  const std::lock_guard lock(mutex_);
  taken.swap(items_);
  wakePending_ = false;
  return taken;
}

void Inbox::close() {
  std::deque<Event> dropped;
  const std::lock_guard lock(mutex_);
  closed_ = true;
  dropped.swap(items_);
}

}  // namespace vantor::loop::detail
