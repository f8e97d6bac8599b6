// The table of key names a program's bindings are written with, as the
// guide (docs/KIT.md) and the header (key.hpp) show it: every name the
// decoder gives is in it, every name in it is a key's, and each reads back
// into the key it names.

#include <vantor/loop/key.hpp>

#include <gtest/gtest.h>

#include <fstream>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace vantor::loop {
namespace {

// Every kind that has a name.
std::set<std::string> kindNames() {
  std::set<std::string> out;
  const auto add = [&out](KeyKind kind) { out.insert(std::string(kindName(kind))); };
  for (int code = 0; code < 32; ++code) add(static_cast<KeyKind>(code));
  add(KeyKind::backspace);
  add(KeyKind::space);
  for (int code = static_cast<int>(KeyKind::up); code <= static_cast<int>(KeyKind::f20); ++code) {
    add(static_cast<KeyKind>(code));
  }
  return out;
}

// The names in the table between "<!-- key names -->" and its end in the
// file at `path` (each line after `prefix`): the rows whose first column is
// names alone, each name in backticks, `" "` standing for the blank.
std::set<std::string> tableNames(const std::string& path, const std::string& prefix) {
  std::ifstream in(path);
  EXPECT_TRUE(in) << path;
  std::set<std::string> names;
  bool inside = false;
  int rows = 0;
  const std::regex onlyNames(R"(^\|\s*(`[^`]+`\s*)+\|)");
  const std::regex name("`([^`]+)`");
  for (std::string line; std::getline(in, line);) {
    if (!line.starts_with(prefix)) continue;
    line.erase(0, prefix.size());
    if (line == "<!-- key names -->") inside = true;
    if (line == "<!-- /key names -->") break;
    std::smatch first;
    if (!inside || !std::regex_search(line, first, onlyNames)) continue;
    ++rows;
    const std::string column = first.str(0);
    for (std::sregex_iterator it(column.begin(), column.end(), name), end; it != end; ++it) {
      const std::string n = (*it)[1];
      EXPECT_FALSE(names.contains(n)) << path << " names " << n << " twice";
      names.insert(n == "\" \"" ? " " : n);
    }
  }
  EXPECT_GT(rows, 0) << path << " has no table of key names";
  return names;
}

struct Table {
  const char* name;
  std::string path;
  std::string prefix;  // before each line of the table
};

class KeyNames : public ::testing::TestWithParam<Table> {};

TEST_P(KeyNames, AreEveryKeysNameAndReadBack) {
  const Table& table = GetParam();
  const std::set<std::string> shown = tableNames(table.path, table.prefix);
  EXPECT_EQ(shown, kindNames()) << table.path << "'s table and the decoder's names differ";
  for (const std::string& n : shown) {
    const KeyEvent key = parseKey(n);
    EXPECT_NE(key.kind, KeyKind::characters) << n << " reads back as characters";
    EXPECT_EQ(keyName(key), n);
    EXPECT_EQ(keyName(parseKey("alt+" + n)), "alt+" + n);
  }
}

std::string caseName(const ::testing::TestParamInfo<Table>& param) { return param.param.name; }

INSTANTIATE_TEST_SUITE_P(
    Each, KeyNames,
    ::testing::Values(
        Table{"Guide", std::string(VANTOR_SOURCE_DIR) + "/docs/KIT.md", ""},
        Table{"Header", std::string(VANTOR_SOURCE_DIR) + "/lib/loop/include/vantor/loop/key.hpp", "/// "}),
    caseName);

}  // namespace
}  // namespace vantor::loop
