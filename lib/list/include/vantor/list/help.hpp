#pragma once
// Help: the short help line and the full help columns, made from key
// bindings. A value with update() and view().
//
// Short help: the enabled bindings as "key description", joined by the short
// separator; a binding that would make the line wider than the width ends it
// with a blank and the ellipsis instead (when those still fit). Full help:
// each column's enabled bindings as keys one per line beside their
// descriptions, the columns side by side with the full separator between;
// a column or separator that would go past the width, and all after it, are
// left out. A width of 0 or less sets no limit. Its keys switch between the
// two.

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

// What a key map tells the help: its bindings for the short line, and its
// columns for the full help.
class HelpKeyMap {
 public:
  virtual ~HelpKeyMap() = default;
  [[nodiscard]] virtual std::vector<KeyBinding> shortHelp() const = 0;
  [[nodiscard]] virtual std::vector<std::vector<KeyBinding>> fullHelp() const = 0;
};

// The keys that switch the full help on and off ("?" both, by default).
struct HelpKeys {
  KeyBinding openFullHelp;
  KeyBinding hideFullHelp;
};
HelpKeys defaultHelpKeys();

struct HelpStyles {
  style::Style key{};
  style::Style description{};
  style::Style separator{};  // separators and the ellipsis
};

struct HelpOptions {
  std::string shortSeparator = " \u2022 ";
  std::string fullSeparator = "    ";
  std::string ellipsis = "\u2026";
  HelpStyles styles{};
  int width = 0;
  bool showAll = false;  // the full help instead of the short line
};

class Help {
 public:
  explicit Help(HelpOptions options = {}) : options_(std::move(options)) {}

  [[nodiscard]] text::Block shortHelpView(const style::Output& output,
                                          const std::vector<KeyBinding>& bindings) const;
  // The same for bindings held elsewhere, so a frame copies none.
  [[nodiscard]] text::Block shortHelpView(const style::Output& output,
                                          std::span<const KeyBinding* const> bindings) const;
  // The same line, kept: while the bindings' keys, descriptions and states,
  // the width and the output are what they were for one of the last two
  // lines made, that line is given again (a frame's help line is nearly
  // always the last one's, or the one before it when a key flips a state
  // back and forth). Valid until the next call or a change of this Help.
  [[nodiscard]] const text::Block& shortHelpLine(const style::Output& output,
                                                 std::span<const KeyBinding* const> bindings) const;
  [[nodiscard]] text::Block fullHelpView(const style::Output& output,
                                         const std::vector<std::vector<KeyBinding>>& columns) const;
  // The full help when showing all, else the short line.
  // As a string, or as its lines with their widths for a caller that
  // goes on building a screen.
  [[nodiscard]] std::string view(const style::Output& output, const HelpKeyMap& keys) const {
    return draw(output, keys).text();
  }
  [[nodiscard]] text::Block draw(const style::Output& output, const HelpKeyMap& keys) const;
  // The lines the full help of these columns takes at the width, without
  // drawing it: its tallest column shown (1 when none is).
  [[nodiscard]] int fullHelpHeight(const std::vector<std::vector<KeyBinding>>& columns) const;

  // A window size sets the width; one of its keys flips between the short
  // line and the full help; everything else changes nothing.
  loop::Effect update(const loop::Message& msg);

  void setWidth(int width) { options_.width = width; }
  [[nodiscard]] int width() const { return options_.width; }
  void setShowAll(bool on) { options_.showAll = on; }
  [[nodiscard]] bool showAll() const { return options_.showAll; }
  void setStyles(HelpStyles styles) {
    options_.styles = std::move(styles);
    shortLines_ = {};
  }
  [[nodiscard]] const HelpStyles& styles() const { return options_.styles; }
  [[nodiscard]] HelpKeys& keys() { return keys_; }
  [[nodiscard]] const HelpKeys& keys() const { return keys_; }

 private:
  // The columns of the full help that are shown: each column's enabled
  // bindings, left to right while they fit the width.
  struct Column {
    std::vector<const KeyBinding*> bindings;
    int keyWidth = 0;
    int descriptionWidth = 0;
  };
  struct Columns {
    std::vector<Column> shown;
    bool trailingSeparator = false;  // a separator fitted where its column did not
  };
  [[nodiscard]] Columns fullHelpColumns(const std::vector<std::vector<KeyBinding>>& columns) const;

  // The last short line and what it was made from.
  struct ShortLine {
    struct Entry {
      bool enabled = false;
      std::string key;
      std::string description;
    };
    style::Output output;
    int width = 0;
    std::vector<Entry> entries;
    text::Block line;
    [[nodiscard]] bool madeFrom(const style::Output& out, int w, std::span<const KeyBinding* const> b) const;
  };

  HelpOptions options_;
  HelpKeys keys_ = defaultHelpKeys();
  mutable std::array<std::optional<ShortLine>, 2> shortLines_;
  mutable std::size_t nextShortLine_ = 0;
};

}  // namespace vantor::list
