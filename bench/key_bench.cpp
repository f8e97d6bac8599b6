// The key decoder over 1 MB of mixed terminal input: typed letters, UTF-8
// characters of every length, the escape sequences of the decoder's table,
// mouse reports and pasted text, fed in reads of 256 bytes as the event loop
// reads them, and in one piece; and 1 MB of one escape group that never ends. The input is made
// from a fixed seed, so every run decodes the same bytes.

#include <benchmark/benchmark.h>

#include <cstddef>
#include <cstdint>
#include <random>
#include <span>
#include <string>
#include <string_view>

#include <vantor/loop/key.hpp>

namespace {

constexpr std::size_t kInputSize = 1 << 20;
constexpr std::size_t kReadSize = 256;

std::string mixedInput() {
  std::mt19937 random(20240601);
  const auto pick = [&random](std::size_t count) {
    return std::uniform_int_distribution<std::size_t>(0, count - 1)(random);
  };
  static constexpr std::string_view kCharacters[] = {"\xc3\xa9",     "\xc3\xbc",         "\xe4\xb8\xad",
                                                     "\xe2\x80\xa6", "\xf0\x9f\x98\x80", "\xf0\x9f\x8d\x8e"};
  static constexpr std::string_view kPasteWords[] = {
      "Bean Sprouts", "caf\xc3\xa9", "\xe4\xb8\xad\xe6\x96\x87", "Party Gherkin", "\xf0\x9f\x8d\x8e apples",
      "\t",           "\r"};
  const std::span<const vantor::loop::KeySequence> sequences = vantor::loop::keySequences();
  std::string input;
  input.reserve(kInputSize + 4096);
  while (input.size() < kInputSize) {
    const std::size_t kind = pick(100);
    if (kind < 45) {  // typed letters
      input += static_cast<char>('a' + pick(26));
    } else if (kind < 60) {
      input += kCharacters[pick(std::size(kCharacters))];
    } else if (kind < 90) {
      input += sequences[pick(sequences.size())].bytes;
    } else if (kind < 95) {  // a mouse report: ESC [ M and three bytes
      input += "\x1b[M";
      for (int i = 0; i < 3; ++i) input += static_cast<char>(32 + pick(90));
    } else {  // a paste: a run of text in one go
      const std::size_t length = 64 + pick(2048);
      const std::size_t end = input.size() + length;
      while (input.size() < end) {
        input += kPasteWords[pick(std::size(kPasteWords))];
        input += ' ';
      }
    }
  }
  return input;
}

const std::string& input() {
  static const std::string bytes = mixedInput();
  return bytes;
}

void keyDecoderReads(benchmark::State& state) {
  const std::string_view bytes = input();
  std::size_t keys = 0;
  for (auto _ : state) {
    vantor::loop::InputDecoder decoder;
    keys = 0;
    for (std::size_t at = 0; at < bytes.size(); at += kReadSize) {
      const std::string_view read = bytes.substr(at, kReadSize);
      const vantor::loop::DecodeResult result = decoder.feed(read);
      if (result.invalidUtf8) {
        state.SkipWithError("the input was taken for invalid UTF-8");
        return;
      }
      keys += result.keys.size() + result.mouse.size();
      benchmark::DoNotOptimize(result.keys.data());
    }
    keys += decoder.flush().keys.size();
  }
  state.counters["keys"] = static_cast<double>(keys);
  state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(bytes.size()));
}
BENCHMARK(keyDecoderReads)->Unit(benchmark::kMillisecond);

void keyDecoderWhole(benchmark::State& state) {
  const std::string_view bytes = input();
  std::size_t keys = 0;
  for (auto _ : state) {
    const vantor::loop::DecodeResult result = vantor::loop::decodeInput(bytes);
    keys = result.keys.size() + result.mouse.size();
    benchmark::DoNotOptimize(result.keys.data());
  }
  state.counters["keys"] = static_cast<double>(keys);
  state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(bytes.size()));
}
BENCHMARK(keyDecoderWhole)->Unit(benchmark::kMillisecond);

// The input that once froze the screen: ESC, then nothing but "é", read by
// read with every read ending inside a character, so the one group never
// ends. The hold is bounded, so the time grows with the input, not with its
// square.
void keyDecoderEndlessGroup(benchmark::State& state) {
  std::string bytes = "\x1b";
  while (bytes.size() < kInputSize) bytes += "\xc3\xa9";
  std::size_t keys = 0;
  for (auto _ : state) {
    vantor::loop::InputDecoder decoder;
    keys = 0;
    for (std::size_t at = 0; at < bytes.size(); at += kReadSize) {
      const vantor::loop::DecodeResult result = decoder.feed(std::string_view(bytes).substr(at, kReadSize));
      keys += result.keys.size();
      benchmark::DoNotOptimize(result.keys.data());
    }
    keys += decoder.flush().keys.size();
  }
  state.counters["keys"] = static_cast<double>(keys);
  state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(bytes.size()));
}
BENCHMARK(keyDecoderEndlessGroup)->Unit(benchmark::kMillisecond);

// One key on its own, as most reads are.
void keyDecoderOneKey(benchmark::State& state) {
  vantor::loop::InputDecoder decoder;
  for (auto _ : state) {
    vantor::loop::DecodeResult result = decoder.feed("j");
    benchmark::DoNotOptimize(result.keys.data());
  }
}
BENCHMARK(keyDecoderOneKey);

}  // namespace
