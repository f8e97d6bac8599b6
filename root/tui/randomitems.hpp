#pragma once
// Grocery items and the generator that makes them up from two fixed tables,
// shuffled once per run and then handed out round-robin.

#include <cstdint>
#include <memory>
#include <mutex>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <vantor/list/list_view.hpp>

namespace vantor::root::tui {

// A grocery item; immutable once made. Filtering matches the title only.
class item : public list::DefaultItem {
 public:
  item(std::string title, std::string description)
      : title_(std::move(title)), description_(std::move(description)) {}
  [[nodiscard]] std::string Title() const override { return title_; }
  [[nodiscard]] std::string Description() const override { return description_; }
  [[nodiscard]] std::string FilterValue() const override { return title_; }

 private:
  std::string title_;
  std::string description_;
};

// The two tables in their stored order (70 titles, 34 descriptions).
std::span<const std::string_view> titleTable();
std::span<const std::string_view> descriptionTable();

// The process-wide pseudo-random generator. Seeded once by the run action;
// until then it runs from a fixed default seed.
void seedProcessRandom(std::int64_t seed);
// A number drawn uniformly from 0 to n - 1 (n > 0).
std::uint64_t processRandomBelow(std::uint64_t n);

// Fisher-Yates from the last position down to 1, drawing from the process
// generator.
void shuffleInPlace(std::vector<std::string>& entries);

struct randomItemGenerator {
  std::vector<std::string> titles;
  std::vector<std::string> descs;
  std::int64_t titleIndex = 0;
  std::int64_t descIndex = 0;
  // Absent until set-up; present marks a generator that has been set up.
  std::shared_ptr<std::mutex> mtx;
  std::shared_ptr<std::once_flag> shuffle;

  // Sets the generator up: new mutex and guard, fresh copies of both tables,
  // then one shuffle (titles first). The indexes stay as they are.
  void reset();
  // The next item; sets the generator up on the first call.
  item next();
};

}  // namespace vantor::root::tui
