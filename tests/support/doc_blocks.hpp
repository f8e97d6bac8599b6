#pragma once
// Blocks of a document that a test owns: a screen the program draws, or a
// source file shown whole, between an opening marker ("<!-- screen: NAME -->"
// and a fence) and a closing one. The test fails when a block is not what it
// should be, or, with VANTOR_UPDATE_README=1 in the environment, writes the
// blocks anew (scripts/update-readme-screens).

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "screen_session.hpp"

namespace vantor::test_support {

// One block: its marker's kind and name, the fence's language, and what it
// must hold.
struct DocBlock {
  std::string kind;  // "screen", "snippet"
  std::string name;
  std::string language;  // "text", "cpp"
  std::string text;
};

// The screen's rows, without the empty rows above and below, each ending in
// "\n".
std::string screenText(const screen::Screen& screen);

// The file as it is in the tree, or empty.
std::string readFile(const std::string& path);

// Checks every block of `document` (a path) against `blocks`, or writes them
// in when asked to; the failure names the block and the script that writes
// them anew.
void checkDocBlocks(const std::string& document, const std::vector<DocBlock>& blocks);

}  // namespace vantor::test_support
