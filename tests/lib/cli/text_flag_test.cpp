// Flags that take a text: every way a value can be given, the errors of a
// missing one, how help, completion and the manual page show such a flag,
// and that boolean flags beside it read as before.

#include <gtest/gtest.h>

#include <optional>
#include <sstream>
#include <string>
#include <variant>
#include <vector>

#include <vantor/cli/command.hpp>
#include <vantor/cli/man_page.hpp>

#include "printed.hpp"

namespace vantor::cli {
namespace {

// `ran` is kept apart because an empty `query` is both the default and a value that can be given.
struct Seen {
  bool ran = false;
  std::string query;
  bool queryChanged = false;
  bool exact = false;
  std::vector<std::string> positional;
};

// The run action stores into `seen` by reference, so the caller's object must live as long as the
// command is used.
Command picker(Seen& seen) {
  Command command;
  command.use = "pick";
  command.shortDescription = "Picks a line";
  // The std::string default is what makes "query" a text flag. "exact" has no default and stays
  // boolean; the std::get calls below would throw if either held the other type.
  command.flags = {
      Flag{
          .name = "query", .shorthand = 'q', .usage = "start with this query", .defaultValue = std::string()},
      Flag{.name = "exact", .shorthand = 'e', .usage = "match exactly"}};
  command.run = [&seen](Command& self, const std::vector<std::string>& args) {
    seen.ran = true;
    seen.query = std::get<std::string>(self.flag("query")->value);
    seen.queryChanged = self.flag("query")->changed;
    seen.exact = std::get<bool>(self.flag("exact")->value);
    seen.positional = args;
    return std::string();
  };
  return command;
}

struct Outcome : testing::Printed {
  Seen seen;
};

// Shares its name with the library's function. The completion test writes cli::execute to reach
// that one directly.
Outcome execute(const std::vector<std::string>& args) {
  Outcome run;
  Command command = picker(run.seen);
  static_cast<testing::Printed&>(run) = testing::executePrinting(command, args);
  return run;
}

// The word "string" counts towards the width of the left column, so all descriptions start three
// spaces after "--query string".
const std::string kUsage =
    "Usage:\n"
    "  pick [flags]\n"
    "\n"
    "Flags:\n"
    "  -q, --query string   start with this query\n"
    "  -e, --exact          match exactly\n"
    "  -h, --help           help for pick\n";

// In a row without a query only `error` is compared; `exact` and `positional` are then ignored.
struct Case {
  std::vector<std::string> args;
  std::optional<std::string> query;  // nullopt: the words are an error
  bool exact = false;
  std::vector<std::string> positional;
  std::string error;  // after "Error: "
};

class TextFlagTest : public ::testing::TestWithParam<Case> {};

TEST_P(TextFlagTest, TakesItsValueEveryWayAndSaysWhenNoneCame) {
  const Case& c = GetParam();
  const Outcome run = execute(c.args);
  // A missing value must stop the command before its action, so `ran` is checked and the remaining
  // fields have nothing to say.
  if (!c.query) {
    EXPECT_EQ(run.status, 1);
    EXPECT_FALSE(run.seen.ran);
    EXPECT_EQ(run.err, "Error: " + c.error + "\n" + kUsage + "\n");
    return;
  }
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_TRUE(run.seen.ran);
  EXPECT_EQ(run.seen.query, *c.query);
  EXPECT_EQ(run.seen.exact, c.exact);
  EXPECT_EQ(run.seen.positional, c.positional);
}

// In a group of shorthands the text flag takes whatever follows it. `-eq ch` sets "exact" and then
// reads the next word, whereas `-qe` gives the query "e" and leaves "exact" false. One '=' after
// the shorthand is dropped, so `-q=ch` gives "ch". After `--` every word is positional. A lone
// `-eq` names only `-q` in its error, because 'e' has been consumed by then.
INSTANTIATE_TEST_SUITE_P(
    Words, TextFlagTest,
    ::testing::Values(Case{{}, "", false, {}, ""}, Case{{"--query=ch"}, "ch", false, {}, ""},
                      Case{{"--query", "ch"}, "ch", false, {}, ""}, Case{{"-q", "ch"}, "ch", false, {}, ""},
                      Case{{"-qch"}, "ch", false, {}, ""}, Case{{"-q=ch"}, "ch", false, {}, ""},
                      Case{{"-eq", "ch"}, "ch", true, {}, ""}, Case{{"-qe"}, "e", false, {}, ""},
                      // A value is taken as it is, even when it looks like a flag.
                      Case{{"--query", "--exact"}, "--exact", false, {}, ""},
                      Case{{"--query="}, "", false, {}, ""}, Case{{"--query", ""}, "", false, {}, ""},
                      Case{{"--query=a=b"}, "a=b", false, {}, ""},
                      // The last occurrence wins; the words around stay positional.
                      Case{{"a", "--query", "x", "b", "-q", "y"}, "y", false, {"a", "b"}, ""},
                      Case{{"--", "--query", "x"}, "", false, {"--query", "x"}, ""},
                      Case{{"--query"}, std::nullopt, false, {}, "flag needs an argument: --query"},
                      Case{{"-q"}, std::nullopt, false, {}, "flag needs an argument: 'q' in -q"},
                      Case{{"-eq"}, std::nullopt, false, {}, "flag needs an argument: 'q' in -q"}));

// `--query=` yields the same empty text as no flag at all; only `changed` tells the two apart.
TEST(TextFlagTest, ChangedSaysWhetherTheWordsGaveAValue) {
  EXPECT_FALSE(execute({}).seen.queryChanged);
  EXPECT_TRUE(execute({"--query="}).seen.queryChanged);
  EXPECT_TRUE(execute({"-q", "x"}).seen.queryChanged);
}

TEST(TextFlagTest, HelpNamesTheKindOfValue) {
  const Outcome run = execute({"--help"});
  EXPECT_EQ(run.status, 0);
  EXPECT_FALSE(run.seen.ran);
  EXPECT_EQ(run.out, "Picks a line\n\n" + kUsage);
}

TEST(TextFlagTest, TheManualPageNamesTheKindOfValue) {
  Seen seen;
  // The page is built from the command's description alone. `seen` is needed to construct the
  // command and its action is not run.
  const std::string page = manPage(picker(seen), {.section = "1", .source = "pick", .date = "2026-01-01"});
  // Hyphens are escaped as `\-`, flag names are set in bold, and the kind of value is in italics
  // so that it reads as a placeholder. The boolean flags have no such word.
  const std::string options =
      ".SH OPTIONS\n"
      ".TP\n\\fB\\-q\\fR, \\fB\\-\\-query\\fR \\fIstring\\fR\nstart with this query\n"
      ".TP\n\\fB\\-e\\fR, \\fB\\-\\-exact\\fR\nmatch exactly\n"
      ".TP\n\\fB\\-h\\fR, \\fB\\-\\-help\\fR\nhelp for pick\n";
  // Has to be fatal: with npos as its start, the substr below would throw instead of failing with
  // the page's text.
  ASSERT_NE(page.find(".SH OPTIONS"), std::string::npos) << page;
  // Compares up to the end of the page, so a section after the options would fail here too.
  EXPECT_EQ(page.substr(page.find(".SH OPTIONS")), options);
}

struct CompletionCase {
  std::vector<std::string> words;  // after the request word; the last is being typed
  std::string out;
};

class TextFlagCompletionTest : public ::testing::TestWithParam<CompletionCase> {};

// A value is free text, so nothing is offered for it (and the shell may
// fall back to its own completion); the words after it complete as before.
TEST_P(TextFlagCompletionTest, OffersNothingForAValue) {
  Seen seen;
  Command command = picker(seen);
  // The request word goes first and the typed words follow unchanged. An empty last word means
  // that the cursor stands at the start of a new word.
  std::vector<std::string> args{"__complete"};
  args.insert(args.end(), GetParam().words.begin(), GetParam().words.end());
  std::ostringstream out;
  std::ostringstream err;
  EXPECT_EQ(cli::execute(command, args, {out, err}), 0);
  EXPECT_EQ(out.str(), GetParam().out);
  // Other text on standard error is tolerated; only the error marker fails the test.
  EXPECT_EQ(err.str().find("[Error]"), std::string::npos) << err.str();
  EXPECT_FALSE(seen.ran);
}

// The first six rows end inside the value of "query" and give no candidate. In the last two the
// value is complete, be it a word of its own or attached as in `-qch`, so `--ex` is completed as a
// flag.
INSTANTIATE_TEST_SUITE_P(
    Words, TextFlagCompletionTest,
    ::testing::Values(CompletionCase{{"--query", ""}, ":0\n"}, CompletionCase{{"--query", "-"}, ":0\n"},
                      CompletionCase{{"-q", "c"}, ":0\n"}, CompletionCase{{"-eq", "c"}, ":0\n"},
                      CompletionCase{{"--query=c"}, ":0\n"}, CompletionCase{{"-q=c"}, ":0\n"},
                      CompletionCase{{"--query", "ch", "--ex"}, "--exact\tmatch exactly\n:4\n"},
                      CompletionCase{{"-qch", "--ex"}, "--exact\tmatch exactly\n:4\n"}));

}  // namespace
}  // namespace vantor::cli
