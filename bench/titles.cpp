/*
 * Builds pseudo-random product titles by joining an optional qualifier, a noun and an optional
 * suffix, each drawn from a fixed table. A 64-bit state is the only thing carried from one title
 * to the next; each draw advances it, and a title outside the length limits is thrown away and
 * drawn again from where the state then stands. The output therefore depends on the seed, the
 * tables and the exact order of the draws: adding, removing or moving a table entry, or swapping
 * two draws, changes the titles for a given seed. Repeated titles are possible, as nothing
 * remembers earlier ones.
 */
#include "titles.hpp"

#include <array>
#include <string_view>

namespace vantor::bench {

namespace {

// The grocery list's own titles, and more of the kind.
constexpr std::array<std::string_view, 96> kNouns = {"Artichoke",
                                                     "Baking Flour",
                                                     "Bananas",
                                                     "Barley",
                                                     "Bean Sprouts",
                                                     "Bitter Melon",
                                                     "Black Cod",
                                                     "Blood Orange",
                                                     "Brown Sugar",
                                                     "Cashew Apple",
                                                     "Cashews",
                                                     "Cat Food",
                                                     "Coconut Milk",
                                                     "Cucumber",
                                                     "Curry Paste",
                                                     "Currywurst",
                                                     "Dill",
                                                     "Dragonfruit",
                                                     "Dried Shrimp",
                                                     "Eggs",
                                                     "Fish Cake",
                                                     "Furikake",
                                                     "Garlic",
                                                     "Gherkin",
                                                     "Ginger",
                                                     "Granulated Sugar",
                                                     "Grapefruit",
                                                     "Green Onion",
                                                     "Hazelnuts",
                                                     "Heavy whipping cream",
                                                     "Honey Dew",
                                                     "Horseradish",
                                                     "Jicama",
                                                     "Kohlrabi",
                                                     "Leeks",
                                                     "Lentils",
                                                     "Licorice Root",
                                                     "Meyer Lemons",
                                                     "Milk",
                                                     "Molasses",
                                                     "Muesli",
                                                     "Nectarine",
                                                     "Niagamo Root",
                                                     "Nopal",
                                                     "Nutella",
                                                     "Oat Milk",
                                                     "Oatmeal",
                                                     "Olives",
                                                     "Papaya",
                                                     "Party Gherkin",
                                                     "Peppers",
                                                     "Persian Lemons",
                                                     "Pickle",
                                                     "Pineapple",
                                                     "Plantains",
                                                     "Pocky",
                                                     "Powdered Sugar",
                                                     "Quince",
                                                     "Radish",
                                                     "Ramps",
                                                     "Star Anise",
                                                     "Sweet Potato",
                                                     "Tamarind",
                                                     "Unsalted Butter",
                                                     "Watermelon",
                                                     "Wei\u00DFwurst",
                                                     "Yams",
                                                     "Yeast",
                                                     "Yuzu",
                                                     "Snow Peas",
                                                     "Potatoes",
                                                     "Chickpeas",
                                                     "Cheddar",
                                                     "Chocolate",
                                                     "Cherries",
                                                     "Spinach",
                                                     "Peaches",
                                                     "Pistachios",
                                                     "Tomatoes",
                                                     "Chard",
                                                     "Anchovies",
                                                     "Peanut Butter",
                                                     "Apricots",
                                                     "Spaghetti",
                                                     "Rice",
                                                     "Basmati Rice",
                                                     "Tofu",
                                                     "Jalape\u00F1o",
                                                     "Cr\u00E8me Fra\u00EEche",
                                                     "Ketchup",
                                                     "Mustard",
                                                     "Crackers",
                                                     "Walnuts",
                                                     "Mango",
                                                     "Lychee",
                                                     "Butter"};

// The size in the type must match the number of entries. With fewer entries the array would still
// compile, its tail filled with empty views, and a title could then start with a bare space. The
// longest entries have 7 bytes, so a qualifier adds at most 8 with its space.
constexpr std::array<std::string_view, 24> kQualifiers = {
    "Organic", "Fresh",   "Frozen", "Smoked", "Sweet", "Red",    "Baby",  "Wild",
    "Dried",   "Sliced",  "Whole",  "Mini",   "Raw",   "Salted", "Spicy", "Canned",
    "Roasted", "Pickled", "Green",  "Golden", "Local", "Peeled", "Light", "Chopped"};

// At most 6 bytes each, 7 with the space before. Together with the longest qualifier that is 15
// bytes, so a noun of up to 10 bytes fits the upper limit of 25 in every combination.
constexpr std::array<std::string_view, 16> kSuffixes = {"Chips", "Jam",   "Paste", "Juice", "Soup",  "Bread",
                                                        "Sauce", "Tea",   "Pie",   "Mix",   "Salad", "Oil",
                                                        "Cake",  "Curry", "Bars",  "Spread"};

}  // namespace

// The state moves by a fixed odd step, wrapping modulo 2^64, so it passes through all 2^64 values
// before repeating and any seed works, zero included. The mixing below acts on the copy in z and
// never feeds back into the state.
std::uint64_t TitleGenerator::random() {
  // SplitMix64.
  std::uint64_t z = (state_ += 0x9E3779B97F4A7C15ULL);
  // A multiplication carries bits only upwards, so each one is preceded by a shift and xor that
  // brings high bits down to the low ones. Both kinds of step are reversible, so different states
  // give different results.
  z = (z ^ (z >> 30U)) * 0xBF58476D1CE4E5B9ULL;
  z = (z ^ (z >> 27U)) * 0x94D049BB133111EBULL;
  return z ^ (z >> 31U);
}

// Draws whole titles until one fits, using three to five random numbers per attempt. What the
// caller already has in the string stays untouched, so many titles can be gathered in one buffer.
// The loop has no attempt limit; it ends because a bare noun, drawn about one time in four, fits
// unless it has only 4 bytes.
void TitleGenerator::appendNext(std::string& out) {
  const std::size_t start = out.size();
  while (true) {
    // Drops a rejected attempt but not the text before it; on the first pass it changes nothing.
    out.resize(start);
    // Two titles in three get a qualifier before any are rejected for length.
    if (below(3) != 0) {
      out += kQualifiers[below(kQualifiers.size())];
      out += ' ';
    }
    // The tables hold UTF-8 and sizes count bytes, so a noun with an accented letter is longer
    // than it looks.
    out += kNouns[below(kNouns.size())];
    // One attempt in four gets a suffix.
    if (below(4) == 0) {
      out += ' ';
      out += kSuffixes[below(kSuffixes.size())];
    }
    // Measured from the start of this title, since the string may hold earlier ones.
    const std::size_t bytes = out.size() - start;
    // Both limits are inclusive. "Dill" alone has 4 bytes and is redrawn; "Organic Heavy whipping
    // cream" has 28 and is redrawn too, while "Red Heavy whipping cream" has 24 and stays.
    if (bytes >= kMinTitleBytes && bytes <= kMaxTitleBytes) return;
  }
}

// Takes from the same sequence as appendNext, so calls to the two can be mixed without repeating
// or skipping a title.
std::string TitleGenerator::next() {
  std::string out;
  appendNext(out);
  return out;
}

// Starts a new generator on each call, so a smaller count with the same seed gives the first
// titles of a larger one. A count of zero gives an empty vector.
std::vector<std::string> groceryTitles(std::size_t count, std::uint64_t seed) {
  TitleGenerator generator(seed);
  std::vector<std::string> titles;
  titles.reserve(count);
  for (std::size_t i = 0; i < count; ++i) titles.push_back(generator.next());
  return titles;
}

}  // namespace vantor::bench
