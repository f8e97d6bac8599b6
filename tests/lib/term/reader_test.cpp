// The cancellable reader: select() on the input and a self-pipe.

#include <vantor/term/reader.hpp>

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/select.h>
#include <unistd.h>
#include <array>
#include <atomic>
#include <chrono>
#include <string>
#include <thread>

#include "term_test_support.hpp"

namespace vantor::term {
namespace {

using Status = CancelReader::Status;

using testing::Pipe;

// Throws because a gtest ASSERT cannot be used in a function that returns a value; the exception
// fails the calling test.
CancelReader make(int fd) {
  Error error;
  auto reader = CancelReader::create(fd, error);
  if (!reader) throw std::runtime_error(error.message);
  return std::move(*reader);
}

// Only the first count bytes belong to this read; the rest of the buffer may be left over from an
// earlier one.
std::string bytesOf(const CancelReader::Result& result, const std::array<char, 64>& buffer) {
  return std::string(buffer.data(), result.count);
}

// What a run of reads gives for a prepared input, one row per situation.
struct ReadCase {
  const char* name;
  std::string written;
  bool closeWriter;
  bool cancelFirst;
  // The length of this list sets how many reads are made.
  std::vector<Status> statuses;
  std::vector<std::string> data;  // per read, for the data results
};

class ReadSequence : public ::testing::TestWithParam<ReadCase> {};

// The input, the end and the cancel are all in place before the first read, so no row needs a
// second thread. A row that reads an empty pipe with its writer open and no cancel would block
// forever.
TEST_P(ReadSequence, GivesTheExpectedResults) {
  const ReadCase& c = GetParam();
  Pipe pipe;
  CancelReader reader = make(pipe.ends[0]);
  if (!c.written.empty()) pipe.put(c.written);
  if (c.closeWriter) pipe.closeWrite();
  if (c.cancelFirst) reader.cancel();
  std::array<char, 64> buffer{};
  for (std::size_t i = 0; i < c.statuses.size(); ++i) {
    const auto result = reader.read(buffer);
    ASSERT_EQ(result.status, c.statuses[i]) << "read " << i << ": " << result.error.message;
    EXPECT_FALSE(result.error) << result.error.message;
    // Reads beyond the data list must give no bytes: in dataThenEnd, read 0 gives "abc", while
    // reads 1 and 2 are compared with "", which also requires their count to be zero.
    EXPECT_EQ(bytesOf(result, buffer), i < c.data.size() ? c.data[i] : "") << "read " << i;
  }
}

// The row names become test names, so they must be unique and hold only letters, digits and
// underscores.
INSTANTIATE_TEST_SUITE_P(
    Reader, ReadSequence,
    ::testing::Values(
        ReadCase{"data", "hello", false, false, {Status::data}, {"hello"}},
        ReadCase{"dataThenEnd",
                 "abc",
                 true,
                 false,
                 {Status::data, Status::endOfInput, Status::endOfInput},
                 {"abc"}},
        ReadCase{"endOfInput", "", true, false, {Status::endOfInput}, {}},
        // A pending cancel wins over pending input, and stays.
        ReadCase{"cancelWinsOverData", "xyz", false, true, {Status::cancelled, Status::cancelled}, {}},
        ReadCase{"cancelWinsOverEnd", "", true, true, {Status::cancelled}, {}}),
    [](const auto& param) { return std::string(param.param.name); });

TEST(CancelReader, ReadsAtMostTheBufferAndKeepsTheRest) {
  Pipe pipe;
  CancelReader reader = make(pipe.ends[0]);
  pipe.put("0123456789");
  std::array<char, 4> small{};
  std::string got;
  // Ten bytes through a buffer of four need at least three reads, for instance 4, 4 and 2. The
  // loop stops at exactly ten because the writer is still open and one more read would block.
  while (got.size() < 10) {
    const auto result = reader.read(small);
    ASSERT_EQ(result.status, Status::data) << result.error.message;
    ASSERT_LE(result.count, small.size());
    got.append(small.data(), result.count);
  }
  EXPECT_EQ(got, "0123456789");
}

TEST(CancelReader, CancelFromAnotherThreadEndsABlockedRead) {
  Pipe pipe;
  CancelReader reader = make(pipe.ends[0]);
  // Holds the canceller back until the main thread is about to read, so that the cancel does not
  // simply come first.
  std::atomic<bool> reading{false};
  std::thread canceller([&] {
    while (!reading.load()) std::this_thread::yield();
    // Give the read a moment to block; it is cancelled either way.
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    reader.cancel();
    reader.cancel();  // any number of times
  });
  std::array<char, 64> buffer{};
  // Must come before the read: the canceller spins on this flag, and without its cancel the read
  // on the empty pipe would never return.
  reading.store(true);
  const auto result = reader.read(buffer);
  canceller.join();
  EXPECT_EQ(result.status, Status::cancelled) << result.error.message;
  // Input that arrives after the cancel must not revive the reader: the next read still reports
  // cancelled.
  pipe.put("late");
  EXPECT_EQ(reader.read(buffer).status, Status::cancelled);
}

TEST(CancelReader, ReadsFromATerminal) {
  testing::Pty pty;
  CancelReader reader = make(pty.slave());
  // The newline matters: in line mode the terminal holds back a lone "q", and the read would wait.
  pty.send("q\n");
  std::array<char, 64> buffer{};
  const auto result = reader.read(buffer);
  ASSERT_EQ(result.status, Status::data) << result.error.message;
  EXPECT_EQ(bytesOf(result, buffer), "q\n");  // the pty is cooked: the line comes whole
}

TEST(CancelReader, MovedReaderKeepsWorking) {
  Pipe pipe;
  CancelReader first = make(pipe.ends[0]);
  CancelReader second(std::move(first));
  pipe.put("m");
  std::array<char, 64> buffer{};
  EXPECT_EQ(second.read(buffer).status, Status::data);
  // By now the pipe is empty and its writer open, so a moved-from reader that still used the
  // descriptor would block or report cancelled. It has to report failed instead.
  first.cancel();  // NOLINT(bugprone-use-after-move): harmless on the moved-from reader
  EXPECT_EQ(first.read(buffer).status, Status::failed);
  second.cancel();
  EXPECT_EQ(second.read(buffer).status, Status::cancelled);
}

TEST(CancelReader, ASelectFailureIsReported) {
  Pipe pipe;
  CancelReader reader = make(pipe.ends[0]);
  // Nothing may open a descriptor between this close and the read, or the freed number could be
  // reused and select would succeed. The Pipe destructor skips this end, which is now -1.
  pipe.closeRead();  // the descriptor the reader waits on is gone
  std::array<char, 64> buffer{};
  const auto result = reader.read(buffer);
  EXPECT_EQ(result.status, Status::failed);
  EXPECT_EQ(result.error.message, "select: Bad file descriptor");
}

TEST(CancelReader, RefusesDescriptorsSelectCannotHold) {
  rlimit limit{};
  ASSERT_EQ(::getrlimit(RLIMIT_NOFILE, &limit), 0);
  // An fd_set covers descriptors 0 to FD_SETSIZE - 1, and the soft limit is one above the highest
  // number a process may open. A soft limit of 1024 therefore rules out the descriptor needed here
  // and has to be raised, which works only up to the hard limit.
  if (limit.rlim_cur <= FD_SETSIZE) {
    if (limit.rlim_max != RLIM_INFINITY && limit.rlim_max <= FD_SETSIZE) {
      GTEST_SKIP() << "descriptor limit " << limit.rlim_max << " keeps us below " << FD_SETSIZE;
    }
    // Changes a copy, so that limit keeps the values for the restore at the end; the setting
    // applies to the whole process.
    rlimit raised = limit;
    raised.rlim_cur = FD_SETSIZE + 8;
    ASSERT_EQ(::setrlimit(RLIMIT_NOFILE, &raised), 0);
  }
  Pipe pipe;
  // With FD_SETSIZE at 1024 this is 1027, within the raised limit of 1032, which allows numbers up
  // to 1031.
  const int high = FD_SETSIZE + 3;
  // The duplicate is a valid, open descriptor, so create can refuse it only for its number.
  ASSERT_EQ(::dup2(pipe.ends[0], high), high);
  Error error;
  EXPECT_FALSE(CancelReader::create(high, error).has_value());
  EXPECT_EQ(error.message,
            "cannot select on file descriptor " + std::to_string(high) + " which is larger than 1024");
  ::close(high);

  // The same pipe under its ordinary low number is accepted. A fresh Error is used because the
  // first one already holds a message.
  Error none;
  EXPECT_TRUE(CancelReader::create(pipe.ends[0], none).has_value()) << none.message;
  EXPECT_FALSE(none);
  ::setrlimit(RLIMIT_NOFILE, &limit);
}

}  // namespace
}  // namespace vantor::term
