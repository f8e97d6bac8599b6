// Waiting on several descriptors, the wake pipe, and single reads.

#include <vantor/term/wait.hpp>

#include <fcntl.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <array>
#include <chrono>
#include <thread>

#include "term_test_support.hpp"

namespace vantor::term {
namespace {

using testing::Pipe;
using namespace std::chrono_literals;

// Throws on failure because gtest's fatal assertions need a function returning void, and this one
// returns the pipe.
WakePipe makeWakePipe() {
  Error error;
  std::optional<WakePipe> pipe = WakePipe::create(error);
  if (!pipe) throw std::runtime_error(error.message);
  return std::move(*pipe);
}

// Bit i of the result stands for entry i of the array, not for the descriptor's number. With both
// pipes written, entries 0 and 2 give 1 + 4 = 0b101, and the skipped entry keeps its position.
TEST(WaitReadable, TellsWhichDescriptorsAreReadable) {
  Pipe first;
  Pipe second;
  const std::array<int, 3> fds{first.read(), -1, second.read()};
  EXPECT_EQ(waitReadable(fds, 0ns).ready, 0U) << "nothing written yet";
  second.put("x");
  // No timeout means no limit on the wait, so the byte has to be in the pipe before this call.
  const WaitResult one = waitReadable(fds, std::nullopt);
  EXPECT_FALSE(one.error) << one.error.message;
  EXPECT_FALSE(one.isReady(0));
  EXPECT_FALSE(one.isReady(1)) << "a negative entry is skipped";
  EXPECT_TRUE(one.isReady(2));
  first.put("y");
  EXPECT_EQ(waitReadable(fds, 0ns).ready, 0b101U);
}

TEST(WaitReadable, AClosedDescriptorIsAnError) {
  Pipe pipe;
  // The number is saved first because closeRead() sets the pipe's own copy to -1, and a negative
  // entry would be skipped instead of reported.
  const int fd = pipe.read();
  pipe.closeRead();
  const std::array<int, 1> fds{fd};
  const WaitResult result = waitReadable(fds, 0ns);
  EXPECT_EQ(result.error.message.rfind("select: ", 0), 0U) << result.error.message;
}

TEST(WakePipe, WakesAWaitFromAnotherThreadUntilDrained) {
  const WakePipe pipe = makeWakePipe();
  const std::array<int, 1> fds{pipe.fd()};
  std::thread waker([&pipe] {
    pipe.wake();
    pipe.wake();  // two wakes, one drain
  });
  // The wake may come before or during the wait; either way its byte stays in the pipe until
  // drained.
  EXPECT_TRUE(waitReadable(fds, std::nullopt).isReady(0));
  // Joined before draining, or the second wake could land after the drain and make the next check
  // fail.
  waker.join();
  pipe.drain();
  EXPECT_FALSE(waitReadable(fds, 0ns).isReady(0));
  // A full pipe is as good as a write: wake never blocks.
  for (int i = 0; i < 100000; ++i) pipe.wake();
  EXPECT_TRUE(waitReadable(fds, 0ns).isReady(0));
  pipe.drain();
  EXPECT_FALSE(waitReadable(fds, 0ns).isReady(0));
}

TEST(ReadSome, DataEndAndNothingYet) {
  Pipe pipe;
  const int flags = ::fcntl(pipe.read(), F_GETFL);
  // Without O_NONBLOCK the first read on the empty pipe would hang instead of reporting
  // wouldBlock.
  ASSERT_EQ(::fcntl(pipe.read(), F_SETFL, flags | O_NONBLOCK), 0);
  std::array<char, 4> buffer{};
  EXPECT_EQ(readSome(pipe.read(), buffer).status, ReadResult::Status::wouldBlock);
  pipe.put("abcdef");
  const ReadResult first = readSome(pipe.read(), buffer);
  ASSERT_EQ(first.status, ReadResult::Status::data);
  EXPECT_EQ(std::string(buffer.data(), first.count), "abcd") << "at most the buffer";
  // Closing the write end does not discard what is buffered: the six bytes come out as four, then
  // two, and only the read after that reports the end.
  pipe.closeWrite();
  const ReadResult rest = readSome(pipe.read(), buffer);
  ASSERT_EQ(rest.status, ReadResult::Status::data);
  EXPECT_EQ(std::string(buffer.data(), rest.count), "ef");
  EXPECT_EQ(readSome(pipe.read(), buffer).status, ReadResult::Status::endOfInput);
  const ReadResult failed = readSome(-1, buffer);
  EXPECT_EQ(failed.status, ReadResult::Status::failed);
  EXPECT_EQ(failed.error.message.rfind("read: ", 0), 0U) << failed.error.message;
}

TEST(Selectable, NamesTheDescriptorSelectCannotHold) {
  Error error;
  EXPECT_TRUE(selectable(0, error));
  EXPECT_FALSE(error);
  // An fd_set holds descriptors 0 to FD_SETSIZE - 1, so this is the first number that does not
  // fit.
  EXPECT_FALSE(selectable(FD_SETSIZE, error));
  EXPECT_EQ(error.message, "cannot select on file descriptor 1024 which is larger than 1024");
}

}  // namespace
}  // namespace vantor::term
