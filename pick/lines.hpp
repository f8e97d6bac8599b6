#pragma once
// The picker's input: lines read from a descriptor in batches, each batch
// the whole lines that were there to be read, kept as their bytes.
//
// A line ends at "\n" and nowhere else: a NUL, a carriage return or bytes
// that are not UTF-8 stay in the line as they came, so a chosen line is
// written back exactly. A last line without a newline is a line too.

#include <cstddef>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace pick {

// Whole lines, back to back without their newlines: line i is the bytes
// from ends[i - 1] (0 for the first) to ends[i].
struct LineBatch {
  std::string bytes;
  std::vector<std::size_t> ends;
  bool last = false;  // nothing follows: the input ended, or reading it failed
  std::string error;  // why reading failed ("read: <reason>"); empty otherwise

  [[nodiscard]] std::size_t size() const { return ends.size(); }
  [[nodiscard]] std::string_view operator[](std::size_t i) const {
    const std::size_t begin = i == 0 ? 0 : ends[i - 1];
    return std::string_view(bytes).substr(begin, ends[i] - begin);
  }
  // Views of every line, pointing into `bytes`.
  [[nodiscard]] std::vector<std::string_view> views() const;
};

// Cuts bytes into lines; the unfinished end of what it was given waits for
// the next bytes.
class LineSplitter {
 public:
  // The lines that `bytes` finish, into `out`.
  void feed(std::string_view bytes, LineBatch& out);
  // The end of the input: an unfinished line waiting is a line.
  void finish(LineBatch& out);
  [[nodiscard]] std::size_t waiting() const { return held_.size(); }

 private:
  std::string held_;
};

// Reads batches of lines from a descriptor (not closed here). Each next()
// waits for input, then takes what can be read without waiting more, up to
// about `batchBytes`: a file comes in steps of that size, a pipe as fast as
// its writer fills it. One caller at a time.
class LineReader {
 public:
  static constexpr std::size_t kDefaultBatchBytes = std::size_t{1} << 20U;

  explicit LineReader(int fd, std::size_t batchBytes = kDefaultBatchBytes);

  // Blocks until input comes (or ends). After a batch with `last` set,
  // every call returns an empty last batch.
  LineBatch next();
  [[nodiscard]] bool ended() const { return ended_; }

 private:
  // Makes `batch` the last: the waiting line finished, and why reading
  // stopped.
  void finishInput(LineBatch& batch, std::string error);

  int fd_;
  std::size_t batchBytes_;
  std::vector<char> buffer_;
  LineSplitter splitter_;
  bool ended_ = false;
};

}  // namespace pick
