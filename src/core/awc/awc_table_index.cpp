#include "core/awc/awc_table_index.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstring>

#include "core/awc/byte_reading.h"

namespace klangbro {

namespace {

constexpr std::uint64_t WORDS_PER_LEAF = AwcTableIndex::LEAF_BYTES / 4;
constexpr std::uint64_t DESCRIPTORS_PER_LEAF = AwcTableIndex::LEAF_BYTES / 8;
constexpr std::uint64_t LEAVES = AwcTableIndex::LEAVES_PER_PIECE;

std::uint32_t word_chunks(const std::byte* word) { return awc_chunks_of_stream(load_le<std::uint32_t>(word)); }

// Both passes below are plain fixed-length loops over whole words, which the compiler vectorises.
std::uint32_t leaf_chunks(const std::byte* words) {
  std::uint32_t total = 0;
  for (std::uint64_t i = 0; i < WORDS_PER_LEAF; ++i) total += word_chunks(words + 4 * i);
  return total;
}

// The same over the entries [from, to) of a leaf (from <= to <= all): still a fixed loop over the whole leaf,
// the entries outside masked, so that the ends of a run cost the same few vector steps whatever their length.
// The positions are 32-bit numbers so that the masks are made in the same vector lanes as the words.
std::uint32_t leaf_chunks_between(const std::byte* words, std::int32_t from, std::int32_t to) {
  std::uint32_t total = 0;
  for (std::int32_t i = 0; i < std::int32_t{WORDS_PER_LEAF}; ++i) {
    const std::uint32_t inside = static_cast<std::uint32_t>(i >= from) & static_cast<std::uint32_t>(i < to);
    total += word_chunks(words + 4 * i) & (0u - inside);
  }
  return total;
}

// A chunk's end from the descriptor's two 32-bit halves: the offset is the low 28 bits, the size the next 28
// (4 from the low half, 24 from the high one). Ends are under 2^29, so they compare alike as signed 32-bit
// numbers, which the baseline x86-64 vector instructions can take the larger of; the loops below then vectorise.
std::int32_t descriptor_end_of_halves(std::uint32_t low, std::uint32_t high) {
  return static_cast<std::int32_t>((low & 0x0FFFFFFF) + ((low >> 28) | ((high & 0x00FFFFFF) << 4)));
}

std::uint32_t leaf_largest_end(const std::byte* descriptors) {
  std::int32_t best = 0;
  for (std::uint64_t i = 0; i < DESCRIPTORS_PER_LEAF; ++i) {
    const std::int32_t end = descriptor_end_of_halves(load_le<std::uint32_t>(descriptors + 8 * i),
                                                      load_le<std::uint32_t>(descriptors + 8 * i + 4));
    best = std::max(best, end);
  }
  return static_cast<std::uint32_t>(best);
}

std::uint32_t leaf_largest_end_between(const std::byte* descriptors, std::int32_t from, std::int32_t to) {
  std::int32_t best = 0;
  for (std::int32_t i = 0; i < std::int32_t{DESCRIPTORS_PER_LEAF}; ++i) {
    const std::int32_t inside = static_cast<std::int32_t>(i >= from) & static_cast<std::int32_t>(i < to);
    const std::int32_t end = descriptor_end_of_halves(load_le<std::uint32_t>(descriptors + 8 * i),
                                                      load_le<std::uint32_t>(descriptors + 8 * i + 4));
    best = std::max(best, end & -inside);
  }
  return static_cast<std::uint32_t>(best);
}

// Which of a leaf's 8 descriptors are format chunks, one bit each; a fixed loop, vectorised like the ones above.
std::uint8_t leaf_format_marks(const std::byte* descriptors) {
  std::uint32_t marks = 0;
  for (std::uint32_t i = 0; i < DESCRIPTORS_PER_LEAF; ++i) {
    marks |= static_cast<std::uint32_t>(awc_is_format_chunk(load_le<std::uint64_t>(descriptors + 8 * i))) << i;
  }
  return static_cast<std::uint8_t>(marks);
}

// The bounds' lowest bits follow no pattern a processor could learn, so they choose by masks, not branches: both
// nodes are always read (they lie within the tree while lo < hi) and count only when chosen.
std::uint32_t tree_max(const std::vector<std::uint32_t>& tree, std::uint64_t from, std::uint64_t to) {
  std::uint32_t best = 0;
  for (std::uint64_t lo = from + LEAVES, hi = to + LEAVES; lo < hi; lo /= 2, hi /= 2) {
    const std::uint64_t take_lo = lo & 1;
    const std::uint64_t take_hi = hi & 1;
    best = std::max(best, tree[lo] & (0u - static_cast<std::uint32_t>(take_lo)));
    best = std::max(best, tree[hi - 1] & (0u - static_cast<std::uint32_t>(take_hi)));
    lo += take_lo;
    hi -= take_hi;
  }
  return best;
}

// Where a run of `count` entries of `Stride` bytes, starting at `position`, lies among the leaves of its class
// (the entries whose position has the same remainder `shift`): its first and last leaf, the first entry inside
// the first leaf and the end inside the last.
struct LeafRun {
  std::uint64_t shift;
  std::uint64_t first_leaf;
  std::uint64_t last_leaf;
  std::int32_t from;
  std::int32_t to;
};

template <std::uint64_t Stride>
LeafRun leaf_run(std::uint64_t position, std::uint64_t count) {
  constexpr std::uint64_t per_leaf = AwcTableIndex::LEAF_BYTES / Stride;
  const std::uint64_t shift = position % Stride;
  const std::uint64_t first_entry = (position - shift) / Stride;  // of this class, from the file's start
  const std::uint64_t end_entry = first_entry + count;
  const std::uint64_t first_leaf = first_entry / per_leaf;
  const std::uint64_t last_leaf = (end_entry - 1) / per_leaf;
  return LeafRun{shift, first_leaf, last_leaf, static_cast<std::int32_t>(first_entry % per_leaf),
                 static_cast<std::int32_t>(end_entry - last_leaf * per_leaf)};
}

}  // namespace

AwcTableIndex::Piece* AwcTableIndex::piece_at(std::uint64_t piece) {
  Recent& recent = recent_[piece % recent_.size()];
  if (recent.piece != nullptr && recent.number == piece) return recent.piece;
  auto [held, added] = pieces_.try_emplace(piece);
  if (added) {
    if (spare_.empty()) {
      held->second = std::make_unique<Piece>();
      held->second->bytes = std::make_unique_for_overwrite<std::byte[]>(PIECE_BYTES + 8);
    } else {
      held->second = std::move(spare_.back());
      spare_.pop_back();
      for (auto& sums : held->second->words) sums.made = false;
      for (auto& maxima : held->second->descriptors) maxima.made = false;
      for (auto& marks : held->second->formats) marks.made = false;
    }
    Piece& found = *held->second;
    const std::uint64_t start = piece * PIECE_BYTES;
    // Words and descriptors of the piece's last leaf run up to 6 bytes into the next piece.
    const std::uint64_t end = std::min(length_, start + PIECE_BYTES + 8);
    found.filled = start < end ? end - start : 0;
    std::fill(found.bytes.get() + found.filled, found.bytes.get() + PIECE_BYTES + 8, std::byte{0});
    if (found.filled > 0 && !read_(start, std::span(found.bytes.get(), found.filled))) {
      spare_.push_back(std::move(held->second));
      pieces_.erase(held);
      return nullptr;
    }
  }
  recent = Recent{piece, held->second.get()};
  return recent.piece;
}

std::optional<std::span<const std::byte>> AwcTableIndex::piece_bytes(std::uint64_t number) {
  const Piece* held = piece_at(number);
  if (held == nullptr) return std::nullopt;
  return std::span<const std::byte>(held->bytes.get(), std::min(held->filled, PIECE_BYTES));
}

const AwcTableIndex::WordSums* AwcTableIndex::word_sums(std::uint64_t piece, unsigned word_class) {
  Piece* held = piece_at(piece);
  if (held == nullptr) return nullptr;
  WordSums& sums = held->words[word_class];
  if (sums.made) return &sums;
  // Words past the file's end read as zeros, which announce nothing.
  const std::byte* bytes = held->bytes.get() + 2 * word_class;
  sums.before_leaf.resize(LEAVES + 1);
  std::uint32_t total = 0;
  for (std::uint64_t leaf = 0; leaf < LEAVES; ++leaf) {
    sums.before_leaf[leaf] = total;
    total += leaf_chunks(bytes + leaf * LEAF_BYTES);
  }
  sums.before_leaf[LEAVES] = total;
  sums.made = true;
  return &sums;
}

const AwcTableIndex::DescriptorMaxima* AwcTableIndex::descriptor_maxima(std::uint64_t piece,
                                                                        unsigned descriptor_class) {
  Piece* held = piece_at(piece);
  if (held == nullptr) return nullptr;
  DescriptorMaxima& maxima = held->descriptors[descriptor_class];
  if (maxima.made) return &maxima;
  // Descriptors that run past the file's end are never asked about whole; their zeros do no harm.
  const std::byte* bytes = held->bytes.get() + 2 * descriptor_class;
  maxima.tree.resize(2 * LEAVES);
  for (std::uint64_t leaf = 0; leaf < LEAVES; ++leaf)
    maxima.tree[LEAVES + leaf] = leaf_largest_end(bytes + leaf * LEAF_BYTES);
  for (std::uint64_t node = LEAVES - 1; node > 0; --node) {
    maxima.tree[node] = std::max(maxima.tree[2 * node], maxima.tree[2 * node + 1]);
  }
  maxima.made = true;
  return &maxima;
}

const AwcTableIndex::FormatMarks* AwcTableIndex::format_marks(std::uint64_t piece, unsigned descriptor_class) {
  Piece* held = piece_at(piece);
  if (held == nullptr) return nullptr;
  FormatMarks& marks = held->formats[descriptor_class];
  if (marks.made) return &marks;
  // Zeros past the file's end are no format chunk.
  const std::byte* bytes = held->bytes.get() + 2 * descriptor_class;
  marks.in_leaf.resize(LEAVES);
  marks.next_leaf.resize(LEAVES + 1);
  for (std::uint64_t leaf = 0; leaf < LEAVES; ++leaf)
    marks.in_leaf[leaf] = leaf_format_marks(bytes + leaf * LEAF_BYTES);
  marks.next_leaf[LEAVES] = static_cast<std::uint16_t>(LEAVES);
  for (std::uint64_t leaf = LEAVES; leaf-- > 0;) {
    marks.next_leaf[leaf] = marks.in_leaf[leaf] != 0 ? static_cast<std::uint16_t>(leaf) : marks.next_leaf[leaf + 1];
  }
  marks.made = true;
  return &marks;
}

const std::byte* AwcTableIndex::leaf_bytes(std::uint64_t leaf, std::uint64_t shift) {
  const Piece* held = piece_at(leaf / LEAVES);
  return held == nullptr ? nullptr : held->bytes.get() + shift + leaf % LEAVES * LEAF_BYTES;
}

std::optional<std::uint64_t> AwcTableIndex::chunks_announced(std::uint64_t position, std::uint64_t count) {
  if (count == 0) return 0;
  const auto [shift, first_leaf, last_leaf, from, to] = leaf_run<4>(position, count);  // shift 0 or 2
  const std::byte* first = leaf_bytes(first_leaf, shift);
  if (first == nullptr) return std::nullopt;
  if (first_leaf == last_leaf) return leaf_chunks_between(first, from, to);
  const std::byte* last = leaf_bytes(last_leaf, shift);
  if (last == nullptr) return std::nullopt;
  std::uint64_t total =
      leaf_chunks_between(first, from, std::int32_t{WORDS_PER_LEAF}) + leaf_chunks_between(last, 0, to);
  // The whole leaves between the two ends, if any.
  for (std::uint64_t piece = (first_leaf + 1) / LEAVES; first_leaf + 1 < last_leaf && piece * LEAVES < last_leaf;
       ++piece) {
    const WordSums* sums = word_sums(piece, static_cast<unsigned>(shift / 2));
    if (sums == nullptr) return std::nullopt;
    const std::uint64_t begin = std::max(first_leaf + 1, piece * LEAVES) - piece * LEAVES;
    const std::uint64_t end = std::min(last_leaf, (piece + 1) * LEAVES) - piece * LEAVES;
    total += sums->before_leaf[end] - sums->before_leaf[begin];
  }
  return total;
}

std::optional<std::uint64_t> AwcTableIndex::largest_chunk_end(std::uint64_t position, std::uint64_t count) {
  if (count == 0) return 0;
  const auto [shift, first_leaf, last_leaf, from, to] = leaf_run<8>(position, count);  // shift 0, 2, 4 or 6
  const std::byte* first = leaf_bytes(first_leaf, shift);
  if (first == nullptr) return std::nullopt;
  if (first_leaf == last_leaf) return leaf_largest_end_between(first, from, to);
  const std::byte* last = leaf_bytes(last_leaf, shift);
  if (last == nullptr) return std::nullopt;
  std::uint64_t best = std::max(leaf_largest_end_between(first, from, std::int32_t{DESCRIPTORS_PER_LEAF}),
                                leaf_largest_end_between(last, 0, to));
  // The whole leaves between the two ends, if any.
  for (std::uint64_t piece = (first_leaf + 1) / LEAVES; first_leaf + 1 < last_leaf && piece * LEAVES < last_leaf;
       ++piece) {
    const DescriptorMaxima* maxima = descriptor_maxima(piece, static_cast<unsigned>(shift / 2));
    if (maxima == nullptr) return std::nullopt;
    const std::uint64_t begin = std::max(first_leaf + 1, piece * LEAVES) - piece * LEAVES;
    const std::uint64_t end = std::min(last_leaf, (piece + 1) * LEAVES) - piece * LEAVES;
    const bool whole = begin == 0 && end == LEAVES;
    best = std::max<std::uint64_t>(best, whole ? maxima->tree[1] : tree_max(maxima->tree, begin, end));
  }
  return best;
}

std::optional<std::uint64_t> AwcTableIndex::next_format_chunk(std::uint64_t position, std::uint64_t end) {
  const std::uint64_t shift = position % 8;  // 0, 2, 4 or 6
  while (position < end) {
    const std::uint64_t entry = (position - shift) / 8;  // of this class, from the file's start
    const std::uint64_t piece = entry / DESCRIPTORS_PER_LEAF / LEAVES;
    const FormatMarks* marks = format_marks(piece, static_cast<unsigned>(shift / 2));
    if (marks == nullptr) return std::nullopt;
    std::uint64_t leaf = entry / DESCRIPTORS_PER_LEAF % LEAVES;
    unsigned in_leaf = marks->in_leaf[leaf] & (0xFFu << (entry % DESCRIPTORS_PER_LEAF)) & 0xFFu;
    if (in_leaf == 0) {
      leaf = marks->next_leaf[leaf + 1];
      if (leaf == LEAVES) {
        position = (piece + 1) * PIECE_BYTES + shift;
        continue;
      }
      in_leaf = marks->in_leaf[leaf];
    }
    const std::uint64_t found = (piece * LEAVES + leaf) * LEAF_BYTES + shift + 8 * std::countr_zero(in_leaf);
    return std::min(found, end);
  }
  return end;
}

bool AwcTableIndex::read(std::uint64_t position, std::span<std::byte> out) {
  for (std::size_t done = 0; done < out.size();) {
    const std::uint64_t at = position + done;
    const Piece* held = piece_at(at / PIECE_BYTES);
    if (held == nullptr) return false;
    const std::uint64_t into = at % PIECE_BYTES;
    const std::size_t count = static_cast<std::size_t>(std::min<std::uint64_t>(out.size() - done, PIECE_BYTES - into));
    if (into + count > held->filled) return false;  // past the file's end
    std::memcpy(out.data() + done, held->bytes.get() + into, count);
    done += count;
  }
  return true;
}

void AwcTableIndex::forget_before(std::uint64_t position) {
  const auto keep = pieces_.lower_bound(position / PIECE_BYTES);
  if (keep == pieces_.begin()) return;
  for (auto it = pieces_.begin(); it != keep; ++it) spare_.push_back(std::move(it->second));
  pieces_.erase(pieces_.begin(), keep);
  forget_recent();
}

void AwcTableIndex::set_length(std::uint64_t length) {
  if (length == length_) return;
  length_ = length;
  forget_before(UINT64_MAX);
}

}  // namespace klangbro
