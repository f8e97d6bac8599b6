#include "root/root.hpp"

#include <array>
#include <charconv>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include <vantor/colour/colour.hpp>
#include <vantor/loop/event_loop.hpp>
#include <vantor/markdown/renderer.hpp>
#include <vantor/style/style.hpp>
#include <vantor/style/terminal_output.hpp>
#include <vantor/term/colour_query.hpp>

#include "root/tui/randomitems.hpp"
#include "root/tui/tui.hpp"

namespace vantor::root {

const std::string_view LongMD = "# Vantor\n\nTest";
const std::string_view ExampleMD = "```bash\nvantor\n```";

std::string loggerLine(std::string_view message, std::chrono::system_clock::time_point when) {
  const std::time_t seconds = std::chrono::system_clock::to_time_t(when);
  std::tm local{};
  (void)localtime_r(&seconds, &local);
  std::array<char, 32> stamp{};
  const std::size_t length = std::strftime(stamp.data(), stamp.size(), "%Y/%m/%d %H:%M:%S ", &local);
  std::string line(stamp.data(), length);
  line += message;
  if (line.empty() || line.back() != '\n') {
    line += '\n';
  }
  return line;
}

void exitWithLoggedError(std::string_view message) {
  const std::string line = loggerLine(message, std::chrono::system_clock::now());
  (void)std::fwrite(line.data(), 1, line.size(), stderr);
  (void)std::fflush(stderr);
  // Start-up, on the main thread, before any other thread exists.
  std::exit(2);  // NOLINT(concurrency-mt-unsafe)
}

namespace {

std::string renderMarkdown(std::string_view markdown, const std::function<bool()>& backgroundIsDark) {
  markdown::RendererOptions options;
  options.style = "auto";
  options.backgroundIsDark = backgroundIsDark;
  const markdown::NewRendererResult made = markdown::Renderer::create(options);
  if (!made.renderer) {
    exitWithLoggedError(made.error);  // only for a style name it does not know; "auto" is known
  }
  markdown::RenderResult rendered = made.renderer->render(markdown);
  if (!rendered.error.empty()) {
    exitWithLoggedError(rendered.error);
  }
  return std::move(rendered.text);
}

}  // namespace

std::string RenderMarkdown(std::string_view markdown) {
  return renderMarkdown(markdown, [] { return term::standardOutputColours().backgroundIsDark(); });
}

std::int64_t startSeed() {
  const std::string seed = colour::systemGetenv("VANTOR_SEED");
  std::int64_t value = 0;
  const auto [end, error] = std::from_chars(seed.data(), seed.data() + seed.size(), value);
  if (!seed.empty() && error == std::errc() && end == seed.data() + seed.size()) return value;
  const auto now = std::chrono::system_clock::now().time_since_epoch();
  return std::chrono::duration_cast<std::chrono::nanoseconds>(now).count();
}

namespace {

std::string runGroceries(cli::Command& /*command*/, const std::vector<std::string>& /*args*/) {
  tui::seedProcessRandom(startSeed());
  // Decided once, before the loop starts: caching the terminal's answers
  // asks once for the foreground and the background, as creating the loop
  // would, so the terminal is asked nothing beyond what the start always asks.
  const style::Output output = style::detectOutput(1);

  loop::EventLoop eventLoop(tui::NewModel(output));
  const loop::RunResult result = eventLoop.run();
  if (!result.error.empty()) {
    const std::string line = "Error running program: " + result.error + "\n";
    // On standard output, where it belongs; where that cannot be written
    // (the very error, on a full device) on standard error, so it is seen.
    if (std::fwrite(line.data(), 1, line.size(), stdout) != line.size() || std::fflush(stdout) != 0) {
      (void)std::fwrite(line.data(), 1, line.size(), stderr);
      (void)std::fflush(stderr);
    }
    // The run action ends the process at once. The loop has cancelled its
    // timers and joined its idle workers; a task still running holds only
    // what it captured, and what it yields goes nowhere.
    std::exit(1);  // NOLINT(concurrency-mt-unsafe)
  }
  return {};
}

}  // namespace

cli::Command NewRootCmd() {
  cli::Command command;
  command.use = "vantor";
  command.shortDescription = "A Vantor";
  // Each rendering asks for the background; the two questions go out
  // together and are answered in one round trip, the same bytes in the same
  // order as asked one after the other.
  const int questions[] = {11, 11};
  const std::vector<colour::Rgb> backgrounds = term::standardOutputColours().colours(questions);
  command.longDescription = renderMarkdown(LongMD, [dark = colour::isDark(backgrounds[0])] { return dark; });
  command.example = renderMarkdown(ExampleMD, [dark = colour::isDark(backgrounds[1])] { return dark; });
  command.run = runGroceries;
  return command;
}

}  // namespace vantor::root
