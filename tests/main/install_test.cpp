// cmake --install into a fresh prefix puts the program, its manual page and
// the three completion scripts where man, bash-completion, zsh and fish look.

#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include <gtest/gtest.h>

#include "screen_session.hpp"

namespace vantor::screen {
namespace {

namespace fs = std::filesystem;

std::string readFile(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

TEST(InstallTest, PutsEveryFileWhereItsReaderLooks) {
  const fs::path prefix = fs::path(VANTOR_TEST_TMP) / ("prefix_" + std::to_string(::getpid()));
  fs::remove_all(prefix);
  Options install;
  install.program = CMAKE_COMMAND;
  install.args = {"--install", VANTOR_BUILD_DIR, "--prefix", prefix.string()};
  const DetachedRun run = runDetached(install, std::chrono::seconds(60));
  ASSERT_EQ(run.status, (ExitStatus{.exited = true, .code = 0})) << run.out << run.err;

  const fs::path program = prefix / "bin" / "vantor";
  struct stat info {};
  ASSERT_EQ(::stat(program.c_str(), &info), 0) << program;
  EXPECT_NE(info.st_mode & S_IXUSR, 0U);

  const std::string source = VANTOR_SOURCE_DIR;
  struct Installed {
    fs::path path;
    fs::path original;
  };
  for (const Installed& file : {
           Installed{prefix / "share/man/man1/vantor.1", VANTOR_MAN_PAGE},
           Installed{prefix / "share/bash-completion/completions/vantor",
                     source + "/completions/vantor.bash"},
           Installed{prefix / "share/zsh/site-functions/_vantor", source + "/completions/_vantor"},
           Installed{prefix / "share/fish/vendor_completions.d/vantor.fish",
                     source + "/completions/vantor.fish"},
       }) {
    ASSERT_TRUE(fs::is_regular_file(file.path)) << file.path;
    EXPECT_EQ(readFile(file.path), readFile(file.original)) << file.path;
  }
  EXPECT_EQ(readFile(prefix / "share/man/man1/vantor.1").rfind(".TH \"VANTOR\" 1 ", 0), 0U);

  // The installed program is the one built.
  Options help;
  help.program = program.string();
  help.args = {"--help"};
  const DetachedRun shown = runDetached(help);
  EXPECT_EQ(shown.status, (ExitStatus{.exited = true, .code = 0}));
  EXPECT_EQ(shown.out, readFile(source + "/tests/data/vantor_help.txt"));
  fs::remove_all(prefix);
}

}  // namespace
}  // namespace vantor::screen
