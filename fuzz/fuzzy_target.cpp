// Fuzz target for the matcher: input byte 0 gives the pattern's length in
// bytes (modulo 16), the pattern follows, and the rest is a list of texts
// separated by newlines.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <vantor/fuzzy/fuzzy.hpp>
#include <vantor/text/text.hpp>

#include "fuzzy_input.hpp"
#include "targets.hpp"

namespace vantor::fuzz {

namespace {

std::string fail(std::string_view what, std::string_view pattern, std::string_view value) {
  return std::string(what) + " (pattern \"" + visible(pattern) + "\", text \"" + visible(value) + "\")";
}

// Splits by the lengths decodeRune reports. The pieces are views into `s`, so they are valid only
// while its bytes live.
std::vector<std::string_view> characters(std::string_view s) {
  std::vector<std::string_view> out;
  for (std::size_t i = 0; i < s.size();) {
    const auto length = static_cast<std::size_t>(text::decodeRune(s.substr(i)).length);
    out.push_back(s.substr(i, length));
    i += length;
  }
  return out;
}

char32_t runeAt(std::string_view s, std::size_t offset) { return text::decodeRune(s.substr(offset)).rune; }

// The pattern's characters occur in the text in order, under case folding.
bool isSubsequence(std::string_view pattern, std::string_view value) {
  // One greedy pass is enough, because taking the earliest fit for each wanted character leaves
  // the most text for the next. With pattern "ab" and text "xAyb", `k` becomes 1 at "A" and 2 at
  // "b". An empty pattern gives 0 == 0, so it occurs in every text.
  const std::vector<std::string_view> wanted = characters(pattern);
  std::size_t k = 0;
  for (const std::string_view c : characters(value)) {
    if (k < wanted.size() && fuzzy::equalFold(runeAt(c, 0), runeAt(wanted[k], 0))) ++k;
  }
  return k == wanted.size();
}

// Holds one match result against isSubsequence, which decides independently whether there should
// be one, then checks positions and score. An empty string means every check passed.
std::string checkMatch(std::string_view pattern, std::string_view value,
                       const std::optional<fuzzy::Match>& m) {
  if (m.has_value() != isSubsequence(pattern, value)) {
    return fail(m ? "matched without being a subsequence" : "a subsequence did not match", pattern, value);
  }
  if (!m) return {};
  const std::vector<std::string_view> wanted = characters(pattern);
  if (m->positions.size() != wanted.size())
    return fail("not one position per pattern character", pattern, value);
  // Marks the byte offsets where characters begin: for "éa" in UTF-8, 0 and 2 are set and 1 is
  // not, so a position inside "é" is refused below.
  std::vector<bool> boundary(value.size() + 1, false);
  for (std::size_t i = 0; i < value.size();) {
    boundary[i] = true;
    i += static_cast<std::size_t>(text::decodeRune(value.substr(i)).length);
  }
  for (std::size_t k = 0; k < m->positions.size(); ++k) {
    const std::size_t at = m->positions[k];
    // Equal positions fail too, so one character of the text cannot serve two of the pattern.
    if (k > 0 && at <= m->positions[k - 1]) return fail("positions not strictly increasing", pattern, value);
    // The size test comes first: it keeps the lookup in `boundary` and the decoding below within
    // the text.
    if (at >= value.size() || !boundary[at])
      return fail("position not at a character of the text", pattern, value);
    if (!fuzzy::equalFold(runeAt(value, at), runeAt(wanted[k], 0))) {
      return fail("matched character differs from the pattern's", pattern, value);
    }
  }
  if (m->score < -fuzzy::kScoreLimit || m->score > fuzzy::kScoreLimit)
    return fail("score out of range", pattern, value);
  return {};
}

}  // namespace

std::string fuzzyMatch(std::string_view input) {
  // patternAndTexts reads byte 0 without checking, so empty input has to stop here.
  if (input.empty()) return {};
  // A first byte of 18 asks for 18 % 16 = 2 pattern bytes, fewer if the input ends sooner. The cut
  // is by bytes, so it may split a character. `pattern` views `input`, while the texts are copies.
  const PatternAndTexts parsed = patternAndTexts(input, 16);
  const std::string_view pattern = parsed.pattern;
  const std::vector<std::string>& values = parsed.texts;

  std::vector<std::optional<fuzzy::Match>> matches;
  for (const std::string& value : values) {
    // One entry is pushed per text, matched or not, so an index from the ranking also indexes
    // `matches`.
    matches.push_back(fuzzy::match(pattern, value));
    if (std::string failure = checkMatch(pattern, value, matches.back()); !failure.empty()) return failure;
  }

  // The ranking holds exactly the matches, by score, ties in list order; and
  // split across threads it is the same.
  const fuzzy::Ranking sequential = fuzzy::rank(pattern, values, {.threads = 1});
  const fuzzy::Ranking parallel = fuzzy::rank(pattern, values, {.threads = 4, .minTextsPerThread = 1});
  if (!(sequential == parallel))
    return fail("parallel ranking differs from the sequential one", pattern, input);
  // Held in pieces (of one to three texts, by the pattern's first byte),
  // the list ranks as when joined.
  const Pieces held = inPieces(values, pattern);
  const std::vector<fuzzy::PackedTexts>& pieces = held.pieces;
  if (!(fuzzy::rank(pattern, pieces, {.threads = 3, .minTextsPerThread = 1}) == sequential))
    return fail("ranking of the pieces differs from that of the joined list", pattern, input);
  std::size_t expected = 0;
  // The condition groups as (m || pattern.empty()): an empty pattern expects every text, any other
  // only those that matched. Two matches among three texts give 2.
  for (const auto& m : matches) expected += m || pattern.empty() ? 1U : 0U;
  // This count, with the strict order and the per-entry checks below, shows that each match is
  // ranked exactly once: a repeated index would break the order.
  if (sequential.size() != expected) return fail("ranking does not hold every match", pattern, input);
  for (std::size_t r = 0; r < sequential.size(); ++r) {
    const std::size_t index = sequential.index(r);
    if (r > 0) {
      const bool ordered =
          sequential.score(r - 1) > sequential.score(r) ||
          (sequential.score(r - 1) == sequential.score(r) && sequential.index(r - 1) < index);
      if (!ordered) return fail("ranking out of order", pattern, input);
    }
    // With an empty pattern only the count and the order are checked, not the entries' scores or
    // positions.
    if (pattern.empty()) continue;
    if (index >= matches.size() || !matches[index])
      return fail("ranked a text that does not match", pattern, input);
    const auto positions = sequential.positions(r);
    // Given both ends, std::equal also compares lengths, so a mere prefix of the positions does
    // not pass.
    const bool samePositions = std::equal(positions.begin(), positions.end(),
                                          matches[index]->positions.begin(), matches[index]->positions.end());
    if (sequential.score(r) != matches[index]->score || !samePositions) {
      return fail("ranked entry differs from the text's match", pattern, values[index]);
    }
  }
  return {};
}

}  // namespace vantor::fuzz
