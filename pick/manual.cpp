/*
 * Turns a command's long description into a manual page and writes that page to a file. The text
 * is cut into blocks at empty lines; a block whose first line is a heading and whose other lines
 * all parse as entries becomes a section, and other blocks are put back together as the
 * description. The three public functions form one chain, from writing through page building to
 * splitting, and keep no state between calls.
 */
#include "manual.hpp"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstring>
#include <fstream>
#include <iostream>
#include <optional>
#include <utility>

namespace pick {

namespace {

// Spaces alone count, so a tab ends the indentation. A line of nothing but spaces gives its full
// length, which is what blank() tests for.
std::size_t indentOf(std::string_view line) {
  const std::size_t first = line.find_first_not_of(' ');
  return first == std::string_view::npos ? line.size() : first;
}

bool blank(std::string_view line) { return indentOf(line) == line.size(); }

std::string trimmed(std::string_view text) {
  const std::size_t first = text.find_first_not_of(' ');
  if (first == std::string_view::npos) return {};
  const std::size_t last = text.find_last_not_of(' ');
  return std::string(text.substr(first, last - first + 1));
}

// "Exit status:" alone on its line, at the left margin.
bool isHeading(std::string_view line) {
  // The size test comes first because front() and back() need a character; it also turns down a
  // lone ":". "Note: see:" fails, since its first colon is not its last.
  return line.size() > 1 && line.back() == ':' &&
         std::isupper(static_cast<unsigned char>(line.front())) != 0 && line.find(':') == line.size() - 1 &&
         line.find("  ") == std::string_view::npos;
}

std::string upper(std::string_view text) {
  std::string out(text);
  std::transform(out.begin(), out.end(), out.begin(),
                 [](char c) { return static_cast<char>(std::toupper(static_cast<unsigned char>(c))); });
  return out;
}

std::vector<std::string> namesOf(std::string_view term) {
  std::vector<std::string> names;
  for (std::size_t start = 0;;) {
    const std::size_t comma = term.find(", ", start);
    // With no comma left, comma - start is a huge count that substr cuts at the end of the term.
    // "esc, ctrl+c" gives "esc" from 0, then "ctrl+c" from 5.
    names.push_back(trimmed(term.substr(start, comma - start)));
    if (comma == std::string_view::npos) return names;
    start = comma + 2;
  }
}

// The entries of a list's lines (all indented), or nothing when a line is
// neither an entry (at the list's indentation, a term, two spaces, a text)
// nor the going on of one (indented further).
std::optional<std::vector<vantor::cli::ManEntry>> entriesOf(const std::vector<std::string_view>& lines) {
  std::size_t indent = std::string_view::npos;
  for (const std::string_view line : lines) indent = std::min(indent, indentOf(line));
  // Zero means that a line stands at the left margin, npos that there were no lines.
  if (indent == 0 || indent == std::string_view::npos) return std::nullopt;
  std::vector<vantor::cli::ManEntry> entries;
  for (const std::string_view line : lines) {
    if (indentOf(line) > indent) {
      // A first line deeper than the least indentation has no entry to continue.
      if (entries.empty()) return std::nullopt;
      entries.back().text += " " + trimmed(line);
      continue;
    }
    const std::string_view rest = line.substr(indent);
    // rest starts at the line's first character that is not a space, so a gap found here is past 0
    // and the term is not empty.
    const std::size_t gap = rest.find("  ");
    if (gap == std::string_view::npos) return std::nullopt;
    const std::string text = trimmed(rest.substr(gap));
    if (text.empty()) return std::nullopt;
    entries.push_back({.tags = namesOf(rest.substr(0, gap)), .text = text});
  }
  return entries;
}

}  // namespace

ManualParts splitDescription(std::string_view description) {
  // The blocks between empty lines.
  std::vector<std::vector<std::string_view>> blocks(1);
  for (std::size_t start = 0; start <= description.size();) {
    std::size_t end = description.find('\n', start);
    if (end == std::string_view::npos) end = description.size();
    const std::string_view line = description.substr(start, end - start);
    if (blank(line)) {
      // A run of empty lines opens one new block, not several. The last block can stay empty and
      // is skipped below.
      if (!blocks.back().empty()) blocks.emplace_back();
    } else {
      blocks.back().push_back(line);
    }
    start = end + 1;
  }

  ManualParts parts;
  for (const std::vector<std::string_view>& block : blocks) {
    if (block.size() >= 2 && isHeading(block.front())) {
      const std::vector<std::string_view> items(block.begin() + 1, block.end());
      // A block that fails to parse falls through and keeps its heading and line breaks in the
      // description.
      if (std::optional<std::vector<vantor::cli::ManEntry>> entries = entriesOf(items)) {
        const std::string_view heading = block.front();
        parts.sections.push_back({.title = upper(heading.substr(0, heading.size() - 1)),
                                  .text = {},
                                  .entries = std::move(*entries),
                                  .subsection = false});
        continue;
      }
    }
    if (block.empty()) continue;
    if (!parts.description.empty()) parts.description += "\n\n";
    for (std::size_t k = 0; k < block.size(); ++k) {
      if (k > 0) parts.description += '\n';
      parts.description += block[k];
    }
  }
  return parts;
}

std::string manualPage(const vantor::cli::Command& command, const std::string& version,
                       const std::string& date) {
  ManualParts parts = splitDescription(command.longDescription);
  vantor::cli::Command shown = command;
  shown.longDescription = std::move(parts.description);
  return vantor::cli::manPage(shown, {.section = "1",
                                      .source = command.name() + " " + version,
                                      .manual = "User Commands",
                                      .date = date,
                                      .sections = std::move(parts.sections)});
}

int writeManual(const vantor::cli::Command& command, const std::string& path, const std::string& version) {
  const std::string page = manualPage(command, version, vantor::cli::manPageDate());
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << page;
  // close() flushes what is still buffered, so the one test after it catches a failed open, write
  // or flush.
  out.close();
  if (!out) {
    // NOLINTNEXTLINE(concurrency-mt-unsafe): one thread here
    std::cerr << command.name() << ": writing the manual page " << path << ": " << std::strerror(errno)
              << '\n';
    return 1;
  }
  return 0;
}

}  // namespace pick
