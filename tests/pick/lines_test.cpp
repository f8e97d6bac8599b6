// The picker's input: where lines end (only at a newline), what a line
// keeps (NUL, carriage returns, bytes that are not UTF-8), and how a reader
// hands over what has come without waiting for the rest.

#include "lines.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace pick {
namespace {

using namespace std::string_literals;

// Bytes go into LineSplitter and LineReader, and the lines that come out are compared with plain
// strings. The splitter takes text in pieces, adds finished lines to a LineBatch and holds the
// unfinished rest until a newline or finish ends it. The reader takes its bytes from a file
// descriptor, and each call of next returns a batch whose last flag marks the end of the input and
// whose error gives the reason when a read failed. linesOf copies the lines out of a batch for the
// comparisons.
std::vector<std::string> linesOf(const LineBatch& batch) {
  std::vector<std::string> out;
  for (std::size_t i = 0; i < batch.size(); ++i) out.emplace_back(batch[i]);
  return out;
}

struct SplitCase {
  std::string name;
  std::vector<std::string> pieces;  // fed one after another, then the end
  std::vector<std::string> lines;
};

class LineSplitterTest : public ::testing::TestWithParam<SplitCase> {};

TEST_P(LineSplitterTest, EndsLinesAtNewlinesAlone) {
  LineSplitter splitter;
  LineBatch batch;
  for (const std::string& piece : GetParam().pieces) splitter.feed(piece, batch);
  // Must follow the last feed: it makes a line of what is still held, such as the "two" of
  // "one\ntwo".
  splitter.finish(batch);
  EXPECT_EQ(linesOf(batch), GetParam().lines);
  EXPECT_EQ(splitter.waiting(), 0U);
}

// A newline ends a line and does not begin another, so "one\ntwo\n" gives two lines, not three.
// Where the pieces are cut must not show: "ab" and "c\nd" give "abc" and leave "d" for the next
// piece.
INSTANTIATE_TEST_SUITE_P(
    Inputs, LineSplitterTest,
    ::testing::Values(SplitCase{"Empty", {}, {}}, SplitCase{"NothingInPieces", {"", ""}, {}},
                      SplitCase{"Two", {"one\ntwo\n"}, {"one", "two"}},
                      SplitCase{"LastWithoutNewline", {"one\ntwo"}, {"one", "two"}},
                      SplitCase{"EmptyLines", {"\n\na\n\n"}, {"", "", "a", ""}},
                      SplitCase{"NulEndsNothing", {"a\0b\n\0\n"s}, {"a\0b"s, "\0"s}},
                      SplitCase{"CarriageReturnStays", {"a\r\nb\r"}, {"a\r", "b\r"}},
                      SplitCase{"InvalidUtf8Stays", {"\xff\xfe x\n\xc3"}, {"\xff\xfe x", "\xc3"}},
                      SplitCase{"CutAnywhere", {"ab", "c\nd", "", "e\n", "\n", "f"}, {"abc", "de", "", "f"}},
                      SplitCase{"ACharacterCutInTwo", {"gr\xc3", "\xbcn\n"}, {"gr\xc3\xbcn"}}),
    [](const ::testing::TestParamInfo<SplitCase>& param) { return param.param.name; });

TEST(LineSplitterTest, HoldsAnUnfinishedLineUntilItEnds) {
  LineSplitter splitter;
  LineBatch batch;
  splitter.feed("a\nbc", batch);
  EXPECT_EQ(linesOf(batch), (std::vector<std::string>{"a"}));
  // Counts the held bytes, here "bc".
  EXPECT_EQ(splitter.waiting(), 2U);
  splitter.feed("d\n", batch);
  // The same batch is fed again, and new lines are added after the ones it already has.
  EXPECT_EQ(linesOf(batch), (std::vector<std::string>{"a", "bcd"}));
  EXPECT_EQ(splitter.waiting(), 0U);
}

class Pipe {
 public:
  Pipe() {
    // A fatal GoogleTest assertion returns from its function, which a constructor does not allow,
    // so a failure aborts instead.
    if (::pipe(fds_.data()) != 0) std::abort();
  }
  ~Pipe() {
    closeWriter();
    ::close(fds_[0]);
  }
  // The object owns both descriptors; a copy would close them a second time.
  Pipe(const Pipe&) = delete;
  Pipe& operator=(const Pipe&) = delete;
  [[nodiscard]] int reader() const { return fds_[0]; }
  void write(const std::string& bytes) const {
    // The assertion leaves only this method, not the test that called it.
    ASSERT_EQ(::write(fds_[1], bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
  }
  void closeWriter() {
    if (fds_[1] >= 0) ::close(fds_[1]);
    // The -1 keeps the destructor from closing the number again after a test has closed the
    // writer, when it may already belong to another file.
    fds_[1] = -1;
  }

 private:
  std::array<int, 2> fds_{-1, -1};
};

// The writer keeps its end open after the first part: a reader that waited
// for more would never come back, and the test would hang instead of pass.
TEST(LineReaderTest, HandsOverWhatCameWithoutWaitingForTheRest) {
  Pipe pipe;
  LineReader reader(pipe.reader());
  pipe.write("one\ntw");
  LineBatch first = reader.next();
  EXPECT_EQ(linesOf(first), (std::vector<std::string>{"one"}));
  EXPECT_FALSE(first.last);

  pipe.write("o\nthree");
  // Only with the writer closed does the reader meet the end of the input; otherwise the loop
  // below would wait forever.
  pipe.closeWriter();
  LineBatch rest;
  // The end may come with the last lines or in a batch of its own, so batches are gathered until
  // one is marked last.
  while (!rest.last) {
    LineBatch more = reader.next();
    for (const std::string& line : linesOf(more)) {
      rest.bytes += line;
      // A batch holds its lines end to end without newlines, and ends has the offset just past
      // each: 3 for "two", 8 for "three".
      rest.ends.push_back(rest.bytes.size());
    }
    rest.last = more.last;
    EXPECT_EQ(more.error, "");
  }
  EXPECT_EQ(linesOf(rest), (std::vector<std::string>{"two", "three"}));
  EXPECT_TRUE(reader.ended());
  // Asking again after the end is allowed and gives an empty last batch.
  const LineBatch after = reader.next();
  EXPECT_TRUE(after.last);
  EXPECT_EQ(after.size(), 0U);
}

TEST(LineReaderTest, ReadsAFileInBatchesOfAboutTheirSize) {
  char path[] = "/tmp/vantor-pick-lines-XXXXXX";
  const int fd = ::mkstemp(path);
  ASSERT_GE(fd, 0);
  ::unlink(path);
  std::string all;
  std::vector<std::string> expected;
  for (int i = 0; i < 5000; ++i) {
    expected.push_back("line " + std::to_string(i));
    all += expected.back() + "\n";
  }
  ASSERT_EQ(::write(fd, all.data(), all.size()), static_cast<ssize_t>(all.size()));
  // Writing left the file position at the end, and the reader starts from wherever the position
  // is.
  ASSERT_EQ(::lseek(fd, 0, SEEK_SET), 0);

  constexpr std::size_t kBatch = 4096;
  LineReader reader(fd, kBatch);
  std::vector<std::string> got;
  int batches = 0;
  for (LineBatch batch; !batch.last;) {
    batch = reader.next();
    ++batches;
    // The 64 bytes leave room for a line begun in an earlier read; the longest here has 9 bytes.
    EXPECT_LE(batch.bytes.size(), kBatch + 64) << "batch " << batches;
    for (const std::string& line : linesOf(batch)) got.push_back(line);
  }
  ::close(fd);
  EXPECT_EQ(got, expected);
  // The file has 48890 bytes, so at least 11 batches are expected; one large read would fail this.
  EXPECT_GE(batches, static_cast<int>(all.size() / kBatch));
}

TEST(LineReaderTest, AFailedReadEndsTheInputWithItsReason) {
  const int fd = ::open("/", O_RDONLY | O_DIRECTORY);  // read() of a directory fails
  ASSERT_GE(fd, 0);
  LineReader reader(fd);
  const LineBatch batch = reader.next();
  ::close(fd);
  // A failure also sets last, so a loop that runs until the last batch ends.
  EXPECT_TRUE(batch.last);
  EXPECT_EQ(batch.size(), 0U);
  // Only the beginning is compared, as the rest of the message may differ between systems.
  EXPECT_EQ(batch.error.rfind("read: ", 0), 0U) << batch.error;
}

}  // namespace
}  // namespace pick
