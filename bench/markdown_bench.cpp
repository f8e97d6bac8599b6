// Rendering the help texts as start-up does (a renderer made per text with
// the "auto" choice, the background answered at once), and a larger
// document for throughput.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <string>
#include <string_view>

#include <vantor/markdown/renderer.hpp>

namespace {

// Times Markdown rendering in two ways: renderOnce makes a renderer for each text, so its set-up
// is part of the cost, while the throughput benchmark makes one renderer beforehand and times only
// its render calls.
constexpr std::string_view kLongMD = "# Vantor\n\nTest";
constexpr std::string_view kExampleMD = "```bash\nvantor\n```";

std::string renderOnce(std::string_view markdown) {
  vantor::markdown::RendererOptions options;
  options.style = "auto";
  options.backgroundIsDark = [] { return true; };
  const vantor::markdown::NewRendererResult made = vantor::markdown::Renderer::create(options);
  return made.renderer->render(markdown).text;
}

// One iteration renders both texts with two renderers, so the time is for the pair; the next two
// benchmarks time each text alone.
void helpTextsAtStartUp(benchmark::State& state) {
  for (auto _ : state) {
    benchmark::DoNotOptimize(renderOnce(kLongMD));
    benchmark::DoNotOptimize(renderOnce(kExampleMD));
  }
}
BENCHMARK(helpTextsAtStartUp);

void longDescription(benchmark::State& state) {
  for (auto _ : state) benchmark::DoNotOptimize(renderOnce(kLongMD));
}
BENCHMARK(longDescription);

void example(benchmark::State& state) {
  for (auto _ : state) benchmark::DoNotOptimize(renderOnce(kExampleMD));
}
BENCHMARK(example);

std::string largeDocument() {
  std::string section =
      "## Section\n\nSome *emphasis*, **strong** and `code` in a paragraph long enough to be wrapped at "
      "least "
      "once by the layout, with a [link](https://example.com) too.\n\n"
      "- one\n- two\n  - nested\n\n> quoted text\n\n"
      "| a | b |\n|---|---|\n| 1 | 2 |\n\n"
      "```bash\nif [ -n \"$HOME\" ]; then echo 'home' && ls -la | wc -l; fi # count\n```\n\n";
  std::string out = "# Title\n\n";
  // The 20 copies repeat the same mix of blocks, so the document grows without changing its
  // proportions.
  for (int k = 0; k < 20; ++k) out += section;
  return out;
}

void largeDocumentThroughput(benchmark::State& state) {
  const std::string markdown = largeDocument();
  // The style sheet is passed in directly, so the "auto" choice plays no part here.
  const vantor::markdown::Renderer renderer(vantor::markdown::darkStyleSheet());
  for (auto _ : state) benchmark::DoNotOptimize(renderer.render(markdown));
  // The rate counts bytes of Markdown source read, not of rendered output.
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(markdown.size()));
}
BENCHMARK(largeDocumentThroughput);

}  // namespace
