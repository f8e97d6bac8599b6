// The shell completion scripts against the real programs (one script a shell
// serves vantor and vantor-pick): bash (with bash-completion) and zsh typed
// into on a pseudo-terminal, fish through `complete -C`. Each runs in a folder
// holding a file whose name starts with "-", so a script that offered file
// names where the program asked for none would show it.

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "find_program.hpp"
#include "screen_session.hpp"

namespace vantor::screen {
namespace {

namespace fs = std::filesystem;

const std::string kScripts = std::string(VANTOR_SOURCE_DIR) + "/completions";

using test_support::findProgram;

// PATH with the programs' folders first, and the shells' own state kept
// inside the build tree.
std::vector<EnvVar> shellEnvironment(const fs::path& home) {
  const char* path = std::getenv("PATH");  // NOLINT(concurrency-mt-unsafe)
  // The built programs' folders go ahead of the inherited PATH, so an installed vantor cannot be
  // run in their place.
  const std::string programDirs = fs::path(VANTOR_BINARY).parent_path().string() + ":" +
                                  fs::path(VANTOR_PICK_BINARY).parent_path().string();
  // The prompt is part of what the tests compare, as in "$ vantor --help", so changing PS1 means
  // changing the expected rows. The null INPUTRC keeps a user's readline settings from altering
  // what the tab key does in bash.
  return {{"PATH", programDirs + ":" + (path != nullptr ? path : "/usr/bin:/bin")},
          {"HOME", home.string()},
          {"XDG_CONFIG_HOME", (home / "config").string()},
          {"XDG_DATA_HOME", (home / "data").string()},
          {"XDG_CACHE_HOME", (home / "cache").string()},
          {"HISTFILE", "/dev/null"},
          {"INPUTRC", "/dev/null"},
          {"PS1", "$ "}};
}

// Gives each test a folder of its own with an empty home and two empty files, and removes it
// afterwards. Derived fixtures call this SetUp first, because shell() builds its environment from
// root_.
class CompletionScripts : public ::testing::Test {
 protected:
  void SetUp() override {
    // The process id and the test's name keep tests that run at the same time apart.
    root_ = fs::path(VANTOR_TEST_TMP) / ("completion_" + std::to_string(::getpid()) + "_" +
                                         ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(root_);
    files_ = root_ / "files";
    fs::create_directories(files_);
    fs::create_directories(root_ / "home");
    // "-zfile" would match a typed "-" or "-z" if file names were offered there, while "notes.txt"
    // can only turn up where file names are wanted. Only the names matter, so the files stay
    // empty.
    for (const char* name : {"-zfile", "notes.txt"}) {
      const int fd = ::open((files_ / name).c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
      ASSERT_GE(fd, 0);
      ::close(fd);
    }
  }
  void TearDown() override { fs::remove_all(root_); }

  [[nodiscard]] Options shell(const std::string& program, std::vector<std::string> args) const {
    Options o;
    o.program = program;
    o.args = std::move(args);
    o.env = shellEnvironment(root_ / "home");
    // Lists of candidates are matched as one whole row, so the screen must be wide enough that the
    // shell does not break them over several.
    o.cols = 100;
    return o;
  }

  fs::path root_;
  fs::path files_;
};

// The whole row has to be equal: "$ vantor -" is not found in a row that reads "$ vantor -zX".
bool rowEquals(const Screen& s, const std::string& text) {
  for (int r = 0; r < s.rows(); ++r) {
    if (s.line(r) == text) {
      return true;
    }
  }
  return false;
}

// The search accepts a match anywhere in a row, so callers anchor their patterns with ^ and $ when
// they mean the whole row.
bool rowMatches(const Screen& s, const std::regex& pattern) {
  for (int r = 0; r < s.rows(); ++r) {
    if (std::regex_search(s.line(r), pattern)) {
      return true;
    }
  }
  return false;
}

// Types `setup` and waits until the shell has run it.
::testing::AssertionResult ready(Session& s, const std::string& setup) {
  // Split so that the echoed command line itself does not read READY.
  s.send(setup + " && echo RE''ADY\r");
  // Because of the && in front of the echo, a setup that fails never prints READY, and the failure
  // shows up here as a wait that does not succeed.
  return s.waitFor("the shell set up", [](const Screen& screen) { return rowEquals(screen, "READY"); });
}

// ---- bash -------------------------------------------------------------------

class BashCompletion : public CompletionScripts {
 protected:
  void SetUp() override {
    CompletionScripts::SetUp();
    // bash-completion 2 needs bash 4.2 or later; macOS's /bin/bash is 3.2,
    // so Homebrew's is taken where the one on PATH is older.
    for (const std::string& candidate :
         {findProgram("bash"), std::string("/opt/homebrew/bin/bash"), std::string("/usr/local/bin/bash")}) {
      // The name is empty when PATH has no bash, and the two fixed paths may not exist, so each
      // candidate is checked before it is run.
      if (!candidate.empty() && ::access(candidate.c_str(), X_OK) == 0) {
        // The version becomes one number, major times 100 plus minor: bash 3.2 gives 302 and is
        // passed over, 5.2 gives 502 and is taken. Output that is no number reads as 0 and so
        // counts as too old.
        const DetachedRun version =
            runDetached(shell(candidate, {"-c", "echo $((BASH_VERSINFO[0] * 100 + BASH_VERSINFO[1]))"}));
        if (std::strtol(version.out.c_str(), nullptr, 10) >= 402) {
          bash_ = candidate;
          break;
        }
        // The shell's output ends in a line break, so the skip message gets one line for each bash
        // turned down.
        older_ += candidate + " is " + version.out;
      }
    }
    for (const char* candidate :
         {"/usr/share/bash-completion/bash_completion", "/opt/homebrew/share/bash-completion/bash_completion",
          "/usr/local/share/bash-completion/bash_completion"}) {
      if (fs::exists(candidate)) {
        bashCompletion_ = candidate;
        break;
      }
    }
    // Skipping here, in SetUp, keeps the test body from running, so the tests can rely on both
    // paths being set.
    if (bash_.empty() || bashCompletion_.empty()) {
      GTEST_SKIP()
          << "bash 4.2 or later, or bash-completion, is not installed (scripts/install-deps installs "
             "them); "
          << older_;
    }
  }

  // An interactive bash with bash-completion and the script loaded, in the
  // folder of files.
  ::testing::AssertionResult start(Session& s) {
    // The prompt shows that bash is reading input before anything is typed at it.
    if (auto prompt = s.waitForText("$"); !prompt) {
      return prompt;
    }
    // The folder is entered first, then bash-completion is loaded, then the programs' script. The
    // first step that fails stops the chain.
    return ready(
        s, "cd '" + files_.string() + "' && . '" + bashCompletion_ + "' && . '" + kScripts + "/vantor.bash'");
  }

  std::string bash_;
  std::string bashCompletion_;
  std::string older_;  // the bashes found too old
};

TEST_F(BashCompletion, APartialLongFlagCompletesToHelp) {
  Session s(shell(bash_, {"--noprofile", "--norc", "-i"}));
  ASSERT_TRUE(start(s));
  // "--help" is the only flag that starts with "--h", so a single tab completes it in place.
  s.send("vantor --h\t");
  EXPECT_TRUE(s.waitFor("the completed word",
                        [](const Screen& screen) { return rowEquals(screen, "$ vantor --help"); }));
}

TEST_F(BashCompletion, ADashOffersBothHelpNamesAndNoFileNames) {
  Session s(shell(bash_, {"--noprofile", "--norc", "-i"}));
  ASSERT_TRUE(start(s));
  // "--help" and "-h" share no more than the "-" already typed, so the first tab adds nothing and
  // the second one lists them.
  s.send("vantor -\t\t");
  ASSERT_TRUE(s.waitFor("the list of candidates", [](const Screen& screen) {
    // Waiting for the list and for the unchanged command line means the check for "-zfile" below
    // looks at a screen that already shows the answer.
    return rowMatches(screen, std::regex("^--help +-h$")) && rowEquals(screen, "$ vantor -");
  }));
  EXPECT_FALSE(s.contains("-zfile")) << s.dump();
}

TEST_F(BashCompletion, WithoutCandidatesFileNamesAreOffered) {
  Session s(shell(bash_, {"--noprofile", "--norc", "-i"}));
  ASSERT_TRUE(start(s));
  // The two file names have no common beginning, so here too it takes a second tab to list them.
  s.send("vantor \t\t");
  EXPECT_TRUE(s.waitFor("the file names", [](const Screen& screen) {
    return rowMatches(screen, std::regex("^-zfile +notes\\.txt$"));
  }));
}

// "-z" has no candidates and the program asks for no file names, so the
// file "-zfile" must not complete: the next key lands right after "-z".
TEST_F(BashCompletion, NoCandidatesAndNoFileNamesLeaveTheWordAlone) {
  Session s(shell(bash_, {"--noprofile", "--norc", "-i"}));
  ASSERT_TRUE(start(s));
  // The X marks where the cursor stood once the tabs had been handled.
  s.send("vantor -z\t\tX");
  ASSERT_TRUE(s.waitFor("the next key", [](const Screen& screen) {
    // The pattern is loose on purpose: a wrongly completed "$ vantor -zfile X" would match it as
    // well. The wait then ends either way, and the exact comparison below decides.
    return rowMatches(screen, std::regex("^\\$ vantor -z.*X$"));
  }));
  EXPECT_TRUE(rowEquals(s, "$ vantor -zX")) << s.dump();
}

// The picker's flags from the same script: its own, and no file names.
TEST_F(BashCompletion, ThePickerCompletesItsOwnFlags) {
  Session s(shell(bash_, {"--noprofile", "--norc", "-i"}));
  ASSERT_TRUE(start(s));
  s.send("vantor-pick --q\t");
  ASSERT_TRUE(s.waitFor("the completed word",
                        [](const Screen& screen) { return rowEquals(screen, "$ vantor-pick --query"); }));
  // The leading byte is ctrl+u, which clears the completed command so that the next one starts on
  // an empty line.
  s.send("\x15vantor-pick -\t\t");
  ASSERT_TRUE(s.waitFor("the list of candidates", [](const Screen& screen) {
    // Three flags under two names each, all on one row, with the long names ahead of the short
    // ones.
    return rowMatches(screen, std::regex("^--filter +--help +--query +-f +-h +-q$")) &&
           rowEquals(screen, "$ vantor-pick -");
  }));
  EXPECT_FALSE(s.contains("-zfile")) << s.dump();
}

// ---- zsh --------------------------------------------------------------------

class ZshCompletion : public CompletionScripts {
 protected:
  void SetUp() override {
    CompletionScripts::SetUp();
    zsh_ = findProgram("zsh");
    if (zsh_.empty()) {
      GTEST_SKIP() << "zsh is not installed (scripts/install-deps installs it)";
    }
  }

  // zsh without start-up files, the completion system on, the script's
  // folder in fpath.
  ::testing::AssertionResult start(Session& s) {
    // The script's folder must be in fpath before compinit runs, since compinit looks there for
    // completion functions. With -u it does not stop to ask about folders it finds insecure, and
    // with -D it writes no dump file. PS1 is set here as well, so that the rows begin with "$ ".
    return ready(s, "PS1='$ '; fpath=('" + kScripts +
                        "' $fpath); autoload -Uz compinit && compinit -u -D && cd '" + files_.string() + "'");
  }

  std::string zsh_;
};

TEST_F(ZshCompletion, APartialLongFlagCompletesToHelp) {
  Session s(shell(zsh_, {"-f", "-i"}));
  ASSERT_TRUE(start(s));
  s.send("vantor --h\t");
  EXPECT_TRUE(s.waitFor("the completed word",
                        [](const Screen& screen) { return rowEquals(screen, "$ vantor --help"); }));
}

TEST_F(ZshCompletion, ADashListsBothHelpNamesWithTheirDescriptionAndNoFileNames) {
  Session s(shell(zsh_, {"-f", "-i"}));
  ASSERT_TRUE(start(s));
  // One tab is enough in zsh, which lists ambiguous candidates at once where bash waits for a
  // second.
  s.send("vantor -\t");
  ASSERT_TRUE(s.waitFor("the list of candidates", [](const Screen& screen) {
    // Names that share a description are put together on one row, with the description after the
    // "--".
    return rowMatches(screen, std::regex("^--help +-h +-- help for vantor$"));
  }));
  EXPECT_FALSE(s.contains("-zfile")) << s.dump();
}

TEST_F(ZshCompletion, WithoutCandidatesFileNamesAreOffered) {
  Session s(shell(zsh_, {"-f", "-i"}));
  ASSERT_TRUE(start(s));
  s.send("vantor \t");
  EXPECT_TRUE(s.waitFor("the file names", [](const Screen& screen) {
    return rowMatches(screen, std::regex("^-zfile +notes\\.txt$"));
  }));
}

TEST_F(ZshCompletion, NoCandidatesAndNoFileNamesLeaveTheWordAlone) {
  Session s(shell(zsh_, {"-f", "-i"}));
  ASSERT_TRUE(start(s));
  // As in the bash test, X shows where the word ended: the pattern below accepts a wrong
  // completion too, and the exact row is checked after it.
  s.send("vantor -z\tX");
  ASSERT_TRUE(s.waitFor("the next key", [](const Screen& screen) {
    return rowMatches(screen, std::regex("^\\$ vantor -z.*X$"));
  }));
  EXPECT_TRUE(rowEquals(s, "$ vantor -zX")) << s.dump();
}

TEST_F(ZshCompletion, ThePickerCompletesItsOwnFlags) {
  Session s(shell(zsh_, {"-f", "-i"}));
  ASSERT_TRUE(start(s));
  s.send("vantor-pick --q\t");
  ASSERT_TRUE(s.waitFor("the completed word",
                        [](const Screen& screen) { return rowEquals(screen, "$ vantor-pick --query"); }));
  s.send("\x15vantor-pick -\t");
  ASSERT_TRUE(s.waitFor("the list of candidates", [](const Screen& screen) {
    // Each flag has its own row with its description. The row for --filter is not looked at here;
    // the fish test compares that text in full.
    return rowMatches(screen, std::regex("^--query +-q +-- start with this filter typed$")) &&
           rowMatches(screen, std::regex("^--help +-h +-- help for vantor-pick$"));
  }));
  EXPECT_FALSE(s.contains("-zfile")) << s.dump();
}

// ---- fish -------------------------------------------------------------------

class FishCompletion : public CompletionScripts {
 protected:
  void SetUp() override {
    CompletionScripts::SetUp();
    fish_ = findProgram("fish");
    if (fish_.empty()) {
      GTEST_SKIP() << "fish is not installed (scripts/install-deps installs it)";
    }
  }

  // What `complete -C` answers for `line`, one candidate a line, sorted.
  [[nodiscard]] std::vector<std::string> complete(const std::string& line) const {
    // No terminal is needed, as fish prints the candidates itself. `line` is placed between single
    // quotes, so it must not contain one.
    const DetachedRun run =
        runDetached(shell(fish_, {"--no-config", "-c",
                                  "source '" + kScripts + "/vantor.fish'; and cd '" + files_.string() +
                                      "'; and complete -C '" + line + "'"}));
    // A failure is recorded with what fish wrote to standard error, but the function goes on and
    // returns the lines it got.
    EXPECT_EQ(run.status, (ExitStatus{.exited = true, .code = 0})) << run.err;
    std::vector<std::string> lines;
    std::stringstream in(run.out);
    // Splitting is at line breaks only, so the tab between a candidate and its description stays
    // in the string. Empty output gives an empty vector.
    for (std::string l; std::getline(in, l);) {
      lines.push_back(l);
    }
    // Sorted by bytes, so expected lists must be written in that order: "--help" comes before
    // "-h", and "-zfile" before "notes.txt".
    std::sort(lines.begin(), lines.end());
    return lines;
  }

  std::string fish_;
};

TEST_F(FishCompletion, GivesTheSameAnswers) {
  EXPECT_EQ(complete("vantor --h"), std::vector<std::string>{"--help\thelp for vantor"});
  EXPECT_EQ(complete("vantor -"),
            (std::vector<std::string>{"--help\thelp for vantor", "-h\thelp for vantor"}));
  // The space after --help begins a new word, yet neither flags nor file names are offered, unlike
  // after a bare "vantor " below.
  EXPECT_EQ(complete("vantor --help "), std::vector<std::string>{});
  EXPECT_EQ(complete("vantor -z"), std::vector<std::string>{});
  // File names come without a tab or description.
  EXPECT_EQ(complete("vantor "), (std::vector<std::string>{"-zfile", "notes.txt"}));
}

TEST_F(FishCompletion, AnswersForThePickerToo) {
  const std::string query = "start with this filter typed";
  const std::string help = "help for vantor-pick";
  const std::string filter = "no screen: write the lines that match this query, best first";
  // One command line to complete and its full answer, in the sorted order that complete() returns.
  struct Case {
    std::string line;
    std::vector<std::string> answers;
  };
  const Case cases[] = {
      {"vantor-pick --q", {"--query\t" + query}},
      {"vantor-pick -",
       {"--filter\t" + filter, "--help\t" + help, "--query\t" + query, "-f\t" + filter, "-h\t" + help,
        "-q\t" + query}},
      // A query may be anything, so the program leaves file names on.
      {"vantor-pick --query ", {"-zfile", "notes.txt"}},
      {"vantor-pick -z", {}},
  };
  for (const Case& c : cases) {
    // The command line is added to the message, as a failure in this loop would not otherwise say
    // which case it was.
    EXPECT_EQ(complete(c.line), c.answers) << c.line;
  }
}

}  // namespace
}  // namespace vantor::screen
