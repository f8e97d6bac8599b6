// ItemSequence: chunks of items with their packed filter values, shared
// between the sequences made from one another.

#include <vantor/list/item_sequence.hpp>

#include <algorithm>
#include <atomic>
#include <limits>
#include <utility>

namespace vantor::list {

struct ItemSequence::Chunk {
  ItemList items;                   // one per entry, or none when every entry is a text alone
  std::string bytes;                // the filter values back to back
  std::vector<std::uint32_t> ends;  // where each value ends in `bytes`
  bool ascii = false;               // `bytes` holds ASCII alone (found once, when packed)

  [[nodiscard]] std::size_t size() const { return ends.size(); }
  [[nodiscard]] const ItemPtr& item(std::size_t i) const;

  [[nodiscard]] fuzzy::PackedTexts values() const { return {.bytes = bytes, .ends = ends, .ascii = ascii}; }
  [[nodiscard]] std::string_view value(std::size_t i) const { return values()[i]; }
};

struct ItemSequence::Index {
  std::vector<std::shared_ptr<const Chunk>> chunks;  // never an empty one
  std::vector<fuzzy::PackedTexts> pieces;            // each chunk's values, for the matchers
  std::vector<std::size_t> starts;                   // of each chunk, then the size
  std::size_t bytes = 0;                             // of every chunk's values

