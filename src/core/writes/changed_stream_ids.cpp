#include "core/writes/changed_stream_ids.h"

#include <algorithm>
#include <bit>
#include <span>

#include "core/awc/byte_reading.h"

namespace klangbro {

namespace {

constexpr std::uint32_t ID_MASK = 0x1FFFFFFF;
constexpr std::uint64_t PIECE = 64 * 1024;

std::uint32_t id_at(const std::vector<std::byte>& bytes, std::uint64_t at) {
  return load_le<std::uint32_t>(bytes.data() + at) & ID_MASK;
}

}  // namespace

std::uint64_t ChangedStreamIds::ChangedMarks::marks_before(std::uint64_t bit) const {
  const std::uint64_t below = bit % 64 == 0 ? 0 : bits[bit / 64] << (64 - bit % 64);
  return before[bit / 64] + static_cast<std::uint64_t>(std::popcount(below));
}

bool ChangedStreamIds::find_changed_words() {
  // Words that hold a written byte: they start at most 3 bytes before it and 4 before the archive's end.
  const std::uint64_t first = from_ >= 3 ? (from_ - 3 + 1) / 2 * 2 : 0;
  const std::uint64_t end = std::min(to_, length_ >= 3 ? length_ - 3 : 0);
  first_word_ = first / 4;
  words_ = end > first ? (end + 3) / 4 - first_word_ : 0;
  for (ChangedMarks& marks : changed_) marks.bits.assign(words_ / 64 + 1, 0);
  std::vector<std::byte> before;
  std::vector<std::byte> after;
  for (std::uint64_t start = first; start < end; start += PIECE) {
    const std::uint64_t words_end = std::min(end, start + PIECE);
    const std::uint64_t bytes = words_end - start + 3;
    before.resize(bytes);
    after.resize(bytes);
    if (!as_is_(start, before) || !as_written_(start, after)) return false;
    for (std::uint64_t at = 0; start + at < words_end; at += 2) {
      if (id_at(before, at) != id_at(after, at)) changed_[(start + at) / 2 % 2].mark((start + at) / 4 - first_word_);
    }
  }
  for (ChangedMarks& marks : changed_) {
    marks.before.resize(marks.bits.size() + 1);
    for (std::size_t j = 0; j < marks.bits.size(); ++j)
      marks.before[j + 1] = marks.before[j] + static_cast<std::uint64_t>(std::popcount(marks.bits[j]));
  }
  found_ = true;
  return true;
}

std::optional<bool> ChangedStreamIds::changed_between(std::uint64_t position, std::uint64_t end) {
  if (end <= from_ || position >= to_) return false;
  if (!found_ && !find_changed_words()) return std::nullopt;
  // The table's words of this alignment are those of position / 4 up to end / 4 (end lies 4 bytes apart from
  // position a whole number of times); only those that may have changed have bits.
  const ChangedMarks& changed = changed_[position / 2 % 2];
  const std::uint64_t low = std::clamp(position / 4, first_word_, first_word_ + words_) - first_word_;
  const std::uint64_t high = std::clamp(end / 4, first_word_, first_word_ + words_) - first_word_;
  return low < high && changed.marks_before(high) > changed.marks_before(low);
}

std::optional<bool> ChangedStreamIds::compare_moved(const BoundaryContainer& now, const BoundaryContainer& then) {
  if (now.streams > compare_budget_) return true;
  compare_budget_ -= now.streams;
  std::vector<std::byte> before;
  std::vector<std::byte> after;
  for (std::uint64_t done = 0; done < now.streams;) {
    const std::uint64_t count = std::min<std::uint64_t>(now.streams - done, PIECE / 4);
    before.resize(4 * count);
    after.resize(4 * count);
    if (!as_is_(now.stream_words_at + 4 * done, before) || !as_written_(then.stream_words_at + 4 * done, after)) {
      return std::nullopt;
    }
    for (std::uint64_t i = 0; i < count; ++i) {
      if (id_at(before, 4 * i) != id_at(after, 4 * i)) return true;
    }
    done += count;
  }
  return false;
}

std::optional<bool> ChangedStreamIds::differ(const BoundaryContainer& now, const BoundaryContainer& then) {
  if (now.streams != then.streams) return true;
  if (now.stream_words_at != then.stream_words_at) return compare_moved(now, then);
  return changed_between(now.stream_words_at, now.stream_words_at + 4 * std::uint64_t{now.streams});
}

}  // namespace klangbro
