// Foreground and background colour queries, the COLORFGBG fallback, caching.

#include <vantor/term/colour_query.hpp>

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/ioctl.h>
#include <unistd.h>
#include <chrono>
#include <map>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "term_test_support.hpp"

namespace vantor::term {
namespace {

using colour::Rgb;
using testing::describeMode;
using testing::FakeTerminal;
using testing::Pty;
using testing::sameMode;
using testing::visible;

// The colour question, OSC 11 with "?", is followed at once by a cursor position request, CSI 6n.
// The position answer marks the end of the exchange: if it arrives with no colour before it, the
// terminal has passed the question over and the fallback can be taken without waiting for the
// time-out.
const std::string kBackgroundRequest = "\x1b]11;?\x1b\\\x1b[6n";
// The same pair for the foreground, OSC 10. Tests join these two strings to state the exact bytes,
// and their order, of questions that go out together.
const std::string kForegroundRequest = "\x1b]10;?\x1b\\\x1b[6n";
constexpr Rgb kBlack{0, 0, 0};
constexpr Rgb kWhite{255, 255, 255};

// ---- parsing one answer ----

struct ParseCase {
  const char* name;
  std::string answer;
  // Holds nullopt where the answer must be refused.
  std::optional<Rgb> expected;
};

class ParseAnswer : public ::testing::TestWithParam<ParseCase> {};

// The byte count is printed with a failure because length is one of the rules. Nine bytes come
// before the digits and three four-digit components with their slashes take 14, so a BEL or a bare
// ESC makes 24 bytes and ESC with a backslash makes 25.
TEST_P(ParseAnswer, FollowsTheAcceptanceRules) {
  const ParseCase& c = GetParam();
  EXPECT_EQ(parseColourAnswer(c.answer), c.expected)
      << visible(c.answer) << " (" << c.answer.size() << " bytes)";
}

// Only 24 and 25 bytes are accepted, which is why a three-digit component passes with the two-byte
// ending (22 + 2) and fails with BEL (22 + 1). The cases from wrongEnding to notHex are all 24
// bytes long, so the length cannot be what refuses them and each one tests its own rule. Keep that
// length when changing them.
INSTANTIATE_TEST_SUITE_P(
    Answers, ParseAnswer,
    ::testing::Values(ParseCase{"belEnd", "\x1b]11;rgb:ffff/ffff/ffff\a", kWhite},
                      ParseCase{"stringTerminatorEnd", "\x1b]11;rgb:ffff/ffff/ffff\x1b\\", kWhite},
                      ParseCase{"escEnd", "\x1b]11;rgb:0000/0000/0000\x1b", kBlack},
                      ParseCase{"firstTwoDigitsOfEach", "\x1b]11;rgb:1234/5678/9abc\a",
                                Rgb{0x12, 0x56, 0x9a}},
                      ParseCase{"upperCaseHex", "\x1b]11;rgb:ABCD/EF01/2345\x1b\\", Rgb{0xab, 0xef, 0x23}},
                      ParseCase{"foregroundAnswer", "\x1b]10;rgb:c0c0/c0c0/c0c0\a", Rgb{0xc0, 0xc0, 0xc0}},
                      // The length and ending decide, not how the digits are spread.
                      ParseCase{"unevenComponentsInLength", "\x1b]11;rgb:fff/ffff/ffff\x1b\\", kWhite},
                      ParseCase{"twentyFiveEndingInEsc", "\x1b]11;rgb:fffff/ffff/ffff\x1b", kWhite},
                      ParseCase{"twoDigitComponentsTooShort", "\x1b]11;rgb:ff/ff/ff\a", std::nullopt},
                      ParseCase{"twentyThreeBytes", "\x1b]11;rgb:fff/ffff/ffff\a", std::nullopt},
                      ParseCase{"twentySixBytes", "\x1b]11;rgb:fffff/ffff/ffff\x1b\\", std::nullopt},
                      ParseCase{"empty", "", std::nullopt},
                      ParseCase{"wrongEnding", "\x1b]11;rgb:ffff/ffff/ffffR", std::nullopt},
                      ParseCase{"missingRgb", "\x1b]11;rgba:fff/ffff/ffff\a", std::nullopt},
                      ParseCase{"colonForSemicolon", "\x1b]11:rgb:ffff/ffff/ffff\a", std::nullopt},
                      ParseCase{"rgbOneByteLate", "\x1b]111;rgb:fff/ffff/ffff\a", std::nullopt},
                      ParseCase{"twoComponents", "\x1b]11;rgb:ffffffff/fffff\a", std::nullopt},
                      ParseCase{"fourComponents", "\x1b]11;rgb:ff/ff/fff/ffff\a", std::nullopt},
                      ParseCase{"oneDigitComponent", "\x1b]11;rgb:f/ffffff/fffff\a", std::nullopt},
                      ParseCase{"notHex", "\x1b]11;rgb:zzzz/ffff/ffff\a", std::nullopt},
                      ParseCase{"positionAnswer", "\x1b[12;40R\x1b[12;40R\x1b[1;1R", std::nullopt}),
    [](const auto& param) { return std::string(param.param.name); });

// ---- COLORFGBG ----

struct FallbackCase {
  const char* colorfgbg = nullptr;
  Rgb foreground;
  Rgb background;
};

// The first field is the foreground and the last the background, and each falls back by itself:
// "300;4" gives the default silver, since 300 is above 255, but still palette colour 4 behind it.
// A field must be a plain number, so the space in "0; 15" turns the background into the default
// black. Without a semicolon neither field counts, even if the number is in range.
TEST(Fallback, ReadsTheFieldsOfColorfgbg) {
  // Palette colour 7 is the default foreground, as black is the default background.
  const Rgb silver = colour::paletteColour(7);
  const Rgb navy = colour::paletteColour(4);
  const FallbackCase cases[] = {
      {"", silver, kBlack},
      {"15;0", kWhite, kBlack},
      {"0;15", kBlack, kWhite},
      {"15;default;0", kWhite, kBlack},  // rxvt's three fields: the last is the background
      {"0;default;15", kBlack, kWhite},
      {"12", silver, kBlack},  // no ";": the defaults
      {"0;231", kBlack, colour::paletteColour(231)},
      {"300;4", silver, navy},  // out of range: the default
      {"0;256", kBlack, kBlack},
      {"0;-1", kBlack, kBlack},
      {"x;15", silver, kWhite},
      {"0; 15", kBlack, kBlack},
      {";", silver, kBlack},
      {"default;default", silver, kBlack},
  };
  for (const FallbackCase& c : cases) {
    EXPECT_EQ(fallbackForeground(c.colorfgbg), c.foreground) << '"' << c.colorfgbg << '"';
    EXPECT_EQ(fallbackBackground(c.colorfgbg), c.background) << '"' << c.colorfgbg << '"';
  }
}

// ---- asking a terminal ----

colour::Getenv environment(std::map<std::string, std::string> variables) {
  // The lambda owns the map, so it can outlive the call that made it. A name the case does not
  // list gives an empty string, so a lookup through it never sees the variables of the machine
  // running the tests.
  return [variables = std::move(variables)](const char* name) {
    const auto found = variables.find(name);
    return found == variables.end() ? std::string() : found->second;
  };
}

// The foreground check is replaced by one that agrees, because a test's pty is not the controlling
// terminal of this process and the real check would prevent the question. The default time-out is
// long so that a slow machine does not turn an answered case into a fallback; cases that expect
// silence pass a short one.
TerminalColours::Settings settingsFor(int fd, std::map<std::string, std::string> variables,
                                      std::chrono::milliseconds timeout = std::chrono::seconds(20)) {
  return TerminalColours::Settings{
      .fd = fd,
      .getenv = environment(std::move(variables)),
      .timeout = timeout,
      .inForeground = [](int) { return true; },
  };
}

struct TerminalCase {
  const char* name;
  std::string reply;  // what the terminal sends after the request; "" for silence
  // Where the terminal gives a black or white answer, this names the opposite background or is
  // empty, so in cases such as "white" with "15;0" the fallback cannot pass for the answer.
  std::string colorfgbg;
  Rgb expected;
  bool dark;
  std::chrono::milliseconds timeout = std::chrono::seconds(20);
};

class BackgroundQuery : public ::testing::TestWithParam<TerminalCase> {};

// The fake terminal must be in place before background() is called, since that call blocks until
// the reply or the time-out. finish() then gives what the terminal received, which must be one
// request and nothing else.
TEST_P(BackgroundQuery, AnswersOrFallsBackAndRestoresTheMode) {
  const TerminalCase& c = GetParam();
  Pty pty;
  // Taken before anything is asked, to be compared at the end. The comparison runs for every case,
  // so the mode has to come back after a time-out or an abandoned question as well as after an
  // answer.
  const termios before = pty.mode();
  TerminalColours colours(
      settingsFor(pty.slave(), {{"TERM", "xterm-256color"}, {"COLORFGBG", c.colorfgbg}}, c.timeout));
  FakeTerminal terminal(pty, {{kBackgroundRequest, c.reply}});
  const Rgb got = colours.background();
  EXPECT_EQ(visible(terminal.finish()), visible(kBackgroundRequest));
  EXPECT_EQ(got, c.expected);
  EXPECT_EQ(colour::isDark(got), c.dark);
  EXPECT_TRUE(sameMode(pty.mode(), before))
      << describeMode(pty.mode()) << " instead of " << describeMode(before);
}

// The bound on noise is exact: with 256 bytes ahead of it the white answer still counts, with 257
// the result is the black of "15;0". The cases with a 200 ms time-out are those where no position
// answer comes, so the wait has to run out; the others end on what the terminal sends.
INSTANTIATE_TEST_SUITE_P(
    Terminal, BackgroundQuery,
    ::testing::Values(
        TerminalCase{"white", "\x1b]11;rgb:ffff/ffff/ffff\x1b\\\x1b[12;1R", "15;0", kWhite, false},
        TerminalCase{"black", "\x1b]11;rgb:0000/0000/0000\a\x1b[12;1R", "0;15", kBlack, true},
        TerminalCase{"colour", "\x1b]11;rgb:1e1e/2828/3c3c\a\x1b[3;7R", "", Rgb{0x1e, 0x28, 0x3c}, true},
        TerminalCase{"noiseBeforeTheAnswer", "ab\x1b]11;rgb:ffff/ffff/ffff\a\x1b[1;1R", "", kWhite, false},
        TerminalCase{"noiseUpToTheBound", std::string(256, 'k') + "\x1b]11;rgb:ffff/ffff/ffff\a\x1b[1;1R", "",
                     kWhite, false},
        // Endless noise would hold the start for as long as it lasts: past
        // the bound the question is given up, without waiting.
        TerminalCase{"noiseBeyondTheBound", std::string(257, 'k') + "\x1b]11;rgb:ffff/ffff/ffff\a\x1b[1;1R",
                     "15;0", kBlack, true},
        TerminalCase{"onlyThePosition", "\x1b[24;80R", "0;15", kWhite, false},
        TerminalCase{"onlyThePositionNoColorfgbg", "\x1b[24;80R", "", kBlack, true},
        TerminalCase{"garbledAnswer", "\x1b]11;rgb:zzzz/ffff/ffff\a\x1b[1;1R", "0;15", kWhite, false},
        TerminalCase{"shortAnswer", "\x1b]11;rgb:ff/ff/ff\a\x1b[1;1R", "15;0", kBlack, true},
        TerminalCase{"answerTooLong", "\x1b]11;rgb:ffffffff/ffff/ffff\a\x1b[1;1R", "0;15", kWhite, false},
        TerminalCase{"neitherAnswer", "\x1bXgarbage", "0;15", kWhite, false, std::chrono::milliseconds(200)},
        TerminalCase{"silentLightFallback", "", "0;15", kWhite, false, std::chrono::milliseconds(200)},
        TerminalCase{"silentDarkFallback", "", "15;0", kBlack, true, std::chrono::milliseconds(200)},
        TerminalCase{"silentNoColorfgbg", "", "", kBlack, true, std::chrono::milliseconds(200)},
        // The colour answer came but the position answer did not: the colour stands.
        TerminalCase{"colourWithoutPosition", "\x1b]11;rgb:ffff/ffff/ffff\a", "15;0", kWhite, false,
                     std::chrono::milliseconds(200)}),
    [](const auto& param) { return std::string(param.param.name); });

// In the first block the answer c0c0/0000/ffff becomes c0, 00, ff, which neither field of "0;15"
// could give.
TEST(ForegroundQuery, AsksWithOscTenAndFallsBackToTheFirstField) {
  Pty pty;
  {
    TerminalColours colours(settingsFor(pty.slave(), {{"COLORFGBG", "0;15"}}));
    FakeTerminal terminal(pty, {{kForegroundRequest, "\x1b]10;rgb:c0c0/0000/ffff\a\x1b[5;5R"}});
    EXPECT_EQ(colours.foreground(), (Rgb{0xc0, 0x00, 0xff}));
    EXPECT_EQ(visible(terminal.finish()), visible(kForegroundRequest));
  }
  {
    // A second object with a short time-out, as this terminal stays silent. Field 9 differs from
    // the default 7, so the result shows that the first field was read.
    TerminalColours colours(settingsFor(pty.slave(), {{"COLORFGBG", "9;0"}}, std::chrono::milliseconds(200)));
    FakeTerminal terminal(pty, {{kForegroundRequest, ""}});
    EXPECT_EQ(colours.foreground(), colour::paletteColour(9));
    terminal.finish();
  }
}

TEST(QueryColour, TheEchoAndLineEditingAreOffWhileAsking) {
  Pty pty;
  const termios before = pty.mode();
  termios during{};
  // A thread written by hand, because the mode has to be sampled between the arrival of the
  // question and the sending of the answer. Once the answer is out, queryColour() may put the old
  // mode back at any moment.
  std::thread terminal([&] {
    pty.readUntil(kBackgroundRequest);
    during = pty.mode();
    pty.send("\x1b]11;rgb:ffff/ffff/ffff\a\x1b[1;1R");
  });
  const auto got = queryColour(pty.slave(), 11, std::chrono::seconds(20));
  // The join must come before `during` is read, as the other thread writes it without a lock.
  terminal.join();
  EXPECT_EQ(got, kWhite);
  // Only ECHO and ICANON may change. Line editing would hold the answer back until a line's end,
  // and echo would send it back to the terminal. The other local flags and the input and output
  // flags must stay as found.
  EXPECT_EQ(during.c_lflag & (ECHO | ICANON), 0U) << describeMode(during);
  EXPECT_EQ(during.c_lflag & ~static_cast<tcflag_t>(ECHO | ICANON),
            before.c_lflag & ~static_cast<tcflag_t>(ECHO | ICANON));
  EXPECT_EQ(during.c_iflag, before.c_iflag);
  EXPECT_EQ(during.c_oflag, before.c_oflag);
  EXPECT_TRUE(sameMode(pty.mode(), before));
  // Echoed bytes would come out at the terminal's end of the pty, which is where pending() looks.
  EXPECT_EQ(pty.pending(), "") << "the answers must not be echoed";
}

// Neither a pipe nor an invalid descriptor is a terminal, so both give nullopt instead of a
// colour. The fallback is not queryColour()'s concern; TerminalColours adds it.
TEST(QueryColour, NothingToAskOnSomethingElse) {
  int ends[2];
  ASSERT_EQ(::pipe(ends), 0);
  EXPECT_EQ(queryColour(ends[0], 11, std::chrono::milliseconds(200)), std::nullopt);
  EXPECT_EQ(queryColour(-1, 11, std::chrono::milliseconds(200)), std::nullopt);
  ::close(ends[0]);
  ::close(ends[1]);
}

// ---- exchanges: questions asked together, answers read to their end ----

// What the terminal's input still holds for a reader after an exchange:
// whatever would reach the keys.
std::string leftOver(int fd) {
  // Non-blocking mode makes the loop end when the input is empty instead of waiting for more; the
  // flags found are put back afterwards. Call keysMode() on the pty first: with line editing on,
  // bytes without a line's end cannot be read, and the input would look empty when it is not.
  const int flags = ::fcntl(fd, F_GETFL);
  ::fcntl(fd, F_SETFL, flags | O_NONBLOCK);
  std::string out;
  char buffer[256];
  for (ssize_t n = 0; (n = ::read(fd, buffer, sizeof buffer)) > 0;)
    out.append(buffer, static_cast<std::size_t>(n));
  ::fcntl(fd, F_SETFL, flags);
  return out;
}

// The mode the program runs in (no line editing), so that what is left in
// the input can be read without a line's end.
void keysMode(const Pty& pty) {
  termios mode = pty.mode();
  mode.c_lflag &= ~static_cast<tcflag_t>(ICANON | ECHO);
  // One byte is enough for a read to return, with no timer between bytes.
  mode.c_cc[VMIN] = 1;
  mode.c_cc[VTIME] = 0;
  // ASSERT_EQ needs a function that returns void. A failure leaves only this helper, and the
  // calling test goes on.
  ASSERT_EQ(::tcsetattr(pty.slave(), TCSANOW, &mode), 0);
}

struct EndCase {
  const char* name;
  std::string reply;
  std::optional<Rgb> colour;
};

// GoogleTest finds this by overload and prints the case's name; otherwise it would show the raw
// bytes of the struct.
void PrintTo(const EndCase& c, std::ostream* os) { *os << c.name; }

class AnswersReadToTheirEnd : public ::testing::TestWithParam<EndCase> {};

// A malformed or over-long answer counts as none, and nothing of it, nor of
// the position answer after it, is left to be read as keys.
TEST_P(AnswersReadToTheirEnd, LeaveNothingForTheKeys) {
  const EndCase& c = GetParam();
  Pty pty;
  keysMode(pty);
  // The time-out below is long because each reply ends with a position answer, and that answer is
  // what should end the exchange.
  FakeTerminal terminal(pty, {{kBackgroundRequest, c.reply}});
  const int codes[] = {11};
  const Exchange exchange = askColours(pty.slave(), codes, {.timeout = std::chrono::seconds(20)});
  terminal.finish();
  ASSERT_EQ(exchange.colours.size(), 1U);
  EXPECT_EQ(exchange.colours[0], c.colour);
  // A refused colour is not silence: the position answer shows that the terminal is there and
  // replying.
  EXPECT_FALSE(exchange.silent);
  EXPECT_EQ(visible(leftOver(pty.slave())), "");
}

// Digits past the bound must still be read and dropped up to the answer's ending. The 70,000 of
// them are more than a Linux terminal's input queue holds, so they have to be drained while the
// rest is still being sent. In keyLikeNoiseFirst the up arrow's sequence ahead of the answer is
// consumed too, as nothing may be left over.
INSTANTIATE_TEST_SUITE_P(
    Answers, AnswersReadToTheirEnd,
    ::testing::Values(
        EndCase{"wellFormed", "\x1b]11;rgb:ffff/ffff/ffff\x1b\\\x1b[1;1R", kWhite},
        EndCase{"rgba", "\x1b]11;rgba:ffff/ffff/ffff/ffff\x1b\\\x1b[1;1R", std::nullopt},
        EndCase{"overLong", "\x1b]11;rgb:" + std::string(200, 'f') + "\a\x1b[1;1R", std::nullopt},
        EndCase{"pastTheBound", "\x1b]11;rgb:" + std::string(300, 'f') + "\a\x1b[1;1R", std::nullopt},
        EndCase{"farPastTheBound", "\x1b]11;rgb:" + std::string(70'000, 'f') + "\x1b\\\x1b[1;1R",
                std::nullopt},
        // The answer ends at an ESC that begins the position answer.
        EndCase{"escThenPosition", "\x1b]11;rgb:ffff/ffff/ffff\x1b\x1b[1;1R", kWhite},
        EndCase{"keyLikeNoiseFirst", "\x1b[A\x1b]11;rgb:0000/0000/0000\a\x1b[1;1R", kBlack}),
    [](const auto& param) { return std::string(param.param.name); });

// Questions asked back to back go out in one write, in order, and their
// answers are read together.
TEST(Exchange, QuestionsAskedTogetherAreAnsweredInOrder) {
  Pty pty;
  keysMode(pty);
  FakeTerminal terminal(pty, {{kForegroundRequest, "\x1b]10;rgb:c0c0/0000/ffff\a\x1b[1;1R"},
                              {kBackgroundRequest, "\x1b]11;rgb:1111/1111/1111\a\x1b[1;1R"},
                              {kBackgroundRequest, "\x1b]11;rgb:2222/2222/2222\a\x1b[1;1R"}});
  // Code 11 is asked twice and answered differently, 1111 and then 2222, so answers must be
  // matched to questions by their order and not by their code alone.
  const int codes[] = {10, 11, 11};
  const Exchange exchange = askColours(pty.slave(), codes, {.timeout = std::chrono::seconds(20)});
  EXPECT_EQ(visible(terminal.finish()),
            visible(kForegroundRequest + kBackgroundRequest + kBackgroundRequest));
  // One entry is expected for each code asked; the size is asserted first because the lines below
  // index into it.
  ASSERT_EQ(exchange.colours.size(), 3U);
  EXPECT_EQ(exchange.colours[0], (Rgb{0xc0, 0x00, 0xff}));
  EXPECT_EQ(exchange.colours[1], (Rgb{0x11, 0x11, 0x11}));
  EXPECT_EQ(exchange.colours[2], (Rgb{0x22, 0x22, 0x22}));
  EXPECT_EQ(visible(leftOver(pty.slave())), "");
}

// The flag positionsUnanswered goes into the exchange as something already known; the four members
// after it are what must come out. A true positionsMissing means this exchange found out that
// colours come without positions, so it stays false when that was known before or when nothing
// came at all.
struct OwedCase {
  const char* name;
  std::string reply;  // to both questions at once
  bool positionsUnanswered;
  int coloursOwed;
  int positionsOwed;
  bool silent;
  bool positionsMissing;
};

void PrintTo(const OwedCase& c, std::ostream* os) { *os << c.name; }

class WhatIsMissing : public ::testing::TestWithParam<OwedCase> {};

// What an exchange did not get is owed: the key decoder drops it should it
// come late.
TEST_P(WhatIsMissing, IsOwed) {
  const OwedCase& c = GetParam();
  Pty pty;
  keysMode(pty);
  OwedAnswers owed;
  // Both requests form one step of the script, so the reply is sent only after both questions have
  // arrived.
  FakeTerminal terminal(pty, {{kBackgroundRequest + kBackgroundRequest, c.reply}});
  const int codes[] = {11, 11};
  const Exchange exchange = askColours(pty.slave(), codes,
                                       {.timeout = std::chrono::milliseconds(200),
                                        .positionsUnanswered = c.positionsUnanswered,
                                        .owed = &owed});
  terminal.finish();
  EXPECT_EQ(owed.colours(), c.coloursOwed);
  EXPECT_EQ(owed.positions(), c.positionsOwed);
  EXPECT_EQ(exchange.silent, c.silent);
  EXPECT_EQ(exchange.positionsMissing, c.positionsMissing);
}

// A colour answer without its position answer, so that each case can add the position or leave it
// out.
const std::string kWhiteAnswer = "\x1b]11;rgb:ffff/ffff/ffff\a";

// A position answer also settles the colour question before it. In positionsOnly two positions and
// no colours leave no colour owed, because the terminal has already passed both questions over. In
// firstOnly one colour and one position arrive for two questions, which leaves one of each owed.
INSTANTIATE_TEST_SUITE_P(
    Terminals, WhatIsMissing,
    ::testing::Values(OwedCase{"silent", "", false, 2, 2, true, false},
                      OwedCase{"coloursOnly", kWhiteAnswer + kWhiteAnswer, false, 0, 2, false, true},
                      // Known not to answer positions: done with the colours.
                      OwedCase{"coloursOnlyKnown", kWhiteAnswer + kWhiteAnswer, true, 0, 2, false, false},
                      OwedCase{"positionsOnly", "\x1b[1;1R\x1b[1;1R", false, 0, 0, false, false},
                      OwedCase{"firstOnly", kWhiteAnswer + "\x1b[1;1R", false, 1, 1, false, false}),
    [](const auto& param) { return std::string(param.param.name); });

// Known not to answer positions, an exchange ends with its colour answers:
// it does not wait out its time-out (here a minute, which the test's own
// limit would cut short).
TEST(Exchange, ATerminalKnownNotToAnswerPositionsIsNotWaitedFor) {
  Pty pty;
  keysMode(pty);
  FakeTerminal terminal(pty, {{kForegroundRequest + kBackgroundRequest,
                               "\x1b]10;rgb:ffff/ffff/ffff\a\x1b]11;rgb:0000/0000/0000\a"}});
  const int codes[] = {10, 11};
  const Exchange exchange =
      askColours(pty.slave(), codes, {.timeout = std::chrono::minutes(1), .positionsUnanswered = true});
  terminal.finish();
  EXPECT_EQ(exchange.colours[0], kWhite);
  EXPECT_EQ(exchange.colours[1], kBlack);
}

// A position answer owed by an exchange given up before is taken as that
// one, not as the answer of a question now.
TEST(Exchange, AnEarlierOwedPositionIsNotTakenForANewOne) {
  Pty pty;
  keysMode(pty);
  OwedAnswers owed;
  // No colours and one position are owed from before. The first position in the reply takes that
  // count from 1 to 0; if it were taken for the new question, the question would seem passed over
  // and the white answer after it would be lost. The last position belongs to the new question, so
  // nothing is owed at the end.
  owed.owe(0, 1);
  FakeTerminal terminal(pty, {{kBackgroundRequest, "\x1b[1;1R" + kWhiteAnswer + "\x1b[1;1R"}});
  const int codes[] = {11};
  const Exchange exchange =
      askColours(pty.slave(), codes, {.timeout = std::chrono::seconds(20), .owed = &owed});
  terminal.finish();
  EXPECT_EQ(exchange.colours[0], kWhite);
  EXPECT_EQ(owed.positions(), 0);
}

// A terminal that answers colours but never a position costs one time-out,
// in its first exchange; the next ends with its colours.
TEST(TerminalColoursTest, ColoursWithoutPositionsCostOneTimeOut) {
  Pty pty;
  TerminalColours colours(settingsFor(pty.slave(), {}, std::chrono::milliseconds(300)));
  {
    FakeTerminal terminal(pty, {{kBackgroundRequest + kBackgroundRequest, kWhiteAnswer + kWhiteAnswer}});
    const int codes[] = {11, 11};
    EXPECT_EQ(colours.colours(codes), (std::vector<Rgb>{kWhite, kWhite}));
    terminal.finish();
  }
  // Two questions went out and no position came back, so two are owed. The exchange in
  // enableCaching() adds two more, which makes the 4 checked at the end.
  EXPECT_EQ(colours.owed().positions(), 2);
  {
    FakeTerminal terminal(pty, {{kForegroundRequest + kBackgroundRequest,
                                 "\x1b]10;rgb:0000/0000/0000\a\x1b]11;rgb:2222/2222/2222\a"}});
    colours.enableCaching();
    terminal.finish();
  }
  EXPECT_EQ(colours.foreground(), kBlack);
  EXPECT_EQ(colours.background(), (Rgb{0x22, 0x22, 0x22}));
  EXPECT_EQ(colours.owed().positions(), 4);
}

// ---- when the terminal is not asked at all ----

struct NoQueryCase {
  const char* name;
  bool terminal;  // the output is the pty (else a pipe)
  std::map<std::string, std::string> variables;
  // What the replaced foreground check returns, not a colour; the expected foreground colour is
  // the last member.
  bool foreground;
  Rgb background;
  Rgb foregroundColour;
};

// There are two outcomes without a question. A pipe or a CI run gives black for both colours and
// leaves COLORFGBG unread: "0;15" would have made the background white. Under screen or tmux, or
// in a background process, the fallback applies, so "0;15" gives white behind black and a missing
// variable gives black behind silver.
TEST(NoQuery, BlackOrTheFallbackWithoutWritingAByte) {
  const Rgb silver = colour::paletteColour(7);
  const NoQueryCase cases[] = {
      {"notATerminal", false, {{"COLORFGBG", "0;15"}}, true, kBlack, kBlack},
      {"ci", true, {{"CI", "true"}, {"COLORFGBG", "0;15"}}, true, kBlack, kBlack},
      {"screen", true, {{"TERM", "screen-256color"}, {"COLORFGBG", "0;15"}}, true, kWhite, kBlack},
      {"screenPlain", true, {{"TERM", "screen"}}, true, kBlack, silver},
      {"tmux",
       true,
       {{"TERM", "tmux-256color"}, {"COLORFGBG", "9;15"}},
       true,
       kWhite,
       colour::paletteColour(9)},
      {"background", true, {{"TERM", "xterm"}, {"COLORFGBG", "0;15"}}, false, kWhite, kBlack},
  };
  for (const NoQueryCase& c : cases) {
    Pty pty;
    int ends[2];
    ASSERT_EQ(::pipe(ends), 0);
    auto settings =
        settingsFor(c.terminal ? pty.slave() : ends[1], c.variables, std::chrono::milliseconds(200));
    const bool foreground = c.foreground;
    // Replaces the check from settingsFor() with the case's own answer, captured by value because
    // the function moves into the object with the settings.
    settings.inForeground = [foreground](int) { return foreground; };
    TerminalColours colours(std::move(settings));
    EXPECT_EQ(colours.background(), c.background) << c.name;
    EXPECT_EQ(colours.foreground(), c.foregroundColour) << c.name;
    // Nothing answers here, so a question sent by mistake would still be waiting in the pty.
    EXPECT_EQ(visible(pty.pending()), "") << c.name;
    ::close(ends[0]);
    ::close(ends[1]);
  }
}

// ---- caching ----

TEST(Caching, AsksAnewUntilSwitchedOnThenOnceForEach) {
  Pty pty;
  TerminalColours colours(settingsFor(pty.slave(), {}));
  EXPECT_FALSE(colours.caching());
  {
    // The two answers differ so that the second call shows whether the terminal was really asked
    // again.
    FakeTerminal terminal(pty, {{kBackgroundRequest, "\x1b]11;rgb:ffff/ffff/ffff\a\x1b[1;1R"},
                                {kBackgroundRequest, "\x1b]11;rgb:0000/0000/0000\a\x1b[1;1R"}});
    EXPECT_FALSE(colours.backgroundIsDark());
    EXPECT_TRUE(colours.backgroundIsDark());  // asked again, answered differently
    terminal.finish();
  }
  {
    // The script fixes the order in which enableCaching() asks: foreground first, then background.
    FakeTerminal terminal(pty, {{kForegroundRequest, "\x1b]10;rgb:dddd/dddd/dddd\a\x1b[1;1R"},
                                {kBackgroundRequest, "\x1b]11;rgb:2222/2222/2222\a\x1b[1;1R"}});
    colours.enableCaching();
    EXPECT_EQ(visible(terminal.finish()), visible(kForegroundRequest + kBackgroundRequest));
  }
  EXPECT_TRUE(colours.caching());
  colours.enableCaching();  // asks nothing more
  // The fake terminal is gone by now. A reader that missed the cache would write a request to the
  // pty, and the check after the joins would find it there.
  std::vector<std::thread> readers;
  for (int i = 0; i < 4; ++i) {
    readers.emplace_back([&] {
      for (int j = 0; j < 50; ++j) {
        EXPECT_EQ(colours.background(), (Rgb{0x22, 0x22, 0x22}));
        EXPECT_EQ(colours.foreground(), (Rgb{0xdd, 0xdd, 0xdd}));
        EXPECT_TRUE(colours.backgroundIsDark());
      }
    });
  }
  for (auto& reader : readers) reader.join();
  EXPECT_EQ(visible(pty.pending()), "") << "the cache must answer, not the terminal";
}

TEST(Caching, EnablingFromSeveralThreadsAsksOnce) {
  Pty pty;
  TerminalColours colours(settingsFor(pty.slave(), {}));
  // Each question is answered once. A second thread that asked as well would leave extra bytes in
  // what finish() returns or in the pty.
  FakeTerminal terminal(pty, {{kForegroundRequest, "\x1b]10;rgb:ffff/ffff/ffff\a\x1b[1;1R"},
                              {kBackgroundRequest, "\x1b]11;rgb:ffff/ffff/ffff\a\x1b[1;1R"}});
  std::vector<std::thread> threads;
  for (int i = 0; i < 4; ++i) {
    threads.emplace_back([&] {
      // A thread that loses the race must not return from here before the winner has filled the
      // cache, since it reads the background at once.
      colours.enableCaching();
      EXPECT_EQ(colours.background(), kWhite);  // never a half-filled cache
    });
  }
  for (auto& thread : threads) thread.join();
  EXPECT_EQ(visible(terminal.finish()), visible(kForegroundRequest + kBackgroundRequest));
  EXPECT_EQ(visible(pty.pending()), "");
}

TEST(ControllingTerminal, AskedWithTheRealForegroundCheck) {
  // No seam: the child owns the pty as its controlling terminal, so the
  // default foreground check lets the query through.
  Pty pty;
  const std::string slave = pty.slaveName();
  std::string received;
  // The first function runs in the child and its string comes back as the result; the second plays
  // the terminal in the meantime. The colour travels as decimal text, so 8080/4040/2020 arrives as
  // "128,64,32".
  const std::string got = testing::inNewSession(
      [&] {
        // A new session starts without a controlling terminal. On Linux this open can already make
        // the pty the controlling one; elsewhere the ioctl is needed for it.
        const int fd = ::open(slave.c_str(), O_RDWR);
#ifdef TIOCSCTTY
        (void)::ioctl(fd, TIOCSCTTY, 0);
#endif
        TerminalColours colours(TerminalColours::Settings{.fd = fd,
                                                          .getenv = environment({{"TERM", "xterm-256color"}}),
                                                          .timeout = std::chrono::seconds(20)});
        const Rgb background = colours.background();
        return std::to_string(background.r) + "," + std::to_string(background.g) + "," +
               std::to_string(background.b);
      },
      [&] {
        received = pty.readUntil(kBackgroundRequest);
        pty.send("\x1b]11;rgb:8080/4040/2020\a\x1b[1;1R");
      });
  EXPECT_EQ(visible(received), visible(kBackgroundRequest));
  EXPECT_EQ(got, "128,64,32");
}

// One unanswered exchange is enough: a terminal that never answers costs one
// time-out per run, not one per question.
TEST(SilentTerminal, AfterOneUnansweredExchangeTheRestTakeTheFallback) {
  Pty pty;
  TerminalColours colours(settingsFor(pty.slave(), {{"COLORFGBG", "0;15"}}, std::chrono::milliseconds(200)));
  {
    // No reply is scripted for the pair of questions, so enableCaching() waits out its 200 ms once
    // and both colours come from "0;15".
    FakeTerminal terminal(pty, {{kForegroundRequest + kBackgroundRequest, ""}});
    colours.enableCaching();  // asks for both at once; neither is answered
    EXPECT_EQ(visible(terminal.finish()), visible(kForegroundRequest + kBackgroundRequest));
  }
  EXPECT_EQ(colours.background(), kWhite) << "the COLORFGBG fallback";
  EXPECT_EQ(colours.foreground(), kBlack);
  EXPECT_EQ(visible(pty.pending()), "") << "nothing asked after the silence";

  // Without caching too: the state is the terminal's, not the cache's.
  TerminalColours uncached(settingsFor(pty.slave(), {{"COLORFGBG", "0;15"}}, std::chrono::milliseconds(200)));
  {
    // One question is scripted for the new object, and it goes unanswered. The calls after this
    // block have no fake terminal behind them, so anything they asked would show up in pending().
    FakeTerminal terminal(pty, {{kBackgroundRequest, ""}});
    EXPECT_EQ(uncached.background(), kWhite);
    terminal.finish();
  }
  EXPECT_EQ(uncached.background(), kWhite);
  EXPECT_EQ(uncached.foreground(), kBlack);
  EXPECT_EQ(visible(pty.pending()), "");
}

// A terminal that answers, even with no colour, is asked every time as before.
TEST(SilentTerminal, AnAnswerWithoutAColourIsNoSilence) {
  Pty pty;
  TerminalColours colours(settingsFor(pty.slave(), {{"COLORFGBG", "0;15"}}));
  // The position alone counts as a reply, so the second call must ask again. Both requests have to
  // appear in what the terminal received, although each call ends with the fallback.
  FakeTerminal terminal(pty, {{kBackgroundRequest, "\x1b[24;80R"}, {kBackgroundRequest, "\x1b[24;80R"}});
  EXPECT_EQ(colours.background(), kWhite);
  EXPECT_EQ(colours.background(), kWhite);
  EXPECT_EQ(visible(terminal.finish()), visible(kBackgroundRequest + kBackgroundRequest));
}

// Comparing addresses shows that callers share one object, and with it the cache and the memory of
// a silent terminal.
TEST(StandardOutput, IsOneSharedInstance) { EXPECT_EQ(&standardOutputColours(), &standardOutputColours()); }

}  // namespace
}  // namespace vantor::term
