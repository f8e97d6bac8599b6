#pragma once
// StatusMessage: a text shown for a while. Posting it returns a timer of its
// lifetime that yields StatusTimeout; the timer of the message it replaces,
// or of one hidden, is cancelled and delivers nothing. A value with update()
// and view().
//
// Copies share the pending timer, as successive states of one message do.

#include <chrono>
#include <string>
#include <string_view>

#include <vantor/loop/message.hpp>
#include <vantor/style/style.hpp>
#include <vantor/text/block.hpp>

namespace vantor::list {

struct StatusTimeout {
  int generation = 0;  // the posted message this timer belongs to; 0 hides any
};

class StatusMessage {
 public:
  explicit StatusMessage(std::chrono::milliseconds lifetime = std::chrono::seconds(1))
      : lifetime_(lifetime) {}

  // Shows `text` (which may carry colour of its own) and returns the timer
  // that hides it.
  [[nodiscard]] loop::Effect post(std::string_view text);
  // Empties the text and cancels its timer.
  void hide();
  // The timeout of the message shown (or generation 0) hides it; an older
  // message's timeout leaves a newer message alone. No effect.
  loop::Effect update(const loop::Message& msg);

  // The text in the message's style (none by default: the text as posted),
  // measured once, when it was posted.
  // As a string, or as its lines with their widths for a caller that
  // goes on building a screen.
  [[nodiscard]] std::string view(const style::Output& output) const { return draw(output).text(); }
  [[nodiscard]] text::Block draw(const style::Output& output) const;
  [[nodiscard]] const std::string& text() const { return text_.text(); }
  [[nodiscard]] bool shown() const { return !text_.empty(); }
  [[nodiscard]] int generation() const { return generation_; }

  void setLifetime(std::chrono::milliseconds lifetime) { lifetime_ = lifetime; }
  [[nodiscard]] std::chrono::milliseconds lifetime() const { return lifetime_; }
  void setStyle(style::Style style) { style_ = std::move(style); }

 private:
  text::Block text_;
  std::chrono::milliseconds lifetime_;
  style::Style style_;
  loop::TimerHandle timer_;  // the shown message's timer
  int generation_ = 0;
};

}  // namespace vantor::list
