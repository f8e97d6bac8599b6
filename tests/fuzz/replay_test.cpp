// Every file of fuzz/corpus/<target>/ goes through the same checks the fuzzer
// applies; a failure names the file and the broken check.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "targets.hpp"

namespace {

namespace fs = std::filesystem;

class FuzzReplay : public testing::TestWithParam<vantor::fuzz::NamedTarget> {};

TEST_P(FuzzReplay, EveryCorpusFilePassesTheChecks) {
  const fs::path folder = fs::path(VANTOR_SOURCE_DIR) / "fuzz" / "corpus" / std::string(GetParam().name);
  // Ends the test here when the folder is missing, because directory_iterator would throw on it.
  ASSERT_TRUE(fs::is_directory(folder)) << folder;
  std::vector<fs::path> files;
  for (const auto& entry : fs::directory_iterator(folder)) {
    if (entry.is_regular_file()) {
      files.push_back(entry.path());
    }
  }
  // Without this an empty folder would pass, as the loop below would have nothing to check.
  ASSERT_FALSE(files.empty()) << "no corpus in " << folder;
  for (const fs::path& file : files) {
    std::ifstream in(file, std::ios::binary);
    const std::string input((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // An empty string means the checks held. EXPECT rather than ASSERT lets the remaining files
    // run after a failure.
    EXPECT_EQ(GetParam().run(input), "") << file.filename();
  }
}

// begin() and end() come from two separate calls, so targets() must give the same lasting range
// both times.
INSTANTIATE_TEST_SUITE_P(Targets, FuzzReplay,
                         testing::ValuesIn(vantor::fuzz::targets().begin(), vantor::fuzz::targets().end()),
                         [](const auto& target) { return std::string(target.param.name); });

}  // namespace
