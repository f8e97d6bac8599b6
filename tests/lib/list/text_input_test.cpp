/*
 * Checks how a TextInput edits, limits, pastes, scrolls, draws and blinks by feeding it messages
 * and reading its state back. Text and cursor are written as one string with a bar: marked() turns
 * it into an input, press() makes the keys for update(), and marks() writes the result in the same
 * form. What update() returns is an effect; runEffect() carries it out and gives back its
 * messages, which the test feeds in again by hand. Pastes and blink ticks are matched by id, ticks
 * by sequence number too, so the order of the calls is part of what is tested.
 */
#include <vantor/list/text_input.hpp>

#include <gtest/gtest.h>

#include <vantor/loop/key.hpp>
#include <vantor/text/text.hpp>

#include "list_test_support.hpp"

namespace vantor::list {
namespace {

using namespace std::chrono_literals;
using testing::runEffect;
using testing::visible;

// The two delete names are built here with empty characters and the alt flag taken from the name;
// other names go to testing::key. With no characters in the event, a delete that missed its
// binding would insert nothing.
loop::KeyEvent press(const std::string& name) {
  if (name == "delete" || name == "alt+delete") {
    return {.kind = loop::KeyKind::deleteKey, .characters = "", .alt = name == "alt+delete"};
  }
  return testing::key(name);
}

// Ambiguous-width characters as one cell, whatever the locale.
class NarrowAmbiguous {
 public:
  // The old setting is read in the initialiser list, before the body changes it. The destructor
  // puts it back however the test ends, also when a failed ASSERT returns early, so later tests
  // measure as before.
  NarrowAmbiguous() : saved_(text::eastAsianWidth()) { text::setEastAsianWidth(false); }
  ~NarrowAmbiguous() { text::setEastAsianWidth(saved_); }
  // A copy would restore the setting a second time, at the end of its own scope.
  NarrowAmbiguous(const NarrowAmbiguous&) = delete;
  NarrowAmbiguous& operator=(const NarrowAmbiguous&) = delete;

