// The styling layer on its own, no event loop: borders, padding and
// alignment, the same colours in each colour profile, and colours that
// adapt to a light or a dark background. It draws once on standard output,
// on the output found for it, and exits.
//
//   build/release/examples/vantor_example_styles
//   NO_COLOR=1 build/release/examples/vantor_example_styles    # the none profile
//
// A style is a value: every setter returns a changed copy, so styles are
// built from one another and shared freely.

#include <cstdio>
#include <string>
#include <vector>

#include <vantor/colour/colour.hpp>
#include <vantor/style/style.hpp>
#include <vantor/style/terminal_output.hpp>

namespace {

using namespace vantor;

// Borders are glyphs; normalBorder() is the kit's, the others are a
// program's own.
style::Border rounded() {
  style::Border b = style::normalBorder();
  b.topLeft = "\u256d";
  b.topRight = "\u256e";
  b.bottomLeft = "\u2570";
  b.bottomRight = "\u256f";
  return b;
}
style::Border thick() {
  return {.top = "\u2501",
          .bottom = "\u2501",
          .left = "\u2503",
          .right = "\u2503",
          .topLeft = "\u250f",
          .topRight = "\u2513",
          .bottomRight = "\u251b",
          .bottomLeft = "\u2517"};
}
style::Border dual() {
  return {.top = "\u2550",
          .bottom = "\u2550",
          .left = "\u2551",
          .right = "\u2551",
          .topLeft = "\u2554",
          .topRight = "\u2557",
          .bottomRight = "\u255d",
          .bottomLeft = "\u255a"};
}

const char* profileName(colour::Profile profile) {
  switch (profile) {
    case colour::Profile::trueColour:
      return "true colour";
    case colour::Profile::ansi256:
      return "256 colours";
    case colour::Profile::ansi16:
      return "16 colours";
    case colour::Profile::none:
      break;
  }
  return "no colour";
}

std::string borders(const style::Output& output) {
  const style::Style box =
      style::Style().padding({0, 1}).width(10).alignHorizontal(style::centre).borderForeground("#7571F9");
  std::vector<text::Block> boxes;
  for (const auto& [name, glyphs] :
       std::vector<std::pair<const char*, style::Border>>{{"normal", style::normalBorder()},
                                                          {"rounded", rounded()},
                                                          {"thick", thick()},
                                                          {"double", dual()}}) {
    boxes.push_back(box.border(glyphs).render(output, text::Block(name)));
    boxes.emplace_back(" ");
  }
  return style::joinSideBySide(style::top, boxes).text();
}

// Each swatch names its colour, so the none profile still says something.
std::string swatches(const style::Output& output) {
  std::string out;
  for (const char* hex : {"#FF5F87", "#FFAF00", "#5FD787", "#5F87FF"}) {
    out += style::Style().background(hex).foreground("#1A1A1A").padding({0, 1}).render(output, hex) + " ";
  }
  return out;
}

}  // namespace

int main() {
  // What this terminal draws on: asked once, as a program does at start.
  const style::Output here = style::detectOutput(1);
  const style::Style heading = style::Style().bold(true).underline(true);
  std::string page = heading.render(here, "Borders") + "\n" + borders(here) + "\n\n";

  page += heading.render(here, "One set of colours in each profile") + "\n";
  for (const colour::Profile profile : {colour::Profile::trueColour, colour::Profile::ansi256,
                                        colour::Profile::ansi16, colour::Profile::none}) {
    const style::Output output{.profile = profile, .darkBackground = here.darkBackground};
    page += style::Style().width(13).render(output, profileName(profile)) + swatches(output) + "\n";
  }

  // A pair holds a colour for each background; the output picks one.
  const style::Style adaptive =
      style::Style()
          .foreground(style::ColourPair{.light = "#5A56E0", .dark = "#EE6FF8"})
          .border(rounded())
          .borderForeground(style::ColourPair{.light = "#5A56E0", .dark = "#EE6FF8"})
          .padding({0, 1});
  page += "\n" + heading.render(here, "Adaptive colours") + "\n";
  std::vector<text::Block> both;
  for (const bool dark : {true, false}) {
    const style::Output output{.profile = here.profile, .darkBackground = dark};
    both.push_back(
        adaptive.render(output, text::Block(dark ? "on a dark background" : "on a light background")));
    both.emplace_back(" ");
  }
  page += style::joinSideBySide(style::top, both).text() + "\n\n";
  page += std::string("This terminal: ") + profileName(here.profile) + ", " +
          (here.darkBackground ? "dark" : "light") + " background\n";
  return std::fputs(page.c_str(), stdout) < 0 ? 1 : 0;
}
