#pragma once
// The item of the list benchmarks and probes: a title and a numbered
// description.

#include <string>
#include <utility>

#include <vantor/list/item.hpp>

namespace vantor::bench {

class BenchItem : public list::DefaultItem {
 public:
  BenchItem(std::string title, std::size_t n)
      : title_(std::move(title)), description_("Description " + std::to_string(n)) {}
  [[nodiscard]] std::string FilterValue() const override { return title_; }
  [[nodiscard]] std::string Title() const override { return title_; }
  [[nodiscard]] std::string Description() const override { return description_; }

 private:
  std::string title_;
  std::string description_;
};

}  // namespace vantor::bench
