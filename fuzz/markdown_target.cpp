// The markdown renderer on any input: it never fails with the program's
// sheets, lays every line out to the width, and leaves nothing switched on.

#include <algorithm>
#include <string>
#include <string_view>

#include <vantor/markdown/renderer.hpp>
#include <vantor/text/text.hpp>

#include "targets.hpp"

namespace vantor::fuzz {

namespace {

std::string fail(std::string_view what, std::string_view input) {
  return std::string(what) + " (input \"" + visible(input) + "\")";
}

// Checks one rendering laid out to `width` columns: lines that show anything
// are exactly `width` wide, the others show nothing; only SGR sequences, and
// none left on at the end.
std::string checkRendering(const std::string& out, int width, std::string_view input) {
  if (out.size() < 2 || out.front() != '\n' || out.back() != '\n') {
    return fail("the document's line breaks are missing around the content", input);
  }
  bool on = false;
  int line = 0;
  int columns = 0;
  bool shows = false;
  const auto endLine = [&]() -> std::string {
    if (shows && columns != width) {
      return fail("line " + std::to_string(line) + " is " + std::to_string(columns) + " columns, not " +
                      std::to_string(width),
                  input);
    }
    ++line;
    columns = 0;
    shows = false;
    return {};
  };
  std::string_view rest = out;
  while (!rest.empty()) {
    const text::DisplayUnit unit = text::nextDisplayUnit(rest);
    const std::string_view bytes = rest.substr(0, unit.length);
    rest.remove_prefix(unit.length);
    if (unit.control) {
      const text::Sgr kind = text::classifySgr(bytes);
      if (kind == text::Sgr::none) {
        return fail("a sequence other than SGR: " + visible(bytes), input);
      }
      on = kind == text::Sgr::set;
      continue;
    }
    if (bytes == "\n") {
      if (std::string failure = endLine(); !failure.empty()) {
        return failure;
      }
      continue;
    }
    if (bytes.find_first_of("\x1b\x07\r") != std::string_view::npos) {
      return fail("a control character from the source reached the output", input);
    }
    shows = true;
    columns += unit.width;
  }
  if (std::string failure = endLine(); !failure.empty()) {
    return failure;
  }
  if (on) {
    return fail("attributes left on at the end", input);
  }
  return {};
}

}  // namespace

std::string markdownRender(std::string_view input) {
  const markdown::Renderer dark(markdown::darkStyleSheet());
  const markdown::RenderResult r = dark.render(input);
  if (!r.error.empty()) {
    return fail("the program's sheet reported \"" + r.error + "\"", input);
  }
  // The program's layout: 2 margin cells and 76 columns.
  if (std::string failure = checkRendering(r.text, 78, input); !failure.empty()) {
    return failure;
  }
  if (dark.render(input).text != r.text) {
    return fail("two renderings differ", input);
  }
  // A narrower layout, chosen by the input (the light sheet, for its
  // colours): the margin goes when it would leave too little room, and wide
  // characters need two columns.
  const int wordWrap = 2 + static_cast<int>(input.size() % 40);
  const markdown::RenderResult narrow =
      markdown::Renderer(markdown::lightStyleSheet(), wordWrap).render(input);
  if (!narrow.error.empty()) {
    return fail("the program's sheet reported \"" + narrow.error + "\"", input);
  }
  const int width = wordWrap - 4 >= markdown::kMinimumContentWidth ? wordWrap - 2 : wordWrap;
  return checkRendering(narrow.text, width, input);
}

}  // namespace vantor::fuzz
