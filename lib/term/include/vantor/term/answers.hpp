#pragma once
// Answers a terminal still owes, and the filter that keeps them out of the
// keys when they come late.
//
// A question given up at its time-out (a slow link, a terminal that answers
// after seconds) leaves its answers on their way. They arrive among the keys,
// where "ESC ] 11 ; rgb:..." would read as alt+], "1", "1", ... and a
// position report as a function key. The filter recognises them by their
// form and drops them before they are decoded.

#include <atomic>
#include <chrono>
#include <string>
#include <string_view>

namespace vantor::term {

// Counts of the answers owed: colour answers (OSC 10 and OSC 11) and cursor
// position reports of questions given up before they came. Thread-safe.
class OwedAnswers {
 public:
  void owe(int colours, int positions);
  // One arrived; never below zero.
  void colourArrived();
  void positionArrived();
  [[nodiscard]] int colours() const { return colours_.load(std::memory_order_acquire); }
  [[nodiscard]] int positions() const { return positions_.load(std::memory_order_acquire); }
  [[nodiscard]] bool any() const { return colours() > 0 || positions() > 0; }

 private:
  static void takeOne(std::atomic<int>& count);
  std::atomic<int> colours_{0};
  std::atomic<int> positions_{0};
};

// Takes late answers out of a terminal's input, read by read. While
// anything is owed it drops, wherever they stand in the input:
// - a colour answer: ESC "]1" then "0" or "1", ";" and printable bytes up to
//   BEL or ESC "\" (at most 256 bytes in all);
// - a cursor position report, ESC "[" digits ";" digits "R", while one is
//   owed (each takes one off the count; in that time it is not the key F3
//   with Alt, or F15, that share its form).
// The start of what may still become an answer, at the end of a read (a
// lone ESC, ESC "]1", ESC "[12;"), is held back for the next read; the
// caller gives it up as input with release() once nothing more came within
// kAnswerGrace. With nothing owed the filter passes everything as it came.
class AnswerFilter {
 public:
  // How long what is held waits for the rest of an answer.
  static constexpr std::chrono::milliseconds kAnswerGrace{100};

  explicit AnswerFilter(OwedAnswers& owed) : owed_(&owed) {}

  // The bytes of one read, answers taken out, after what was held before.
  std::string feed(std::string_view bytes);
  // Gives up waiting: what is held is input after all (an answer being
  // dropped is over).
  std::string release();
  // Something is held, or an answer is being dropped.
  [[nodiscard]] bool waiting() const { return state_ != State::input; }
  [[nodiscard]] std::size_t held() const { return held_.size(); }

 private:
  enum class State { input, candidate, dropping, droppingEscape };
  void take(char byte, std::string& out);
  void candidate(char byte, std::string& out);
  void dropping(char byte, std::string& out);

  OwedAnswers* owed_;
  State state_ = State::input;
  std::string held_;         // the candidate so far, from its ESC
  std::size_t dropped_ = 0;  // bytes of the answer being dropped
};

}  // namespace vantor::term
