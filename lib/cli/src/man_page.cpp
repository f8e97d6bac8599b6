/*
 * Writes a roff man page for one command. manPage joins the header, name, synopsis, description,
 * examples, options, subcommands and the caller's extra sections, in that order, into one string.
 * Longer texts pass through plainLines, which strips terminal escapes and shared indentation, and
 * only then through roff, because roff guards the first character a line finally has. manPageDate
 * stands apart and gives a date as text.
 */
#include <vantor/cli/format.hpp>
#include <vantor/cli/man_page.hpp>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <ctime>
#include <vector>

#include <vantor/text/text.hpp>

#include "internal.hpp"

namespace vantor::cli {

namespace {

constexpr char kEscape = '\x1b';

// The text without escape sequences (CSI up to its final byte, OSC up to
// BEL or ST, any other ESC with the character after it) and without other
// control characters but newlines and tabs.
std::string withoutEscapes(std::string_view text) {
  std::string out;
  for (std::size_t k = 0; k < text.size(); ++k) {
    const char c = text[k];
    if (c != kEscape) {
      // The cast keeps UTF-8 bytes, which are negative where char is signed, from failing the test
      // against 0x20.
      const auto u = static_cast<unsigned char>(c);
      if (u >= 0x20 || c == '\n' || c == '\t') {
        out += c;
      }
      continue;
    }
    if (k + 1 >= text.size()) {
      break;
    }
    const char kind = text[++k];
    if (kind == '[') {
      // Skips to the final byte, so "\x1b[1mHi" leaves "Hi"; a sequence that never ends takes the
      // rest of the text with it.
      while (k + 1 < text.size()) {
        const auto u = static_cast<unsigned char>(text[++k]);
        if (u >= 0x40 && u <= 0x7E) {
          break;
        }
      }
    } else if (kind == ']') {
      while (k + 1 < text.size()) {
        const char d = text[++k];
        if (d == '\a' || (d == kEscape && k + 1 < text.size() && text[k + 1] == '\\')) {
          k += d == kEscape ? 1 : 0;
          break;
        }
      }
    }
  }
  return out;
}

// Plain lines: no escapes, no white space at the end of a line, no shared
// indentation, no empty lines before the first or after the last.
std::vector<std::string> plainLines(std::string_view text) {
  const std::string plain = withoutEscapes(text);
  std::vector<std::string> lines;
  std::size_t start = 0;
  for (;;) {
    const std::size_t end = plain.find('\n', start);
    // On the last line end is npos, and substr cuts the oversized length to what is left. Trimming
    // also turns lines of white space into empty ones, which the steps below rely on.
    lines.push_back(text::trimSpace(std::string_view(plain).substr(start, end - start), text::trailingSpace));
    if (end == std::string::npos) {
      break;
    }
    start = end + 1;
  }
  while (!lines.empty() && lines.back().empty()) {
    lines.pop_back();
  }
  const auto first =
      std::find_if(lines.begin(), lines.end(), [](const std::string& l) { return !l.empty(); });
  lines.erase(lines.begin(), first);
  std::size_t indent = std::string::npos;
  for (const std::string& line : lines) {
    if (!line.empty()) {
      // Only spaces count: lines indented by 4 and 6 lose 4 each, while one line that starts with
      // a tab makes the shared indentation 0.
      indent = std::min(indent, line.find_first_not_of(' '));
    }
  }
  for (std::string& line : lines) {
    if (!line.empty()) {
      line.erase(0, indent);
    }
  }
  return lines;
}

// Text safe for roff: backslashes and minus signs escaped, and a line that
// would start with a control character guarded.
std::string roff(std::string_view text) {
  std::string out;
  for (const char c : text) {
    if (c == '\\') {
      out += "\\e";
    } else if (c == '-') {
      out += "\\-";
    } else {
      out += c;
    }
  }
  // Only the start of the string is guarded, so text of several lines must be split first, as
  // block and paragraph do. ".SH x" becomes "\&.SH x", which prints as text instead of starting a
  // section.
  if (!out.empty() && (out[0] == '.' || out[0] == '\'')) {
    out.insert(0, "\\&");
  }
  return out;
}

// Lines as they are, not filled, for texts laid out already.
std::string block(std::string_view text) {
  std::string out = ".nf\n";
  for (const std::string& line : plainLines(text)) {
    out += roff(line) + "\n";
  }
  return out + ".fi\n";
}

std::string upper(std::string text) {
  std::transform(text.begin(), text.end(), text.begin(),
                 [](char c) { return static_cast<char>(std::toupper(static_cast<unsigned char>(c))); });
  return text;
}

std::string quoted(std::string_view text) { return "\"" + roff(text) + "\""; }

// A filled paragraph: each line of the text guarded on its own.
std::string paragraph(std::string_view text) {
  std::string out;
  for (const std::string& line : plainLines(text)) {
    out += roff(line) + "\n";
  }
  return out;
}

std::string section(const ManSection& part) {
  std::string out = (part.subsection ? ".SS " : ".SH ") + quoted(part.title) + "\n" + paragraph(part.text);
  for (const ManEntry& entry : part.entries) {
    out += ".TP\n";
    for (std::size_t k = 0; k < entry.tags.size(); ++k) {
      // The tags {"-a", "--all"} give "\fB\-a\fR, \fB\-\-all\fR", all on one line because .TP
      // takes just the next line as its tag.
      out += (k == 0 ? "" : ", ") + std::string("\\fB") + roff(entry.tags[k]) + "\\fR";
    }
    out += "\n" + paragraph(entry.text);
  }
  return out;
}

}  // namespace

std::string manPage(const Command& command, const ManPageOptions& options) {
  // A copy, so that the added help flag does not reach the caller's command.
  Command shown = command;
  addHelpFlag(shown);
  const std::string name = shown.name();
  std::string out = ".TH " + quoted(upper(name)) + " " + options.section + " " + quoted(options.date) + " " +
                    quoted(options.source) + " " + quoted(options.manual) + "\n";

  out += ".SH NAME\n" + roff(name);
  const std::vector<std::string> summary = plainLines(shown.shortDescription);
  if (!summary.empty()) {
    // Tools that index man pages read this "name \- summary" form, so only the first line of the
    // summary is used.
    out += " \\- " + roff(summary.front());
  }
  out += "\n";

  const std::string use = detail::useLine(shown, name);
  const std::size_t space = use.find(' ');
  out += ".SH SYNOPSIS\n.B " + roff(use.substr(0, space)) + "\n";
  if (space != std::string::npos) {
    out += roff(use.substr(space + 1)) + "\n";
  }

  const std::string& description =
      shown.longDescription.empty() ? shown.shortDescription : shown.longDescription;
  // Tested after stripping, so a text of nothing but blanks or escapes gets no heading.
  if (!plainLines(description).empty()) {
    out += ".SH DESCRIPTION\n" + block(description);
  }
  if (!plainLines(shown.example).empty()) {
    out += ".SH EXAMPLES\n" + block(shown.example);
  }

  std::string optionList;
  for (const Flag& flag : shown.flags) {
    if (flag.hidden) {
      continue;
    }
    optionList += ".TP\n";
    if (flag.shorthand != 0) {
      optionList += "\\fB" + roff(std::string("-") + flag.shorthand) + "\\fR, ";
    }
    optionList += "\\fB" + roff("--" + flag.name) + "\\fR";
    if (std::holds_alternative<std::string>(flag.defaultValue)) {
      optionList += " \\fIstring\\fR";  // the value it takes
    }
    optionList += "\n" + roff(flag.usage) + "\n";
  }
  if (!optionList.empty()) {
    out += ".SH OPTIONS\n" + optionList;
  }

  std::string commands;
  for (const Command& child : shown.commands) {
    if (!child.hidden) {
      commands += ".TP\n\\fB" + roff(child.name()) + "\\fR\n" + roff(child.shortDescription) + "\n";
    }
  }
  if (!commands.empty()) {
    out += ".SH COMMANDS\n" + commands;
  }
  for (const ManSection& part : options.sections) {
    out += section(part);
  }
  return out;
}

std::string manPageDate() {
  std::time_t when = std::time(nullptr);
  // NOLINTNEXTLINE(concurrency-mt-unsafe): read before any other thread runs
  if (const char* epoch = std::getenv("SOURCE_DATE_EPOCH"); epoch != nullptr && *epoch != '\0') {
    char* end = nullptr;
    // strtoll sets errno on overflow but does not clear it, so an old value would make a good
    // number look bad.
    errno = 0;
    const long long seconds = std::strtoll(epoch, &end, 10);
    // Text after the digits, a negative number or an overflow leaves the current time in place.
    if (errno == 0 && *end == '\0' && seconds >= 0) {
      when = static_cast<std::time_t>(seconds);
    }
  }
  std::tm utc{};
  char text[16] = {};
  // UTC makes the date the same in every time zone: 86400 gives "1970-01-02". The result is empty
  // when the time cannot be converted or its text does not fit the buffer.
  if (::gmtime_r(&when, &utc) == nullptr || std::strftime(text, sizeof text, "%Y-%m-%d", &utc) == 0) {
    return {};
  }
  return text;
}

}  // namespace vantor::cli
