#pragma once
/// @file
/// Key events and the decoder that turns terminal input into them. The decoder
/// does no I/O: it is fed the bytes of each read.

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace vantor::term {
class OwedAnswers;
}  // namespace vantor::term

namespace vantor::loop {

// A table's rows are one line each.
// clang-format off
/// @brief The kind of a key: control keys carry their byte code (0..31, 127),
/// the rest are named kinds, and `characters` is a character typed.
///
/// Every key has a name: the one bindings are written with
/// (list::newKeyBinding, parseKey) and help shows (keyName).
///
/// <!-- key names -->
/// | name | key |
/// |---|---|
/// | any one character, as typed: `a`, `A`, `é`, `?`, `/`, `+` | that character (case counts: `T` is not `t`); a name of two characters or more names no key |
/// | `" "` | space: the name is one blank (`newKeyBinding({" "}, "space", ...)`) |
/// | `enter` `tab` `esc` `backspace` | enter (the byte 13, so ctrl+m too), tab (9, so ctrl+i), escape (27, so ctrl+[), backspace (127) |
/// | `ctrl+@` `ctrl+a` `ctrl+b` `ctrl+c` `ctrl+d` `ctrl+e` `ctrl+f` `ctrl+g` `ctrl+h` `ctrl+j` `ctrl+k` `ctrl+l` `ctrl+n` `ctrl+o` `ctrl+p` `ctrl+q` `ctrl+r` `ctrl+s` `ctrl+t` `ctrl+u` `ctrl+v` `ctrl+w` `ctrl+x` `ctrl+y` `ctrl+z` `ctrl+\` `ctrl+]` `ctrl+^` `ctrl+_` | the other control keys, by the byte the terminal sends (ctrl+h is 8; the key most terminals send for backspace is 127, `backspace`) |
/// | `up` `down` `left` `right` | the arrows |
/// | `home` `end` `pgup` `pgdown` `insert` `delete` `shift+tab` | the keys above the arrows, and shift with tab |
/// | `ctrl+up` `ctrl+down` `ctrl+left` `ctrl+right` `ctrl+home` `ctrl+end` `ctrl+pgup` `ctrl+pgdown` | with ctrl |
/// | `shift+up` `shift+down` `shift+left` `shift+right` `shift+home` `shift+end` | with shift |
/// | `ctrl+shift+up` `ctrl+shift+down` `ctrl+shift+left` `ctrl+shift+right` `ctrl+shift+home` `ctrl+shift+end` | with ctrl and shift |
/// | `f1` `f2` `f3` `f4` `f5` `f6` `f7` `f8` `f9` `f10` `f11` `f12` `f13` `f14` `f15` `f16` `f17` `f18` `f19` `f20` | the function keys |
/// | `alt+` and any name above | that key with alt (the terminal sends ESC first): `alt+b`, `alt+enter`, `alt+up` |
/// <!-- /key names -->
// clang-format on
enum class KeyKind : std::int16_t {
  /// 0..31 and 127 are the control keys by code.
  null = 0,
  tab = 9,
  enter = 13,
  escape = 27,
  backspace = 127,
  space = 1000,
  characters,
  up,
  down,
  right,
  left,
  shiftTab,
  home,
  end,
  pgUp,
  pgDown,
  ctrlPgUp,
  ctrlPgDown,
  deleteKey,
  insert,
  ctrlUp,
  ctrlDown,
  ctrlRight,
  ctrlLeft,
  ctrlHome,
  ctrlEnd,
  shiftUp,
  shiftDown,
  shiftRight,
  shiftLeft,
  shiftHome,
  shiftEnd,
  ctrlShiftUp,
  ctrlShiftDown,
  ctrlShiftLeft,
  ctrlShiftRight,
  ctrlShiftHome,
  ctrlShiftEnd,
  f1,
  f2,
  f3,
  f4,
  f5,
  f6,
  f7,
  f8,
  f9,
  f10,
  f11,
  f12,
  f13,
  f14,
  f15,
  f16,
  f17,
  f18,
  f19,
  f20,
};

/// The name of a kind ("ctrl+c", "enter", "up", " " for space); empty for the
/// character kind, whose events are named by their characters.
std::string_view kindName(KeyKind kind);

/// A key as the terminal sent it, as a value: compare keys with sameKey(), name one with keyName().
struct KeyEvent {
  KeyKind kind = KeyKind::characters;  ///< The kind; `characters` for a character typed.
  std::string characters;              ///< one character (UTF-8); " " for space
  bool alt = false;                    ///< With alt (the terminal sent ESC first).
  friend bool operator==(const KeyEvent&, const KeyEvent&) = default;
};
/// "alt+" when alt is set, then the characters or the kind's name. Made
/// where a key is shown; keys are compared as values (sameKey).
std::string keyName(const KeyEvent& key);
/// The key a name stands for, so that keyName(parseKey(name)) == name: "alt+"
/// sets alt, a kind's name gives that kind, and anything else the character
/// kind with the rest as its characters (a name of two characters or more
/// stands for no key the decoder makes, and so matches none).
KeyEvent parseKey(std::string_view name);
/// The same key: kind and alt, and the characters of the character kind.
inline bool sameKey(const KeyEvent& a, const KeyEvent& b) {
  return a.kind == b.kind && a.alt == b.alt &&
         (a.kind != KeyKind::characters || a.characters == b.characters);
}

/// One escape sequence of the decoder's table: the whole sequence `bytes`
/// gives a key of `kind`, with Alt when `alt` is set.
struct KeySequence {
  KeyKind kind;            ///< The key's kind.
  std::string_view bytes;  ///< The bytes the terminal sends.
  bool alt;                ///< With alt.
};
/// The table the decoder matches sequences against (183 sequences). The
/// eight that begin ESC [ O are never met: ESC [ O is the terminal's report
/// that it lost the focus, and ends there, so what follows it is keys.
std::span<const KeySequence> keySequences();

/// A mouse report the decoder passed by (X10: ESC [ M and three bytes).
struct MouseEvent {
  std::string raw;  ///< the three bytes after ESC [M
};

/// What a read decoded to.
struct DecodeResult {
  std::vector<KeyEvent> keys;     ///< The keys, in order.
  std::vector<MouseEvent> mouse;  ///< Mouse reports, in order.
  bool invalidUtf8 = false;       ///< "could not decode rune": no key of the read is delivered
};

/// Decodes terminal input read by read. It keeps what it holds across reads,
/// so a read is no unit of meaning:
/// - A key of the table, a control sequence (ESC [, parameter and
///   intermediate bytes, one final byte), an SS3 key (ESC O and one byte)
///   or an X10 mouse report (ESC [ M and three bytes of any value) ends
///   where it ends; what follows it is decoded on its own. A control
///   sequence nothing names is dropped, focus reports (ESC [ I, ESC [ O)
///   among them.
/// - ESC and one character is that character with Alt; ESC ESC and a key of
///   the table is that key with Alt when the table says so.
/// - OSC, DCS, SOS, PM and APC strings (ESC ], P, X, ^, _) are read to their
///   terminator (BEL, or ST: ESC \; another ESC ends one too and begins
///   what follows) however many reads that takes, and dropped: answers of
///   the terminal are never keys.
/// - CAN and SUB cancel a sequence under way; they are dropped with it and
///   decoding goes on after them.
/// - A sequence that a read leaves unfinished (a lone ESC among them) waits
///   for its rest: waitFor() says how long, and flush() decodes it as it
///   stands once that has passed (a lone ESC is esc). A character cut by a
///   read waits for its rest however long that takes, and is invalid only
///   once a byte comes that cannot continue it.
/// At most kLongestHeld bytes are held: a control sequence longer than that
/// is dropped, to its final byte, without being held, so the work per read
/// stays bounded however the input comes.
class InputDecoder {
 public:
  static constexpr std::size_t kLongestHeld = 256;  ///< Bytes held at most.
  /// How long an unfinished sequence waits for its rest by default: long
  /// enough for the rest of a key that a link or a multiplexer split, short
  /// enough that esc alone is not felt to wait.
  static constexpr std::chrono::nanoseconds kEscapeWait = std::chrono::milliseconds(25);
  /// The wait while the terminal owes answers to questions it was slow to
  /// answer: their pieces come over the same slow link.
  static constexpr std::chrono::nanoseconds kAnswerWait = std::chrono::milliseconds(100);

