// Documents of every kind of block and inline, rendered with the program's
// dark sheet and a sheet whose strings hold escape sequences, tabs and wide
// characters, at a wide, a middling and a narrow width, byte for byte against
// the renderings recorded in tests/data/markdown/renderings.txt (see
// tests/data/README.md for where they came from). The layout copies lines it
// has laid out before, and lays blocks out as they end: this holds it to the
// bytes of laying every block out whole.
//
// VANTOR_WRITE_RENDERINGS=1 writes the file from this build instead.

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include <vantor/markdown/renderer.hpp>

#include "visible.hpp"

namespace vantor::markdown {
namespace {

const std::string kData = std::string(VANTOR_SOURCE_DIR) + "/tests/data/markdown/";

std::string readFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream bytes;
  bytes << in.rdbuf();
  return bytes.str();
}

// Style strings that hold what the layout must carry through untouched:
// escape sequences of every kind (a string sequence with a line break in it
// too), a tab, a carriage return, wide and combining characters.
MarkdownStyleSheet hostileSheet() {
  MarkdownStyleSheet s = darkStyleSheet();
  s.item.prefix = "\x1b[1m*\t";
  s.blockQuote.indentToken = "\x1b]8;;x\x07>\n";
  s.heading.element.suffix = "\r\n";
  s.paragraph.element.prefix = "\x1b[2K";
  s.paragraph.element.blockSuffix = "\x1b[0m\x1b[31m";
  s.paragraph.margin = 1;
  s.code.prefix = "\x1b[0m";
  s.document.element.prefix = "\x1b]0;t\x1b\\";
  s.h1.element.prefix = "\x1b]2;x\ny\x07";
  s.strong.prefix = "\x1bP\n";
  s.emph.suffix = "\x1b[1";
  s.enumeration.format = "{}.\r\n";
  s.table.rowSeparator = "\x1b[4m=";
  s.link.format = "<{}>\t";
  s.list.indent = 2;
  s.list.element.upper = true;
  s.codeBlock.block.indent = 3;
  s.codeBlock.block.indentToken = "\xe4\xb8\xad";
  s.table.columnSeparator = "\xe2\x80\xa8|";
  return s;
}

struct Rendering {
  std::string header;
  std::string bytes;
};

std::vector<Rendering> renderAll() {
  const std::vector<std::string> documents = {"elements", "nesting", "tables", "code", "unicode"};
  const std::vector<std::pair<std::string, MarkdownStyleSheet>> sheets = {{"dark", darkStyleSheet()},
                                                                          {"hostile", hostileSheet()}};
  std::vector<Rendering> out;
  for (const std::string& document : documents) {
    const std::string markdown = readFile(kData + document + ".md");
    EXPECT_FALSE(markdown.empty()) << document;
    for (const auto& [name, sheet] : sheets) {
      for (const int width : {50, 23, 9}) {
        const RenderResult r = Renderer(sheet, width).render(markdown);
        EXPECT_EQ(r.error, "") << document;
        std::string header = document;
        header += " " + name + " " + std::to_string(width);
        out.push_back({std::move(header), r.text});
      }
    }
  }
  return out;
}

// "=== <document> <sheet> <width> <length>\n", the bytes, "\n".
std::map<std::string, std::string> parse(const std::string& file) {
  std::map<std::string, std::string> out;
  std::size_t at = 0;
  while (at < file.size()) {
    const std::size_t end = file.find('\n', at);
    if (end == std::string::npos || file.compare(at, 4, "=== ") != 0) {
      ADD_FAILURE() << "renderings.txt: no header at byte " << at;
      break;
    }
    const std::string header = file.substr(at + 4, end - at - 4);
    const std::size_t space = header.rfind(' ');
    const auto length = static_cast<std::size_t>(std::stoull(header.substr(space + 1)));
    out[header.substr(0, space)] = file.substr(end + 1, length);
    at = end + 1 + length + 1;
  }
  return out;
}

TEST(RenderingsTest, EveryDocumentGivesTheRecordedBytes) {
  const std::vector<Rendering> renderings = renderAll();
  const std::string path = kData + "renderings.txt";
  if (const char* write = std::getenv("VANTOR_WRITE_RENDERINGS");
      write != nullptr && std::string(write) == "1") {
    std::ofstream file(path, std::ios::binary);
    for (const Rendering& r : renderings) {
      file << "=== " << r.header << ' ' << r.bytes.size() << '\n' << r.bytes << '\n';
    }
    GTEST_SKIP() << "wrote " << path;
  }
  const std::map<std::string, std::string> recorded = parse(readFile(path));
  ASSERT_EQ(recorded.size(), renderings.size());
  for (const Rendering& r : renderings) {
    const auto it = recorded.find(r.header);
    ASSERT_NE(it, recorded.end()) << r.header;
    if (it->second == r.bytes) {
      continue;
    }
    std::size_t first = 0;
    while (first < r.bytes.size() && first < it->second.size() && r.bytes[first] == it->second[first]) {
      ++first;
    }
    const std::size_t from = first > 40 ? first - 40 : 0;
    ADD_FAILURE() << r.header << ": differs from byte " << first
                  << "\n  rendered: " << test_support::visible(std::string_view(r.bytes).substr(from, 120))
                  << "\n  recorded: "
                  << test_support::visible(std::string_view(it->second).substr(from, 120));
  }
}

}  // namespace
}  // namespace vantor::markdown
