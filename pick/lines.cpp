#include "lines.hpp"

#include <algorithm>
#include <array>
#include <chrono>
#include <cstring>
#include <utility>

#include <vantor/term/wait.hpp>

namespace pick {

namespace {

// One read takes at most this much; a batch is several reads.
constexpr std::size_t kReadBytes = std::size_t{256} << 10U;
// A held line that grew past this gives its memory back once it is done.
constexpr std::size_t kKeepCapacity = std::size_t{1} << 20U;

}  // namespace

std::vector<std::string_view> LineBatch::views() const {
  std::vector<std::string_view> out;
  out.reserve(size());
  for (std::size_t i = 0; i < size(); ++i) out.push_back((*this)[i]);
  return out;
}

void LineSplitter::feed(std::string_view bytes, LineBatch& out) {
  while (!bytes.empty()) {
    const void* newline = std::memchr(bytes.data(), '\n', bytes.size());
    if (newline == nullptr) {
      held_.append(bytes);
      return;
    }
    const auto length = static_cast<std::size_t>(static_cast<const char*>(newline) - bytes.data());
    if (!held_.empty()) {
      out.bytes += held_;
      held_.clear();
      if (held_.capacity() > kKeepCapacity) held_.shrink_to_fit();
    }
    out.bytes.append(bytes.substr(0, length));
    out.ends.push_back(out.bytes.size());
    bytes.remove_prefix(length + 1);
  }
}

void LineSplitter::finish(LineBatch& out) {
  if (held_.empty()) return;
  out.bytes += held_;
  out.ends.push_back(out.bytes.size());
  held_.clear();
  held_.shrink_to_fit();
}

LineReader::LineReader(int fd, std::size_t batchBytes)
    : fd_(fd),
      batchBytes_(std::max<std::size_t>(batchBytes, 1)),
      buffer_(std::min(batchBytes_, kReadBytes)) {}

LineBatch LineReader::next() {
  LineBatch batch;
  batch.last = ended_;
  if (ended_) return batch;
  batch.bytes.reserve(batchBytes_ + splitter_.waiting());
  const std::array<int, 1> fds{fd_};
  std::size_t taken = 0;
  while (taken < batchBytes_) {
    // The first read waits; the rest take only what is there already, so
    // lines that came are shown without waiting for more.
    if (taken > 0 && !vantor::term::waitReadable(fds, std::chrono::nanoseconds(0)).isReady(0)) break;
    const vantor::term::ReadResult read = vantor::term::readSome(fd_, buffer_);
    switch (read.status) {
      case vantor::term::ReadResult::Status::data:
        splitter_.feed(std::string_view(buffer_.data(), read.count), batch);
        taken += read.count;
        break;
      case vantor::term::ReadResult::Status::wouldBlock: {
        // A descriptor set non-blocking by someone else: wait for it.
        if (taken > 0) return batch;
        const vantor::term::WaitResult waited = vantor::term::waitReadable(fds, std::nullopt);
        if (waited.error) {
          finishInput(batch, waited.error.message);
          return batch;
        }
        break;
      }
      case vantor::term::ReadResult::Status::endOfInput:
      case vantor::term::ReadResult::Status::failed:
        finishInput(batch, read.error.message);
        return batch;
    }
  }
  return batch;
}

void LineReader::finishInput(LineBatch& batch, std::string error) {
  splitter_.finish(batch);
  batch.last = ended_ = true;
  batch.error = std::move(error);
}

}  // namespace pick
