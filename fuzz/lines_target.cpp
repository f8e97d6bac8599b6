// Fuzz target for the line scorer: input byte 0 gives the query's length in
// bytes (modulo 32), the query follows, and the rest is a list of lines
// separated by newlines.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <vantor/fuzzy/lines.hpp>
#include <vantor/text/text.hpp>

#include "fuzzy_input.hpp"
#include "targets.hpp"

namespace vantor::fuzz {

namespace {

std::string fail(std::string_view what, std::string_view query, std::string_view line) {
  return std::string(what) + " (query \"" + visible(query) + "\", line \"" + visible(line) + "\")";
}

// Where each character of the line begins.
std::vector<bool> starts(std::string_view line) {
  std::vector<bool> out(line.size() + 1, false);
  for (std::size_t i = 0; i < line.size();) {
    out[i] = true;
    i += static_cast<std::size_t>(std::max(text::decodeRune(line.substr(i)).length, 1));
  }
  return out;
}

}  // namespace

std::string lineScorer(std::string_view input) {
  if (input.empty()) return {};
  const PatternAndTexts parsed = patternAndTexts(input, 32);
  const std::string_view typed = parsed.pattern;
  const std::vector<std::string>& lines = parsed.texts;
  const fuzzy::Query query(typed);
  if (!query.narrows(query)) return fail("a query does not narrow itself", typed, "");

  // One line at a time: the score with and without positions agree, and
  // the positions are characters of the line, ascending.
  std::vector<std::optional<int>> scores;
  for (const std::string& line : lines) {
    const std::optional<fuzzy::LineMatch> m = fuzzy::matchLine(query, line);
    scores.push_back(fuzzy::scoreLine(query, line));
    if (m.has_value() != scores.back().has_value())
      return fail("matched with positions only, or without", typed, line);
    if (!m) continue;
    if (m->score != *scores.back()) return fail("the score differs with positions", typed, line);
    const std::vector<bool> at = starts(line);
    for (std::size_t k = 0; k < m->positions.size(); ++k) {
      const std::size_t p = m->positions[k];
      if (p >= line.size() || !at[p]) return fail("a position not at a character of the line", typed, line);
      if (k > 0 && p <= m->positions[k - 1]) return fail("positions not ascending", typed, line);
    }
  }

  // The ranking holds exactly the matches, best first (score, then the
  // shorter line, then list order), the same on one thread or several, over
  // views or pieces, and within the matches of a query it narrows.
  const std::vector<std::string_view> views(lines.begin(), lines.end());
  const fuzzy::LineRanking sequential = fuzzy::rankLines(query, views, {.threads = 1, .ordered = 2});
  const fuzzy::LineRanking parallel =
      fuzzy::rankLines(query, views, {.threads = 4, .minLinesPerThread = 1, .ordered = 3});
  const Pieces held = inPieces(lines, typed);
  const std::vector<fuzzy::PackedTexts>& pieces = held.pieces;
  const fuzzy::LineRanking packed = fuzzy::rankLines(query, pieces, {.threads = 3, .minLinesPerThread = 1});
  // The query less its last byte, when this one narrows it.
  const fuzzy::Query shorter(typed.substr(0, typed.empty() ? 0 : typed.size() - 1));
  std::optional<fuzzy::LineRanking> within;
  if (query.narrows(shorter)) {
    const fuzzy::LineRanking broad = fuzzy::rankLines(shorter, views, {.threads = 1});
    within = fuzzy::rankLines(query, pieces, {.threads = 2, .minLinesPerThread = 1, .within = &broad});
  }
  const std::size_t expected = static_cast<std::size_t>(
      std::count_if(scores.begin(), scores.end(), [](const std::optional<int>& s) { return s.has_value(); }));
  for (const fuzzy::LineRanking* r : {&sequential, &parallel, &packed}) {
    if (r->size() != expected) return fail("a ranking does not hold every match", typed, input);
  }
  if (within && within->size() != expected)
    return fail("the narrowed ranking does not hold every match", typed, input);
  for (std::size_t r = 0; r < sequential.size(); ++r) {
    const std::size_t index = sequential.index(r);
    if (!scores[index] || sequential.score(r) != std::clamp(*scores[index], -32768, 32767)) {
      return fail("a ranked line differs from its match", typed, lines[index]);
    }
    if (parallel.index(r) != index || packed.index(r) != index || (within && within->index(r) != index)) {
      return fail("rankings differ", typed, input);
    }
    if (r == 0) continue;
    const std::size_t before = sequential.index(r - 1);
    const bool ordered = sequential.score(r - 1) > sequential.score(r) ||
                         (sequential.score(r - 1) == sequential.score(r) &&
                          (query.empty() ? before < index
                                         : (std::min<std::size_t>(lines[before].size(), 0xFFFF) <
                                                std::min<std::size_t>(lines[index].size(), 0xFFFF) ||
                                            (std::min<std::size_t>(lines[before].size(), 0xFFFF) ==
                                                 std::min<std::size_t>(lines[index].size(), 0xFFFF) &&
                                             before < index))));
    if (!ordered) return fail("ranking out of order", typed, input);
  }
  return {};
}

}  // namespace vantor::fuzz
