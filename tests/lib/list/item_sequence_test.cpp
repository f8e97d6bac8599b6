#include <gtest/gtest.h>

#include <atomic>
#include <random>
#include <string>
#include <vector>

#include <vantor/fuzzy/fuzzy.hpp>
#include <vantor/list/item_sequence.hpp>

#include "list_test_support.hpp"

namespace vantor::list {
namespace {

using testing::item;

// Counts how often its filter value is asked for.
class CountingItem : public Item {
 public:
  CountingItem(std::string value, std::atomic<int>& asked) : value_(std::move(value)), asked_(asked) {}
  [[nodiscard]] std::string FilterValue() const override {
    ++asked_;
    return value_;
  }

 private:
  std::string value_;
  std::atomic<int>& asked_;
};

std::vector<std::string> valuesOf(const ItemSequence& s) {
  std::vector<std::string> out;
  for (std::size_t i = 0; i < s.size(); ++i) {
    EXPECT_EQ(s.filterValue(i), s[i]->FilterValue()) << "stored value of item " << i;
    out.emplace_back(s.filterValue(i));
  }
  return out;
}

// The pieces' values in order; each piece's start is the count before it.
std::vector<std::string> joinedPieces(const ItemSequence& s) {
  std::vector<std::string> out;
  const fuzzy::PackedList list = s.filterValues();
  EXPECT_EQ(list.starts.size(), list.pieces.size() + 1);
  for (std::size_t p = 0; p < list.pieces.size(); ++p) {
    EXPECT_EQ(list.starts[p], out.size()) << "start of piece " << p;
    for (std::size_t i = 0; i < list.pieces[p].size(); ++i) out.emplace_back(list.pieces[p][i]);
  }
  EXPECT_EQ(list.size(), out.size());
  return out;
}

// Random insertions and removals, from small to several chunks, against a
// plain vector: the items, the stored values, the pieces and the iteration
// agree at every step, and every older sequence still holds what it held.
TEST(ItemSequence, FollowsAVectorThroughInsertionsAndRemovals) {
  std::mt19937 rng(3);
  std::vector<ItemPtr> model;
  ItemSequence sequence;
  std::vector<std::pair<ItemSequence, std::vector<ItemPtr>>> older;
  int made = 0;
  for (int step = 0; step < 3000; ++step) {
    const bool insert = model.empty() || rng() % 4 != 0;
    if (insert) {
      // Mostly at the top, as the list inserts, else anywhere or past the end.
      const std::size_t at = rng() % 2 == 0 ? 0 : rng() % (model.size() + 3);
      ItemPtr added = item("v" + std::to_string(made++) + std::string(rng() % 30, 'x'));
      sequence = sequence.inserted(at, added);
      model.insert(model.begin() + static_cast<std::ptrdiff_t>(std::min(at, model.size())), added);
    } else {
      const std::size_t at = rng() % model.size();
      sequence = sequence.erased(at);
      model.erase(model.begin() + static_cast<std::ptrdiff_t>(at));
    }
    if (step % 250 == 0) older.emplace_back(sequence, model);
  }
  ASSERT_GT(model.size(), 1000U) << "the run reaches several chunks";
  for (const auto& [kept, items] : older) {
    ASSERT_EQ(kept.size(), items.size());
    for (std::size_t i = 0; i < items.size(); ++i)
      ASSERT_EQ(kept[i], items[i]) << "older sequence, item " << i;
    EXPECT_EQ(valuesOf(kept), joinedPieces(kept));
  }
  ASSERT_EQ(sequence.size(), model.size());
  std::size_t i = 0;
  for (const ItemPtr& entry : sequence) ASSERT_EQ(entry, model[i++]) << "iteration, item " << i;
  EXPECT_EQ(i, model.size());
  EXPECT_EQ(ItemList(sequence.begin(), sequence.end()), model);
  EXPECT_EQ(valuesOf(sequence), joinedPieces(sequence));
  EXPECT_EQ(sequence.find(model[777].get()), 777U);
  EXPECT_EQ(sequence.find(item("elsewhere").get()), ItemSequence::npos);
}

// An insertion at the top of many items copies one chunk: the items further
// down are the very same stored entries, and nobody is asked for a filter
// value but the new item.
TEST(ItemSequence, InsertionSharesEveryChunkItDoesNotTouch) {
  std::atomic<int> asked{0};
  ItemList items;
  for (int i = 0; i < 5000; ++i)
    items.push_back(std::make_shared<CountingItem>("item " + std::to_string(i), asked));
  const ItemSequence before(items);
  EXPECT_EQ(asked.load(), 5000) << "each value asked once";
  const ItemSequence after = before.inserted(0, std::make_shared<CountingItem>("new", asked));
  EXPECT_EQ(asked.load(), 5001);
  EXPECT_EQ(&after[4001], &before[4000]) << "the chunk holding item 4000 is shared";
  EXPECT_EQ(after.filterValue(4001).data(), before.filterValue(4000).data()) << "and so is its value";
  EXPECT_EQ(after[0]->FilterValue(), "new");
  EXPECT_EQ(before.size(), 5000U);
  EXPECT_NE(after.generation(), before.generation());
  const ItemSequence copy = after;  // NOLINT(performance-unnecessary-copy-initialization)
  EXPECT_EQ(copy.generation(), after.generation()) << "a copy is the same value";
}

TEST(ItemSequence, EdgesAndNullItems) {
  const ItemSequence empty;
  EXPECT_TRUE(empty.empty());
  EXPECT_TRUE(empty.filterValues().pieces.empty());
  EXPECT_EQ(empty.filterValues().size(), 0U);
  EXPECT_EQ(empty.begin(), empty.end());
  EXPECT_EQ(empty.erased(0).size(), 0U);
  EXPECT_EQ(empty.inserted(0, nullptr).size(), 0U);

  const ItemSequence some({item("a"), nullptr, item("b")});
  EXPECT_EQ(some.size(), 2U) << "null items are left out";
  const ItemSequence appended = some.inserted(99, item("c"));
  EXPECT_EQ(appended.back()->FilterValue(), "c");
  EXPECT_EQ(appended.erased(5).size(), 3U);
  EXPECT_EQ(appended.erased(0).front()->FilterValue(), "b");
  EXPECT_EQ(some.erased(1).erased(0).size(), 0U);
}

}  // namespace
}  // namespace vantor::list
