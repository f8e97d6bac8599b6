/*
 * Produces grocery items by walking two shuffled tables, one of titles and one of descriptions.
 * All randomness comes from a single engine shared by the process, so seedProcessRandom has to run
 * before a generator is first used; otherwise the engine starts from its fixed seed. A generator
 * shuffles its own copies of the tables once on reset, and after that next() draws nothing and
 * just steps through them.
 */
#include "root/tui/randomitems.hpp"

#include <array>
#include <limits>
#include <random>

namespace vantor::root::tui {

namespace {

// clang-format off
constexpr std::array<std::string_view, 70> kTitles = {
    "Artichoke",      "Baking Flour",     "Bananas",      "Barley",
    "Bean Sprouts",   "Bitter Melon",     "Black Cod",    "Blood Orange",
    "Brown Sugar",    "Cashew Apple",     "Cashews",      "Cat Food",
    "Coconut Milk",   "Cucumber",         "Curry Paste",  "Currywurst",
    "Dill",           "Dragonfruit",      "Dried Shrimp", "Eggs",
    "Fish Cake",      "Furikake",         "Garlic",       "Gherkin",
    "Ginger",         "Granulated Sugar", "Grapefruit",   "Green Onion",
    "Hazelnuts",      "Heavy whipping cream", "Honey Dew", "Horseradish",
    "Jicama",         "Kohlrabi",         "Leeks",        "Lentils",
    "Licorice Root",  "Meyer Lemons",     "Milk",         "Molasses",
    "Muesli",         "Nectarine",        "Niagamo Root", "Nopal",
    "Nutella",        "Oat Milk",         "Oatmeal",      "Olives",
    "Papaya",         "Party Gherkin",    "Peppers",      "Persian Lemons",
    "Pickle",         "Pineapple",        "Plantains",    "Pocky",
    "Powdered Sugar", "Quince",           "Radish",       "Ramps",
    "Star Anise",     "Sweet Potato",     "Tamarind",     "Unsalted Butter",
    "Watermelon",     "Wei\u00dfwurst",   "Yams",         "Yeast",
    "Yuzu",           "Snow Peas",
};

// The shuffle's draws depend on the table's size and order, so editing either table changes the
// items a given seed yields.
constexpr std::array<std::string_view, 34> kDescriptions = {
    "A little weird",    "Bold flavor",  "Can\u2019t get enough", "Delectable",
    "Expensive",         "Expired",      "Exquisite",             "Fresh",
    "Gimme",             "In season",    "Kind of spicy",         "Looks fresh",
    "Looks good to me",  "Maybe not",    "My favorite",           "Oh my",
    "On sale",           "Organic",      "Questionable",          "Really fresh",
    "Refreshing",        "Salty",        "Scrumptious",           "Delectable",
    "Slightly sweet",    "Smells great", "Tasty",                 "Too ripe",
    "At last",           "What?",        "Wow",                   "Yum",
    "Maybe",             "Sure, why not?",
};
// clang-format on

// Only the update thread draws from it (the shuffle happens while the model
// is built or updated); the mutex keeps a stray caller from corrupting it.
struct ProcessRandom {
  std::mutex mutex;
  // Reseeded from the clock by the run action before any item is made.
  std::mt19937_64 engine{0};  // NOLINT(cert-msc32-c,cert-msc51-cpp)
};

// Created on first use, which the language guarantees happens once even with several threads.
ProcessRandom& processRandom() {
  static ProcessRandom random;
  return random;
}

std::vector<std::string> copyTable(std::span<const std::string_view> table) {
  return {table.begin(), table.end()};
}

}  // namespace

std::span<const std::string_view> titleTable() { return kTitles; }
std::span<const std::string_view> descriptionTable() { return kDescriptions; }

// A negative seed wraps around modulo 2^64, so -1 becomes the largest 64-bit value; different
// seeds stay different.
void seedProcessRandom(std::int64_t seed) {
  auto& random = processRandom();
  std::lock_guard lock(random.mutex);
  random.engine.seed(static_cast<std::uint64_t>(seed));
}

// `n` must not be 0, as it is used as a divisor. For n = 10 the largest 64-bit value leaves a
// remainder of 5, so the limit is a multiple of 10 and only the top six values are drawn again.
std::uint64_t processRandomBelow(std::uint64_t n) {
  auto& random = processRandom();
  std::lock_guard lock(random.mutex);
  // Rejection sampling: draws above the largest multiple of n are thrown
  // away, so every result is equally likely (and the same on every platform,
  // unlike the standard distributions).
  const std::uint64_t limit =
      std::numeric_limits<std::uint64_t>::max() - (std::numeric_limits<std::uint64_t>::max() % n);
  std::uint64_t draw = random.engine();
  while (draw >= limit) {
    draw = random.engine();
  }
  return draw % n;
}

// Swaps each place, from the last down to the second, with a random one at or before it. Three
// entries take two draws, below 3 and then below 2; an empty list or a single entry takes none.
void shuffleInPlace(std::vector<std::string>& entries) {
  for (std::size_t i = entries.size(); i-- > 1;) {
    const auto j = static_cast<std::size_t>(processRandomBelow(i + 1));
    std::swap(entries[i], entries[j]);
  }
}

void randomItemGenerator::reset() {
  mtx = std::make_shared<std::mutex>();
  shuffle = std::make_shared<std::once_flag>();
  titles = copyTable(kTitles);
  descs = copyTable(kDescriptions);
  // Titles go first: both shuffles use the same engine, so the other order would give different
  // items for the same seed.
  std::call_once(*shuffle, [this] {
    shuffleInPlace(titles);
    shuffleInPlace(descs);
  });
}

item randomItemGenerator::next() {
  // A null mutex marks a generator that was not set up yet; the tables and the mutex must exist
  // before the lock below.
  if (!mtx) {
    reset();
  }
  std::lock_guard lock(*mtx);
  // The two indexes wrap separately, at 70 and at 34. Counting from 0, the 35th item has title 34
  // with description 0, and a pair of indexes comes round again only after 1190 items.
  item made(titles[static_cast<std::size_t>(titleIndex)], descs[static_cast<std::size_t>(descIndex)]);
  if (++titleIndex >= static_cast<std::int64_t>(titles.size())) {
    titleIndex = 0;
  }
  if (++descIndex >= static_cast<std::int64_t>(descs.size())) {
    descIndex = 0;
  }
  return made;
}

}  // namespace vantor::root::tui
