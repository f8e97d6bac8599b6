#pragma once
/// @file
/// ItemSequence: the items of a list beside their filter values, as an
/// immutable value.
///
/// The items are held in chunks of a few hundred, each chunk holding its
/// items and their filter values packed into one buffer. A change makes a new
/// sequence that shares every chunk it did not touch with the old one: an
/// insertion, a replacement or a removal copies one chunk and the index of
/// chunks (a pointer and a start for every few hundred items), so it costs a
/// chunk's worth however many items there are, plus that index, and copies
/// of a sequence (and of the lists that hold one) never see each other's
/// changes.
///
/// Each item's FilterValue() is asked once, when the item enters a sequence;
/// matching then reads the stored values (filterValues()), with no call
/// per item and no copy of the texts.
///
/// An entry may also be a text alone, without an item object: lines appended
/// in batches (appended()) are held only as their bytes, packed, so a million
/// lines cost no heap object and no shared pointer each; the matcher and the
/// rows read the same storage. Such an entry's item is null and its text is
/// its filter value.

#include <cstddef>
#include <cstdint>
#include <iterator>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include <vantor/fuzzy/fuzzy.hpp>
#include <vantor/list/item.hpp>

namespace vantor::list {

/// The items of a list beside their filter values, as an immutable value: see the file's description.
class ItemSequence {
  struct Chunk;
  struct Index;

 public:
  /// No position (find() found nothing, itemIndex() of no row).
  static constexpr std::size_t npos = static_cast<std::size_t>(-1);

  ItemSequence();
  /// Asks each item for its filter value once. Null items are left out.
  explicit ItemSequence(const ItemList& items);

  [[nodiscard]] std::size_t size() const;                   ///< How many entries.
  [[nodiscard]] bool empty() const { return size() == 0; }  ///< Whether it holds none.
  /// The bytes of every filter value together.
  [[nodiscard]] std::size_t valueBytes() const;
  /// The item at `i` (< size()); a search among the chunks. Null for an
  /// entry held as a text alone.
  [[nodiscard]] const ItemPtr& operator[](std::size_t i) const;
  /// The first item (not for an empty sequence).
  [[nodiscard]] const ItemPtr& front() const { return (*this)[0]; }
  /// The last item (not for an empty sequence).
  [[nodiscard]] const ItemPtr& back() const { return (*this)[size() - 1]; }
  /// The filter value stored for the item at `i`. A value of 4 GiB or more
  /// is stored empty (such a text never matches a pattern anyway).
  [[nodiscard]] std::string_view filterValue(std::size_t i) const;

  /// A new sequence with `item` at `index`, or at the end when `index` is at
  /// or beyond it. A null item gives an unchanged copy.
  [[nodiscard]] ItemSequence inserted(std::size_t index, const ItemPtr& item) const;
  /// A new sequence with `texts` at the end, each held as a text alone. Only
  /// the last chunk and the index of chunks are copied.
  [[nodiscard]] ItemSequence appended(std::span<const std::string_view> texts) const;
  /// A new sequence without the item at `index`; unchanged past the end.
  [[nodiscard]] ItemSequence erased(std::size_t index) const;
  /// A new sequence with `item` in place of the one at `index` (its chunk
  /// copied, as an insertion copies it); unchanged past the end or for a
  /// null item.
  [[nodiscard]] ItemSequence replaced(std::size_t index, const ItemPtr& item) const;
  /// The position of this very object (not of an equal one), or npos.
  [[nodiscard]] std::size_t find(const Item* item) const;

  /// The filter values, one piece per chunk, in order, with where each piece
  /// starts, for the matchers. They point into the sequence's index, which
  /// lives as long as any sequence holding it.
  [[nodiscard]] fuzzy::PackedList filterValues() const;

  /// Names this value: every sequence made (by construction or change) gets a
  /// new number, process-wide; copies keep it. Equal numbers: equal items.
  [[nodiscard]] std::uint64_t generation() const { return generation_; }

  /// Walks the items in order.
  class const_iterator {
   public:
    using iterator_category = std::forward_iterator_tag;  ///< A forward iterator.
    using value_type = ItemPtr;                           ///< An item.
    using difference_type = std::ptrdiff_t;               ///< Its difference type.
    using pointer = const ItemPtr*;                       ///< A pointer to an item.
    using reference = const ItemPtr&;                     ///< A reference to an item.

    const_iterator() = default;
    reference operator*() const;                    ///< The item here.
    pointer operator->() const { return &**this; }  ///< The item here.
    const_iterator& operator++();                   ///< The next item.
    /// The next item; the one before returned.
    const_iterator operator++(int) {
      const_iterator before = *this;
      ++*this;
      return before;
    }
    friend bool operator==(const const_iterator& a, const const_iterator& b) {
      return a.chunk_ == b.chunk_ && a.at_ == b.at_;
    }

   private:
    friend class ItemSequence;
    const_iterator(const Index* index, std::size_t chunk) : index_(index), chunk_(chunk) {}
    const Index* index_ = nullptr;
    std::size_t chunk_ = 0;
    std::size_t at_ = 0;
  };
  [[nodiscard]] const_iterator begin() const;  ///< The first item.
  [[nodiscard]] const_iterator end() const;    ///< Past the last item.

 private:
  explicit ItemSequence(std::shared_ptr<const Index> index);
  /// The chunk holding item `i` and the item's place in it.
  [[nodiscard]] std::pair<std::size_t, std::size_t> locate(std::size_t i) const;

  std::shared_ptr<const Index> index_;
  std::uint64_t generation_;
};

}  // namespace vantor::list