 private:
  bool saved_;
};

// "foo b|ar": the text "foo bar" with the cursor before "a".
TextInput marked(const std::string& text, TextInputOptions options = {}) {
  // The text must hold a bar. Without one, npos + 1 wraps to 0 and both substr calls take
  // everything, so "foo" would become "foofoo". The first bar is the mark; a later one stays in
  // the text.
  const auto bar = text.find('|');
  TextInput input(std::move(options));
  input.setValue(text.substr(0, bar) + text.substr(bar + 1));
  // The cursor counts code points, not bytes: in "Weiß|wurst" five bytes stand before the bar, but
  // the cursor is 4. The decoded result is dereferenced unchecked, so that part must be valid
  // UTF-8. It comes after setValue, when the text it points into is there.
  input.setCursor(text::decodeUtf8(text.substr(0, bar))->size());
  return input;
}
// The inverse of marked(): the bar goes in at the cursor's code point, then the whole is encoded.
// A cursor equal to the size is fine and gives "abc|"; a larger one would make insert throw.
// Comparing this one string checks text and cursor together.
std::string marks(const TextInput& input) {
  std::u32string s = input.characters();
  s.insert(input.cursor(), 1, U'|');
  return text::encodeUtf8(s);
}

// Plain bytes: layout without escapes; and attributes without colour.
const style::Output plain{.profile = colour::Profile::none, .darkBackground = true};
// The dark background decides which half of a style::ColourPair is drawn, so the expected bytes in
// BytesInColour depend on it.
const style::Output trueColour{.profile = colour::Profile::trueColour, .darkBackground = true};

// The keys are pressed in order on one input; both texts carry the cursor as a bar, as marked()
// reads it and marks() writes it.
struct EditCase {
  std::string keys;  // one key name, or several separated by ","
  std::string before;
  std::string after;
};

// Splits at commas and gives at least one name, an empty one for an empty string. For
// "alt+b,alt+b" the comma is at 5, so the second name starts at 6. The comma key itself cannot be
// named this way.
std::vector<std::string> keyList(const std::string& keys) {
  std::vector<std::string> out;
  std::size_t start = 0;
  for (;;) {
    const auto comma = keys.find(',', start);
    out.push_back(keys.substr(start, comma == std::string::npos ? std::string::npos : comma - start));
    if (comma == std::string::npos) return out;
    start = comma + 1;
  }
}

// No-break space, ideographic space and em space are blanks as much as " ".
const std::string kNbsp = "\u00A0";
const std::string kIdeographic = "\u3000";
const std::string kEm = "\u2003";

// Must stay below the three blanks above: objects at namespace scope in one file are initialised
// in the order they are defined, and the rows join those strings while the table is built. To read
// a row: ctrl+w on "foo bar  |" removes the two blanks, then "bar", and stops at the blank before
// it, leaving "foo |".
const std::vector<EditCase> editCases = {
    // delete a word backward: blanks, then the word; the blank before it stays
    {"alt+backspace", "foo bar|", "foo |"},
    {"ctrl+w", "foo bar  |", "foo |"},
    {"ctrl+w", "foo" + kNbsp + "bar|", "foo" + kNbsp + "|"},
    {"ctrl+w", "  foo|", "  |"},
    {"ctrl+w", "foo|", "|"},
    {"ctrl+w", "foo" + kIdeographic + kEm + "|bar", "|bar"},
    {"ctrl+w", "fo|o bar", "|o bar"},
    {"ctrl+w", "|foo", "|foo"},
    {"ctrl+w", kIdeographic + " |x", "|x"},
    // one character backward
    {"backspace", "ab|c", "a|c"},
    {"ctrl+h", "Wei\u00DF|wurst", "Wei|wurst"},
    {"backspace", "|abc", "|abc"},
    // move a word backward
    {"alt+left", "foo bar|", "foo |bar"},
    {"alt+b", "foo bar  |", "foo |bar  "},
    {"alt+b", "foo" + kEm + kNbsp + "|bar", "|foo" + kEm + kNbsp + "bar"},
    {"alt+b", "foo|", "|foo"},
    {"alt+b", "|foo", "|foo"},
    {"alt+b,alt+b", "a b c|", "a |b c"},
    // one character backward and forward, not past either end
    {"left", "ab|c", "a|bc"},
    {"ctrl+b", "|abc", "|abc"},
    {"right", "a|bc", "ab|c"},
    {"ctrl+f", "abc|", "abc|"},
    // move a word forward
    {"alt+right", "|foo bar", "foo| bar"},
    {"alt+f", "foo| bar", "foo bar|"},
    {"alt+f", "foo|" + kNbsp + kIdeographic + "bar baz", "foo" + kNbsp + kIdeographic + "bar| baz"},
    {"alt+f", "foo " + kIdeographic + "|", "foo " + kIdeographic + "|"},
    {"alt+f", "fo|o", "foo|"},
    // start and end
    {"home", "ab|c", "|abc"},
    {"ctrl+a", "|abc", "|abc"},
    {"end", "a|bc", "abc|"},
    {"ctrl+e", "abc|", "abc|"},
    // one character forward
    {"delete", "a|bc", "a|c"},
    {"ctrl+d", "abc|", "abc|"},
    {"ctrl+d", "|\u65E5\u672C", "|\u672C"},
    // to the end, from the start
    {"ctrl+k", "ab|cd", "ab|"},
    {"ctrl+k", "abcd|", "abcd|"},
    {"ctrl+u", "ab|cd", "|cd"},
    {"ctrl+u", "|abcd", "|abcd"},
    // delete a word forward: the character under the cursor, blanks, the word
    {"alt+delete", "|foo bar", "| bar"},
    {"alt+d", "foo| bar", "foo|"},
    {"alt+d", "f|oo bar", "f| bar"},
    {"alt+d", "foo|" + kNbsp + kIdeographic + " bar baz", "foo| baz"},
    {"alt+d", "foo|" + kEm, "foo|"},
    {"alt+d", "foo bar|", "foo bar|"},
    // anything else inserts its characters; special keys carry none
    {"b", "a|c", "ab|c"},
    {" ", "a|c", "a |c"},
    {"\u00DF", "|", "\u00DF|"},
    {"alt+x", "a|", "ax|"},
    {"up,down,enter,tab,esc,shift+tab,ctrl+c,pgup", "a|b", "a|b"},
};

TEST(TextInputEditing, EveryRowOfTheTable) {
  for (const auto& c : editCases) {
    SCOPED_TRACE(c.keys + " on \"" + c.before + "\"");
    // A new input for each row, so no row depends on what an earlier one left behind.
    TextInput input = marked(c.before);
    for (const auto& name : keyList(c.keys)) (void)input.update(press(name));
    EXPECT_EQ(marks(input), c.after);
  }
}

TEST(TextInputEditing, BoundKeysCanBeSwitchedOff) {
  TextInput input = marked("ab|");
  // One binding serves both backspace and ctrl+h, so switching it off must silence the two keys.
  input.keys().deleteCharacterBackward.setEnabled(false);
  (void)input.update(press("backspace"));
  EXPECT_EQ(marks(input), "ab|");
  (void)input.update(press("ctrl+h"));
  EXPECT_EQ(marks(input), "ab|") << "a switched-off binding is no character to insert either";
}

TEST(TextInputEditing, WithoutFocusNothingChanges) {
  // The names cover inserting, deleting, moving and clearing to the start. The paste that follows
  // has id 0, which a focused input accepts, so the missing focus alone keeps it out.
  TextInput input = marked("ab|", {.focused = false});
  for (const char* name : {"x", "backspace", "home", "ctrl+u"}) (void)input.update(press(name));
  (void)input.update(PasteResult{.id = 0, .text = "pasted"});
  EXPECT_EQ(marks(input), "ab|");
}

struct SanitiseCase {
  const char* what;
  // A std::string and not a pointer, so that a row can contain a NUL. The row of control bytes is
  // built with length 6 (x, four controls, y); read as a C string it would end after the x.
  std::string input;
  std::u32string expected;
};

TEST(TextInputSanitising, DropsWhatCannotBeShown) {
  // Blanks are not merged: the CR and LF that end the first row give two. Of an escape sequence
  // just the control bytes go, so its printable rest, such as "[31m", stays as ordinary text.
  const std::vector<SanitiseCase> cases = {
      {"CR, LF and tab: one blank each", "a\rb\nc\td\r\n", U"a b c d  "},
      {"an escape sequence loses its ESC", "\x1b[31mred\x1b]0;t\x07", U"[31mred]0;t"},
      {"C0 controls and DEL", std::string("x\0\x01\x1f\x7fy", 6), U"xy"},
      {"C1 controls, but not the no-break space after them", "\u0080\u009B\u009F\u00A0", U"\u00A0"},
      {"U+FFFD, and bytes that are not UTF-8", "a\uFFFD\xff\xfe\xc3", U"a"},
      {"letters, wide and combining characters stay", "Wei\u00DF \u65E5e\u0301", U"Wei\u00DF \u65E5e\u0301"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(sanitizeInput(c.input), c.expected);
  }
  // The literal is split because a hex escape takes in all hex digits that follow, and b, c and d
  // are such digits. With a bound of 2 the ESC is dropped without being counted, so "a" and "b"
  // are kept; counting what is read would leave "a" alone.
  EXPECT_EQ(sanitizeInput("a\x1b"
                          "bcd",
                          2),
            U"ab")
      << "the bound counts what is kept";
}

TEST(TextInputLimit, TypingStopsAtTheLimit) {
  TextInput input;  // 64 characters
  // The letters wrap round after z, so the 64 keys all insert plain letters.
  for (int i = 0; i < 64; ++i) (void)input.update(press(std::string(1, static_cast<char>('a' + i % 26))));
  ASSERT_EQ(input.characters().size(), 64U);
  const std::string full = input.value();
  const loop::Effect typed = input.update(press("z"));
  EXPECT_EQ(input.value(), full) << "the 65th character is ignored";
  EXPECT_EQ(input.cursor(), 64U);
  EXPECT_FALSE(typed) << "nothing moved, so the blink goes on undisturbed";

  (void)input.update(press("home"));
  (void)input.update(press("\u00DF"));
  EXPECT_EQ(input.value(), full) << "also in the middle";
  (void)input.update(press("backspace"));  // at 0: nothing
  (void)input.update(press("delete"));
  (void)input.update(press("\u00DF"));
  // Delete at the start brought the count to 63, so the second ß fits and takes position 0. Had
  // the backspace before it removed something too, the size would now be 63. The limit counts code
  // points: ß is two bytes but uses one place.
  EXPECT_EQ(input.characters().size(), 64U);
  EXPECT_EQ(input.characters()[0], U'\u00DF');
}

TEST(TextInputLimit, APasteIsCutToTheRoomLeft) {
  TextInput input = marked("ab|cd", {.charLimit = 8});
  (void)input.update(PasteResult{.id = 0,
                                 .text = "1\x1b"
                                         "2\t3456"});
  // The paste becomes "12 3456" and the room of 8 - 4 characters keeps "12 3". Cut before
  // sanitising, the room would go to 1, ESC, 2 and the tab, and just "12 " would arrive.
  EXPECT_EQ(marks(input), "ab12 3|cd") << "sanitised first, then cut to the four characters of room";
  (void)input.update(PasteResult{.id = 0, .text = "more"});
  EXPECT_EQ(marks(input), "ab12 3|cd") << "full: ignored";

  // A limit of 0 means no limit, not a field that takes nothing.
  TextInput unlimited({.charLimit = 0});
  (void)unlimited.update(PasteResult{.id = 0, .text = std::string(500, 'x')});
  EXPECT_EQ(unlimited.characters().size(), 500U);

  input.setCharLimit(3);
  // The cursor stood at 6, behind the new end, and is pulled back to 3 with the cut.
  EXPECT_EQ(marks(input), "ab1|") << "a lower limit cuts the text";
  input.setValue("abcdef");
  EXPECT_EQ(marks(input), "abc|");
}

TEST(TextInputPaste, TheKeyReturnsTheClipboardEffect) {
  // The clipboard function holds a reference to this counter, so the counter is declared before
  // the input and the effect that may call it.
  int reads = 0;
  TextInput input = marked("a|b", {.readClipboard = [&reads]() -> std::optional<std::string> {
                             ++reads;
                             return "x\ty\x1b[2J";
                           }});
  const loop::Effect effect = input.update(press("ctrl+v"));
  EXPECT_EQ(reads, 0) << "read on the effect's task, not in update";
  EXPECT_EQ(marks(input), "a|b");
  const auto messages = runEffect(effect);
  ASSERT_EQ(messages.size(), 1U);
  const auto* result = messages[0].as<PasteResult>();
  ASSERT_NE(result, nullptr);
  EXPECT_EQ(result->id, input.id());
  // The result carries the clipboard text untouched; it is sanitised when update() takes it in.
  EXPECT_EQ(result->text, "x\ty\x1b[2J");
  (void)input.update(messages[0]);
  EXPECT_EQ(marks(input), "ax y[2J|b") << "no escape sequence reaches the text";

  (void)input.update(PasteResult{.id = 0, .text = std::nullopt});
  EXPECT_EQ(marks(input), "ax y[2J|b") << "a failure changes nothing";
  (void)input.update(PasteResult{.id = input.id() + 1, .text = "other"});
  // The id is one higher than this input's own. Its own id and 0 are accepted, any other is
  // ignored.
  EXPECT_EQ(marks(input), "ax y[2J|b") << "another input's paste";
}

// One clipboard command at a time: while a paste runs, the key does
// nothing; once it has run, or was dropped without running (no thread to
// run it on), the key pastes again. Copies of the input share the paste.
TEST(TextInputPaste, OnePasteAtATime) {
  TextInput input = marked("|", {.readClipboard = []() -> std::optional<std::string> { return "p"; }});
  loop::Effect first = input.update(press("ctrl+v"));
  ASSERT_TRUE(first);
  // Copied while the first paste is still out, so the copy can show that the mark of a running
  // paste is shared and not duplicated.
  TextInput copy = input;
  EXPECT_FALSE(input.update(press("ctrl+v"))) << "a second press while the first runs";
  EXPECT_FALSE(copy.update(press("ctrl+v"))) << "nor from a copy";
  const auto messages = runEffect(first);
  ASSERT_EQ(messages.size(), 1U);
  const loop::Effect afterRun = input.update(press("ctrl+v"));
  EXPECT_TRUE(afterRun) << "the first has read the clipboard, though its effect is still held";

  // A new input, since the one above has a paste outstanding again, held by afterRun.
  TextInput other = marked("|", {.readClipboard = []() -> std::optional<std::string> { return "q"; }});
  // Kept in an optional so that reset() can destroy the effect in mid-test. The check on *dropped
  // looks at the effect; the optional itself is full in any case.
  std::optional<loop::Effect> dropped = other.update(press("ctrl+v"));
  ASSERT_TRUE(*dropped);
  dropped.reset();  // never run
  EXPECT_TRUE(other.update(press("ctrl+v")));
}

// --- the visible window ------------------------------------------------------

struct WindowStep {
  const char* key;
  std::string line;  // the view with no escapes, prompt "> "
};

// The steps share one input, so each starts from the text, cursor and window the one before it
// left; a row cannot be moved or removed alone.
void walk(TextInput& input, const std::vector<WindowStep>& steps) {
  for (const auto& step : steps) {
    SCOPED_TRACE(std::string("after ") + step.key);
    (void)input.update(press(step.key));
    const std::string line = input.view(plain);
    EXPECT_EQ(line, step.line);
    // Two cells for the prompt "> ", the field, and one for a cursor behind the last character: 8
    // at width 5. This does not hold for width 0, where the line follows the text, so walk() needs
    // an input with a real width.
    EXPECT_EQ(text::displayWidth(line), 2 + input.width() + 1);
  }
}

TEST(TextInputWindow, FollowsTheCursorBothWays) {
  TextInput input({.width = 5});
  // After "g" the window shows characters 2 to 6 and the cursor is at 7. Five lefts bring it to 2,
  // still inside, so nothing scrolls; the sixth reaches 1 and the window starts there, giving
  // "bcdef".
  walk(input, {
                  {"a", "> a     "},
                  {"b", "> ab    "},
                  {"c", "> abc   "},
                  {"d", "> abcd  "},
                  {"e", "> abcde "},  // fits whole, the cursor blank after it
                  {"f", "> bcdef "},  // ends at the cursor
                  {"g", "> cdefg "},
                  {"left", "> cdefg "},  // inside: the window stays
                  {"left", "> cdefg "},
                  {"left", "> cdefg "},
                  {"left", "> cdefg "},
                  {"left", "> cdefg "},
                  {"left", "> bcdef "},  // left of it: starts at the cursor
                  {"home", "> abcde "},
                  {"right", "> abcde "},
                  {"end", "> cdefg "},
                  {"backspace", "> bcdef "},
                  {"ctrl+u", "> " + std::string(6, ' ')},
              });
  EXPECT_EQ(input.windowStart(), 0U);
  EXPECT_EQ(input.windowEnd(), 0U);
}

TEST(TextInputWindow, WideCharactersAtTheEdge) {
  const NarrowAmbiguous narrow;
  TextInput input = marked("ab\u65E5\u672C\u8A9E|", {.width = 5});  // 1 + 1 + 2 + 2 + 2 cells
  // The last two characters take four of the five cells, and the one left over cannot hold a wide
  // character. It becomes a blank, and the cursor's own cell is the second one.
  EXPECT_EQ(input.view(plain), "> \u672C\u8A9E  ") << "\u65E5 would cross the edge: left out";
  // With the cursor on 本 the window holds "ab日", four cells. The cursor character then fills the
  // fifth cell and the extra one, so the line is full at 2 + 6 cells without a blank.
  walk(input, {
                  {"home", "> ab\u65E5  "},  // 本 would cross the edge on the right
                  {"right", "> ab\u65E5  "},
                  {"right", "> ab\u65E5  "},
                  {"right", "> ab\u65E5\u672C"},  // the wide cursor cell after the window fits the line
                  {"right", "> \u65E5\u672C\u8A9E"},
                  {"end", "> \u672C\u8A9E  "},
              });
}

// The field measured by lib/text's rule, as every other line is: an emoji
// sequence, a flag or a character with its marks is one character of its
// width, so the line is as wide as the field whatever was typed (counting a
// code point at a time, the line came out short after an emoji).
TEST(TextInputWindow, ClustersTakeTheColumnsTheyShow) {
  const NarrowAmbiguous narrow;
  struct Case {
    const char* what;
    std::string typed;
  };
  // Rows where code points and characters differ: the family is five code points but one
  // character, the accented row four code points in two cells.
  const std::vector<Case> cases = {
      {"an emoji with its presentation selector", "a\u2764\uFE0Fb"},
      {"a skin tone", "\U0001F44D\U0001F3FD"},
      {"a family joined by joiners", "\U0001F468\u200D\U0001F469\u200D\U0001F467"},
      {"a flag", "\U0001F1E9\U0001F1EA!"},
      {"a combining accent", "e\u0301e\u0301"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TextInput input({.width = 12});
    (void)input.insert(c.typed);
    const std::string line = input.view(plain);
    EXPECT_EQ(text::displayWidth(line), 2 + input.width() + 1) << line;
    // draw() reports a width of its own, so it is checked beside the width measured from the text
    // of view().
    EXPECT_EQ(input.draw(plain).width(), 2 + input.width() + 1);
    // Narrow enough to scroll: each window still fits the field.
    input.setWidth(3);
    // Visits both ends of the text and places between them; a right at the end leaves the cursor
    // where it is, so short rows can take all the keys. The line may be at most 6 cells wide.
    for (const char* k : {"home", "right", "right", "right", "end"}) {
      (void)input.update(press(k));
      EXPECT_LE(input.draw(plain).width(), 2 + 3 + 1) << "after " << k;
    }
  }
}

TEST(TextInputWindow, FollowsAChangeOfWidth) {
  TextInput input = marked("abcdefgh|", {.width = 0});
  EXPECT_EQ(input.view(plain), "> abcdefgh ") << "width 0: all of it, no blanks";
  input.setWidth(4);
  EXPECT_EQ(input.view(plain), "> efgh ");
  // The cursor goes onto "f", inside the window "efgh". At width 2 the window keeps its start at 4
  // and still covers position 5, so it shows "ef".
  input.setCursor(5);
  input.setWidth(2);
  EXPECT_EQ(input.view(plain), "> ef ") << "narrower: the cursor stays visible";
  input.setWidth(20);
  // Widening brings back the text to the left: 8 letters and 13 blanks make the 20 cells of the
  // field and the cursor's one.
  EXPECT_EQ(input.view(plain), "> abcdefgh" + std::string(13, ' '));
}

// --- drawing -----------------------------------------------------------------

TEST(TextInputView, Bytes) {
  const style::Style reverseOnly;
  TextInput input = marked("ab|c", {.prompt = "Filter: ", .width = 6});
  // The letters and blanks make 7 cells, width 6 and the cursor's one, wherever the cursor is. On
  // a character it reverses that character; at the end it reverses a blank, which takes the place
  // of one of the padding blanks.
  EXPECT_EQ(visible(input.view(trueColour)), visible("Filter: ab\x1b[7mc\x1b[0m    "));
  (void)input.update(press("end"));
  EXPECT_EQ(visible(input.view(trueColour)), visible("Filter: abc\x1b[7m \x1b[0m   "));
  input.blur();
  EXPECT_EQ(visible(input.view(trueColour)), visible("Filter: abc    ")) << "hidden: a plain blank";
  input.setCursor(0);
  EXPECT_EQ(visible(input.view(trueColour)), visible("Filter: abc    ")) << "hidden: the character, plainly";

  TextInput empty({.prompt = "Filter: ", .width = 0});
  EXPECT_EQ(visible(empty.view(trueColour)), visible("Filter: \x1b[7m \x1b[0m")) << "no field: no blanks";
}

TEST(TextInputView, BytesInColour) {
  TextInput input = marked("x|y", {.prompt = "Filter: ",
                                   .width = 3,
                                   .styles = {.prompt = style::Style().foreground(
                                                  style::ColourPair{.light = "#04B575", .dark = "#ECFD65"}),
                                              .cursor = style::Style().foreground("#EE6FF8")}});
  // The prompt takes the dark half of its pair, #ECFD65, as 236;253;101. Reverse and the cursor's
  // colour share one sequence, and the "x" before it has no escapes at all.
  EXPECT_EQ(visible(input.view(trueColour)),
            visible("\x1b[38;2;236;253;101mFilter: \x1b[0mx\x1b[7;38;2;238;111;248my\x1b[0m  "));
}

// --- blinking ----------------------------------------------------------------

class TextInputBlink : public ::testing::Test {
 protected:
  // Long enough that no timer effect run here could end by its deadline.
  TextInput input_ = marked("ab|", {.blinkInterval = 1h});
  // The tick the running timer would deliver, so a test can flip the phase without waiting. The
  // number is read at the call: a stored tick goes stale as soon as another timer starts.
  [[nodiscard]] BlinkTick current() const { return {.id = input_.id(), .sequence = input_.blinkSequence()}; }
};

TEST_F(TextInputBlink, OnlyTheNewestTimerFlips) {
  // Focusing yields a BlinkStart message, not a timer; the timer begins when that message is fed
  // to update().
  const auto start = runEffect(input_.focus());
  ASSERT_EQ(start.size(), 1U);
  ASSERT_NE(start[0].as<BlinkStart>(), nullptr);
  EXPECT_EQ(start[0].as<BlinkStart>()->id, input_.id());
  EXPECT_EQ(input_.cursorPhase(), CursorPhase::visible);

  const int before = input_.blinkSequence();
  const loop::Effect first = input_.update(start[0]);
  ASSERT_TRUE(first);
  EXPECT_EQ(input_.blinkSequence(), before + 1) << "starting a timer numbers it";
  const BlinkTick stale = current();

  // The tick is still current here, despite its name. Taking it starts the next timer under a new
  // number, which is why the same tick is refused further down.
  EXPECT_TRUE(input_.update(stale)) << "the newest tick flips and starts the next timer";
  EXPECT_EQ(input_.cursorPhase(), CursorPhase::hidden);
  EXPECT_TRUE(runEffect(first).empty()) << "the replaced timer was cancelled and yields nothing";

  EXPECT_FALSE(input_.update(stale)) << "an older tick changes nothing";
  EXPECT_EQ(input_.cursorPhase(), CursorPhase::hidden);
  // The sequence is the right one, so the id alone must turn this tick away.
  EXPECT_FALSE(input_.update(BlinkTick{.id = input_.id() + 1, .sequence = input_.blinkSequence()}))
      << "another input's tick";
  EXPECT_EQ(input_.cursorPhase(), CursorPhase::hidden);

  EXPECT_TRUE(input_.update(current()));
  EXPECT_EQ(input_.cursorPhase(), CursorPhase::visible);
  EXPECT_FALSE(input_.update(BlinkStart{.id = input_.id() + 1})) << "another input's start";
  EXPECT_TRUE(input_.update(BlinkStart{.id = 0}));
}

TEST_F(TextInputBlink, AMoveShowsTheCursorAndRestartsTheTimer) {
  (void)input_.update(BlinkStart{.id = input_.id()});
  (void)input_.update(current());
  // Without this the later check for a visible cursor would pass even if the move had shown
  // nothing.
  ASSERT_EQ(input_.cursorPhase(), CursorPhase::hidden);

  const int before = input_.blinkSequence();
  const loop::Effect restarted = input_.update(press("left"));
  EXPECT_TRUE(restarted);
  EXPECT_EQ(input_.cursorPhase(), CursorPhase::visible);
  EXPECT_EQ(input_.blinkSequence(), before + 1);

  (void)input_.update(current());
  ASSERT_EQ(input_.cursorPhase(), CursorPhase::hidden);
  EXPECT_TRUE(input_.update(PasteResult{.id = 0, .text = "xy"})) << "a paste moves the cursor too";
  EXPECT_EQ(input_.cursorPhase(), CursorPhase::visible);

  (void)input_.update(current());
  const int still = input_.blinkSequence();
  // The text is "axy|b": ctrl+k removes the "b" but leaves the cursor at 3, and right then finds
  // itself at the end. What restarts the blink is a moved cursor, not a changed text.
  EXPECT_FALSE(input_.update(press("ctrl+k"))) << "no move: the blink goes on";
  EXPECT_FALSE(input_.update(press("right")));
  EXPECT_EQ(input_.cursorPhase(), CursorPhase::hidden);
  EXPECT_EQ(input_.blinkSequence(), still);
}

TEST_F(TextInputBlink, LosingTheFocusHidesAndStops) {
  (void)input_.update(BlinkStart{.id = input_.id()});
  const BlinkTick pending = current();
  const loop::Effect timer = input_.update(pending);
  input_.blur();
  EXPECT_EQ(input_.cursorPhase(), CursorPhase::hidden);
  EXPECT_TRUE(runEffect(timer).empty()) << "the running timer was cancelled";
  // The tick is built after the blur with the current id and sequence, and the messages with id 0
  // suit any input, so nothing but the lost focus can refuse them.
  for (const loop::Message& m :
       {loop::Message(current()), loop::Message(BlinkStart{.id = 0}), loop::Message(press("left")),
        loop::Message(PasteResult{.id = 0, .text = "x"})}) {
    EXPECT_FALSE(input_.update(m)) << "nothing wakes once the focus is gone";
  }
  EXPECT_EQ(input_.cursorPhase(), CursorPhase::hidden);
  EXPECT_EQ(marks(input_), "ab|");

  (void)runEffect(input_.focus());
  // Visible as soon as focus() is called; the BlinkStart it yields has not been fed in.
  EXPECT_EQ(input_.cursorPhase(), CursorPhase::visible);
  EXPECT_FALSE(input_.update(pending)) << "a tick from before the focus was lost";
}

// A steady cursor: nothing that would show or move it ever starts a timer,
// so an input left alone wakes nobody; the phase stays visible whatever tick
// comes, and switching an input to steady calls its running timer off.
TEST(TextInputSteadyCursor, StartsNoTimerAndStaysVisible) {
  TextInput input = marked("ab|", {.blinkInterval = 0ms});
  EXPECT_FALSE(input.blinks());
  // The number of messages is left open: whatever focusing yields, feeding it in must start
  // nothing.
  for (const loop::Message& m : runEffect(input.focus()))
    EXPECT_FALSE(input.update(m)) << "no timer to start";
  EXPECT_FALSE(input.update(press("left")));
  EXPECT_FALSE(input.update(press("x")));
  EXPECT_FALSE(input.update(PasteResult{.id = 0, .text = "y"}));
  // Id and sequence both match, so the steady cursor itself is what makes this tick do nothing.
  EXPECT_FALSE(input.update(BlinkTick{.id = input.id(), .sequence = input.blinkSequence()}));
  EXPECT_EQ(input.cursorPhase(), CursorPhase::visible);
  EXPECT_EQ(marks(input), "axy|b");

  TextInput blinking = marked("ab|", {.blinkInterval = 1h});
  (void)runEffect(blinking.focus());
  const loop::Effect timer = blinking.update(BlinkStart{.id = blinking.id()});
  ASSERT_TRUE(timer);
  (void)blinking.update(BlinkTick{.id = blinking.id(), .sequence = blinking.blinkSequence()});
  // The cursor must be hidden at the moment of the switch, or the next check would not show that
  // setBlinkInterval() makes it visible.
  ASSERT_EQ(blinking.cursorPhase(), CursorPhase::hidden);
  blinking.setBlinkInterval(0ms);
  EXPECT_EQ(blinking.cursorPhase(), CursorPhase::visible) << "shown at once";
  EXPECT_FALSE(blinking.blinkPending());
  EXPECT_FALSE(blinking.update(press("left"))) << "and never blinks again";
}

TEST(TextInputBlinkTimer, YieldsTheTickWhenItRunsOut) {
  TextInput input({.blinkInterval = 1ms});
  const auto messages = runEffect(input.update(BlinkStart{.id = input.id()}));
  ASSERT_EQ(messages.size(), 1U);
  const auto* tick = messages[0].as<BlinkTick>();
  ASSERT_NE(tick, nullptr);
  EXPECT_EQ(tick->id, input.id());
  // Starting the timer gave it a new number, so the tick must carry the one the input has after
  // that update(), or the input would refuse it as stale.
  EXPECT_EQ(tick->sequence, input.blinkSequence());
}

}  // namespace
}  // namespace vantor::list
