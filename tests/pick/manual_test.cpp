// vantor-pick's manual page from its command's texts: which blocks of a
// description become sections of their own, and what stays the description.

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "manual.hpp"

namespace pick {
namespace {

using vantor::cli::ManEntry;

// An expected section. Only its title and entries vary by case: the loop below requires each
// section to have no text of its own and not to be a subsection.
struct Section {
  std::string title;
  std::vector<ManEntry> entries;
};

// One description and its expected split: kept is the text that stays, and empty sections mean
// that nothing was taken out.
struct Case {
  const char* what;
  std::string description;
  std::string kept;
  std::vector<Section> sections;
};

TEST(PickManual, HeadedListsBecomeSectionsAndTheRestStays) {
  // In the first case "Keys:" becomes the title "KEYS", "up, ctrl+p" splits at the comma into two
  // tags, and the line that goes on is joined by one space. The last five expect their text back
  // unchanged: one line that does not fit, such as the lone "esc", keeps the whole block in the
  // description.
  const Case cases[] = {
      {"terms with several names, a text going on, two lists in their order",
       "Picks a line.\n\nKeys:\n  up, ctrl+p    move up\n  other keys    edit the filter (backspace,\n"
       "                ctrl+w)\n\nExit status:\n  0    chosen\n  130  cancelled",
       "Picks a line.",
       {{"KEYS", {{{"up", "ctrl+p"}, "move up"}, {{"other keys"}, "edit the filter (backspace, ctrl+w)"}}},
        {"EXIT STATUS", {{{"0"}, "chosen"}, {{"130"}, "cancelled"}}}}},
      {"paragraphs around a list keep their places, joined by one empty line",
       "First.\n\n\nSearch syntax:\n  'word   exact\n\nLast one,\non two lines.\n",
       "First.\n\nLast one,\non two lines.",
       {{"SEARCH SYNTAX", {{{"'word"}, "exact"}}}}},
      {"a heading over a paragraph", "Note:\nthis is prose.", "Note:\nthis is prose.", {}},
      {"a line with no text beside its term",
       "Keys:\n  enter    choose\n  esc",
       "Keys:\n  enter    choose\n  esc",
       {}},
      {"a text going on before any term",
       "Keys:\n      more\n  enter  choose",
       "Keys:\n      more\n  enter  choose",
       {}},
      {"a heading with more than a title", "Try this: now\n  a  b", "Try this: now\n  a  b", {}},
      {"a heading alone", "Keys:", "Keys:", {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const ManualParts parts = splitDescription(c.description);
    EXPECT_EQ(parts.description, c.kept);
    // Fatal, because the loop indexes both vectors by the expected count; the entries' sizes are
    // asserted below for the same reason.
    ASSERT_EQ(parts.sections.size(), c.sections.size());
    for (std::size_t k = 0; k < c.sections.size(); ++k) {
      EXPECT_EQ(parts.sections[k].title, c.sections[k].title);
      EXPECT_TRUE(parts.sections[k].text.empty());
      EXPECT_FALSE(parts.sections[k].subsection);
      ASSERT_EQ(parts.sections[k].entries.size(), c.sections[k].entries.size()) << c.sections[k].title;
      for (std::size_t e = 0; e < c.sections[k].entries.size(); ++e) {
        EXPECT_EQ(parts.sections[k].entries[e].tags, c.sections[k].entries[e].tags);
        EXPECT_EQ(parts.sections[k].entries[e].text, c.sections[k].entries[e].text);
      }
    }
  }
}

// The page holds the lists as tagged sections after the options, and the
// rest of the description as it was laid out.
TEST(PickManual, ThePageHasTheListsAsSections) {
  vantor::cli::Command command;
  command.use = "vantor-pick";
  command.shortDescription = "Picks a line";
  command.longDescription = "Picks a line.\n\nExit status:\n  0    chosen\n  2    an error";
  const std::string page = manualPage(command, "9.8.7", "2030-01-02");
  // Hyphens in the name and date are expected as \-, which roff prints as a plain minus; the dots
  // of the version stay as they are.
  EXPECT_TRUE(page.starts_with(
      ".TH \"VANTOR\\-PICK\" 1 \"2030\\-01\\-02\" \"vantor\\-pick 9.8.7\" \"User Commands\"\n"))
      << page;
  EXPECT_NE(page.find(".SH DESCRIPTION\n.nf\nPicks a line.\n.fi\n"), std::string::npos) << page;
  // Needs no check of its own: if the heading is missing this is npos, the largest value, and the
  // comparison with status fails.
  const std::size_t options = page.find(".SH OPTIONS\n");
  const std::size_t status =
      page.find(".SH \"EXIT STATUS\"\n.TP\n\\fB0\\fR\nchosen\n.TP\n\\fB2\\fR\nan error\n");
  ASSERT_NE(status, std::string::npos) << page;
  EXPECT_LT(options, status);
  // The list has moved, not been copied: its heading as typed must be gone from the description.
  EXPECT_EQ(page.find("Exit status:"), std::string::npos) << page;
}

}  // namespace
}  // namespace pick
