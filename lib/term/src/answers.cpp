#include <vantor/term/answers.hpp>

#include <algorithm>

namespace vantor::term {

namespace {

constexpr char kEsc = '\x1b';
constexpr char kBel = '\a';
constexpr std::string_view kColourAnswer = "\x1b]1";  // then "0" or "1", ";"
// A colour answer is about 25 bytes; past this it is no answer.
constexpr std::size_t kLongestColourAnswer = 256;
// ESC "[" and up to this many digits and ";".
constexpr std::size_t kLongestPosition = 16;

bool isDigit(char c) { return c >= '0' && c <= '9'; }

// Digits, ";", digits, with room for more of each while `open`.
bool positionSoFar(std::string_view body, bool open) {
  const std::size_t semicolon = body.find(';');
  if (semicolon == std::string_view::npos) return open && std::all_of(body.begin(), body.end(), isDigit);
  const std::string_view row = body.substr(0, semicolon);
  const std::string_view column = body.substr(semicolon + 1);
  return !row.empty() && std::all_of(row.begin(), row.end(), isDigit) &&
         std::all_of(column.begin(), column.end(), isDigit) && (open || !column.empty());
}

}  // namespace

void OwedAnswers::owe(int colours, int positions) {
  colours_.fetch_add(std::max(colours, 0), std::memory_order_acq_rel);
  positions_.fetch_add(std::max(positions, 0), std::memory_order_acq_rel);
}

void OwedAnswers::takeOne(std::atomic<int>& count) {
  int now = count.load(std::memory_order_acquire);
  while (now > 0 && !count.compare_exchange_weak(now, now - 1, std::memory_order_acq_rel)) {
  }
}

void OwedAnswers::colourArrived() { takeOne(colours_); }
void OwedAnswers::positionArrived() { takeOne(positions_); }

std::string AnswerFilter::feed(std::string_view bytes) {
  std::string out;
  out.reserve(bytes.size() + held_.size());
  for (const char byte : bytes) take(byte, out);
  return out;
}

std::string AnswerFilter::release() {
  std::string out;
  if (state_ == State::candidate) out.swap(held_);
  // An answer ended by a lone ESC (the rule the questions read by too).
  if (state_ == State::droppingEscape) owed_->colourArrived();
  held_.clear();
  state_ = State::input;
  return out;
}

void AnswerFilter::take(char byte, std::string& out) {
  switch (state_) {
    case State::input:
      if (byte == kEsc && owed_->any()) {
        state_ = State::candidate;
        held_.assign(1, kEsc);
      } else {
        out += byte;
      }
      return;
    case State::candidate:
      candidate(byte, out);
      return;
    case State::dropping:
    case State::droppingEscape:
      dropping(byte, out);
      return;
  }
}

void AnswerFilter::candidate(char byte, std::string& out) {
  held_ += byte;
  const std::size_t size = held_.size();
  // A colour answer: its first five bytes decide.
  if (size <= kColourAnswer.size() && kColourAnswer.starts_with(held_)) return;
  if (held_.starts_with(kColourAnswer)) {
    if (size == 4 && (byte == '0' || byte == '1')) return;
    if (size == 5 && byte == ';') {
      state_ = State::dropping;
      dropped_ = size;
      held_.clear();
      return;
    }
  }
  // A position report, while one is owed.
  if (held_[1] == '[' && owed_->positions() > 0) {
    const std::string_view body = std::string_view(held_).substr(2);
    if (size == 2 || (body.size() <= kLongestPosition && positionSoFar(body, true))) return;
    if (byte == 'R' && positionSoFar(body.substr(0, body.size() - 1), false)) {
      owed_->positionArrived();
      held_.clear();
      state_ = State::input;
      return;
    }
  }
  // No answer after all: the bytes before this one are input, and this one
  // may begin something of its own.
  held_.pop_back();
  out += held_;
  held_.clear();
  state_ = State::input;
  take(byte, out);
}

void AnswerFilter::dropping(char byte, std::string& out) {
  if (state_ == State::droppingEscape) {
    state_ = State::input;
    owed_->colourArrived();
    if (byte == '\\') return;  // ESC "\": the string terminator
    // The answer ended at the ESC, which may begin something else.
    take(kEsc, out);
    take(byte, out);
    return;
  }
  if (byte == kBel) {
    state_ = State::input;
    owed_->colourArrived();
    return;
  }
  if (byte == kEsc) {
    state_ = State::droppingEscape;
    return;
  }
  const auto code = static_cast<unsigned char>(byte);
  if (code < 0x20 || code == 0x7f || ++dropped_ > kLongestColourAnswer) {
    // Not an answer's byte, or no answer is that long: what comes is input.
    state_ = State::input;
    take(byte, out);
  }
}

}  // namespace vantor::term
