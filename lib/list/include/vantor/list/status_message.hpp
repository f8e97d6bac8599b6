#pragma once
/// @file
/// StatusMessage: a text shown for a while. Posting it returns a timer of its
/// lifetime that yields StatusTimeout; the timer of the message it replaces,
/// or of one hidden, is cancelled and delivers nothing. A value with update()
/// and view().
///
/// Copies share the pending timer, as successive states of one message do.

#include <chrono>
#include <string>
#include <string_view>

#include <vantor/loop/message.hpp>
#include <vantor/style/style.hpp>
#include <vantor/text/block.hpp>

namespace vantor::list {

/// Yielded by a status message's timer: hides the message it belongs to.
struct StatusTimeout {
  int generation = 0;  ///< the posted message this timer belongs to; 0 hides any
};

/// A text shown for a while: see the file's description.
class StatusMessage {
 public:
  /// A message shown for `lifetime` once posted.
  explicit StatusMessage(std::chrono::milliseconds lifetime = std::chrono::seconds(1))
      : lifetime_(lifetime) {}

  /// Shows `text` (which may carry colour of its own) and returns the timer
  /// that hides it.
  [[nodiscard]] loop::Effect post(std::string_view text);
  /// Empties the text and cancels its timer.
  void hide();
  /// The timeout of the message shown (or generation 0) hides it; an older
  /// message's timeout leaves a newer message alone. No effect.
  loop::Effect update(const loop::Message& msg);

  /// The text as posted (the poster styles it: it may carry colour of its
  /// own), measured once, when it was posted: as a string, as its lines with
  /// their widths, or drawn onto a frame being built from its last line on.
  /// The output is the components' usual argument; the text needs none.
  [[nodiscard]] std::string view(const style::Output& /*output*/) const { return text_.text(); }
  /// The same as its lines with their widths.
  [[nodiscard]] text::Block draw(const style::Output& /*output*/) const { return text_; }
  /// The same drawn onto a frame being built, from its last line on.
  void drawTo(text::Block& out, const style::Output& /*output*/) const { out.appendAfter(text_); }
  [[nodiscard]] const std::string& text() const { return text_.text(); }  ///< The text as posted.
  [[nodiscard]] bool shown() const { return !text_.empty(); }             ///< Whether a message shows.
  [[nodiscard]] int generation() const { return generation_; }  ///< The number of the message posted last.

  /// How long a message posted from now on shows.
  void setLifetime(std::chrono::milliseconds lifetime) { lifetime_ = lifetime; }
  /// How long a message shows.
  [[nodiscard]] std::chrono::milliseconds lifetime() const { return lifetime_; }

 private:
  text::Block text_;
  std::chrono::milliseconds lifetime_;
  loop::TimerHandle timer_;  ///< the shown message's timer
  int generation_ = 0;
};

}  // namespace vantor::list
