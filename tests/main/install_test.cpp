// cmake --install into a fresh prefix puts the two programs, their manual
// pages and the completion scripts where man, bash-completion, zsh and fish
// look, and the kit (headers, libraries, CMake package, pkg-config files, no
// object file); each of the two install components holds its own files
// only. The manual pages are dated at the build, or by SOURCE_DATE_EPOCH.

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <regex>
#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "screen_session.hpp"

namespace vantor::screen {
namespace {

namespace fs = std::filesystem;

std::string readFile(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Installs the build into a fresh prefix (one component, or all).
::testing::AssertionResult installInto(const fs::path& prefix, const std::string& component = {}) {
  fs::remove_all(prefix);
  Options install;
  install.program = CMAKE_COMMAND;
  install.args = {"--install", VANTOR_BUILD_DIR, "--prefix", prefix.string()};
  if (!component.empty()) {
    install.args.insert(install.args.end(), {"--component", component});
  }
  const DetachedRun run = runDetached(install, std::chrono::seconds(60));
  if (run.status != ExitStatus{.exited = true, .code = 0}) {
    return ::testing::AssertionFailure() << "cmake --install failed: " << run.out << run.err;
  }
  return ::testing::AssertionSuccess();
}

// Every file under `prefix`, relative to it.
std::set<std::string> filesUnder(const fs::path& prefix) {
  std::set<std::string> files;
  for (const auto& e : fs::recursive_directory_iterator(prefix)) {
    if (!e.is_directory()) {
      files.insert(fs::relative(e.path(), prefix).string());
    }
  }
  return files;
}

const std::set<std::string> kProgramFiles = {"bin/vantor",
                                             "bin/vantor-pick",
                                             "share/man/man1/vantor.1",
                                             "share/man/man1/vantor-pick.1",
                                             "share/bash-completion/completions/vantor",
                                             "share/bash-completion/completions/vantor-pick",
                                             "share/zsh/site-functions/_vantor",
                                             "share/fish/vendor_completions.d/vantor.fish",
                                             "share/fish/vendor_completions.d/vantor-pick.fish"};
// Both components carry it.
const std::string kLicence = "share/doc/vantor/LICENSE";
const std::vector<std::string> kFacilities = {"text", "fuzzy",     "colour", "style", "term",
                                              "loop", "clipboard", "list",   "cli",   "markdown"};

TEST(InstallTest, PutsEveryFileWhereItsReaderLooks) {
  const fs::path prefix = fs::path(VANTOR_TEST_TMP) / ("prefix_" + std::to_string(::getpid()));
  ASSERT_TRUE(installInto(prefix));

  const fs::path program = prefix / "bin" / "vantor";
  struct stat info {};
  ASSERT_EQ(::stat(program.c_str(), &info), 0) << program;
  EXPECT_NE(info.st_mode & S_IXUSR, 0U);

  const std::string source = VANTOR_SOURCE_DIR;
  struct Installed {
    fs::path path;
    fs::path original;
  };
  // One script a shell serves both programs.
  for (const Installed& file : {
           Installed{prefix / "share/man/man1/vantor.1", VANTOR_MAN_PAGE},
           Installed{prefix / "share/man/man1/vantor-pick.1", VANTOR_PICK_MAN_PAGE},
           Installed{prefix / "share/bash-completion/completions/vantor",
                     source + "/completions/vantor.bash"},
           Installed{prefix / "share/bash-completion/completions/vantor-pick",
                     source + "/completions/vantor.bash"},
           Installed{prefix / "share/zsh/site-functions/_vantor", source + "/completions/_vantor"},
           Installed{prefix / "share/fish/vendor_completions.d/vantor.fish",
                     source + "/completions/vantor.fish"},
           Installed{prefix / "share/fish/vendor_completions.d/vantor-pick.fish",
                     source + "/completions/vantor.fish"},
       }) {
    ASSERT_TRUE(fs::is_regular_file(file.path)) << file.path;
    EXPECT_EQ(readFile(file.path), readFile(file.original)) << file.path;
  }
  EXPECT_EQ(readFile(prefix / "share/man/man1/vantor.1").rfind(".TH \"VANTOR\" 1 ", 0), 0U);
  EXPECT_EQ(readFile(prefix / "share/man/man1/vantor-pick.1").rfind(".TH \"VANTOR\\-PICK\" 1 ", 0), 0U);

  // The installed program is the one built.
  Options help;
  help.program = program.string();
  help.args = {"--help"};
  const DetachedRun shown = runDetached(help);
  EXPECT_EQ(shown.status, (ExitStatus{.exited = true, .code = 0}));
  EXPECT_EQ(shown.out, readFile(source + "/tests/data/vantor_help.txt"));
  help.program = (prefix / "bin" / "vantor-pick").string();
  const DetachedRun pickHelp = runDetached(help);
  EXPECT_EQ(pickHelp.status, (ExitStatus{.exited = true, .code = 0}));
  EXPECT_TRUE(pickHelp.out.starts_with("Picks a line from standard input")) << pickHelp.out;
  fs::remove_all(prefix);
}

// The program's component holds the program's five files and nothing else;
// the libraries' component holds the kit and none of them, so a project
// that installs only the kit gets no vantor program file.
TEST(InstallTest, EachComponentHoldsItsOwnFilesOnly) {
  const fs::path base = fs::path(VANTOR_TEST_TMP) / ("components_" + std::to_string(::getpid()));
  ASSERT_TRUE(installInto(base / "program", "vantor_program"));
  std::set<std::string> program = kProgramFiles;
  program.insert(kLicence);
  EXPECT_EQ(filesUnder(base / "program"), program);

  ASSERT_TRUE(installInto(base / "libraries", "vantor_libraries"));
  const std::set<std::string> kit = filesUnder(base / "libraries");
  for (const std::string& file : kProgramFiles) {
    EXPECT_EQ(kit.count(file), 0U) << file;
  }
  std::vector<std::string> missing;
  auto expect = [&](const std::string& file) {
    if (kit.count(file) == 0) {
      missing.push_back(file);
    }
  };
  for (const std::string& f : kFacilities) {
    expect("lib/libvantor_" + f + ".a");
    expect("lib/pkgconfig/vantor-" + f + ".pc");
    expect("lib/cmake/vantor/vantor-" + f + "-targets.cmake");
    const bool hasHeader = std::any_of(kit.begin(), kit.end(), [&](const std::string& file) {
      return file.starts_with("include/vantor/" + f + "/") && file.ends_with(".hpp");
    });
    EXPECT_TRUE(hasHeader) << "no header of " << f;
  }
  expect(kLicence);
  for (const char* file :
       {"lib/cmake/vantor/vantorConfig.cmake", "lib/cmake/vantor/vantorConfigVersion.cmake",
        "lib/cmake/vantor/vantor-fault_stack-targets.cmake", "lib/libvantor_fault_stack_hook.a"}) {
    expect(file);
  }
  EXPECT_TRUE(missing.empty()) << ::testing::PrintToString(missing);
  // The throw hook comes as an archive: an object file is no file a
  // distribution installs.
  for (const std::string& file : kit) {
    EXPECT_FALSE(file.ends_with(".o") || file.ends_with(".obj")) << file;
  }
  // Every installed header is a facility's public one.
  for (const std::string& file : kit) {
    if (file.starts_with("include/")) {
      EXPECT_TRUE(std::regex_match(file, std::regex("include/vantor/[a-z]+/[a-z_]+\\.hpp"))) << file;
    }
  }
  fs::remove_all(base);
}

// Each program's page: the page the build made, the generator that makes it
// (with the output file and the version as its last two arguments), and its
// header line as roff has it, before and after the date.
struct PageMaker {
  const char* built;
  std::string program;
  std::vector<std::string> arguments;
  std::string name;    // .TH "NAME" 1
  std::string footer;  // "source version" "User Commands"
};

TEST(ManualPage, IsDatedAtTheBuildOrBySourceDateEpoch) {
  const std::string footer = " " VANTOR_VERSION "\" \"User Commands\"";
  const PageMaker makers[] = {
      {VANTOR_MAN_PAGE, VANTOR_MAN_PAGE_GENERATOR, {}, ".TH \"VANTOR\" 1 ", "\"vantor" + footer},
      {VANTOR_PICK_MAN_PAGE,
       VANTOR_PICK_BINARY,
       {"__manual"},
       ".TH \"VANTOR\\-PICK\" 1 ",
       "\"vantor\\-pick" + footer},
  };
  // The date as the header has it: "YYYY\-MM\-DD", 14 characters.
  const std::regex date("\"20[0-9][0-9]\\\\-[01][0-9]\\\\-[0-3][0-9]\"");
  for (const PageMaker& maker : makers) {
    SCOPED_TRACE(maker.built);
    const std::string built = readFile(maker.built);
    const std::string header = built.substr(0, built.find('\n'));
    ASSERT_TRUE(header.starts_with(maker.name)) << header;
    const std::string dateAndFooter = header.substr(maker.name.size());
    EXPECT_TRUE(std::regex_match(dateAndFooter.substr(0, 14), date)) << header;
    EXPECT_EQ(dateAndFooter.substr(14), " " + maker.footer);

    const fs::path page = fs::path(VANTOR_TEST_TMP) / ("dated_" + std::to_string(::getpid()) + ".1");
    Options generate;
    generate.program = maker.program;
    generate.args = maker.arguments;
    generate.args.insert(generate.args.end(), {page.string(), VANTOR_VERSION});
    generate.env = {{"SOURCE_DATE_EPOCH", "86400"}};
    const DetachedRun run = runDetached(generate, std::chrono::seconds(30));
    ASSERT_EQ(run.status, (ExitStatus{.exited = true, .code = 0})) << run.err;
    const std::string dated = readFile(page);
    EXPECT_EQ(dated.substr(0, dated.find('\n')), maker.name + "\"1970\\-01\\-02\" " + maker.footer);
    // Apart from the date it is the page the build made.
    EXPECT_EQ(dated.substr(dated.find('\n')), built.substr(built.find('\n')));
    fs::remove(page);
  }
}

}  // namespace
}  // namespace vantor::screen
