#include "core/awc_table_index.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstring>

namespace klangbro {

namespace {

constexpr std::uint64_t WORDS_PER_LEAF = AwcTableIndex::LEAF_BYTES / 4;
constexpr std::uint64_t DESCRIPTORS_PER_LEAF = AwcTableIndex::LEAF_BYTES / 8;
constexpr std::uint64_t LEAVES = AwcTableIndex::LEAVES_PER_PIECE;

template <typename Word>
Word load_le(const std::byte* bytes) {
  Word value = 0;
  std::memcpy(&value, bytes, sizeof value);
  if constexpr (std::endian::native == std::endian::big) value = std::byteswap(value);
  return value;
}

std::uint32_t word_chunks(const std::byte* word) { return awc_chunks_of_stream(load_le<std::uint32_t>(word)); }

std::uint64_t descriptor_end(const std::byte* descriptor) {
  return awc_chunk_end(load_le<std::uint64_t>(descriptor));
}

// Both passes below are plain fixed-length loops over whole words, which the compiler vectorises.
std::uint32_t leaf_chunks(const std::byte* words) {
  std::uint32_t total = 0;
  for (std::uint64_t i = 0; i < WORDS_PER_LEAF; ++i) total += word_chunks(words + 4 * i);
  return total;
}

// Chunk ends are two 28-bit fields added: under 2^29, so 32 bits hold them.
std::uint32_t leaf_largest_end(const std::byte* descriptors) {
  std::uint32_t best = 0;
  for (std::uint64_t i = 0; i < DESCRIPTORS_PER_LEAF; ++i) {
    best = std::max(best, static_cast<std::uint32_t>(descriptor_end(descriptors + 8 * i)));
  }
  return best;
}

std::uint32_t tree_max(const std::vector<std::uint32_t>& tree, std::uint64_t from, std::uint64_t to) {
  std::uint32_t best = 0;
  for (std::uint64_t lo = from + LEAVES, hi = to + LEAVES; lo < hi; lo /= 2, hi /= 2) {
    if (lo & 1) best = std::max(best, tree[lo++]);
    if (hi & 1) best = std::max(best, tree[--hi]);
  }
  return best;
}

}  // namespace

AwcTableIndex::Piece* AwcTableIndex::piece_at(std::uint64_t piece) {
  if (last_ != nullptr && last_number_ == piece) return last_;
  Piece& found = pieces_[piece];
  if (!found.bytes) {
    const std::uint64_t start = piece * PIECE_BYTES;
    // Words and descriptors of the piece's last leaf run up to 6 bytes into the next piece.
    const std::uint64_t end = std::min(length_, start + PIECE_BYTES + 8);
    if (spare_.empty()) {
      found.bytes = std::make_unique_for_overwrite<std::byte[]>(PIECE_BYTES + 8);
    } else {
      found.bytes = std::move(spare_.back());
      spare_.pop_back();
    }
    found.filled = start < end ? end - start : 0;
    std::fill(found.bytes.get() + found.filled, found.bytes.get() + PIECE_BYTES + 8, std::byte{0});
    if (found.filled > 0 && !read_(start, std::span(found.bytes.get(), found.filled))) {
      pieces_.erase(piece);
      last_ = nullptr;
      return nullptr;
    }
  }
  last_number_ = piece;
  last_ = &found;
  return last_;
}

const AwcTableIndex::WordSums* AwcTableIndex::word_sums(std::uint64_t piece, unsigned word_class) {
  Piece* held = piece_at(piece);
  if (held == nullptr) return nullptr;
  auto& slot = held->words[word_class];
  if (slot) return &*slot;
  // Words past the file's end read as zeros, which announce nothing.
  const std::byte* bytes = held->bytes.get() + 2 * word_class;
  WordSums sums;
  sums.before_leaf.resize(LEAVES + 1);
  std::uint32_t total = 0;
  for (std::uint64_t leaf = 0; leaf < LEAVES; ++leaf) {
    sums.before_leaf[leaf] = total;
    total += leaf_chunks(bytes + leaf * LEAF_BYTES);
  }
  sums.before_leaf[LEAVES] = total;
  slot = std::move(sums);
  return &*slot;
}

const AwcTableIndex::DescriptorMaxima* AwcTableIndex::descriptor_maxima(std::uint64_t piece,
                                                                         unsigned descriptor_class) {
  Piece* held = piece_at(piece);
  if (held == nullptr) return nullptr;
  auto& slot = held->descriptors[descriptor_class];
  if (slot) return &*slot;
  // Descriptors that run past the file's end are never asked about whole; their zeros do no harm.
  const std::byte* bytes = held->bytes.get() + 2 * descriptor_class;
  DescriptorMaxima maxima;
  maxima.tree.assign(2 * LEAVES, 0);
  for (std::uint64_t leaf = 0; leaf < LEAVES; ++leaf) maxima.tree[LEAVES + leaf] = leaf_largest_end(bytes + leaf * LEAF_BYTES);
  for (std::uint64_t node = LEAVES - 1; node > 0; --node) {
    maxima.tree[node] = std::max(maxima.tree[2 * node], maxima.tree[2 * node + 1]);
  }
  slot = std::move(maxima);
  return &*slot;
}

// The ends of a run, decoded from the pieces' bytes: a word or descriptor that starts in a piece lies whole in
// its bytes, so each piece crossed is looked up once.
std::optional<std::uint64_t> AwcTableIndex::direct_chunks(std::uint64_t position, std::uint64_t count) {
  std::uint64_t total = 0;
  for (std::uint64_t done = 0; done < count;) {
    const std::uint64_t at = position + 4 * done;
    const Piece* held = piece_at(at / PIECE_BYTES);
    if (held == nullptr) return std::nullopt;
    const std::uint64_t in_piece = std::min(count - done, (PIECE_BYTES - at % PIECE_BYTES + 3) / 4);
    const std::byte* words = held->bytes.get() + at % PIECE_BYTES;
    for (std::uint64_t i = 0; i < in_piece; ++i) total += word_chunks(words + 4 * i);
    done += in_piece;
  }
  return total;
}

std::optional<std::uint64_t> AwcTableIndex::direct_largest_end(std::uint64_t position, std::uint64_t count) {
  std::uint64_t best = 0;
  for (std::uint64_t done = 0; done < count;) {
    const std::uint64_t at = position + 8 * done;
    const Piece* held = piece_at(at / PIECE_BYTES);
    if (held == nullptr) return std::nullopt;
    const std::uint64_t in_piece = std::min(count - done, (PIECE_BYTES - at % PIECE_BYTES + 7) / 8);
    const std::byte* descriptors = held->bytes.get() + at % PIECE_BYTES;
    for (std::uint64_t i = 0; i < in_piece; ++i) best = std::max(best, descriptor_end(descriptors + 8 * i));
    done += in_piece;
  }
  return best;
}

std::optional<std::uint64_t> AwcTableIndex::chunks_announced(std::uint64_t position, std::uint64_t count) {
  const std::uint64_t shift = position % 4;  // 0 or 2
  const std::uint64_t first_word = (position - shift) / 4;
  const std::uint64_t end_word = first_word + count;
  const std::uint64_t first_leaf = (first_word + WORDS_PER_LEAF - 1) / WORDS_PER_LEAF;
  const std::uint64_t end_leaf = end_word / WORDS_PER_LEAF;
  if (first_leaf >= end_leaf) return direct_chunks(position, count);
  const auto head = direct_chunks(position, first_leaf * WORDS_PER_LEAF - first_word);
  const auto tail = direct_chunks(shift + end_leaf * LEAF_BYTES, end_word - end_leaf * WORDS_PER_LEAF);
  if (!head || !tail) return std::nullopt;
  std::uint64_t total = *head + *tail;
  for (std::uint64_t piece = first_leaf / LEAVES; piece * LEAVES < end_leaf; ++piece) {
    const WordSums* sums = word_sums(piece, static_cast<unsigned>(shift / 2));
    if (sums == nullptr) return std::nullopt;
    const std::uint64_t from = std::max(first_leaf, piece * LEAVES) - piece * LEAVES;
    const std::uint64_t to = std::min(end_leaf, (piece + 1) * LEAVES) - piece * LEAVES;
    total += sums->before_leaf[to] - sums->before_leaf[from];
  }
  return total;
}

std::optional<std::uint64_t> AwcTableIndex::largest_chunk_end(std::uint64_t position, std::uint64_t count) {
  const std::uint64_t shift = position % 8;  // 0, 2, 4 or 6
  const std::uint64_t first_descriptor = (position - shift) / 8;
  const std::uint64_t end_descriptor = first_descriptor + count;
  const std::uint64_t first_leaf = (first_descriptor + DESCRIPTORS_PER_LEAF - 1) / DESCRIPTORS_PER_LEAF;
  const std::uint64_t end_leaf = end_descriptor / DESCRIPTORS_PER_LEAF;
  if (first_leaf >= end_leaf) return direct_largest_end(position, count);
  const auto head = direct_largest_end(position, first_leaf * DESCRIPTORS_PER_LEAF - first_descriptor);
  const auto tail = direct_largest_end(shift + end_leaf * LEAF_BYTES, end_descriptor - end_leaf * DESCRIPTORS_PER_LEAF);
  if (!head || !tail) return std::nullopt;
  std::uint64_t best = std::max(*head, *tail);
  for (std::uint64_t piece = first_leaf / LEAVES; piece * LEAVES < end_leaf; ++piece) {
    const DescriptorMaxima* maxima = descriptor_maxima(piece, static_cast<unsigned>(shift / 2));
    if (maxima == nullptr) return std::nullopt;
    const std::uint64_t from = std::max(first_leaf, piece * LEAVES) - piece * LEAVES;
    const std::uint64_t to = std::min(end_leaf, (piece + 1) * LEAVES) - piece * LEAVES;
    best = std::max<std::uint64_t>(best, from == 0 && to == LEAVES ? maxima->tree[1] : tree_max(maxima->tree, from, to));
  }
  return best;
}

void AwcTableIndex::forget_before(std::uint64_t position) {
  const auto keep = pieces_.lower_bound(position / PIECE_BYTES);
  if (keep == pieces_.begin()) return;
  for (auto it = pieces_.begin(); it != keep; ++it) {
    if (it->second.bytes) spare_.push_back(std::move(it->second.bytes));
  }
  pieces_.erase(pieces_.begin(), keep);
  last_ = nullptr;
}

void AwcTableIndex::set_length(std::uint64_t length) {
  if (length == length_) return;
  length_ = length;
  pieces_.clear();
  last_ = nullptr;
}

}  // namespace klangbro
