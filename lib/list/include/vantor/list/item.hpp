#pragma once
/// @file
/// What a list holds: items with the value a filter matches against, and
/// items the standard row delegate can draw.

#include <memory>
#include <string>
#include <vector>

namespace vantor::list {

class DefaultItem;

/// What a list holds: anything with a filter value.
class Item {
 public:
  virtual ~Item() = default;
  /// The text the filter matches, asked once when the item enters a list.
  [[nodiscard]] virtual std::string FilterValue() const = 0;
  /// This item as a DefaultItem, or null: what the standard delegate asks of
  /// every row it draws, answered without a dynamic_cast.
  [[nodiscard]] virtual const DefaultItem* asDefaultItem() const { return nullptr; }
};

/// Items the standard row delegate draws: a title and a description.
class DefaultItem : public Item {
 public:
  [[nodiscard]] virtual std::string Title() const = 0;  ///< The row's first line.
  /// The row's second line (its first line shows).
  [[nodiscard]] virtual std::string Description() const = 0;
  [[nodiscard]] const DefaultItem* asDefaultItem() const final { return this; }
};

using ItemPtr = std::shared_ptr<const Item>;  ///< An item as a list holds it: shared, never changed.
using ItemList = std::vector<ItemPtr>;        ///< Items, in order.

}  // namespace vantor::list
