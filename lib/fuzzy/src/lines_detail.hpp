#pragma once
// The line scorer's prepared query and the scoring of one line, shared by
// the ranking.

#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

#include "vantor/fuzzy/lines.hpp"
#include "words.hpp"

namespace vantor::fuzzy::detail {

// One character of a term, as compared.
struct Unit {
  char32_t rune = 0;  // folded, unless the term is case-sensitive
  bool ascii = false;
  // In a line of ASCII alone the byte b is this character exactly when
  // (b | mask) == value: mask 0x20 for a letter that ignores case.
  std::uint8_t mask = 0;
  std::uint8_t value = 0;
};

struct PreparedTerm {
  Term::Kind kind = Term::Kind::fuzzy;
  bool negated = false;
  bool sensitive = false;
  bool ascii = true;  // every unit ASCII
  std::vector<Unit> units;
};

struct PreparedQuery {
  std::vector<PreparedTerm> terms;
  std::size_t units = 0;  // over all terms
  // Bytes of which a line must hold one to match at all (an ASCII character
  // of a term that must match, in its cases, and the lead byte of a letter
  // beyond ASCII that folds to it); empty when no such character is known,
  // and every line is looked at.
  std::vector<std::uint8_t> anchor;
  // One fuzzy term of one ASCII character: scored in one pass of its own.
  bool oneAscii = false;
};

PreparedQuery prepare(const std::vector<Term>& terms);

// Per-thread working memory of the scoring, kept between lines.
struct Occurrence {
  std::uint32_t at = 0;    // character index in the line
  std::uint32_t byte = 0;  // byte offset
  std::int32_t bonus = 0;  // what a placement here earns beyond the match itself
};
struct Cell {
  std::uint32_t at = 0;
  std::uint32_t byte = 0;
  std::uint32_t from = 0;  // the cell of the row before it came from
  std::int64_t score = 0;
};
struct Scratch {
  std::vector<std::vector<Occurrence>> lists;             // one per unit of the query
  std::vector<std::vector<Cell>> rows;                    // the placement table, one row per unit of a term
  std::vector<std::uint32_t> first;                       // the earliest placement of each unit of the query
  std::vector<std::uint32_t> last;                        // the latest placement of each unit of a term
  std::vector<const std::vector<Occurrence>*> listViews;  // the lists of one term
  std::vector<std::size_t> starts;                        // where each of them begins
};

// Scores one line; false when it does not match. Positions (ascending,
// each once) are filled when asked for. `ascii`: true when the line is known
// to hold ASCII alone, else it is looked at; set to whether it does (where
// the scoring found out: always when the line matched).
bool scoreLine(const PreparedQuery& query, std::string_view line, Scratch& scratch, int& score,
               std::vector<Offset>* positions, bool& ascii);

}  // namespace vantor::fuzzy::detail
