/*
 * Holds fenced blocks of a document to the text a test produces. checkDocBlocks reads the whole
 * file into one string, finds each block by its literal markers and either compares the text
 * between them or splices the new text in. In rewrite mode the file is written back once, after
 * the loop, so a missing marker, which ends the function early, leaves the file on disk as it was.
 */
#include "doc_blocks.hpp"

#include <cstdlib>
#include <fstream>
#include <sstream>

namespace vantor::test_support {

std::string screenText(const screen::Screen& screen) {
  std::vector<std::string> rows = screen.lines();
  while (!rows.empty() && rows.back().empty()) rows.pop_back();
  std::size_t first = 0;
  while (first < rows.size() && rows[first].empty()) ++first;
  std::string out;
  for (std::size_t r = first; r < rows.size(); ++r) out += rows[r] + "\n";
  return out;
}

std::string readFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

void checkDocBlocks(const std::string& document, const std::vector<DocBlock>& blocks) {
  std::string doc = readFile(document);
  ASSERT_FALSE(doc.empty()) << document;
  const char* update = std::getenv("VANTOR_UPDATE_README");  // NOLINT(concurrency-mt-unsafe): no thread yet
  const bool rewrite = update != nullptr && std::string(update) == "1";
  for (const DocBlock& block : blocks) {
    const std::string begin = "<!-- " + block.kind + ": " + block.name + " -->\n```" + block.language + "\n";
    const std::string end = "```\n<!-- /" + block.kind + " -->";
    const std::size_t from = doc.find(begin);
    ASSERT_NE(from, std::string::npos) << document << " has no block opened by \"" << begin << "\"";
    const std::size_t text = from + begin.size();
    // Searched from the end of the opening marker, so that the end of an earlier block of the same
    // kind is not taken. The newline before the closing fence belongs to the block's text.
    const std::size_t to = doc.find(end, text);
    ASSERT_NE(to, std::string::npos) << document << ": the \"" << block.name << "\" block is not closed";
    if (rewrite) {
      doc.replace(text, to - text, block.text);
    } else {
      EXPECT_EQ(doc.substr(text, to - text), block.text)
          << document << "'s \"" << block.name << "\" " << block.kind << " is not what it should be; "
          << "run scripts/update-readme-screens to write it anew";
    }
  }
  if (rewrite) std::ofstream(document, std::ios::binary | std::ios::trunc) << doc;
}

}  // namespace vantor::test_support
