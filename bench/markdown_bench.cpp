// Rendering the help texts as start-up does (a renderer made per text with
// the "auto" choice, the background answered at once), a larger document for
// throughput, and a document of 1 MB as a viewer would be given, made here.
#include <benchmark/benchmark.h>

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include <vantor/markdown/renderer.hpp>

namespace {

constexpr std::string_view kLongMD = "# Vantor\n\nTest";
constexpr std::string_view kExampleMD = "```bash\nvantor\n```";

// The renderer is built inside the call, so each timed iteration that goes through here pays for
// its construction as well as for the rendering.
std::string renderOnce(std::string_view markdown) {
  vantor::markdown::RendererOptions options;
  options.style = "auto";
  // The callback gives a fixed answer, so the style choice does not depend on the terminal the
  // benchmark runs in.
  options.backgroundIsDark = [] { return true; };
  const vantor::markdown::NewRendererResult made = vantor::markdown::Renderer::create(options);
  return made.renderer->render(markdown).text;
}

// One iteration renders both texts, each with a renderer of its own; the two benchmarks below time
// them separately.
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

// One section holding several kinds of block, repeated 20 times under a single title, so the
// parser meets the same mix at a steady rate.
std::string largeDocument() {
  std::string section =
      "## Section\n\nSome *emphasis*, **strong** and `code` in a paragraph long enough to be wrapped at "
      "least "
      "once by the layout, with a [link](https://example.com) too.\n\n"
      "- one\n- two\n  - nested\n\n> quoted text\n\n"
      "| a | b |\n|---|---|\n| 1 | 2 |\n\n"
      "```bash\nif [ -n \"$HOME\" ]; then echo 'home' && ls -la | wc -l; fi # count\n```\n\n";
  std::string out = "# Title\n\n";
  for (int k = 0; k < 20; ++k) out += section;
  return out;
}

void largeDocumentThroughput(benchmark::State& state) {
  const std::string markdown = largeDocument();
  // Built once outside the timed loop, unlike in renderOnce, so only rendering is measured.
  const vantor::markdown::Renderer renderer(vantor::markdown::darkStyleSheet());
  for (auto _ : state) benchmark::DoNotOptimize(renderer.render(markdown));
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(markdown.size()));
}
BENCHMARK(largeDocumentThroughput);

// A document of about `size` bytes, the same every run: chapters of sections,
// each of paragraphs with emphasis, strong text, links and inline code, lists
// (nested, numbered, tasks), tables, code blocks, quotes and rules, in
// proportions that change from section to section.
class DocumentMaker {
 public:
  // The size is checked between sections, not inside them, so the last section is finished and the
  // result usually runs somewhat past `size`. The text is moved out at the end while state_ keeps
  // its place, so use a fresh maker for each document.
  std::string make(std::size_t size) {
    for (int chapter = 1; out_.size() < size; ++chapter) {
      out_ += "# Chapter " + std::to_string(chapter) + ": " + words(3) + "\n\n";
      paragraph();
      for (int section = 1; section <= 12 && out_.size() < size; ++section) {
        out_ += "## " + std::to_string(chapter) + "." + std::to_string(section) + " " + words(2 + pick(4)) +
                "\n\n";
        // The number of parts, 3 to 6, is drawn once in the initialiser; drawing it in the
        // condition would change the limit on every pass.
        for (unsigned part = 0, parts = 3 + pick(4); part < parts; ++part) {
          block();
        }
      }
    }
    return std::move(out_);
  }

 private:
  // A fixed sequence of numbers (a linear congruential generator).
  unsigned pick(unsigned below) {
    // The unsigned product wraps modulo 2^64, which is well defined. The shift keeps the top 31
    // bits, since the low bits of such a generator repeat after short periods. The result lies in
    // 0 to below - 1, so `below` must not be 0. Every draw advances state_, so adding or removing
    // one anywhere changes the rest of the document.
    state_ = state_ * 6364136223846793005ULL + 1442695040888963407ULL;
    return static_cast<unsigned>(state_ >> 33U) % below;
  }

  std::string words(unsigned count) {
    static constexpr std::array<std::string_view, 32> kWords = {
        "render", "terminal", "list",    "filter",  "item",     "grocery", "kit",    "frame",
        "width",  "column",   "style",   "border",  "colour",   "screen",  "line",   "cell",
        "the",    "a",        "of",      "and",     "to",       "with",    "is",     "in",
        "quick",  "markdown", "program", "picture", "keyboard", "cursor",  "window", "update"};
    std::string out;
    for (unsigned k = 0; k < count; ++k) {
      if (k > 0) {
        out += ' ';
      }
      out += kWords[pick(kWords.size())];
    }
    return out;
  }

