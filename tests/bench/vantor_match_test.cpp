// vantor-match as a program: the lines it writes are exactly the ranking of
// the lines it reads, whatever the line lengths, the end of the input and the
// number of threads.

#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <string_view>
#include <vector>

#include <vantor/fuzzy/fuzzy.hpp>

#include "titles.hpp"

namespace {

struct Outcome {
  int status = -1;
  std::string output;
};

// Runs vantor-match on `input` (through files in the build tree, named after
// the test so parallel tests keep apart).
Outcome runMatch(const std::string& input, const std::string& arguments) {
  const std::string name = ::testing::UnitTest::GetInstance()->current_test_info()->name();
  const std::string in = std::string(VANTOR_TEST_SCRATCH) + "/" + name + ".in";
  const std::string out = std::string(VANTOR_TEST_SCRATCH) + "/" + name + ".out";
  std::ofstream(in, std::ios::binary) << input;
  const std::string command =
      std::string("'") + VANTOR_MATCH + "' " + arguments + " < '" + in + "' > '" + out + "'";
  // The test's own command: the built tool and files it wrote, quoted.
  const int raw = std::system(command.c_str());  // NOLINT(cert-env33-c)
  Outcome run;
  run.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
  std::ifstream result(out, std::ios::binary);
  run.output.assign(std::istreambuf_iterator<char>(result), std::istreambuf_iterator<char>());
  return run;
}

// The expected output, from the lines split the plain way.
std::string expected(const std::string& input, std::string_view query) {
  std::vector<std::string> lines;
  std::string::size_type begin = 0;
  while (begin < input.size()) {
    const auto newline = input.find('\n', begin);
    const auto end = newline == std::string::npos ? input.size() : newline;
    lines.push_back(input.substr(begin, end - begin));
    begin = end + 1;
  }
  const vantor::fuzzy::Ranking ranking = vantor::fuzzy::rank(query, lines, {.threads = 1});
  std::string out;
  for (const auto& entry : ranking.entries()) out += lines[entry.index] + "\n";
  return out;
}

TEST(VantorMatch, WorkedExampleInRankOrder) {
  const Outcome run = runMatch("Artichoke\nCashew Apple\nCashews", "ch");
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(run.output, "Cashews\nCashew Apple\nArtichoke\n");
}

TEST(VantorMatch, FilterFlagAndNothingMatched) {
  EXPECT_EQ(runMatch("Yams\nEggs\n", "--filter=ggs").output, "Eggs\n");
  const Outcome none = runMatch("Yams\nEggs\n", "--filter=xyz");
  EXPECT_EQ(none.status, 1);
  EXPECT_EQ(none.output, "");
  EXPECT_EQ(runMatch("", "ch").status, 1);
}

TEST(VantorMatch, EmptyQueryCopiesEveryLine) {
  // Empty lines, lines across eight-byte words, and no newline at the end.
  const std::string input = "a\n\n0123456789abcdef\n\n\n1234567\n12345678\nlast";
  const Outcome run = runMatch(input, "''");
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(run.output, input + "\n");
}

// Over a megabyte, so the input is split and written out by several threads.
TEST(VantorMatch, LargeInputEqualsTheRanking) {
  vantor::bench::TitleGenerator generator(7);
  std::string input;
  while (input.size() < (std::size_t{3} << 20U)) {
    generator.appendNext(input);
    input += '\n';
  }
  for (const char* query : {"ch", "ptat", "\xC3\x9F"}) {
    const std::string want = expected(input, query);
    for (const char* threads : {"--threads=1", "--threads=4"}) {
      const Outcome run = runMatch(input, std::string(threads) + " '" + query + "'");
      EXPECT_EQ(run.status, 0) << query << " " << threads;
      EXPECT_TRUE(run.output == want)
          << query << " " << threads << ": " << run.output.size() << " bytes, want " << want.size();
    }
  }
  EXPECT_TRUE(runMatch(input, "''").output == input);
}

TEST(VantorMatch, GeneratesTitlesOfFiveToTwentyFiveBytes) {
  const Outcome run = runMatch("", "--generate=2000 --seed=3");
  ASSERT_EQ(run.status, 0);
  vantor::bench::TitleGenerator generator(3);
  std::string want;
  for (int i = 0; i < 2000; ++i) {
    const std::string title = generator.next();
    EXPECT_GE(title.size(), vantor::bench::kMinTitleBytes);
    EXPECT_LE(title.size(), vantor::bench::kMaxTitleBytes);
    want += title + "\n";
  }
  EXPECT_TRUE(run.output == want);
}

}  // namespace
