// A command with flags of its own and subcommands: the flag-line layout, the
// command list, paths in usage texts, and values reaching the run action.

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include <vantor/cli/command.hpp>

#include "printed.hpp"

namespace vantor::cli {
namespace {

// Filled by the run actions, so the defaults mean that no action ran: the help test relies on
// `command` staying empty.
struct Seen {
  std::string command;
  std::vector<std::string> args;
  bool watch = false;
  bool watchChanged = false;
};

// The run actions keep a reference to `seen`, so it has to outlive the returned command and every
// copy of it.
Command tool(Seen& seen) {
  Command serve;
  serve.use = "serve [dir]";
  serve.aliases = {"s"};
  serve.shortDescription = "Serve files";
  serve.flags = {Flag{.name = "watch", .shorthand = 'w', .usage = "reload on change"}};
  serve.run = [&seen](Command& command, const std::vector<std::string>& args) {
    // Read through the parameter, because `serve` is a local that was copied into `root` and is
    // gone when the action runs.
    seen.command = command.name();
    seen.args = args;
    seen.watch = std::get<bool>(command.flag("watch")->value);
    seen.watchChanged = command.flag("watch")->changed;
    return std::string();
  };
  Command debug;
  debug.use = "debug";
  debug.hidden = true;
  debug.run = [&seen](Command& command, const std::vector<std::string>&) {
    seen.command = command.name();
    return std::string();
  };
  Command root;
  root.use = "tool";
  root.shortDescription = "A tool";
  root.flags = {Flag{.name = "verbose", .shorthand = 'v', .usage = "say more"},
                Flag{.name = "dry-run", .usage = "change nothing"},
                Flag{.name = "secret", .usage = "not shown", .hidden = true}};
  // Copies both commands, so they must be complete by here; a later change to `serve` or `debug`
  // would not reach the tree.
  root.commands = {serve, debug};
  return root;
}

struct Outcome : testing::Printed {
  Seen seen;
};

Outcome run(const std::vector<std::string>& args) {
  Outcome r;
  // The action writes into `r.seen` during the call below, so `r` has to exist before the tree is
  // built.
  Command root = tool(r.seen);
  // Assigns the base part only: a whole new Outcome here would wipe what the run action has just
  // stored in `seen`.
  static_cast<testing::Printed&>(r) = testing::executePrinting(root, args);
  return r;
}

// Neither `debug` nor `--secret` is listed, as both are hidden. The help flag comes last because
// it is added after the command's own flags.
const std::string kRootUsage =
    "Usage:\n"
    "  tool [command]\n"
    "\n"
    "Available Commands:\n"
    "  serve   Serve files\n"
    "\n"
    "Flags:\n"
    "  -v, --verbose   say more\n"
    "      --dry-run   change nothing\n"
    "  -h, --help      help for tool\n"
    "\n"
    "Use \"tool [command] --help\" for more information about a command.\n";

// The usage line starts with the parent's name, while the help flag names the subcommand alone.
const std::string kServeUsage =
    "Usage:\n"
    "  tool serve [dir] [flags]\n"
    "\n"
    "Aliases:\n"
    "  serve, s\n"
    "\n"
    "Flags:\n"
    "  -w, --watch   reload on change\n"
    "  -h, --help    help for serve\n";

TEST(SubcommandTest, AGroupWithoutRunActionAnswersWithItsHelp) {
  // The third set shows that a hidden flag still parses and that a stray word is no error for a
  // group.
  for (const auto& args : {std::vector<std::string>{}, {"--help"}, {"--secret", "-v", "extra"}}) {
    const Outcome r = run(args);
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out, "A tool\n\n" + kRootUsage);
    EXPECT_EQ(r.err, "");
  }
}

TEST(SubcommandTest, NamesAndAliasesLeadToTheSubcommandWithItsOwnFlags) {
  // `-w` is boolean and takes no following word, so "site" stays an argument.
  Outcome r = run({"serve", "-w", "site"});
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.seen.command, "serve");
  EXPECT_EQ(r.seen.args, std::vector<std::string>{"site"});
  EXPECT_TRUE(r.seen.watch);
  EXPECT_TRUE(r.seen.watchChanged);