  /// How a decoder waits and what it knows of the terminal.
  struct Settings {
    /// How long an unfinished sequence waits for its rest.
    std::chrono::nanoseconds escapeWait = kEscapeWait;
    /// Answers the terminal still owes (see term::OwedAnswers): a cursor
    /// position report while one is owed is that report, not the key of its
    /// form, and colour answers are counted off as they are dropped.
    term::OwedAnswers* owed = nullptr;
  };

  InputDecoder() = default;
  /// A decoder with these settings.
  explicit InputDecoder(Settings settings) : settings_(settings) {}

  /// Decodes `bytes` after whatever is held from before.
  DecodeResult feed(std::string_view bytes);
  /// Decodes an unfinished sequence as it stands, because its rest did not
  /// come in time; an unfinished character stays held, and so does a string
  /// under way (it waits for its terminator).
  DecodeResult flush();
  /// How long what is held may wait before flush(), from the read that left
  /// it; nullopt when nothing waits for a time (nothing is held, a
  /// character's start, a string under way).
  [[nodiscard]] std::optional<std::chrono::nanoseconds> waitFor() const;
  /// Something is held, or a string or an over-long sequence is under way.
  [[nodiscard]] bool holding() const;
  /// The bytes held.
  [[nodiscard]] std::size_t held() const { return held_.size(); }
  /// Bytes that are not UTF-8 left out of the keys (each byte that begins no
  /// character), instead of making a read invalid input.
  void setDropInvalid(bool drop) { dropInvalid_ = drop; }

 private:
  enum class Mode : std::uint8_t {
    input,
    string,        ///< inside a string, dropping it
    stringEscape,  ///< a string's ESC ended the last read: ST, or what follows
    longSequence,  ///< a control sequence past the bound, dropped to its end
  };
  void decode(std::string_view data, bool asItStands, DecodeResult& result);
  std::size_t skipString(std::string_view data, std::size_t at);
  void endString();

  Settings settings_;
  Mode mode_ = Mode::input;
  std::string held_;
  std::string stringHead_;  ///< the first bytes of a string under way
  bool dropInvalid_ = false;
};

/// Decodes the whole of `bytes` as input that ends there: an unfinished
/// sequence is decoded as it stands, and an unfinished character is invalid.
DecodeResult decodeInput(std::string_view bytes);

}  // namespace vantor::loop
