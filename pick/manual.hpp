#pragma once
// vantor-pick's manual page, made from its command's own texts, so the page
// says what --help says. The description's headed lists ("Keys:", "Exit
// status:" and the like: a heading line, then indented lines of a term, two
// spaces or more and its text, longer texts going on indented further)
// become sections of their own; everything else stays the description.

#include <string>
#include <string_view>
#include <vector>

#include <vantor/cli/command.hpp>
#include <vantor/cli/man_page.hpp>

namespace pick {

struct ManualParts {
  std::string description;                        // the description less its headed lists
  std::vector<vantor::cli::ManSection> sections;  // one per headed list, in their order
};

// A term's names are split at ", " ("esc, ctrl+c" names two keys). A block
// that is not such a list in every line stays in the description as it is.
ManualParts splitDescription(std::string_view description);

// The page, in section 1, with `version` in its footer and `date` (see
// vantor::cli::manPageDate) in its header.
std::string manualPage(const vantor::cli::Command& command, const std::string& version,
                       const std::string& date);

// The hidden command word with which the build has the program write its
// own page: `vantor-pick __manual <file> <version>`.
inline constexpr std::string_view kManualCommand = "__manual";

// Writes the page to `path`, dated by vantor::cli::manPageDate; 0, or 1
// after saying on standard error what failed.
int writeManual(const vantor::cli::Command& command, const std::string& path, const std::string& version);

}  // namespace pick
