/*
 * Reads the id words of many stream tables into shared stores and finds which of the resulting
 * lists equal a wanted sequence. The collector sorts the noted tables, reads each run of touching
 * ones through read_ids, and hands out lists as stretches of that store. The matcher builds its
 * border table once, then answers lists in a shared store from bits remembered under the store's
 * address, so a searched store must stay alive while the matcher is in use.
 */
#include "core/awc/stream_id_list.h"

#include <numeric>

#include "core/awc/byte_reading.h"

namespace klangbro {

namespace {

// Keeps the low 29 bits of a word, so 0xE0000007 gives the id 7.
constexpr std::uint32_t ID_MASK = 0x1FFFFFFF;
constexpr std::size_t READ_WORDS = 16 * 1024;  // ids are read through one buffer of this many words

// The ids of the words in [start, end) of the file, `start` and `end` four bytes apart a whole number of times.
std::shared_ptr<const std::vector<std::uint32_t>> read_ids(const AwcByteReader& read, std::uint64_t start,
                                                           std::uint64_t end) {
  auto ids = std::make_shared<std::vector<std::uint32_t>>((end - start) / 4);
  std::vector<std::byte> words(std::min<std::size_t>(ids->size(), READ_WORDS) * 4);
  for (std::size_t done = 0; done < ids->size();) {
    // 40000 ids are read as parts of 16384, 16384 and 7232 words; one failed part discards the
    // whole store.
    const std::size_t count = std::min(ids->size() - done, READ_WORDS);
    const std::span<std::byte> part(words.data(), count * 4);
    if (!read(start + 4 * done, part)) return nullptr;
    for (std::size_t i = 0; i < count; ++i) (*ids)[done + i] = load_le<std::uint32_t>(part.data() + 4 * i) & ID_MASK;
    done += count;
  }
  return ids;
}

}  // namespace

StreamIdList::StreamIdList(std::vector<std::uint32_t> ids)
    : store_(std::make_shared<const std::vector<std::uint32_t>>(std::move(ids))), first_(0), count_(store_->size()) {}

StreamIdMatcher::StreamIdMatcher(std::span<const std::uint32_t> ids) : ids_(ids), border_(ids.size(), 0) {
  // The ids 7 7 9 7 7 give the borders 0 1 0 1 2.
  for (std::size_t i = 1, k = 0; i < ids_.size(); ++i) {
    while (k > 0 && ids_[i] != ids_[k]) k = border_[k - 1];
    if (ids_[i] == ids_[k]) ++k;
    border_[i] = k;
  }
}

const std::vector<bool>& StreamIdMatcher::occurrences_in(std::span<const std::uint32_t> store) {
  if (const auto known = searched_.find(store.data()); known != searched_.end()) return known->second;
  std::vector<bool> starts(store.size(), false);
  for (std::size_t i = 0, k = 0; i < store.size(); ++i) {
    while (k > 0 && store[i] != ids_[k]) k = border_[k - 1];
    if (store[i] == ids_[k]) ++k;
    if (k == ids_.size()) {
      starts[i + 1 - k] = true;
      // Falling back to the border, not to 0, finds overlapping occurrences (5 5 begins at 0 and 1
      // in 5 5 5) and keeps ids_[k] in range.
      k = border_[k - 1];
    }
  }
  return searched_.emplace(store.data(), std::move(starts)).first->second;
}

bool StreamIdMatcher::matches(const StreamIdList& list) {
  if (list.size() != ids_.size()) return false;
  // Must precede the search, which reads ids_[0].
  if (ids_.empty()) return true;
  if (list.store().size() == list.size()) return std::ranges::equal(list.ids(), ids_);
  return occurrences_in(list.store())[list.first()];
}

std::optional<std::vector<StreamIdList>> StreamIdCollector::collect(const AwcByteReader& read) const {
  // Tables in order of their alignment, then of their start: a run of tables that overlap or touch one another
  // is read into one store.
  std::vector<std::size_t> order(tables_.size());
  std::iota(order.begin(), order.end(), std::size_t{0});
  std::ranges::sort(order, {},
                    [this](std::size_t t) { return std::pair(tables_[t].position % 4, tables_[t].position); });
  std::vector<StreamIdList> lists(tables_.size());
  for (std::size_t first = 0; first < order.size();) {
    const Table& opening = tables_[order[first]];
    std::uint64_t end = opening.end();
    std::size_t last = first + 1;
    for (; last < order.size(); ++last) {
      const Table& next = tables_[order[last]];
      // Tables of 10 ids at 100 and 120 end at 140 and 160: one store of 15 words, the second list
      // beginning at id 5.
      if (next.position % 4 != opening.position % 4 || next.position > end) break;
      // A table can lie wholly inside an earlier one, so the end must not move back.
      end = std::max(end, next.end());
    }
    auto store = read_ids(read, opening.position, end);
    if (!store) return std::nullopt;
    for (std::size_t i = first; i < last; ++i) {
      const Table& table = tables_[order[i]];
      lists[order[i]] = StreamIdList(store, (table.position - opening.position) / 4, table.count);
    }
    first = last;
  }
  return lists;
}

}  // namespace klangbro
