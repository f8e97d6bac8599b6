#pragma once
// The bodies of the fuzz targets, shared by the libFuzzer drivers and the
// corpus replay test so both check exactly the same things. Each takes one
// input and returns an empty string when every check holds, else a
// description of the first broken one.

#include <span>
#include <string>
#include <string_view>

namespace vantor::fuzz {

using Target = std::string (*)(std::string_view input);

std::string keyDecoder(std::string_view input);
std::string text(std::string_view input);
std::string colourAnswer(std::string_view input);
std::string colourParse(std::string_view input);
std::string styleRender(std::string_view input);
std::string styleBuilt(std::string_view input);
// Words after a mode byte through the command-line parser and the
// completion request (fuzz/cli_target.cpp).
std::string commandLine(std::string_view input);
std::string fuzzyMatch(std::string_view input);
std::string lineScorer(std::string_view input);
std::string markdownRender(std::string_view input);  // markdown_target.cpp

struct NamedTarget {
  std::string_view name;  // also the folder of its corpus under fuzz/corpus/
  Target run;
};
std::span<const NamedTarget> targets();

// Bytes made printable for failure messages: escapes and non-ASCII as \xNN.
std::string visible(std::string_view bytes);

}  // namespace vantor::fuzz
