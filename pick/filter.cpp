#include "filter.hpp"

#include <cerrno>
#include <cstring>
#include <vector>

#include <vantor/list/item_sequence.hpp>
#include <vantor/list/list_state.hpp>
#include <vantor/list/list_view.hpp>
#include <vantor/list/text_input.hpp>
#include <vantor/term/terminal.hpp>
#include <vantor/text/text.hpp>

#include "lines.hpp"

namespace pick {

namespace {

namespace list = vantor::list;

// Written in pieces of about this many bytes.
constexpr std::size_t kWriteBytes = std::size_t{1} << 20U;

}  // namespace

FilterOutcome filterLines(int input, int output, std::string_view query) {
  FilterOutcome outcome;
  LineReader reader(input);
  list::ItemSequence lines;
  while (!reader.ended()) {
    const LineBatch batch = reader.next();
    const std::vector<std::string_view> views = batch.views();
    lines = lines.appended(views);
    if (batch.last) outcome.inputError = batch.error;
  }
  // The text the filter holds once the query is typed into it, and the
  // matcher the screen uses: the same lines come first.
  const std::string text =
      vantor::text::encodeUtf8(list::sanitizeInput(query, list::ListView::maxFilterLength));
  const list::FilterResult result = list::match({.text = text,
                                                 .state = list::FilterState::filtering,
                                                 .items = lines,
                                                 .scorer = list::Scorer::lines,
                                                 .recent = {}});
  const list::FilterMatches& matches = *result.matches;
  outcome.matched = matches.size();
  std::string out;
  for (std::size_t rank = 0; rank < matches.size(); ++rank) {
    out += matches.text(rank);
    out += '\n';
    if (out.size() >= kWriteBytes || rank + 1 == matches.size()) {
      if (!vantor::term::writeAll(output, out)) {
        // NOLINTNEXTLINE(concurrency-mt-unsafe): one thread here
        outcome.outputError = std::strerror(errno);
        return outcome;
      }
      out.clear();
    }
  }
  return outcome;
}

}  // namespace pick
