/*
 * Builds the manual page sections on keys, environment variables and exit statuses, as values for
 * the caller to place. Key names come from the default key maps at each call, so a changed default
 * shows up here, while keys rebound on a running list do not. Bindings become entries, lose the
 * names already in use where a filter is typed, and are merged when their keys are the same. The
 * other two sections are fixed texts.
 */
#include "root/manual.hpp"

#include <algorithm>
#include <string>
#include <utility>

#include <vantor/list/key_binding.hpp>
#include <vantor/list/list_view.hpp>
#include <vantor/list/text_input.hpp>

#include "root/tui/delegate.hpp"
#include "root/tui/tui.hpp"

namespace vantor::root {

namespace {

// A binding as an entry: its key names, and the text its help shows (or
// `text` for a binding that has none).
cli::ManEntry entry(const list::KeyBinding& binding, const std::string& text = {}) {
  // A text passed in wins even over a binding's own help. A binding with no key list gives an
  // entry without tags, which merged() drops.
  return {.tags = binding.keys().value_or(std::vector<std::string>{}),
          .text = text.empty() ? binding.helpDescription : text};
}

// Bindings of the same keys (the full help's "more" and "close help") make
// one entry.
std::vector<cli::ManEntry> merged(std::vector<cli::ManEntry> entries) {
  std::vector<cli::ManEntry> out;
  for (cli::ManEntry& e : entries) {
    // Whole lists of names are compared, order included: {"a", "b"} joins neither {"a"} nor {"b",
    // "a"}. An entry without tags finds no match, since out never holds one, and is left out by
    // the test below.
    const auto same =
        std::find_if(out.begin(), out.end(), [&](const cli::ManEntry& o) { return o.tags == e.tags; });
    if (same != out.end()) {
      same->text += " / " + e.text;
    } else if (!e.tags.empty()) {
      out.push_back(std::move(e));
    }
  }
  return out;
}

std::vector<cli::ManSection> keySections() {
  const list::ListKeyMap list = list::defaultListKeyMap();
  const list::PaginatorKeyMap pages = list::defaultListPageKeys();
  const list::HelpKeys help = list::defaultHelpKeys();
  const tui::listKeyMap own = *tui::newListKeyMap();
  const tui::delegateKeyMap rows = *tui::newDelegateKeyMap();
  // The list's interrupt has no help text; it quits like "q".
  const std::string quit = list.quit.helpDescription;

  // This section has no entries, just the notation that the entries after it use. The next two are
  // marked as subsections, and nothing set here ties them to this one but their place in the
  // returned vector.
  cli::ManSection keys{
      .title = "KEYS",
      .text =
          "Keys are named as the program matches them: a character stands for itself, and case matters "
          "(T is Shift+T); other keys go by their names (enter, esc, backspace, tab, up, pgdown, ctrl+c).",
      .entries = {}};
  // Entries keep the order given here, and a merged one stands where the first of its keys stood.
  // The interrupt borrows the text of quit, as its entry would otherwise have none.
  cli::ManSection browsing{.title = "Browsing the list",
                           .text = "With a filter applied, esc clears it instead of quitting.",
                           .entries = merged({entry(list.moveUp),
                                              entry(list.moveDown),
                                              entry(pages.nextPage),
                                              entry(pages.previousPage),
                                              entry(list.jumpToStart),
                                              entry(list.jumpToEnd),
                                              entry(rows.choose),
                                              entry(rows.remove),
                                              entry(own.insertItem),
                                              entry(own.toggleSpinner),
                                              entry(own.toggleTitleBar),
                                              entry(own.toggleStatusBar),
                                              entry(own.togglePagination),
                                              entry(own.toggleHelpMenu),
                                              entry(list.startFilter),
                                              entry(list.removeFilter),
                                              entry(help.openFullHelp),
                                              entry(help.hideFullHelp),
                                              entry(list.quit),
                                              entry(list.interrupt, quit)}),
                           .subsection = true};

  // Typing a filter: the list's own bindings come first, so the editing
  // keys show only the names those leave to the input line.
  std::vector<cli::ManEntry> typing = {entry(list.applyFilter), entry(list.cancelFilter),
                                       entry(list.interrupt, quit)};
  // Looks at typing as it is when called, so what counts as taken depends on what has been put
  // there so far.
  auto taken = [&](const std::string& name) {
    return std::any_of(typing.begin(), typing.end(), [&](const cli::ManEntry& e) {
      return std::find(e.tags.begin(), e.tags.end(), name) != e.tags.end();
    });
  };
  // The table below holds pointers into this map, so the map has to outlive the loop that reads
  // them.
  const list::TextInputKeyMap input = list::defaultTextInputKeyMap();
  // The editing bindings have no help texts of their own.
  const std::pair<const list::KeyBinding*, const char*> editing[] = {
      {&input.characterBackward, "move a character left"},
      {&input.characterForward, "move a character right"},
      {&input.wordBackward, "move a word left"},
      {&input.wordForward, "move a word right"},
      {&input.lineStart, "move to the start"},
      {&input.lineEnd, "move to the end"},
      {&input.deleteCharacterBackward, "delete the character before the cursor"},
      {&input.deleteCharacterForward, "delete the character under the cursor"},
      {&input.deleteWordBackward, "delete the word before the cursor"},
      {&input.deleteWordForward, "delete the word after the cursor"},
      {&input.deleteBeforeCursor, "delete to the start"},
      {&input.deleteAfterCursor, "delete to the end"},
      {&input.paste, "paste the clipboard (the first 64 characters that fit)"},
  };
  // Kept apart from typing until the loop is done: were each entry added at once, taken() would
  // see it too, and a name shared by two editing bindings would be struck from the second.
  std::vector<cli::ManEntry> edits;
  for (const auto& [binding, text] : editing) {
    cli::ManEntry e = entry(*binding, text);
    // If a binding has the names "x" and "y" and one of the list's three bindings has "x", just
    // "y" is left. With both taken, the entry stays here without tags until merged() drops it.
    std::erase_if(e.tags, taken);
    edits.push_back(std::move(e));
  }
  typing.insert(typing.end(), edits.begin(), edits.end());
  // Merging has to follow the striking of names: it drops the entries left empty and joins editing
  // bindings whose remaining names are the same.
  cli::ManSection filtering{.title = "Typing a filter",
                            .text =
                                "Every other key types its characters; the list is matched again as the "
                                "filter changes.",
                            .entries = merged(std::move(typing)),
                            .subsection = true};
  return {std::move(keys), std::move(browsing), std::move(filtering)};
}

// Written by hand, so a change in how a variable is read needs a change here. The seed entry, for
// one, describes startSeed(), which takes the whole string or nothing: "12" seeds with 12, while
// "12x" or a number too large for 64 bits falls back to the clock.
cli::ManSection environment() {
  return {
      .title = "ENVIRONMENT",
      .text = {},
      .entries =
          {
              {.tags = {"NO_COLOR"}, .text = "When not empty: no colour."},
              {.tags = {"CLICOLOR"}, .text = "0: no colour, unless CLICOLOR_FORCE asks for it."},
              {.tags = {"CLICOLOR_FORCE"},
               .text =
                   "Set to anything but 0: colour (16 colours at least) even when standard output is not a "
                   "terminal, unless NO_COLOR is set."},
              {.tags = {"CI"},
               .text =
                   "When not empty: no colour, and the terminal is not asked for its background (taken as "
                   "dark)."},
              {.tags = {"COLORTERM"}, .text = "truecolor or 24bit: true colour; yes or true: 256 colours."},
              {.tags = {"TERM"},
               .text =
                   "xterm-kitty: true colour; linux: 16 colours; a name holding 256color: 256 colours; one "
                   "holding color or ansi: 16 colours. A name beginning with screen or tmux: the terminal is "
                   "not "
                   "asked for its background; one beginning with screen takes true colour down to 256 "
                   "colours "
                   "unless TERM_PROGRAM is tmux."},
              {.tags = {"TERM_PROGRAM"}, .text = "tmux: true colour under a TERM beginning with screen."},
              {.tags = {"COLORFGBG"},
               .text =
                   "The background colour (the palette entry in its last ;-separated field) when the "
                   "terminal "
                   "does not answer the colour query; it decides between the light and the dark colours."},
              {.tags = {"LC_ALL", "LC_CTYPE", "LANG"},
               .text =
                   "The first one set decides, unless VANTOR_EAST_ASIAN_WIDTH does, whether characters of "
                   "ambiguous East Asian width take two cells (an East Asian locale) or one."},
              {.tags = {"VANTOR_EAST_ASIAN_WIDTH"},
               .text =
                   "1: characters of ambiguous East Asian width take two cells; any other value that is not "
                   "empty: one."},
              {.tags = {"VANTOR_SEED"},
               .text =
                   "A decimal number: the random items are drawn from this seed instead of the clock, so a "
                   "run's items are known in advance."},
              {.tags = {"BASH_COMP_DEBUG_FILE"},
               .text = "A file that completion requests append their messages to (created when missing)."},
          },
      .subsection = false};
}

// The statuses are literals here and where the process ends: runGroceries() exits with 1 after
// reporting "Error running program:", and exitWithLoggedError() exits with 2 when a help text
// cannot be rendered, which happens while NewRootCmd() builds the command, before it can run.
cli::ManSection exitStatus() {
  return {
      .title = "EXIT STATUS",
      .text = {},
      .entries = {{.tags = {"0"},
                   .text = "The list was quit (q, esc, ctrl+c, an interrupt or a termination signal), the "
                           "help was shown, or a completion request was answered."},
                  {.tags = {"1"},
                   .text = "A command-line error (with the error and the usage on standard error), or the "
                           "list could not run (\"Error running program:\" and the reason)."},
                  {.tags = {"2"},
                   .text = "The help texts could not be rendered (the reason on standard error)."}},
      .subsection = false};
}

}  // namespace

// Gives five sections: KEYS, its two subsections, then the two added here. New top-level sections
// belong after the key sections as a group, since one put between KEYS and its subsections would
// part them.
std::vector<cli::ManSection> manualSections() {
  std::vector<cli::ManSection> sections = keySections();
  sections.push_back(environment());
  sections.push_back(exitStatus());
  return sections;
}

}  // namespace vantor::root