  [[nodiscard]] fuzzy::PackedList list() const { return {pieces, starts}; }
};

namespace {

// Chunks are made this full, so that insertions fill them before they split.
constexpr std::size_t kFill = 256;
// An insertion into a chunk this full splits it in two.
constexpr std::size_t kMaxItems = 512;
// A chunk takes no more values past this many bytes (a longer value still
// gets a chunk of its own), so the offsets of a chunk always fit 32 bits.
constexpr std::size_t kMaxBytes = std::size_t{1} << 20U;

// NOLINTNEXTLINE(cppcoreguidelines-avoid-non-const-global-variables)
std::atomic<std::uint64_t> nextGeneration{1};

std::uint64_t newGeneration() { return nextGeneration.fetch_add(1, std::memory_order_relaxed); }

struct Entry {
  const ItemPtr* item;  // null: a text alone
  std::string_view value;
};

const ItemPtr& noItem() {
  static const ItemPtr none;
  return none;
}

// Packs entries into chunks of at most `fill` items (and kMaxBytes bytes).
template <class Chunk>
void pack(const std::vector<Entry>& entries, std::size_t fill,
          std::vector<std::shared_ptr<const Chunk>>& out) {
  std::shared_ptr<Chunk> open;
  const auto close = [&] {
    if (open) {
      open->ascii = fuzzy::asciiAlone(open->bytes);
      out.push_back(std::move(open));
    }
    open.reset();
  };
  for (const Entry& entry : entries) {
    // 4 GiB or more cannot be addressed by the chunk's offsets.
    const std::string_view value =
        entry.value.size() >= std::numeric_limits<std::uint32_t>::max() ? std::string_view() : entry.value;
    if (open && (open->size() >= fill || open->bytes.size() + value.size() > kMaxBytes)) close();
    if (!open) {
      open = std::make_shared<Chunk>();
      open->ends.reserve(std::min(fill, entries.size()));
    }
    if (entry.item != nullptr && *entry.item) {
      // The first item object makes room for one per entry.
      if (open->items.empty()) open->items.resize(open->size());
      open->items.push_back(*entry.item);
    } else if (!open->items.empty()) {
      open->items.emplace_back();
    }
    open->bytes += value;
    open->ends.push_back(static_cast<std::uint32_t>(open->bytes.size()));
  }
  close();
}

// The index's pieces and starts, worked out once for each change.
template <class Index>
std::shared_ptr<Index> withStarts(std::shared_ptr<Index> index) {
  index->pieces.clear();
  index->pieces.reserve(index->chunks.size());
  index->bytes = 0;
  for (const auto& chunk : index->chunks) {
    index->pieces.push_back(chunk->values());
    index->bytes += chunk->bytes.size();
  }
  index->starts = fuzzy::pieceStarts(index->pieces);
  return index;
}

// The index with chunk `c` made again from `entries` (at most `fill` a
// chunk, or none for no entries), every other chunk shared.
template <class Index>
std::shared_ptr<Index> withChunkRemade(const Index& index, std::size_t c, const std::vector<Entry>& entries,
                                       std::size_t fill) {
  const auto& chunks = index.chunks;
  auto next = std::make_shared<Index>();
  next->chunks.reserve(chunks.size() + 1);
  next->chunks.insert(next->chunks.end(), chunks.begin(), chunks.begin() + static_cast<std::ptrdiff_t>(c));
  pack(entries, fill, next->chunks);
  next->chunks.insert(next->chunks.end(), chunks.begin() + static_cast<std::ptrdiff_t>(c) + 1, chunks.end());
  return withStarts(std::move(next));
}

// The index with the entry at `at` of chunk `c` taken out, or replaced by
// `with`: its chunk made again, every other one shared.
template <class Index>
std::shared_ptr<Index> withEntryChanged(const Index& index, std::size_t c, std::size_t at,
                                        const Entry* with) {
  const auto& old = *index.chunks[c];
  std::vector<Entry> entries;
  entries.reserve(old.size());
  for (std::size_t i = 0; i < old.size(); ++i) {
    if (i != at) {
      entries.push_back({&old.item(i), old.value(i)});
    } else if (with != nullptr) {
      entries.push_back(*with);
    }
  }
  // Nothing is left of the chunk when it held only an entry taken out.
  return withChunkRemade(index, c, entries, kMaxItems);
}

}  // namespace

const ItemPtr& ItemSequence::Chunk::item(std::size_t i) const { return items.empty() ? noItem() : items[i]; }

ItemSequence::ItemSequence() : ItemSequence(ItemList{}) {}

ItemSequence::ItemSequence(const ItemList& items) : generation_(newGeneration()) {
  std::vector<std::string> values;
  values.reserve(items.size());
  std::vector<Entry> entries;
  entries.reserve(items.size());
  for (const ItemPtr& item : items) {
    if (item) values.push_back(item->FilterValue());
  }
  std::size_t v = 0;
  for (const ItemPtr& item : items) {
    if (item) entries.push_back({&item, values[v++]});
  }
  auto index = std::make_shared<Index>();
  pack(entries, kFill, index->chunks);
  index_ = withStarts(std::move(index));
}

ItemSequence::ItemSequence(std::shared_ptr<const Index> index)
    : index_(std::move(index)), generation_(newGeneration()) {}

std::size_t ItemSequence::size() const { return index_->starts.back(); }

std::size_t ItemSequence::valueBytes() const { return index_->bytes; }

std::pair<std::size_t, std::size_t> ItemSequence::locate(std::size_t i) const {
  const std::size_t chunk = index_->list().pieceOf(i);
  return {chunk, i - index_->starts[chunk]};
}

const ItemPtr& ItemSequence::operator[](std::size_t i) const {
  const auto [chunk, at] = locate(i);
  return index_->chunks[chunk]->item(at);
}

std::string_view ItemSequence::filterValue(std::size_t i) const {
  const auto [chunk, at] = locate(i);
  return index_->chunks[chunk]->value(at);
}

ItemSequence ItemSequence::inserted(std::size_t index, const ItemPtr& item) const {
  if (!item) return *this;
  const std::string value = item->FilterValue();
  const auto& chunks = index_->chunks;
  if (chunks.empty()) {
    auto next = std::make_shared<Index>();
    pack({{&item, value}}, kFill, next->chunks);
    return ItemSequence(withStarts(std::move(next)));
  }
  index = std::min(index, size());
  // At the end, the item joins the last chunk.
  const auto [c, at] = index == size() ? std::pair{chunks.size() - 1, chunks.back()->size()} : locate(index);
  const Chunk& old = *chunks[c];
  std::vector<Entry> entries;
  entries.reserve(old.size() + 1);
  for (std::size_t i = 0; i < old.size(); ++i) {
    if (i == at) entries.push_back({&item, value});
    entries.push_back({&old.item(i), old.value(i)});
  }
  if (at == old.size()) entries.push_back({&item, value});
  const std::size_t fill = entries.size() <= kMaxItems ? kMaxItems : (entries.size() + 1) / 2;
  return ItemSequence(withChunkRemade(*index_, c, entries, fill));
}

ItemSequence ItemSequence::erased(std::size_t index) const {
  if (index >= size()) return *this;
  const auto [c, at] = locate(index);
  return ItemSequence(withEntryChanged(*index_, c, at, nullptr));
}

ItemSequence ItemSequence::replaced(std::size_t index, const ItemPtr& item) const {
  if (!item || index >= size()) return *this;
  const std::string value = item->FilterValue();
  const auto [c, at] = locate(index);
  const Entry with{&item, value};
  return ItemSequence(withEntryChanged(*index_, c, at, &with));
}

ItemSequence ItemSequence::appended(std::span<const std::string_view> texts) const {
  if (texts.empty()) return *this;
  const auto& chunks = index_->chunks;
  auto next = std::make_shared<Index>();
  next->chunks.reserve(chunks.size() + texts.size() / kFill + 1);
  std::vector<Entry> entries;
  entries.reserve(texts.size() + kFill);
  std::size_t keep = chunks.size();
  // A last chunk with room left is filled first, so chunks stay full.
  if (!chunks.empty() && chunks.back()->size() < kFill) {
    keep = chunks.size() - 1;
    const Chunk& last = *chunks.back();
    for (std::size_t i = 0; i < last.size(); ++i) entries.push_back({&last.item(i), last.value(i)});
  }
  for (const std::string_view text : texts) entries.push_back({nullptr, text});
  next->chunks.insert(next->chunks.end(), chunks.begin(), chunks.begin() + static_cast<std::ptrdiff_t>(keep));
  pack(entries, kFill, next->chunks);
  return ItemSequence(withStarts(std::move(next)));
}

std::size_t ItemSequence::find(const Item* item) const {
  for (std::size_t c = 0; c < index_->chunks.size(); ++c) {
    const ItemList& items = index_->chunks[c]->items;
    for (std::size_t i = 0; i < items.size(); ++i) {
      if (item != nullptr && items[i].get() == item) return index_->starts[c] + i;
    }
  }
  return npos;
}

fuzzy::PackedList ItemSequence::filterValues() const { return index_->list(); }

const ItemPtr& ItemSequence::const_iterator::operator*() const { return index_->chunks[chunk_]->item(at_); }

ItemSequence::const_iterator& ItemSequence::const_iterator::operator++() {
  if (++at_ == index_->chunks[chunk_]->size()) {
    ++chunk_;
    at_ = 0;
  }
  return *this;
}

ItemSequence::const_iterator ItemSequence::begin() const { return {index_.get(), 0}; }

ItemSequence::const_iterator ItemSequence::end() const { return {index_.get(), index_->chunks.size()}; }

}  // namespace vantor::list
