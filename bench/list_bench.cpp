// The list at scale. Drawing a frame must follow the rows on the page, not
// the number of items; one keystroke's rematch runs through the list's own
// matching effect; an insertion at the top copies one chunk, not the items.
//
//   View/COLSxROWS/N        the program's View (margin included) at that
//                           terminal size with N items: 100,000 should cost
//                           about what 24 do
//   listRender/N            the list screen alone at 76x22
//   listRematch/N           "h" and backspace in turn after "/c": the key,
//                           the matching task, the result taken
//   listInsertTop/N         an insertion at the top of N items (unfiltered)
//   itemSequenceInsertTop/N the item sequence's part of it
//   vectorCopyInsertTop/N   the same by copying a vector of N item pointers,
//                           as the list did before its items were chunked
//   listInsertTopRematch/N  an insertion under the applied filter "ch" and
//                           the rematch it starts, taken

#include <benchmark/benchmark.h>

#include <map>
#include <memory>
#include <string>
#include <utility>

#include <vantor/list/list_view.hpp>
#include <vantor/loop/key.hpp>
#include <vantor/style/style.hpp>

#include "bench_item.hpp"
#include "root/tui/randomitems.hpp"
#include "root/tui/tui.hpp"
#include "titles.hpp"

namespace {

namespace tui = vantor::root::tui;
using vantor::bench::BenchItem;
using vantor::list::ItemList;
using vantor::list::ItemPtr;
using vantor::list::ListView;
using vantor::loop::Effect;
using vantor::loop::KeyEvent;
using vantor::loop::KeyKind;

const vantor::style::Output trueColour{.profile = vantor::colour::Profile::trueColour,
                                       .darkBackground = true};

KeyEvent key(const char* characters) { return {KeyKind::characters, characters, false}; }
const KeyEvent backspace{KeyKind::backspace, "", false};

// Grocery-like titles, made once per count.
const ItemList& benchItems(std::size_t count) {
  static std::map<std::size_t, ItemList> cache;
  auto it = cache.find(count);
  if (it == cache.end()) {
    ItemList items;
    items.reserve(count);
    int n = 0;
    for (std::string& title : vantor::bench::groceryTitles(count)) {
      items.push_back(std::make_shared<BenchItem>(std::move(title), n++));
    }
    it = cache.emplace(count, std::move(items)).first;
  }
  return it->second;
}

ListView makeList(std::size_t count) {
  ListView list(benchItems(count), 0, 0);
  list.setTitle("Groceries");
  list.setSize(76, 22);
  return list;
}

// Runs the tasks among an effect's (the matching) and hands their messages
// to the list, as the loop would; timers (the cursor's blink) are left.
void runTasks(ListView& list, const Effect& effect) {
  switch (effect.kind()) {
    case Effect::Kind::task:
      runTasks(list, list.update(effect()));
      break;
    case Effect::Kind::batch:
      for (const Effect& inner : effect.effects()) runTasks(list, inner);
      break;
    default:
      break;
  }
}

// The program's model at 80x24 holding `count` items: its 24, then grocery
// titles inserted at the top. Made once per count; each benchmark copies it.
const tui::model& groceries(std::size_t count) {
  static std::map<std::size_t, tui::model> cache;
  auto it = cache.find(count);
  if (it == cache.end()) {
    tui::seedProcessRandom(1);
    tui::model m = tui::NewModel(trueColour);
    const std::size_t more = count > 24 ? count - 24 : 0;
    for (std::size_t i = 0; i < more; ++i) (void)m.list.insertItem(0, benchItems(more)[i]);
    it = cache.emplace(count, std::move(m)).first;
  }
  return it->second;
}

void modelView(benchmark::State& state, int cols, int rows) {
  tui::model m = groceries(static_cast<std::size_t>(state.range(0)));
  auto [sized, effect] = std::move(m).Update(vantor::loop::WindowSizeEvent{.width = cols, .height = rows});
  benchmark::DoNotOptimize(effect);
  for (auto _ : state) {
    std::string screen = sized.View();
    benchmark::DoNotOptimize(screen);
  }
}

void registerViews() {
  for (const auto& [cols, rows] : {std::pair{80, 24}, std::pair{240, 80}}) {
    const std::string name = "View/" + std::to_string(cols) + "x" + std::to_string(rows);
    benchmark::RegisterBenchmark(name.c_str(), modelView, cols, rows)->Arg(24)->Arg(100'000);
  }
}
const int kViews = (registerViews(), 0);

void listRender(benchmark::State& state) {
  const ListView list = makeList(static_cast<std::size_t>(state.range(0)));
  for (auto _ : state) {
    std::string screen = list.view(trueColour);
    benchmark::DoNotOptimize(screen);
  }
}
BENCHMARK(listRender)->Arg(24)->Arg(100'000);

// One key press as the model drives it: a move, then the next frame.
void listMoveAndRender(benchmark::State& state) {
  ListView list = makeList(static_cast<std::size_t>(state.range(0)));
  for (auto _ : state) {
    auto effect = list.update(key("j"));
    benchmark::DoNotOptimize(effect);
    std::string screen = list.view(trueColour);
    benchmark::DoNotOptimize(screen);
  }
}
BENCHMARK(listMoveAndRender)->Arg(24)->Arg(100'000);

void listRematch(benchmark::State& state) {
  ListView list = makeList(static_cast<std::size_t>(state.range(0)));
  runTasks(list, list.update(key("/")));
  runTasks(list, list.update(key("c")));
  bool typed = false;
  for (auto _ : state) {
    runTasks(list, list.update(typed ? backspace : key("h")));
    typed = !typed;
  }
  state.counters["matches"] = list.state().visibleCount();
}
BENCHMARK(listRematch)->Arg(24)->Arg(100'000)->UseRealTime()->Unit(benchmark::kMicrosecond);

void listInsertTop(benchmark::State& state) {
  ListView list = makeList(static_cast<std::size_t>(state.range(0)));
  const ItemPtr added = std::make_shared<BenchItem>("Weißwurst", 0);
  for (auto _ : state) {
    Effect effect = list.insertItem(0, added);
    benchmark::DoNotOptimize(effect);
  }
  state.counters["items"] = static_cast<double>(list.state().items().size());
}
BENCHMARK(listInsertTop)->Arg(24)->Arg(100'000)->Unit(benchmark::kMicrosecond);

// The item sequence's part of an insertion (the rest is the pagination and
// the key states the list recomputes).
void itemSequenceInsertTop(benchmark::State& state) {
  vantor::list::ItemSequence items(benchItems(static_cast<std::size_t>(state.range(0))));
  const ItemPtr added = std::make_shared<BenchItem>("Weißwurst", 0);
  for (auto _ : state) {
    items = items.inserted(0, added);
    benchmark::DoNotOptimize(items.size());
  }
}
BENCHMARK(itemSequenceInsertTop)->Arg(24)->Arg(100'000)->Unit(benchmark::kMicrosecond);

void vectorCopyInsertTop(benchmark::State& state) {
  auto items = std::make_shared<const ItemList>(benchItems(static_cast<std::size_t>(state.range(0))));
  const ItemPtr added = std::make_shared<BenchItem>("Weißwurst", 0);
  for (auto _ : state) {
    auto next = std::make_shared<ItemList>(*items);
    next->insert(next->begin(), added);
    items = std::move(next);
    benchmark::DoNotOptimize(items.get());
  }
}
BENCHMARK(vectorCopyInsertTop)->Arg(100'000)->Unit(benchmark::kMicrosecond);

void listInsertTopRematch(benchmark::State& state) {
  ListView list = makeList(static_cast<std::size_t>(state.range(0)));
  runTasks(list, list.update(key("/")));
  runTasks(list, list.update(key("c")));
  runTasks(list, list.update(key("h")));
  (void)list.update(KeyEvent{KeyKind::enter, "", false});
  const ItemPtr added = std::make_shared<BenchItem>("Cheese", 0);
  for (auto _ : state) runTasks(list, list.insertItem(0, added));
  state.counters["matches"] = list.state().visibleCount();
}
BENCHMARK(listInsertTopRematch)->Arg(100'000)->UseRealTime()->Unit(benchmark::kMicrosecond);

}  // namespace
