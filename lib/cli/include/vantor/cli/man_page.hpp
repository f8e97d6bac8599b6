#pragma once
/// @file
/// A manual page (roff, for man) made from a command's own texts: the use
/// line, the descriptions, the example, the flags and the subcommands, so the
/// page says what --help says; and sections the program adds (keys,
/// environment, exit status), as tagged lists.

#include <string>
#include <vector>

#include <vantor/cli/command.hpp>

namespace vantor::cli {

/// One entry of a tagged list: its tags in bold, joined by ", " (for
/// example a key's names), and its text.
struct ManEntry {
  std::vector<std::string> tags{};  ///< In bold, joined by ", ".
  std::string text{};               ///< The entry's text.
};

/// A section of the page: a paragraph (may be empty), then its entries. A
/// subsection (.SS) belongs to the section before it.
struct ManSection {
  std::string title{};              ///< The section's heading.
  std::string text{};               ///< A paragraph first (may be empty).
  std::vector<ManEntry> entries{};  ///< Its tagged entries.
  bool subsection = false;          ///< A subsection (.SS) of the section before.
};

/// What a manual page holds besides the command's texts.
struct ManPageOptions {
  std::string section = "1";             ///< The manual's section.
  std::string source;                    ///< e.g. "vantor 0.1.0"
  std::string manual = "User Commands";  ///< The manual's name, in the page's header.
  std::string date{};                    ///< the page's date, e.g. "2026-12-21"; empty leaves it out
  /// After OPTIONS and COMMANDS, in this order.
  std::vector<ManSection> sections{};
};

/// Terminal escape sequences in the texts are dropped, lines lose the white
/// space at their end and the indentation they all share; leading and
/// trailing empty lines go. The date is the caller's, so builds can repeat.
std::string manPage(const Command& command, const ManPageOptions& options);

/// A page's date, YYYY-MM-DD in UTC: the day of SOURCE_DATE_EPOCH (seconds
/// since 1970) when that is set to one, so a build can be repeated byte for
/// byte, and today otherwise. Reads the environment: call it before any
/// other thread runs.
std::string manPageDate();

}  // namespace vantor::cli
