#pragma once
// The stream ids of containers, each id word of a file held once however many containers list it.
//
// The scan tries every 512-byte boundary, also inside containers already found, so headers at successive
// boundaries of a crafted file can all be containers whose stream tables overlap: up to 100000 ids each, mostly
// the same words. A copy per container would cost up to 400 KB per 512 bytes of file; here containers whose
// tables overlap share one store of the words they cover, and each lists a stretch of it.
//
// Worst case: the stores of one file hold each 4-byte word that some table covers once per alignment of tables
// (positions modulo 4; tables start at even positions, so two): at most twice the file's bytes, read once.
// Each container adds a constant (its store's pointer, first id and count).
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <memory>
#include <optional>
#include <span>
#include <unordered_map>
#include <vector>

#include "core/awc/awc.h"

namespace klangbro {

class StreamIdList {
 public:
  using value_type = std::uint32_t;
  using const_iterator = const std::uint32_t*;
  using iterator = const_iterator;

  StreamIdList() = default;
  StreamIdList(std::initializer_list<std::uint32_t> ids)
      : StreamIdList(std::vector<std::uint32_t>(ids.begin(), ids.end())) {}
  // Ids in a store of their own.
  explicit StreamIdList(std::vector<std::uint32_t> ids);
  // `count` ids of `store` from its id number `first`.
  StreamIdList(std::shared_ptr<const std::vector<std::uint32_t>> store, std::size_t first, std::size_t count)
      : store_(std::move(store)), first_(first), count_(count) {}

  std::span<const std::uint32_t> ids() const { return store().subspan(first_, count_); }
  const_iterator begin() const { return ids().data(); }
  const_iterator end() const { return ids().data() + count_; }
  std::size_t size() const { return count_; }
  bool empty() const { return count_ == 0; }
  std::uint32_t operator[](std::size_t i) const { return ids()[i]; }
  // A copy of the ids, for records of their own.
  operator std::vector<std::uint32_t>() const { return {begin(), end()}; }  // NOLINT: implicit by intent

  // The whole store these ids lie in, shared with the lists whose tables overlap theirs, and where they begin.
  std::span<const std::uint32_t> store() const {
    return store_ ? std::span<const std::uint32_t>(*store_) : std::span<const std::uint32_t>();
  }
  std::size_t first() const { return first_; }

  friend bool operator==(const StreamIdList& a, const StreamIdList& b) { return std::ranges::equal(a.ids(), b.ids()); }
  friend bool operator==(const StreamIdList& a, const std::vector<std::uint32_t>& b) {
    return std::ranges::equal(a.ids(), b);
  }

 private:
  std::shared_ptr<const std::vector<std::uint32_t>> store_;
  std::size_t first_ = 0;
  std::size_t count_ = 0;
};

// Which lists hold exactly the ids `ids`. Comparing each list with them would cost up to 100000 words for every
// container that has as many streams: a crafted file can give thousands of overlapping containers the same
// ids, all in one store. Instead each store is searched for the ids once (Knuth, Morris and Pratt: linear in the
// store's and the ids' length), and a list matches when it has their length and begins where they occur. A
// store that holds one list alone (every container of an archive whose containers do not overlap) is compared
// directly. Worst case over any number of lists: each store read once, a bit per id of it while searched.
class StreamIdMatcher {
 public:
  // `ids` must outlive the matcher.
  explicit StreamIdMatcher(std::span<const std::uint32_t> ids);
  bool matches(const StreamIdList& list);

 private:
  const std::vector<bool>& occurrences_in(std::span<const std::uint32_t> store);

  std::span<const std::uint32_t> ids_;
  std::vector<std::size_t> border_;  // border_[i]: the longest proper border of the ids' first i + 1
  // Where the ids begin in each store searched so far, by the store's first id.
  std::unordered_map<const std::uint32_t*, std::vector<bool>> searched_;
};

// Notes the stream tables of the containers of one file, then reads their ids, each word once.
class StreamIdCollector {
 public:
  // The `count` stream info words at `position` of the file.
  void add(std::uint64_t position, std::uint32_t count) { tables_.push_back({position, count}); }
  // Every table's ids, in the order noted, with overlapping tables sharing a store; nothing when a read fails.
  // `read` serves absolute positions of the file.
  std::optional<std::vector<StreamIdList>> collect(const AwcByteReader& read) const;

 private:
  struct Table {
    std::uint64_t position;
    std::uint32_t count;
    std::uint64_t end() const { return position + 4 * std::uint64_t{count}; }
  };
  std::vector<Table> tables_;
};

}  // namespace klangbro