  // A sentence with something inline in it most of the time.
  std::string sentence() {
    std::string out = words(3 + pick(6));
    // Relies on a non-empty string that starts with a lowercase ASCII letter: at least three words
    // are asked for, and kWords holds nothing else. For example 'r' (114) becomes 114 - 97 + 65 =
    // 82, 'R'.
    out[0] = static_cast<char>(out[0] - 'a' + 'A');
    // Values 5 and 6 fall to the default, so about two sentences in seven stay plain.
    switch (pick(7)) {
      case 0:
        out += " *" + words(1 + pick(2)) + "*";
        break;
      case 1:
        out += " **" + words(1 + pick(2)) + "**";
        break;
      case 2:
        out += " `" + words(1) + "()`";
        break;
      case 3:
        out += " [" + words(2) + "](https://example.com/" + words(1) + "/" + std::to_string(pick(1000)) + ")";
        break;
      case 4:
        out += " ~~" + words(1) + "~~ and https://example.org/" + words(1);
        break;
      default:
        break;
    }
    return out + " " + words(2 + pick(8)) + ".";
  }

  void paragraph() {
    for (unsigned k = 0, n = 1 + pick(6); k < n; ++k) {
      out_ += sentence();
      // A single newline, about one time in four, breaks the line inside the paragraph; the blank
      // line after the last sentence ends it.
      out_ += k + 1 < n ? (pick(4) == 0 ? "\n" : " ") : "\n\n";
    }
  }

  void list() {
    const unsigned kind = pick(3);  // bullets, numbers, tasks
    for (unsigned k = 0, n = 2 + pick(5); k < n; ++k) {
      out_ += kind == 1 ? std::to_string(k + 1) + ". " : "- ";
      if (kind == 2) {
        out_ += pick(2) == 0 ? "[ ] " : "[x] ";
      }
      out_ += sentence() + "\n";
      // Three spaces are enough to nest under both markers: "- " needs two and "1. " three. Lists
      // have at most six items, so the numbers keep to one digit.
      if (pick(4) == 0) {
        for (unsigned m = 0, nested = 1 + pick(3); m < nested; ++m) {
          out_ += "   - " + words(2 + pick(5)) + "\n";
        }
      }
    }
    out_ += "\n";
  }

  void table() {
    const unsigned columns = 2 + pick(3);
    static constexpr std::array<std::string_view, 3> kRules = {"---", ":---:", "---:"};
    std::string head = "|";
    std::string rule = "|";
    // Header and rule grow in the same loop because a table is only recognised when their cell
    // counts match.
    for (unsigned c = 0; c < columns; ++c) {
      head += " " + words(1) + " |";
      rule += " " + std::string(kRules[pick(3)]) + " |";
    }
    out_ += head + "\n" + rule + "\n";
    for (unsigned r = 0, rows = 2 + pick(5); r < rows; ++r) {
      out_ += "|";
      for (unsigned c = 0; c < columns; ++c) {
        out_ += " " + (c == 0 ? "`" + words(1) + "`" : words(1 + pick(2))) + " |";
      }
      out_ += "\n";
    }
    out_ += "\n";
  }

  void code() {
    if (pick(2) == 0) {
      out_ += "```bash\n";
      for (unsigned k = 0, n = 2 + pick(6); k < n; ++k) {
        out_ += pick(3) == 0
                    ? "# " + words(4) + "\n"
                    : "vantor --" + words(1) + " \"$HOME/" + words(1) + "\" | grep -c '" + words(1) + "'\n";
      }
    } else {
      out_ += "```\n";
      for (unsigned k = 0, n = 2 + pick(6); k < n; ++k) {
        out_ += std::string(2 * static_cast<std::size_t>(pick(3)), ' ') + words(2 + pick(4)) + " = " +
                std::to_string(pick(100000)) + "\n";
      }
    }
    // Closes the fence opened by either branch.
    out_ += "```\n\n";
  }

  void quote() { out_ += "> " + sentence() + "\n> " + sentence() + "\n\n"; }

  void block() {
    // Weights out of 12: paragraph 5, list 2, table 1, code 2, quote 1, subheading with paragraph
    // 1. A draw of 7, for instance, gives a table.
    const unsigned what = pick(12);
    if (what < 5) {
      paragraph();
    } else if (what < 7) {
      list();
    } else if (what < 8) {
      table();
    } else if (what < 10) {
      code();
    } else if (what < 11) {
      quote();
    } else {
      out_ += "### " + words(3) + "\n\n";
      paragraph();
      // paragraph() has just ended with a blank line; directly under text, "---" would turn that
      // text into a heading instead of drawing a rule.
      if (pick(3) == 0) {
        out_ += "---\n\n";
      }
    }
  }

  // The fixed seed makes the document repeatable; changing it changes what is measured.
  std::uint64_t state_ = 20260101;
  std::string out_;
};

// A viewer's document: 1 MB rendered whole, as the program's renderer does.
void viewerDocument1MB(benchmark::State& state) {
  const std::string markdown = DocumentMaker().make(1'000'000);
  const vantor::markdown::Renderer renderer(vantor::markdown::darkStyleSheet());
  for (auto _ : state) benchmark::DoNotOptimize(renderer.render(markdown));
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(markdown.size()));
  // Reports the real length, as make() can overshoot the million bytes asked for.
  state.counters["bytes"] = static_cast<double>(markdown.size());
}
BENCHMARK(viewerDocument1MB)->Unit(benchmark::kMillisecond);

}  // namespace
