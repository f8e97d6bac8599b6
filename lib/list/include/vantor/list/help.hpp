#pragma once
/// @file
/// Help: the short help line and the full help columns, made from key
/// bindings. A value with update() and view().
///
/// Short help: the enabled bindings as "key description", joined by the short
/// separator; a binding that would make the line wider than the width ends it
/// with a blank and the ellipsis instead (when those still fit). Full help:
/// each column's enabled bindings as keys one per line beside their
/// descriptions, the columns side by side with the full separator between;
/// a column or separator that would go past the width, and all after it, are
/// left out. A width of 0 or less sets no limit. Its keys switch between the
/// two.

#include <array>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include <vantor/list/key_binding.hpp>
#include <vantor/loop/message.hpp>
#include <vantor/style/style.hpp>
#include <vantor/text/block.hpp>

namespace vantor::list {

/// What a key map tells the help: its bindings for the short line, and its
/// columns for the full help.
class HelpKeyMap {
 public:
  virtual ~HelpKeyMap() = default;
  /// The bindings of the short help line, in order.
  [[nodiscard]] virtual std::vector<KeyBinding> shortHelp() const = 0;
  /// The full help's columns, left to right.
  [[nodiscard]] virtual std::vector<std::vector<KeyBinding>> fullHelp() const = 0;
};

/// The keys that switch the full help on and off ("?" both, by default).
struct HelpKeys {
  KeyBinding openFullHelp;  ///< Opens the full help ("?").
  KeyBinding hideFullHelp;  ///< Closes it ("?").
};
/// The standard keys: "?" opens the full help and closes it.
HelpKeys defaultHelpKeys();

/// The styles of the help's parts.
struct HelpStyles {
  style::Style key{};          ///< A binding's key.
  style::Style description{};  ///< A binding's description.
  style::Style separator{};    ///< separators and the ellipsis
};

/// How a help is drawn.
struct HelpOptions {
  std::string shortSeparator = " \u2022 ";  ///< Between the short line's bindings.
  std::string fullSeparator = "    ";       ///< Between the full help's columns.
  std::string ellipsis = "\u2026";          ///< Ends a short line that was cut.
  HelpStyles styles{};                      ///< The parts' styles.
  int width = 0;                            ///< The width it may take (0 or less: no limit).
  bool showAll = false;                     ///< the full help instead of the short line
};

/// The short help line and the full help columns, made from key bindings: see the file's description.
class Help {
 public:
  /// A help drawn as `options` say.
  explicit Help(HelpOptions options = {}) : options_(std::move(options)) {}

  /// The short line of these bindings (the enabled ones), cut to the width.
  [[nodiscard]] text::Block shortHelpView(const style::Output& output,
                                          const std::vector<KeyBinding>& bindings) const;
  /// The same for bindings held elsewhere, so a frame copies none.
  [[nodiscard]] text::Block shortHelpView(const style::Output& output,
                                          std::span<const KeyBinding* const> bindings) const;
  /// The same line, kept: while the bindings' keys, descriptions and states,
  /// the width and the output are what they were for one of the last two
  /// lines made, that line is given again (a frame's help line is nearly
  /// always the last one's, or the one before it when a key flips a state
  /// back and forth). Valid until the next call or a change of this Help.
  [[nodiscard]] const text::Block& shortHelpLine(const style::Output& output,
                                                 std::span<const KeyBinding* const> bindings) const;
  /// The full help of these columns, as many as fit the width.
  [[nodiscard]] text::Block fullHelpView(const style::Output& output,
                                         const std::vector<std::vector<KeyBinding>>& columns) const;
  /// The full help when showing all, else the short line.
  /// As a string, or as its lines with their widths for a caller that
  /// goes on building a screen.
  [[nodiscard]] std::string view(const style::Output& output, const HelpKeyMap& keys) const {
    return draw(output, keys).text();
  }
  /// The same as its lines with their widths.
  [[nodiscard]] text::Block draw(const style::Output& output, const HelpKeyMap& keys) const;
  /// The lines the full help of these columns takes at the width, without
  /// drawing it: its tallest column shown (1 when none is).
  [[nodiscard]] int fullHelpHeight(const std::vector<std::vector<KeyBinding>>& columns) const;

  /// A window size sets the width; one of its keys flips between the short
  /// line and the full help; everything else changes nothing.
  loop::Effect update(const loop::Message& msg);

  void setWidth(int width) { options_.width = width; }  ///< The width it may take (0 or less: no limit).
  [[nodiscard]] int width() const { return options_.width; }       ///< The width it may take.
  void setShowAll(bool on) { options_.showAll = on; }              ///< The full help (on) or the short line.
  [[nodiscard]] bool showAll() const { return options_.showAll; }  ///< Whether the full help shows.
  /// The parts' styles.
  void setStyles(HelpStyles styles) {
    options_.styles = std::move(styles);
    shortLines_ = {};
  }
  [[nodiscard]] const HelpStyles& styles() const { return options_.styles; }  ///< The parts' styles.
  [[nodiscard]] HelpKeys& keys() { return keys_; }                            ///< Its open and close keys.
  [[nodiscard]] const HelpKeys& keys() const { return keys_; }                ///< Its open and close keys.

 private:
  /// The columns of the full help that are shown: each column's enabled
  /// bindings, left to right while they fit the width.
  struct Column {
    std::vector<const KeyBinding*> bindings;
    int keyWidth = 0;
    int descriptionWidth = 0;
  };
  struct Columns {
    std::vector<Column> shown;
    bool trailingSeparator = false;  ///< a separator fitted where its column did not
  };
  [[nodiscard]] Columns fullHelpColumns(const std::vector<std::vector<KeyBinding>>& columns) const;

  /// A short line kept, and what it was made from.
  struct ShortLine {
    /// One binding as it was when the line was made.
    struct Entry {
      bool enabled = false;     ///< whether it was shown
      std::string key;          ///< its help key
      std::string description;  ///< its help description
    };
    style::Output output;        ///< the output it was drawn for
    int width = 0;               ///< the width it was cut to
    std::vector<Entry> entries;  ///< the bindings, in order
    text::Block line;            ///< the line made
    /// Whether these are what the line was made from.
    [[nodiscard]] bool madeFrom(const style::Output& out, int w, std::span<const KeyBinding* const> b) const;
  };

  HelpOptions options_;
  HelpKeys keys_ = defaultHelpKeys();
  mutable std::array<std::optional<ShortLine>, 2> shortLines_;
  mutable std::size_t nextShortLine_ = 0;
};

}  // namespace vantor::list
