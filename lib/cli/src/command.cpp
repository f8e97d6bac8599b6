#include <vantor/cli/command.hpp>

#include <array>
#include <cstdio>
#include <optional>
#include <ostream>

namespace vantor::cli {

namespace {

constexpr std::string_view kHelpLong = "help";
constexpr char kHelpShort = 'h';
constexpr std::string_view kHelpDisplayName = "-h, --help";
constexpr std::string_view kBoolConversion = "cli.parseBool";

struct Rune {
  char32_t value = 0;
  std::size_t length = 0;  // 0: not valid UTF-8 at this position
};

// Decodes one UTF-8 character at `pos`.
Rune decodeAt(std::string_view text, std::size_t pos) {
  const auto lead = static_cast<unsigned char>(text[pos]);
  if (lead < 0x80) {
    return {lead, 1};
  }
  std::size_t length = 0;
  char32_t value = 0;
  char32_t minimum = 0;
  if ((lead & 0xE0U) == 0xC0U) {
    length = 2, value = lead & 0x1FU, minimum = 0x80;
  } else if ((lead & 0xF0U) == 0xE0U) {
    length = 3, value = lead & 0x0FU, minimum = 0x800;
  } else if ((lead & 0xF8U) == 0xF0U) {
    length = 4, value = lead & 0x07U, minimum = 0x10000;
  } else {
    return {};
  }
  if (pos + length > text.size()) {
    return {};
  }
  for (std::size_t k = 1; k < length; ++k) {
    const auto next = static_cast<unsigned char>(text[pos + k]);
    if ((next & 0xC0U) != 0x80U) {
      return {};
    }
    value = (value << 6U) | (next & 0x3FU);
  }
  if (value < minimum || value > 0x10FFFF || (value >= 0xD800 && value <= 0xDFFF)) {
    return {};
  }
  return {value, length};
}

bool isUnicodeSpace(char32_t c) {
  switch (c) {
    case U' ':
    case U'\t':
    case U'\n':
    case U'\v':
    case U'\f':
    case U'\r':
    case 0x85:
    case 0xA0:
    case 0x1680:
    case 0x2028:
    case 0x2029:
    case 0x202F:
    case 0x205F:
    case 0x3000:
      return true;
    default:
      return c >= 0x2000 && c <= 0x200A;
  }
}

// Printable as Go's strconv sees it, approximated: C0/C1 controls, DEL,
// no-break space, soft hyphen, surrogates and the format and separator
// characters around U+2000 are not.
bool isPrintable(char32_t c) {
  if (c < 0x20 || (c >= 0x7F && c <= 0xA0) || c == 0xAD) {
    return false;
  }
  if (c == U' ') {
    return true;
  }
  if (isUnicodeSpace(c)) {
    return false;
  }
  if ((c >= 0x200B && c <= 0x200F) || (c >= 0x202A && c <= 0x202E) || (c >= 0x2060 && c <= 0x206F)) {
    return false;
  }
  if (c == 0xFEFF || (c >= 0xFFF9 && c <= 0xFFFB) || c >= 0xE0000) {
    return false;
  }
  return true;
}

void appendUtf8(std::string& out, char32_t c) {
  if (c < 0x80) {
    out += static_cast<char>(c);
  } else if (c < 0x800) {
    out += static_cast<char>(0xC0U | (c >> 6U));
    out += static_cast<char>(0x80U | (c & 0x3FU));
  } else if (c < 0x10000) {
    out += static_cast<char>(0xE0U | (c >> 12U));
    out += static_cast<char>(0x80U | ((c >> 6U) & 0x3FU));
    out += static_cast<char>(0x80U | (c & 0x3FU));
  } else {
    out += static_cast<char>(0xF0U | (c >> 18U));
    out += static_cast<char>(0x80U | ((c >> 12U) & 0x3FU));
    out += static_cast<char>(0x80U | ((c >> 6U) & 0x3FU));
    out += static_cast<char>(0x80U | (c & 0x3FU));
  }
}

std::string hex(unsigned value, int digits) {
  std::array<char, 16> buffer{};
  (void)std::snprintf(buffer.data(), buffer.size(), "%0*x", digits, value);
  return buffer.data();
}

// Appends one character, escaped as needed, inside a quote of `quote`.
void appendQuoted(std::string& out, char32_t c, char quote) {
  if (c == static_cast<char32_t>(quote) || c == U'\\') {
    out += '\\';
    out += static_cast<char>(c);
    return;
  }
  if (isPrintable(c)) {
    appendUtf8(out, c);
    return;
  }
  switch (c) {
    case U'\a':
      out += "\\a";
      return;
    case U'\b':
      out += "\\b";
      return;
    case U'\f':
      out += "\\f";
      return;
    case U'\n':
      out += "\\n";
      return;
    case U'\r':
      out += "\\r";
      return;
    case U'\t':
      out += "\\t";
      return;
    case U'\v':
      out += "\\v";
      return;
    default:
      break;
  }
  if (c < 0x20 || c == 0x7F) {
    out += "\\x" + hex(static_cast<unsigned>(c), 2);
  } else if (c < 0x10000) {
    out += "\\u" + hex(static_cast<unsigned>(c), 4);
  } else {
    out += "\\U" + hex(static_cast<unsigned>(c), 8);
  }
}

std::optional<bool> parseBool(std::string_view value) {
  static constexpr std::array<std::string_view, 6> yes = {"1", "t", "T", "TRUE", "true", "True"};
  static constexpr std::array<std::string_view, 6> no = {"0", "f", "F", "FALSE", "false", "False"};
  for (auto word : yes) {
    if (value == word) {
      return true;
    }
  }
  for (auto word : no) {
    if (value == word) {
      return false;
    }
  }
  return std::nullopt;
}

// Sets the help flag from an explicit value; returns an error text.
std::string setHelpFrom(std::string_view value, bool& help) {
  const auto parsed = parseBool(value);
  if (!parsed) {
    return "invalid argument " + quoteText(value) + " for " + quoteText(kHelpDisplayName) +
           " flag: " + std::string(kBoolConversion) + ": parsing " + quoteText(value) + ": invalid syntax";
  }
  help = *parsed;
  return {};
}

std::string helpFlagLine(const Command& command) {
  // "  -h, --help" then three spaces to the description column.
  return "  -" + std::string(1, kHelpShort) + ", --" + std::string(kHelpLong) + "   help for " +
         command.name();
}

}  // namespace

std::string Command::name() const {
  const auto space = use.find(' ');
  return use.substr(0, space);
}

std::string quoteText(std::string_view text) {
  std::string out = "\"";
  for (std::size_t pos = 0; pos < text.size();) {
    const auto rune = decodeAt(text, pos);
    if (rune.length == 0) {
      out += "\\x" + hex(static_cast<unsigned char>(text[pos]), 2);
      ++pos;
      continue;
    }
    appendQuoted(out, rune.value, '"');
    pos += rune.length;
  }
  out += '"';
  return out;
}

std::string quoteByte(unsigned char byte) {
  std::string out = "'";
  appendQuoted(out, byte, '\'');
  out += '\'';
  return out;
}

std::string trimTrailingSpace(std::string_view text) {
  std::size_t end = text.size();
  while (end > 0) {
    // Find the start of the last character before `end`.
    std::size_t start = end - 1;
    while (start > 0 && end - start < 4 && (static_cast<unsigned char>(text[start]) & 0xC0U) == 0x80U) {
      --start;
    }
    const auto rune = decodeAt(text, start);
    if (rune.length != end - start || !isUnicodeSpace(rune.value)) {
      break;
    }
    end = start;
  }
  return std::string(text.substr(0, end));
}

ParseResult parseArguments(const std::vector<std::string>& args) {
  ParseResult result;
  for (std::size_t index = 0; index < args.size(); ++index) {
    const std::string& word = args[index];
    if (word.size() < 2 || word[0] != '-') {
      result.positional.push_back(word);
      continue;
    }
    if (word == "--") {
      result.positional.insert(result.positional.end(), args.begin() + static_cast<std::ptrdiff_t>(index) + 1,
                               args.end());
      break;
    }
    if (word[1] == '-') {
      if (word.size() > 2 && (word[2] == '-' || word[2] == '=')) {
        result.error = "bad flag syntax: " + word;
        return result;
      }
      const std::string_view body = std::string_view(word).substr(2);
      const auto equals = body.find('=');
      const std::string_view name = body.substr(0, equals);
      if (name != kHelpLong) {
        result.error = "unknown flag: --" + std::string(name);
        return result;
      }
      if (equals == std::string_view::npos) {
        result.help = true;
      } else if (auto error = setHelpFrom(body.substr(equals + 1), result.help); !error.empty()) {
        result.error = std::move(error);
        return result;
      }
      continue;
    }
    // A group of short flags.
    std::string_view letters = std::string_view(word).substr(1);
    while (!letters.empty()) {
      if (letters[0] != kHelpShort) {
        result.error = "unknown shorthand flag: " + quoteByte(static_cast<unsigned char>(letters[0])) +
                       " in -" + std::string(letters);
        return result;
      }
      if (letters.size() > 2 && letters[1] == '=') {
        if (auto error = setHelpFrom(letters.substr(2), result.help); !error.empty()) {
          result.error = std::move(error);
          return result;
        }
        break;
      }
      result.help = true;
      letters.remove_prefix(1);
    }
  }
  return result;
}

std::string usageText(const Command& command) {
  std::string out = "Usage:\n";
  if (command.run) {
    out += "  " + command.use;
    if (command.use.find("[flags]") == std::string::npos) {
      out += " [flags]";
    }
  }
  if (!command.example.empty()) {
    out += "\n\nExamples:\n" + command.example;
  }
  out += "\n\nFlags:\n";
  out += trimTrailingSpace(helpFlagLine(command)) + "\n";
  return out;
}

std::string helpText(const Command& command) {
  const std::string& description =
      command.longDescription.empty() ? command.shortDescription : command.longDescription;
  return trimTrailingSpace(description) + "\n\n" + usageText(command);
}

int execute(Command& command, const std::vector<std::string>& args, Streams streams) {
  const auto report = [&](const std::string& error) {
    streams.err << "Error: " << error << '\n' << usageText(command) << '\n';
    streams.err.flush();
    return 1;
  };
  const ParseResult parsed = parseArguments(args);
  if (!parsed.error.empty()) {
    return report(parsed.error);
  }
  if (parsed.help) {
    streams.out << helpText(command);
    streams.out.flush();
    return 0;
  }
  if (!command.run) {
    return 0;
  }
  const std::string error = command.run(command, parsed.positional);
  return error.empty() ? 0 : report(error);
}

}  // namespace vantor::cli