  // Flags may stand between arguments. `--watch=false` gives the default value again, yet counts
  // as changed because it was written out.
  r = run({"s", "a", "--watch=false", "b"});
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.seen.command, "serve");
  EXPECT_EQ(r.seen.args, (std::vector<std::string>{"a", "b"}));
  EXPECT_FALSE(r.seen.watch);
  EXPECT_TRUE(r.seen.watchChanged);

  r = run({"serve"});
  EXPECT_FALSE(r.seen.watch);
  EXPECT_FALSE(r.seen.watchChanged);

  // Hidden commands run; they are only left out of listings.
  EXPECT_EQ(run({"debug"}).seen.command, "debug");
}

TEST(SubcommandTest, HelpAndErrorsShowTheSubcommandsPathAndFlags) {
  // Called by its alias, the command still shows its full name in the usage line, and the empty
  // `command` proves that help replaced the run action.
  Outcome r = run({"s", "--help"});
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.out, "Serve files\n\n" + kServeUsage);
  EXPECT_EQ(r.seen.command, "");

  // The parent's flags are its own: they are unknown to the subcommand.
  r = run({"serve", "-v"});
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.out, "");
  EXPECT_EQ(r.err, "Error: unknown shorthand flag: 'v' in -v\n" + kServeUsage + "\n");

  // The unknown flag stands before the subcommand's name, so the error comes with the root's usage
  // and not with that of `serve`.
  r = run({"--nope", "serve"});
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.err, "Error: unknown flag: --nope\n" + kRootUsage + "\n");
}

TEST(SubcommandTest, AFlagWithoutAShorthandSaysSoInItsInvalidArgumentMessage) {
  const Outcome r = run({"--dry-run=maybe"});
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(
      r.err,
      "Error: invalid argument \"maybe\" for \"--dry-run\" flag: cli.parseBool: parsing \"maybe\": invalid "
      "syntax\n" +
          kRootUsage + "\n");
}

TEST(HelpFlagTest, IsAddedOnceAndGivesWayToFlagsOfTheCommand) {
  Command own;
  own.use = "own";
  own.flags = {Flag{.name = "help", .usage = "my own help"},
               Flag{.name = "host", .shorthand = 'h', .usage = "host"}};
  own.run = [](Command&, const std::vector<std::string>&) { return std::string(); };
  // Both the name "help" and the shorthand 'h' are in use here, so nothing is added and the count
  // stays at 2.
  addHelpFlag(own);
  ASSERT_EQ(own.flags.size(), 2U);
  EXPECT_EQ(own.flags[0].usage, "my own help");

  Command taken;
  taken.use = "taken";
  taken.flags = {Flag{.name = "host", .shorthand = 'h', .usage = "host"}};
  // The first call adds "help" without a shorthand, since "host" holds 'h'. The second finds it
  // there and adds nothing: 1 + 1 = 2 flags.
  addHelpFlag(taken);
  addHelpFlag(taken);
  ASSERT_EQ(taken.flags.size(), 2U);
  EXPECT_EQ(taken.flags[1].name, "help");
  EXPECT_EQ(taken.flags[1].shorthand, 0);
  EXPECT_EQ(usageText(taken),
            "Usage:\n\nFlags:\n"
            "  -h, --host   host\n"
            "      --help   help for taken\n");
}

TEST(HelpFlagTest, RepeatedExecutionStartsFromTheDefaults) {
  Seen seen;
  Command root = tool(seen);
  std::ostringstream out;
  std::ostringstream err;
  // Both executions share one tree, and parsed values live in its flags. Without a reset, the `-w`
  // given here would still be seen by the second execution.
  ASSERT_EQ(execute(root, {"serve", "-w"}, {out, err}), 0);
  EXPECT_TRUE(seen.watch);
  ASSERT_EQ(execute(root, {"serve"}, {out, err}), 0);
  EXPECT_FALSE(seen.watch);
  EXPECT_FALSE(seen.watchChanged);
  // The help flag was attached once, by the first execution.
  EXPECT_EQ(root.commands[0].flags.size(), 2U);
}

}  // namespace
}  // namespace vantor::cli
