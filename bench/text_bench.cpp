// Width measurement and line shaping, the per-frame text work of the list view.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <string>

#include "vantor/text/text.hpp"

namespace {

// Any count of zero or less gives an empty string.
std::string repeat(const std::string& piece, int times) {
  std::string out;
  for (int i = 0; i < times; ++i) out += piece;
  return out;
}

// 25 bytes a piece, so 100 in all, one byte to a character.
const std::string kAscii = repeat("Grocery item description ", 4);
// Each piece shows 15 characters, 60 in all; the rest is colour, bold and reset sequences that
// take no column.
const std::string kStyled = repeat("\x1b[38;2;37;160;101mGroceries\x1b[0m \x1b[1mbold\x1b[0m ", 4);
// Each piece is 18 bytes but 10 code points. The space before "caf" also ends the hex escape,
// which would otherwise swallow those three letters as digits.
const std::string kWide = repeat("\xE4\xB8\xAD\xE6\x96\x87 \xF0\x9F\x98\x80 caf\xC3\xA9 ", 8);

void lineWidthAscii(benchmark::State& state) {
  for (auto _ : state) benchmark::DoNotOptimize(vantor::text::displayWidth(kAscii));
  // Set after the loop, when the iteration count is final, so the report includes bytes per
  // second.
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(kAscii.size()));
}
BENCHMARK(lineWidthAscii);

void lineWidthStyled(benchmark::State& state) {
  for (auto _ : state) benchmark::DoNotOptimize(vantor::text::displayWidth(kStyled));
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(kStyled.size()));
}
BENCHMARK(lineWidthStyled);

void lineWidthWide(benchmark::State& state) {
  for (auto _ : state) benchmark::DoNotOptimize(vantor::text::displayWidth(kWide));
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(kWide.size()));
}
BENCHMARK(lineWidthWide);

void truncateRow(benchmark::State& state) {
  // The 60 visible characters exceed the limit of 40.
  for (auto _ : state) benchmark::DoNotOptimize(vantor::text::truncate(kStyled, 40));
}
BENCHMARK(truncateRow);

void cutLineRow(benchmark::State& state) {
  for (auto _ : state) benchmark::DoNotOptimize(vantor::text::cutLine(kWide, 30));
}
BENCHMARK(cutLineRow);

void wrapParagraph(benchmark::State& state) {
  // Built before the loop, so its 800 bytes are not timed.
  const std::string paragraph = repeat(kAscii, 8);
  for (auto _ : state) {
    benchmark::DoNotOptimize(vantor::text::hardWrap(vantor::text::wordWrap(paragraph, 76), 76));
  }
}
BENCHMARK(wrapParagraph);

}  // namespace
