/*
 * Checks the two item tables, the generator that hands out items from shuffled copies of them, and
 * the process-wide random source that drives the shuffle. Tests that depend on a particular order
 * seed that source first; the shuffle test then seeds it again with the same value and replays the
 * draws through expectedShuffle. Because the source is shared state, the number and order of draws
 * matter as much as their values, and an extra draw anywhere between seeding and shuffling would
 * change the expected order.
 */
#include "root/tui/randomitems.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <string>
#include <vector>

namespace vantor::root::tui {
namespace {

// Turns the table's views into owned strings, so a test can reorder them and compare them with the
// generator's own vectors.
std::vector<std::string> tableCopy(std::span<const std::string_view> table) {
  return {table.begin(), table.end()};
}

// The expected shuffle, computed from the same process generator after the
// same seed: from the last position down to 1, j drawn from 0..i.
std::vector<std::string> expectedShuffle(std::vector<std::string> entries) {
  // Needs at least one entry, because size() - 1 is unsigned and would wrap for an empty vector.
  // Three entries take two draws, from 0..2 and then from 0..1; position 0 needs none.
  for (std::size_t i = entries.size() - 1; i >= 1; --i) {
    std::swap(entries[i], entries[processRandomBelow(i + 1)]);
  }
  return entries;
}

TEST(ItemTablesTest, HoldTheStoredEntries) {
  const auto titles = titleTable();
  const auto descs = descriptionTable();
  ASSERT_EQ(titles.size(), 70U);
  ASSERT_EQ(descs.size(), 34U);
  EXPECT_EQ(titles.front(), "Artichoke");
  EXPECT_EQ(titles.back(), "Snow Peas");
  EXPECT_EQ(titles[titles.size() - 2], "Yuzu");
  // Alphabetical up to the last entry.
  EXPECT_TRUE(std::is_sorted(titles.begin(), titles.end() - 1));
  // The titles are all distinct, which lets the tests below count distinct titles to show that no
  // slot was handed out twice.
  EXPECT_EQ(std::set<std::string_view>(titles.begin(), titles.end()).size(), 70U);
  // The two escaped bytes are the UTF-8 form of the letter ß.
  EXPECT_NE(std::find(titles.begin(), titles.end(),
                      "Wei\xc3\x9f"
                      "wurst"),
            titles.end());
  EXPECT_NE(std::find(titles.begin(), titles.end(), "Heavy whipping cream"), titles.end());

  EXPECT_EQ(descs.front(), "A little weird");
  EXPECT_EQ(descs.back(), "Sure, why not?");
  EXPECT_EQ(descs[2], "Can\xe2\x80\x99t get enough");
  // This text stands at positions 3 and 23, so the 34 descriptions hold 33 distinct ones. Equal
  // descriptions therefore don't prove equal slots.
  EXPECT_EQ(descs[3], "Delectable");
  EXPECT_EQ(descs[23], "Delectable");
  EXPECT_EQ(std::set<std::string_view>(descs.begin(), descs.end()).size(), 33U);
}

TEST(RandomItemGeneratorTest, StartsZeroedAndSetsUpOnFirstNext) {
  randomItemGenerator generator;
  EXPECT_FALSE(generator.mtx);
  EXPECT_FALSE(generator.shuffle);
  EXPECT_TRUE(generator.titles.empty());
  EXPECT_TRUE(generator.descs.empty());
  (void)generator.next();
  EXPECT_TRUE(generator.mtx);
  EXPECT_TRUE(generator.shuffle);
  EXPECT_EQ(generator.titles.size(), 70U);
  EXPECT_EQ(generator.descs.size(), 34U);
  // Each index names the next slot to hand out, so after slot 0 was taken both stand at 1.
  EXPECT_EQ(generator.titleIndex, 1);
  EXPECT_EQ(generator.descIndex, 1);
}

TEST(RandomItemGeneratorTest, ShufflesTitlesThenDescriptionsFromTheLastPositionDown) {
  for (const std::int64_t seed : {0LL, 1LL, 1734767000123456789LL, -42LL}) {
    SCOPED_TRACE(seed);
    seedProcessRandom(seed);
    randomItemGenerator generator;
    const item first = generator.next();

    // Seeding again rewinds the source to where it stood before next() shuffled. The titles must
    // be replayed first, since both shuffles use one stream: 69 draws for 70 titles, then 33 for
    // 34 descriptions.
    seedProcessRandom(seed);
    const auto titles = expectedShuffle(tableCopy(titleTable()));
    const auto descs = expectedShuffle(tableCopy(descriptionTable()));
    EXPECT_EQ(generator.titles, titles);
    EXPECT_EQ(generator.descs, descs);
    EXPECT_EQ(first.Title(), titles[0]);
    EXPECT_EQ(first.Description(), descs[0]);
  }
}

TEST(RandomItemGeneratorTest, SameSeedSameItemsDifferentSeedsDiffer) {
  const auto run = [](std::int64_t seed) {
    seedProcessRandom(seed);
    randomItemGenerator generator;
    std::vector<std::string> titles;
    for (int k = 0; k < 24; ++k) titles.push_back(generator.next().Title());
    return titles;
  };
  EXPECT_EQ(run(7), run(7));
  EXPECT_NE(run(7), run(8));
}

TEST(RandomItemGeneratorTest, ResetTwiceKeepsIndexesAndShufflesAgain) {
  seedProcessRandom(3);
  randomItemGenerator generator;
  for (int k = 0; k < 5; ++k) (void)generator.next();
  const auto* firstMutex = generator.mtx.get();
  generator.reset();
  EXPECT_NE(generator.mtx.get(), firstMutex);
  // The indexes survive reset(), so the walk goes on at slot 5 of the new order instead of
  // starting over.
  EXPECT_EQ(generator.titleIndex, 5);
  EXPECT_EQ(generator.descIndex, 5);
  // Sorting both sides removes the random order and leaves the question of whether a second
  // shuffle lost or doubled an entry. The table needs sorting too, because its last entry is out
  // of order.
  auto sorted = generator.titles;
  std::sort(sorted.begin(), sorted.end());
  auto table = tableCopy(titleTable());
  std::sort(table.begin(), table.end());
  EXPECT_EQ(sorted, table);
}

TEST(RandomItemGeneratorTest, WalksBothTablesRoundRobin) {
  seedProcessRandom(99);
  randomItemGenerator generator;
  std::vector<item> items;
  // The two walks are back at slot 0 together after lcm(70, 34) = 1190 items, so 1191 items reach
  // just one past the full cycle.
  for (int k = 0; k < 1191; ++k) items.push_back(generator.next());

  std::set<std::string> first24;
  for (int k = 0; k < 24; ++k) first24.insert(items[static_cast<std::size_t>(k)].Title());
  EXPECT_EQ(first24.size(), 24U);

  std::set<std::string> first70;
  for (int k = 0; k < 70; ++k) first70.insert(items[static_cast<std::size_t>(k)].Title());
  EXPECT_EQ(first70.size(), 70U);

  // Item k has shuffled title k mod 70 and shuffled description k mod 34.
  for (std::size_t k = 0; k < items.size(); ++k) {
    // This can compare against the generator's present vectors because wrapping round to slot 0
    // doesn't shuffle again.
    ASSERT_EQ(items[k].Title(), generator.titles[k % 70]) << k;
    ASSERT_EQ(items[k].Description(), generator.descs[k % 34]) << k;
    ASSERT_EQ(items[k].FilterValue(), items[k].Title()) << k;
  }
  EXPECT_EQ(items[70].Title(), items[0].Title());  // the 71st repeats the 1st title
  EXPECT_NE(items[69].Title(), items[0].Title());
  EXPECT_EQ(items[34].Description(), items[0].Description());  // the 35th: same description slot
  EXPECT_NE(items[70].Description(), items[0].Description() + "x");
  // The first (title, description) pairing recurs only after 1190 items.
  for (std::size_t k = 1; k < 1190; ++k) {
    ASSERT_FALSE(k % 70 == 0 && k % 34 == 0) << k;
  }
  EXPECT_EQ(items[1190].Title(), items[0].Title());
  EXPECT_EQ(items[1190].Description(), items[0].Description());
  // Both remainders are 1, as 1190 is a multiple of 70 and of 34.
  EXPECT_EQ(generator.titleIndex, 1191 % 70);
  EXPECT_EQ(generator.descIndex, 1191 % 34);
}

TEST(ProcessRandomTest, DrawsStayInRangeAndCoverIt) {
  seedProcessRandom(5);
  for (const std::uint64_t n : {1ULL, 2ULL, 3ULL, 70ULL}) {
    std::set<std::uint64_t> seen;
    // For n = 70 this gives about 28 draws per value, so a value that never turns up points to a
    // wrong range and not to bad luck. The fixed seed makes the outcome repeatable.
    for (int k = 0; k < 2000; ++k) {
      const auto draw = processRandomBelow(n);
      ASSERT_LT(draw, n);
      seen.insert(draw);
    }
    EXPECT_EQ(seen.size(), n);
  }
}

}  // namespace
}  // namespace vantor::root::tui
