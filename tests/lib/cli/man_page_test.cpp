/*
 * Compares whole man pages with the exact roff text expected for a command. The tests fill in a
 * Command and the page options, and manPage() turns the two into one string: title line, name and
 * synopsis first, then description, examples, options, subcommands and any extra sections. A
 * backslash, a hyphen or a dot at the start of a line means something to roff, so the expected
 * pages show them escaped. As the whole text is compared, a change of layout has to be made in the
 * expected strings too.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include <vantor/cli/man_page.hpp>

namespace vantor::cli {
namespace {

// The indent common to the lines is removed, not all of it: the title has two columns of margin
// and one of padding, so " Tool" keeps one blank. Escape sequences vanish whole, blanks at line
// ends are cut, and the hidden flag and subcommand are left out. ".files" inside a line needs no
// escape, while ".starts" at the start of one gets "\&" so that roff does not take it for a
// request.
TEST(ManPageTest, IsMadeFromTheTextsWithoutTheirTerminalStyling) {
  Command serve;
  serve.use = "serve";
  serve.shortDescription = "Serve files";
  Command hidden;
  hidden.use = "debug";
  hidden.hidden = true;
  Command command;
  command.use = "tool [dir]";
  command.shortDescription = "A tool";
  // As a renderer lays them out: margins, padding, colours, a title bar.
  command.longDescription =
      "\n  \x1b[38;5;228;48;5;63;1m Tool \x1b[0m  \n\n  Reads .files and \\n back-slashes.\x1b]8;;x\x07  \n"
      "\n  .starts with a dot\n\n";
  command.example = "\n    \x1b[38;5;251mtool\x1b[0m --dry-run  \n\n";
  command.flags = {Flag{.name = "dry-run", .usage = "change nothing"},
                   Flag{.name = "secret", .usage = "no", .hidden = true}};
  command.commands = {serve, hidden};
  command.run = [](Command&, const std::vector<std::string>&) { return std::string(); };

  EXPECT_EQ(manPage(command, {.section = "1", .source = "tool 1.2", .manual = "User Commands"}),
            ".TH \"TOOL\" 1 \"\" \"tool 1.2\" \"User Commands\"\n"
            ".SH NAME\n"
            "tool \\- A tool\n"
            ".SH SYNOPSIS\n"
            ".B tool\n"
            "[dir] [flags]\n"
            ".SH DESCRIPTION\n"
            ".nf\n"
            " Tool\n"
            "\n"
            "Reads .files and \\en back\\-slashes.\n"
            "\n"
            "\\&.starts with a dot\n"
            ".fi\n"
            ".SH EXAMPLES\n"
            ".nf\n"
            "tool \\-\\-dry\\-run\n"
            ".fi\n"
            ".SH OPTIONS\n"
            ".TP\n"
            "\\fB\\-\\-dry\\-run\\fR\n"
            "change nothing\n"
            ".TP\n"
            "\\fB\\-h\\fR, \\fB\\-\\-help\\fR\n"
            "help for tool\n"
            ".SH COMMANDS\n"
            ".TP\n"
            "\\fBserve\\fR\n"
            "Serve files\n");
}

// With only the source given, the section is "1" and the manual "User Commands". Without a short
// description NAME has no dash. OPTIONS remains, because the help flag is listed even when the
// command declares no flags.
TEST(ManPageTest, EmptyTextsLeaveTheirSectionsOut) {
  Command command;
  command.use = "bare";
  EXPECT_EQ(manPage(command, {.source = "bare 0"}),
            ".TH \"BARE\" 1 \"\" \"bare 0\" \"User Commands\"\n"
            ".SH NAME\n"
            "bare\n"
            ".SH SYNOPSIS\n"
            ".B bare\n"
            "[flags]\n"
            ".SH OPTIONS\n"
            ".TP\n"
            "\\fB\\-h\\fR, \\fB\\-\\-help\\fR\n"
            "help for bare\n");
}

// The program's own sections follow the command's, each a paragraph and a
// tagged list, with the date in the title line; tags and texts are made safe
// for roff like the rest.
TEST(ManPageTest, AddsTheProgramsSectionsAndTheDate) {
  Command command;
  command.use = "tool";
  // Members left out keep their defaults: a section without text goes from its heading straight to
  // its entries, and subsection = true gives .SS in place of .SH. Designated initialisers must
  // follow the order in which the members are declared.
  const ManPageOptions options{
      .source = "tool 2",
      .date = "2026-12-21",
      .sections = {
          ManSection{.title = "KEYS",
                     .text = "While browsing:",
                     .entries = {ManEntry{.tags = {"up", "k"}, .text = "up"},
                                 ManEntry{.tags = {"ctrl+\\"}, .text = ".quits\nat once"}}},
          ManSection{.title = "While typing",
                     .entries = {ManEntry{.tags = {"esc"}, .text = "cancel"}},
                     .subsection = true},
          ManSection{.title = "EXIT STATUS", .entries = {ManEntry{.tags = {"0"}, .text = "a normal end"}}},
      }};
  // The backslash in the tag "ctrl+\" becomes "\e", and the text ".quits" gets "\&" in front while
  // its second line stays as it is. The hyphens of the date are escaped as well.
  EXPECT_EQ(manPage(command, options),
            ".TH \"TOOL\" 1 \"2026\\-12\\-21\" \"tool 2\" \"User Commands\"\n"
            ".SH NAME\n"
            "tool\n"
            ".SH SYNOPSIS\n"
            ".B tool\n"
            "[flags]\n"
            ".SH OPTIONS\n"
            ".TP\n"
            "\\fB\\-h\\fR, \\fB\\-\\-help\\fR\n"
            "help for tool\n"
            ".SH \"KEYS\"\n"
            "While browsing:\n"
            ".TP\n"
            "\\fBup\\fR, \\fBk\\fR\n"
            "up\n"
            ".TP\n"
            "\\fBctrl+\\e\\fR\n"
            "\\&.quits\n"
            "at once\n"
            ".SS \"While typing\"\n"
            ".TP\n"
            "\\fBesc\\fR\n"
            "cancel\n"
            ".SH \"EXIT STATUS\"\n"
            ".TP\n"
            "\\fB0\\fR\n"
            "a normal end\n");
}

}  // namespace
}  // namespace vantor::cli
