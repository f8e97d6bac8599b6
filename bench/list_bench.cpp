// The cost of drawing the list screen must follow the rows on the page, not
// the number of items: the two sizes below should take about the same time.

#include <benchmark/benchmark.h>

#include <memory>
#include <string>

#include <vantor/list/list_view.hpp>
#include <vantor/style/style.hpp>

namespace {

using vantor::list::DefaultItem;
using vantor::list::ItemList;
using vantor::list::ListView;

class BenchItem : public DefaultItem {
 public:
  explicit BenchItem(int n)
      : title_("Item " + std::to_string(n)), description_("Description " + std::to_string(n)) {}
  [[nodiscard]] std::string FilterValue() const override { return title_; }
  [[nodiscard]] std::string Title() const override { return title_; }
  [[nodiscard]] std::string Description() const override { return description_; }

 private:
  std::string title_;
  std::string description_;
};

ListView makeList(int count) {
  ItemList items;
  items.reserve(static_cast<std::size_t>(count));
  for (int i = 0; i < count; ++i) items.push_back(std::make_shared<BenchItem>(i));
  ListView list(std::move(items), 0, 0);
  list.setTitle("Groceries");
  list.setSize(76, 22);
  return list;
}

const vantor::style::Output trueColour{.profile = vantor::colour::Profile::trueColour,
                                       .darkBackground = true};

void listRender(benchmark::State& state) {
  const ListView list = makeList(static_cast<int>(state.range(0)));
  for (auto _ : state) {
    std::string screen = list.view(trueColour);
    benchmark::DoNotOptimize(screen);
  }
  state.SetLabel(std::to_string(state.range(0)) + " items");
}
BENCHMARK(listRender)->Arg(24)->Arg(100000);

// One key press as the model drives it: a move, then the next frame.
void listMoveAndRender(benchmark::State& state) {
  ListView list = makeList(static_cast<int>(state.range(0)));
  const vantor::loop::KeyEvent down{vantor::loop::KeyKind::characters, "j", false};
  for (auto _ : state) {
    auto effect = list.update(down);
    benchmark::DoNotOptimize(effect);
    std::string screen = list.view(trueColour);
    benchmark::DoNotOptimize(screen);
  }
}
BENCHMARK(listMoveAndRender)->Arg(24)->Arg(100000);

}  // namespace
