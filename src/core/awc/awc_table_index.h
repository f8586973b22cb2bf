#pragma once
// Facts about the AWC tables that any boundary of a file could have, known from one pass over the file instead of
// one pass per boundary. The stream table of one boundary is mostly the same bytes as that of the boundaries
// next to it; so are the chunk descriptors. Three questions decide most candidates and describe the containers
// found without reading their tables: how many chunks a run of stream info words announces, where the
// last-ending chunk of a run of descriptors ends, and which descriptors of a run are format chunks (the only
// ones a container's seconds and sample rate depend on).
//
// Words and descriptors are taken at every position of their alignment class (a stream table begins at an even
// position, 0 or 2 modulo 4; a descriptor table at 0, 2, 4 or 6 modulo 8). Each class is summarised in leaves of
// 64 bytes (16 words, 8 descriptors); the leaves of each 1 MiB piece of the file carry running sums (words), a
// tree of maxima (descriptors), and which of their descriptors are format chunks with, for every leaf, the next
// leaf that has one. A piece is read when a question first needs it and summarised for a class when a question
// first needs that class, so a file without long tables costs nothing here. Pieces behind the boundaries still to
// come are dropped.
//
// Memory: the pieces held, each 1 MiB with the summaries asked for (64 KiB per word class, 128 KiB per descriptor
// class for the maxima, 48 KiB for the format marks). Questions reach at most one table (AWC_MAX_TABLE_REACH,
// under 6 MiB) past the boundary, so they hold at most 7 pieces; reads through read() (a caller's reads of format
// chunks, which lie anywhere within a container) hold one piece more each at most, in all no more pieces than the
// file has, and each of them is read from the file once whatever is asked of it.
//
// Cost of one question: the leaf at each end of the run decoded whole (16 words or 8 descriptors, those outside
// the run masked), the running sums or tree of the (at most 8) pieces it crosses, O(log 16384) steps per tree;
// the next format chunk is one step within a piece and one per piece it crosses. Plus, once per piece, one read of
// its bytes and once per piece and class one pass over them. A caller that goes through the file in pieces takes
// them from here (piece_bytes), so a piece is read once for both.
#include <array>
#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <span>
#include <vector>

#include "core/awc/awc.h"

namespace klangbro {

class AwcTableIndex {
 public:
  // `read` serves absolute positions of a file of `length` bytes.
  AwcTableIndex(const AwcByteReader& read, std::uint64_t length) : read_(read), length_(length) {}

  // The chunks announced by `count` stream info words from the even position `position` (all within the file);
  // nothing when a read fails.
  std::optional<std::uint64_t> chunks_announced(std::uint64_t position, std::uint64_t count);
  // The largest chunk end (offset + size) of `count` descriptors from the even position `position` (all within
  // the file); nothing when a read fails.
  std::optional<std::uint64_t> largest_chunk_end(std::uint64_t position, std::uint64_t count);
  // Where the first format chunk descriptor (awc_is_format_chunk) at or after the even position `position` and
  // of its alignment (modulo 8) lies, if before `end`; `end` when there is none; nothing when a read fails.
  std::optional<std::uint64_t> next_format_chunk(std::uint64_t position, std::uint64_t end);
  // Fills `out` with the file's bytes from `position` (all within the file) through the pieces; false when a
  // read fails.
  bool read(std::uint64_t position, std::span<std::byte> out);
  // The bytes of piece `number` (PIECE_BYTES of them, fewer at the file's end), read when not held yet; nothing
  // when the read fails. A reader that goes through the file piece by piece takes them from here, so that each
  // piece is read from the file once, whether the questions need it too or not. They stay valid until
  // forget_before or set_length lets the piece go.
  std::optional<std::span<const std::byte>> piece_bytes(std::uint64_t number);
  // Questions will not reach before `position` any more: summaries of the pieces before it are let go.
  void forget_before(std::uint64_t position);
  // The file is now this long: every summary is made afresh.
  void set_length(std::uint64_t length);

  static constexpr std::uint64_t PIECE_BYTES = 1024 * 1024;
  static constexpr std::uint64_t LEAF_BYTES = 64;
  static constexpr std::uint64_t LEAVES_PER_PIECE = PIECE_BYTES / LEAF_BYTES;

 private:
  // Class k of words is position 2k modulo 4; class k of descriptors is position 2k modulo 8. A summary's
  // storage outlives the piece it was made for: it is kept for the next piece, which saves the system's work of
  // giving and taking back memory for every megabyte passed.
  struct WordSums {
    bool made = false;
    std::vector<std::uint32_t> before_leaf;  // chunks announced by the piece's leaves before leaf i (i up to all)
  };
  struct DescriptorMaxima {
    bool made = false;
    std::vector<std::uint32_t> tree;  // leaves at LEAVES_PER_PIECE + i, each node the larger of its two children
  };
  struct FormatMarks {
    bool made = false;
    std::vector<std::uint8_t> in_leaf;     // bit i: the leaf's descriptor i is a format chunk
    std::vector<std::uint16_t> next_leaf;  // the first leaf from leaf i on with one (LEAVES_PER_PIECE: none)
  };
  struct Piece {
    std::unique_ptr<std::byte[]> bytes;  // the piece and the 8 bytes after it (zeros past the file's end)
    std::uint64_t filled = 0;            // how many of them the file has
    WordSums words[2];
    DescriptorMaxima descriptors[4];
    FormatMarks formats[4];
  };

  Piece* piece_at(std::uint64_t piece);
  const WordSums* word_sums(std::uint64_t piece, unsigned word_class);
  const DescriptorMaxima* descriptor_maxima(std::uint64_t piece, unsigned descriptor_class);
  const FormatMarks* format_marks(std::uint64_t piece, unsigned descriptor_class);
  // The bytes of leaf `leaf` (counted from the file's start) of the class `shift` bytes into each leaf; a leaf
  // that starts in a piece lies whole in its bytes.
  const std::byte* leaf_bytes(std::uint64_t leaf, std::uint64_t shift);

  const AwcByteReader& read_;
  std::uint64_t length_;
  std::map<std::uint64_t, std::unique_ptr<Piece>> pieces_;
  // Pieces asked for lately, by number modulo 8, so that a question, which crosses a few pieces and asks about
  // each several times, looks each up once in the map.
  struct Recent {
    std::uint64_t number = 0;
    Piece* piece = nullptr;
  };
  std::array<Recent, 8> recent_{};
  void forget_recent() { recent_.fill(Recent{}); }
  std::vector<std::unique_ptr<Piece>> spare_;  // pieces let go, whose storage the next ones take
};

}  // namespace klangbro
