// The two help texts, byte for byte and cell by cell, with both style
// sheets; the "auto" choice; and the renderer's errors.

#include <gtest/gtest.h>

#include <array>
#include <functional>
#include <string>
#include <string_view>
#include <thread>
#include <utility>

#include <vantor/markdown/renderer.hpp>
#include <vantor/text/text.hpp>

#include "cells.hpp"
#include "visible.hpp"

namespace vantor::markdown {
namespace {

using testing_support::Cell;
using testing_support::interpret;
using testing_support::Row;
using testing_support::rowText;
using testing_support::rowWidth;

constexpr std::string_view kLongMD = "# Vantor\n\nTest";
constexpr std::string_view kExampleMD = "```bash\nvantor\n```";
// One SGR sequence for the whole heading style: foreground 228, background 63, then bold. It is
// repeated for the prefix, the text and the suffix, since each is a run with its own reset.
constexpr std::string_view kHeading = "\x1b[38;5;228;48;5;63;1m";

std::string show(std::string_view bytes) { return test_support::visible(bytes, {.breakAfterNewline = true}); }

// `count` padding cells, each a styled run of one space.
std::string pads(int count, std::string_view colour) {
  std::string out;
  for (int k = 0; k < count; ++k) {
    out += "\x1b[38;5;" + std::string(colour) + "m \x1b[0m";
  }
  return out;
}

// The bytes for kLongMD in document colour `doc`. Framed lines are 78 columns: 2 plain margin
// cells and 76 filled ones. The heading uses 1 + 6 + 1 = 8 of the 76, so 68 pads follow; "Test"
// uses 4, so 72 follow.
std::string expectedLong(std::string_view doc) {
  // Opened once before the heading's pads with no reset of its own: the pads use the same colour,
  // so the layout sees no need to close it first, and the first pad's reset ends it.
  const std::string fg = "\x1b[38;5;" + std::string(doc) + "m";
  return "\n"
         "  " +
         std::string(kHeading) + " \x1b[0m" + std::string(kHeading) + "Vantor\x1b[0m" +
         std::string(kHeading) + " \x1b[0m" + fg + pads(68, doc) +
         "\n" +                         // the heading's line break in the document colour
         "  " + pads(76, doc) + "\n" +  // between heading and paragraph
         "  " + fg + "Test\x1b[0m" + pads(72, doc) + "\n" + "\n";
}

// The bytes for kExampleMD. On the code line, 2 margin cells, 2 code margin cells in the document
// colour, 6 letters and 68 pads again make 78. The text's last line break lies inside the styled
// run, which leaves the reset alone on the next line.
std::string expectedExample(std::string_view doc, std::string_view code) {
  return "\n"
         "  " +
         pads(76, doc) + "\n" +  // before the code
         "  " + pads(2, doc) + "\x1b[38;5;" + std::string(code) + "mvantor\x1b[0m" + pads(68, doc) + "\n" +
         "\x1b[0m\n";  // the token's reset, after its line break
}

// Leaving `ask` out gives an empty std::function, which stands for a background nobody can tell;
// "auto" then takes the dark sheet.
RendererOptions options(std::string style, std::function<bool()> ask = {}) {
  RendererOptions o;
  o.style = std::move(style);
  o.backgroundIsDark = std::move(ask);
  return o;
}

RenderResult renderWith(std::string_view style, std::string_view markdown) {
  const NewRendererResult made = Renderer::create(options(std::string(style)));
  EXPECT_TRUE(made.renderer.has_value()) << made.error;
  return made.renderer->render(markdown);
}

// One sheet and the colours expected from it. `document` and `code` are palette numbers kept as
// text, because they are spliced into the 38;5; sequences and compared with the cells' colour
// strings.
struct SheetCase {
  const char* name;
  bool dark;
  const char* document;
  const char* code;
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of
// SheetCase.
void PrintTo(const SheetCase& c, std::ostream* os) { *os << c.name; }

class HelpTextTest : public ::testing::TestWithParam<SheetCase> {
 protected:
  // Made through "auto", as the program makes it.
  static RenderResult render(std::string_view markdown) {
    // Copied out and captured by value, so the callback holds no reference to this function's
    // locals.
    const bool dark = GetParam().dark;
    const NewRendererResult made = Renderer::create(options("auto", [dark] { return dark; }));
    EXPECT_TRUE(made.renderer.has_value()) << made.error;
    return made.renderer->render(markdown);
  }
};

TEST_P(HelpTextTest, LongDescriptionBytes) {
  const RenderResult r = render(kLongMD);
  // Stops here on an error, so a failed render reports its message instead of a long byte
  // difference.
  ASSERT_EQ(r.error, "");
  EXPECT_EQ(show(r.text), show(expectedLong(GetParam().document)));
}

TEST_P(HelpTextTest, ExampleBytes) {
  const RenderResult r = render(kExampleMD);
  ASSERT_EQ(r.error, "");
  EXPECT_EQ(show(r.text), show(expectedExample(GetParam().document, GetParam().code)));
}

// What each cell shows, independent of where the resets stand.
TEST_P(HelpTextTest, LongDescriptionCells) {
  const std::string doc = GetParam().document;
  const auto screen = interpret(render(kLongMD).text);
  // Five line breaks make six rows: the document's leading empty line, heading, empty line,
  // paragraph, another empty line, and the empty row after the last break.
  ASSERT_EQ(screen.rows.size(), 6U);
  EXPECT_TRUE(screen.unknownSequences.empty());
  EXPECT_FALSE(screen.attributesLeftOn);
  EXPECT_TRUE(screen.rows[0].empty());
  EXPECT_TRUE(screen.rows[4].empty());
  EXPECT_TRUE(screen.rows[5].empty());
  // Rows 1 to 3 are the framed ones. Their two margin cells must have no colour at all, unlike the
  // pads on the right.
  for (int r = 1; r <= 3; ++r) {
    const Row& row = screen.rows[static_cast<std::size_t>(r)];
    EXPECT_EQ(rowWidth(row), 78) << "row " << r;
    for (int c = 0; c < 2; ++c) {
      EXPECT_EQ(row[static_cast<std::size_t>(c)], (Cell{" ", 1, "", ""})) << "margin cell of row " << r;
    }
  }
  const Row& heading = screen.rows[1];
  // Two margin cells, the heading's own prefix space, the six letters and the suffix space: 2 + 1
  // + 6 + 1 = 10 columns.
  EXPECT_EQ(rowText(heading).substr(0, 10), "   Vantor ");
  // Columns 2 to 9 include the prefix and suffix spaces, so the heading's background must cover
  // those too.
  for (std::size_t c = 2; c < 10; ++c) {
    EXPECT_EQ(heading[c].fg, "228");
    EXPECT_EQ(heading[c].bg, "63");
    EXPECT_TRUE(heading[c].bold);
  }
  for (std::size_t c = 10; c < 78; ++c) {
    EXPECT_EQ(heading[c], (Cell{" ", 1, doc, ""})) << "pad cell " << c;
  }
  for (std::size_t c = 2; c < 78; ++c) {
    EXPECT_EQ(screen.rows[2][c], (Cell{" ", 1, doc, ""})) << "empty line cell " << c;
  }
  const Row& paragraph = screen.rows[3];
  EXPECT_EQ(rowText(paragraph).substr(0, 6), "  Test");
  // Text and pads alike, so this also shows that neither the heading's background nor its bold
  // reaches the paragraph.
  for (std::size_t c = 2; c < 78; ++c) {
    EXPECT_EQ(paragraph[c].fg, doc);
    EXPECT_EQ(paragraph[c].bg, "");
    EXPECT_FALSE(paragraph[c].bold);
  }
}

TEST_P(HelpTextTest, ExampleCells) {
  const std::string doc = GetParam().document;
  const RenderResult r = render(kExampleMD);
  const auto screen = interpret(r.text);
  // Four line breaks make five rows; the fourth holds a reset and no cells.
  ASSERT_EQ(screen.rows.size(), 5U);
  EXPECT_TRUE(screen.unknownSequences.empty());
  EXPECT_FALSE(screen.attributesLeftOn);
  EXPECT_TRUE(screen.rows[0].empty());
  EXPECT_TRUE(screen.rows[3].empty());  // the reset's own line
  EXPECT_TRUE(screen.rows[4].empty());
  EXPECT_EQ(rowWidth(screen.rows[1]), 78);
  EXPECT_EQ(rowWidth(screen.rows[2]), 78);
  const Row& code = screen.rows[2];
  // Column 5: 2 document margin cells and 2 code margin cells before it.
  EXPECT_EQ(rowText(code).find("vantor"), 4U);
  // The document margin is plain, while the code block's margin in columns 2 and 3 is drawn in the
  // document colour, not in the code's.
  EXPECT_EQ(code[0], (Cell{" ", 1, "", ""}));
  EXPECT_EQ(code[2], (Cell{" ", 1, doc, ""}));
  EXPECT_EQ(code[3], (Cell{" ", 1, doc, ""}));
  for (std::size_t c = 4; c < 10; ++c) {
    EXPECT_EQ(code[c].fg, GetParam().code) << "not the code block's own 244/242";
    EXPECT_EQ(code[c].bg, "") << "no background on code";
  }
  for (std::size_t c = 10; c < 78; ++c) {
    EXPECT_EQ(code[c], (Cell{" ", 1, doc, ""}));
  }
  // The example ends with its reset alone between the last two line breaks.
  EXPECT_EQ(r.text.substr(r.text.size() - 6), "\n\x1b[0m\n");
}

TEST_P(HelpTextTest, SameBytesEveryTime) {
  // Each call of render makes a new renderer, so equal bytes also show that nothing carries over
  // from one renderer to the next.
  EXPECT_EQ(render(kLongMD).text, render(kLongMD).text);
  EXPECT_EQ(render(kExampleMD).text, render(kExampleMD).text);
}

// The lambda turns the sheet's name into the test name suffix, so names must be unique and made of
// letters, digits or underscores.
INSTANTIATE_TEST_SUITE_P(Sheets, HelpTextTest,
                         ::testing::Values(SheetCase{"dark", true, "252", "251"},
                                           SheetCase{"light", false, "234", "235"}),
                         [](const auto& param) { return std::string(param.param.name); });

TEST(StyleChoiceTest, AutoAsksOnceAtCreationAndNeverWhileRendering) {
  int asked = 0;
  const NewRendererResult made = Renderer::create(options("auto", [&asked] {
    ++asked;
    return false;
  }));
  // Has to stop the test on failure, because the renderer is dereferenced below.
  ASSERT_TRUE(made.renderer);
  EXPECT_EQ(asked, 1);
  const RenderResult r = made.renderer->render(kLongMD);
  (void)made.renderer->render(kExampleMD);
  EXPECT_EQ(asked, 1);
  // The answer was false, so the light sheet's 234 must appear and not the dark sheet's 252.
  EXPECT_NE(r.text.find("\x1b[38;5;234mTest"), std::string::npos) << show(r.text);
}

TEST(StyleChoiceTest, WithoutAnAnswerTheSheetIsDark) {
  const RenderResult r = renderWith("auto", kLongMD);
  EXPECT_NE(r.text.find("\x1b[38;5;252mTest"), std::string::npos) << show(r.text);
}

TEST(StyleChoiceTest, NamedSheetsNeedNoAnswer) {
  bool asked = false;
  const auto ask = [&asked] {
    asked = true;
    return true;
  };
  // The callback would answer dark, so a light renderer made without calling it shows that the
  // name alone decides.
  EXPECT_TRUE(Renderer::create(options("light", ask)).renderer);
  EXPECT_TRUE(Renderer::create(options("dark", ask)).renderer);
  EXPECT_FALSE(asked);
}

TEST(StyleChoiceTest, UnknownStyleIsAnError) {
  // A name that is neither a sheet nor "auto" gives no renderer, and the error repeats the name as
  // it was given.
  const NewRendererResult made = Renderer::create(options("dracula"));
  EXPECT_FALSE(made.renderer);
  EXPECT_EQ(made.error, "dracula: style not found");
}

TEST(RenderErrorTest, ABrokenFormatIsReportedNotThrown) {
  MarkdownStyleSheet sheet = darkStyleSheet();
  // A format marks the place of the text with "{}", so "{x" breaks it. Bytes count from 1: "<" is
  // byte 1 and "{" is byte 2.
  sheet.code.format = "<{x}>";
  // Constructing from a sheet does not check its formats; a broken one shows up when a render
  // first needs it.
  const Renderer renderer(sheet);
  RenderResult r;
  EXPECT_NO_THROW(r = renderer.render("Some `code` here."));
  EXPECT_EQ(r.error, "format \"<{x}>\": unexpected \"{\" at byte 2");
  // An error leaves no partial text, although "Some " comes before the broken code.
  EXPECT_EQ(r.text, "");
  // The same sheet renders text that does not reach the broken format.
  EXPECT_EQ(renderer.render("No code.").error, "");
}

TEST(RenderErrorTest, EveryFormatIsChecked) {
  struct Case {
    const char* name;
    std::string ElementStyle::*field;
    // Together with `field` this names one string in the sheet through pointers to members, so a
    // single loop can break a different format in each case.
    ElementStyle MarkdownStyleSheet::*element;
    const char* markdown;
  };
  const Case cases[] = {
      {"enumeration", &ElementStyle::format, &MarkdownStyleSheet::enumeration, "1. one\n2. two"},
      {"link", &ElementStyle::format, &MarkdownStyleSheet::link, "[a](http://b)"},
      {"image", &ElementStyle::format, &MarkdownStyleSheet::image, "![a](b.png)"},
      {"image text", &ElementStyle::format, &MarkdownStyleSheet::imageText, "![a](b.png)"},
      {"emphasis", &ElementStyle::format, &MarkdownStyleSheet::emph, "*a*"},
  };
  for (const Case& c : cases) {
    // A fresh sheet for each case, so the one broken format is the only possible source of the
    // error.
    MarkdownStyleSheet sheet = darkStyleSheet();
    (sheet.*c.element).*c.field = "}";
    EXPECT_NE(Renderer(sheet).render(c.markdown).error, "") << c.name;
  }
}

TEST(RenderTest, RenderersOnTwoThreadsShareNothing) {
  // Rendered before the threads start and through the named sheet, so it also ties "dark" to
  // darkStyleSheet().
  const std::string expected = renderWith("dark", kExampleMD).text;
  std::array<std::string, 2> results;
  {
    std::array<std::thread, 2> threads;
    for (std::size_t t = 0; t < threads.size(); ++t) {
      threads[t] = std::thread([&results, t] {
        for (int k = 0; k < 20; ++k) {
          // Each thread writes its own array element, so no lock is needed; the main thread reads
          // them after the joins.
          results[t] = Renderer(darkStyleSheet()).render(kExampleMD).text;
        }
      });
    }
    for (std::thread& thread : threads) {
      // Needed before the array goes out of scope: destroying a std::thread that is still joinable
      // ends the program.
      thread.join();
    }
  }
  EXPECT_EQ(results[0], expected);
  EXPECT_EQ(results[1], expected);
}

TEST(RenderTest, EmptyTextIsTheDocumentsFrame) {
  // With no blocks in between, what is left is the document's block prefix and block suffix, one
  // line break each.
  EXPECT_EQ(renderWith("dark", "").text, "\n\n");
  EXPECT_EQ(renderWith("dark", "\n\n  \n").text, "\n\n");
}

}  // namespace
}  // namespace vantor::markdown
