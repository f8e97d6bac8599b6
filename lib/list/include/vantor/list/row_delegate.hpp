#pragma once
// RowDelegate: draws one row of a list view and reacts to messages for the
// selected row. A reaction is a value the list view applies after the
// delegate returns, so a delegate never changes the list itself.

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <vantor/list/item.hpp>
#include <vantor/list/key_binding.hpp>
#include <vantor/loop/message.hpp>
#include <vantor/style/style.hpp>

namespace vantor::list {

class ListView;

// What a delegate asks of the list view, done in this order: take the
// selected item out, post a status message (its timer joins the effects),
// run an effect.
struct RowReaction {
  bool removeSelected = false;
  std::optional<std::string> statusMessage;
  loop::Effect effect;
  [[nodiscard]] bool empty() const { return !removeSelected && !statusMessage && !effect; }
};

class RowDelegate {
 public:
  virtual ~RowDelegate() = default;
  // A list view keeps a copy of its own, so nobody else can change the
  // delegate of a list (or of its copies) behind its back.
  [[nodiscard]] virtual std::unique_ptr<RowDelegate> clone() const = 0;
  [[nodiscard]] virtual int height() const = 0;
  [[nodiscard]] virtual int spacing() const = 0;
  // `index` is the row's index among the visible items.
  [[nodiscard]] virtual std::string render(const style::Output& output, const ListView& list, int index,
                                           const Item& item) const = 0;
  [[nodiscard]] virtual RowReaction update(const loop::Message& msg, const ListView& list) const = 0;
  [[nodiscard]] virtual std::vector<KeyBinding> shortHelp() const = 0;
  [[nodiscard]] virtual std::vector<std::vector<KeyBinding>> fullHelp() const = 0;

 protected:
  RowDelegate() = default;
  RowDelegate(const RowDelegate&) = default;
  RowDelegate& operator=(const RowDelegate&) = default;
  RowDelegate(RowDelegate&&) = default;
  RowDelegate& operator=(RowDelegate&&) = default;
};

struct DefaultItemStyles {
  style::Style normalTitle, normalDesc;
  style::Style selectedTitle, selectedDesc;
  style::Style dimmedTitle, dimmedDesc;
  style::Style filterMatch;  // added to the title colour of matched characters
  // Title colours used for the runs of matched and unmatched characters.
  style::Colour normalTitleColour, selectedTitleColour;
};
DefaultItemStyles defaultItemStyles();

// The standard delegate: title and optional description, with the standard
// row styles. Reactions and help entries come from the settings given.
struct DefaultDelegate : RowDelegate {
  using UpdateFunction = std::function<RowReaction(const loop::Message&, const ListView&)>;

  bool showDescription = true;
  int spacingLines = 1;
  DefaultItemStyles styles = defaultItemStyles();
  UpdateFunction updateFunc;
  std::vector<KeyBinding> shortHelpEntries;
  std::vector<std::vector<KeyBinding>> fullHelpEntries;

  [[nodiscard]] std::unique_ptr<RowDelegate> clone() const override {
    return std::make_unique<DefaultDelegate>(*this);
  }
  [[nodiscard]] int height() const override { return showDescription ? 2 : 1; }
  [[nodiscard]] int spacing() const override { return spacingLines; }
  [[nodiscard]] std::string render(const style::Output& output, const ListView& list, int index,
                                   const Item& item) const override;
  [[nodiscard]] RowReaction update(const loop::Message& msg, const ListView& list) const override {
    return updateFunc ? updateFunc(msg, list) : RowReaction{};
  }
  [[nodiscard]] std::vector<KeyBinding> shortHelp() const override { return shortHelpEntries; }
  [[nodiscard]] std::vector<std::vector<KeyBinding>> fullHelp() const override { return fullHelpEntries; }
};

}  // namespace vantor::list
