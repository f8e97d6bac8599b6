#include <vantor/list/status_message.hpp>

namespace vantor::list {

loop::Effect StatusMessage::post(std::string_view text) {
  text_ = text::Block(text);
  timer_.cancel();  // the earlier message's timer delivers nothing now
  loop::Effect timer = loop::after(lifetime_, StatusTimeout{++generation_});
  timer_ = timer.timer();
  return timer;
}

void StatusMessage::hide() {
  text_ = {};
  timer_.cancel();
  timer_ = {};
}

loop::Effect StatusMessage::update(const loop::Message& msg) {
  // An older message's timer must not hide a newer message.
  if (const auto* timeout = msg.as<StatusTimeout>();
      timeout != nullptr && (timeout->generation == 0 || timeout->generation == generation_)) {
    hide();
  }
  return {};
}

}  // namespace vantor::list
