// The line scorer's query: terms parsed from what was typed, the prepared
// form the scoring reads, and whether one query narrows another.

#include <algorithm>
#include <string>
#include <utility>

#include <vantor/text/text.hpp>

#include "char_class.hpp"
#include "lines_detail.hpp"
#include "vantor/fuzzy/lines.hpp"

namespace vantor::fuzzy {

namespace {

std::u32string characters(std::string_view text) {
  std::u32string out;
  for (std::size_t i = 0; i < text.size();) {
    const text::DecodedRune decoded = text::decodeRune(text.substr(i));
    out.push_back(decoded.rune);
    // A step of at least one byte keeps the loop moving even when the decoder reports a length of
    // zero.
    i += static_cast<std::size_t>(std::max(decoded.length, 1));
  }
  return out;
}

// Maps rune for rune, so length and order stay as they were; implies() compares texts folded this
// way by position.
std::u32string folded(std::u32string runes) {
  for (char32_t& rune : runes) rune = detail::classify(rune).fold;
  return runes;
}

// A character that folds to another: an upper-case or title-case letter.
bool hasCase(std::string_view text) {
  const std::u32string runes = characters(text);
  return std::any_of(runes.begin(), runes.end(), [](char32_t r) { return detail::classify(r).fold != r; });
}

// The words of what was typed: cut at spaces, a backslash before a space
// keeping it in the word.
std::vector<std::string> words(std::string_view typed) {
  std::vector<std::string> out;
  std::string word;
  bool open = false;
  for (std::size_t i = 0; i < typed.size(); ++i) {
    const char c = typed[i];
    // A backslash before anything but a space, or at the very end, falls through to the last
    // branch and stays in the word as typed.
    if (c == '\\' && i + 1 < typed.size() && typed[i + 1] == ' ') {
      word += ' ';
      open = true;
      ++i;
    } else if (c == ' ') {
      if (open) out.push_back(std::move(word));
      // A moved-from string has no specified content, so it is cleared before the next word is
      // gathered.
      word.clear();
      open = false;
    } else {
      word += c;
      open = true;
    }
  }
  if (open) out.push_back(std::move(word));
  return out;
}

// Operators are peeled from the outside in, `!` first: `!^ab$` becomes a negated whole-line term
// "ab". Only one of `^` and `'` is taken, so `^'a` is a prefix term whose text still holds the
// quote.
std::optional<Term> termOf(std::string_view word) {
  Term term;
  bool prefix = false;
  bool suffix = false;
  bool substring = false;
  if (word.starts_with('!')) {
    term.negated = true;
    word.remove_prefix(1);
  }
  if (word.starts_with('^')) {
    prefix = true;
    word.remove_prefix(1);
  } else if (word.starts_with('\'')) {
    substring = true;
    word.remove_prefix(1);
  }
  if (word.ends_with('$')) {
    suffix = true;
    word.remove_suffix(1);
  }
  // An operator alone (as while it is being typed) selects every line.
  if (word.empty()) return std::nullopt;
  if (prefix && suffix) {
    term.kind = Term::Kind::whole;
  } else if (prefix) {
    term.kind = Term::Kind::prefix;
  } else if (suffix) {
    // An anchor outranks the quote: `'ab$` is a suffix term. A bare `!ab` becomes a substring
    // term, so it rejects lines holding "ab" together and not those with the two letters
    // scattered.
    term.kind = Term::Kind::suffix;
  } else if (substring || term.negated) {
    term.kind = Term::Kind::substring;
  }
  term.text = std::string(word);
  // Asked after the operators are gone: "ab" ignores case, while "Ab" makes the whole term
  // case-sensitive.
  term.caseSensitive = hasCase(term.text);
  return term;
}

// Greedy: taking the earliest place for each character leaves the most room for the rest, so one
// pass decides. An empty `small` is always found.
bool isSubsequence(std::u32string_view small, std::u32string_view big) {
  std::size_t at = 0;
  for (const char32_t c : big) {
    if (at < small.size() && small[at] == c) ++at;
  }
  return at == small.size();
}

// Every line `narrow` matches, `broad` matches.
bool implies(const Term& narrow, const Term& broad) {
  using Kind = Term::Kind;
  // Containment of texts turns around under negation, so only an identical term counts here; false
  // means not established, not disproved.
  if (broad.negated || narrow.negated) return narrow == broad;
  // `ab` also matches a line "AB", which a case-sensitive `Ab` rejects.
  if (broad.caseSensitive && !narrow.caseSensitive) return false;
  // Compared as `broad` compares: with case, or folded.
  const std::u32string n = broad.caseSensitive ? characters(narrow.text) : folded(characters(narrow.text));
  const std::u32string b = broad.caseSensitive ? characters(broad.text) : folded(characters(broad.text));
  const auto in = [&](std::initializer_list<Kind> kinds) {
    return std::find(kinds.begin(), kinds.end(), narrow.kind) != kinds.end();
  };
  switch (broad.kind) {
    case Kind::fuzzy:
      // Whatever its kind, `narrow` needs its characters in order in the line, so a subsequence of
      // them is there too: `^abc` implies `ac`.
      return isSubsequence(b, n);
    case Kind::substring:
      // A fuzzy `narrow` is left out, as its characters may lie apart: `abc` matches "a-b-c",
      // which has no "ab".
      return in({Kind::substring, Kind::prefix, Kind::suffix, Kind::whole}) &&
             std::u32string_view(n).find(b) != std::u32string_view::npos;
    case Kind::prefix:
      return in({Kind::prefix, Kind::whole}) && std::u32string_view(n).starts_with(b);
    case Kind::suffix:
      return in({Kind::suffix, Kind::whole}) && std::u32string_view(n).ends_with(b);
    case Kind::whole:
      return narrow.kind == Kind::whole && n == b;
  }
  return false;
}

// The bytes that are `rune` in some line, folded: its cases, and the lead
// byte of the letters beyond ASCII that fold to an ASCII one (U+017F long
// s, U+212A Kelvin sign).
std::vector<std::uint8_t> anchorBytes(const detail::Unit& unit, bool sensitive) {
  std::vector<std::uint8_t> bytes{unit.value};
  if (unit.mask != 0) bytes.push_back(static_cast<std::uint8_t>(unit.value - 0x20));
  // Only the lead byte is listed, so other letters sharing it pass as well: an anchor byte rules
  // lines out but never proves a match.
  if (!sensitive && unit.rune == U's') bytes.push_back(0xC5);
  if (!sensitive && unit.rune == U'k') bytes.push_back(0xE2);
  return bytes;
}

}  // namespace

namespace detail {

PreparedQuery prepare(const std::vector<Term>& terms) {
  PreparedQuery out;
  for (const Term& term : terms) {
    PreparedTerm prepared;
    prepared.kind = term.kind;
    prepared.negated = term.negated;
    prepared.sensitive = term.caseSensitive;
    for (const char32_t typed : characters(term.text)) {
      Unit unit;
      unit.rune = term.caseSensitive ? typed : classify(typed).fold;
      unit.ascii = unit.rune < 0x80;
      if (unit.ascii) {
        const bool letter = unit.rune >= U'a' && unit.rune <= U'z';
        // For `a` (0x61), 'A' is 0x41 | 0x20 = 0x61. Other characters get no mask, since 0x11 |
        // 0x20 would pass for '1' (0x31).
        unit.mask = !term.caseSensitive && letter ? 0x20 : 0;
        unit.value = static_cast<std::uint8_t>(unit.rune);
      }
      prepared.ascii = prepared.ascii && unit.ascii;
      prepared.units.push_back(unit);
    }
    out.units += prepared.units.size();
    // The first ASCII character of a non-negated term serves. Negated terms are skipped because a
    // line may match by lacking their characters.
    if (out.anchor.empty() && !prepared.negated) {
      const auto found = std::find_if(prepared.units.begin(), prepared.units.end(),
                                      [](const Unit& unit) { return unit.ascii; });
      if (found != prepared.units.end()) out.anchor = anchorBytes(*found, prepared.sensitive);
    }
    out.terms.push_back(std::move(prepared));
  }
  // Negation needs no test for terms from termOf(), which never leaves a negated term fuzzy.
  out.oneAscii =
      out.terms.size() == 1 && out.terms[0].kind == Term::Kind::fuzzy && out.units == 1 && out.terms[0].ascii;
  return out;
}

}  // namespace detail

Query::Query() : prepared_(std::make_shared<const detail::PreparedQuery>()) {}

Query::Query(std::string_view typed) : typed_(typed) {
  for (const std::string& word : words(typed)) {
    if (std::optional<Term> term = termOf(word)) terms_.push_back(std::move(*term));
  }
  // Built once `terms_` is complete, since the anchor and the unit total are drawn from all terms.
  prepared_ = std::make_shared<const detail::PreparedQuery>(detail::prepare(terms_));
}

// A line matching this query meets all its terms, so one implying term is enough for each broader
// one: `abc ^x` narrows `ac`. A broader query without terms is narrowed by any query.
bool Query::narrows(const Query& broader) const {
  return std::all_of(broader.terms_.begin(), broader.terms_.end(), [&](const Term& broad) {
    return std::any_of(terms_.begin(), terms_.end(),
                       [&](const Term& narrow) { return implies(narrow, broad); });
  });
}

}  // namespace vantor::fuzzy
