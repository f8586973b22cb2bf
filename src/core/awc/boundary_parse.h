#pragma once
// The AWC header reader as the scan runs it at every 512-byte boundary of a file, at a cost bounded per boundary.
//
// The plain reader (parse_awc_header) reads a candidate's whole stream table and chunk table before it can say
// no. Tables of up to 100000 streams and 700000 chunks reach about 6 MB, so a file with a hostile header at every
// boundary would cost that much per 512 bytes. Here a candidate is first judged by facts about its tables that
// AwcTableIndex knows for every position from one pass over the file: how many chunks its stream info words
// announce, and where its last-ending chunk ends. A candidate that these facts accept is one that the plain
// reader accepts too.
//
// Worst case, for boundaries asked in increasing order. Per boundary: the 16-byte header; up to 16 stream info
// words and 16 descriptors read directly (192 bytes); otherwise two index questions (two leaves of 16 words and
// two of 8 descriptors read at the runs' ends, a running sum per 1 MiB piece crossed, O(log) tree steps per
// piece).
// Longer tables are read directly as well while all such reading stays within one byte per 8 bytes of the file
// passed (the tables of containers found included), which honest archives (small tables among much sound data)
// seldom exceed, so they seldom need the index; its answers are the same. Over the file: that direct reading (an
// eighth of the file), one read of the file's bytes into the index where it is needed, and per 1 MiB piece one
// summary pass for each alignment class and kind of summary that some candidate needs (at most ten passes).
//
// A candidate that is accepted is a container, but its tables are not read again here: its stream ids are left
// where they lie (the caller reads them once for all containers whose tables overlap, see stream_id_list.h),
// and only its format chunks are read, for its seconds and sample rate. Containers at successive boundaries can
// share most of their descriptors (a crafted file can give each of them 700000), so a container whose
// descriptors were not read directly finds its format chunks through the index (one step per format chunk and
// per 1 MiB piece crossed), never by reading the descriptors between them. Every format chunk is read through the
// index's pieces, so a format chunk costs a copy of 10 bytes, and the pieces it touches are each read from the
// file once (a scan that takes its blocks from the index reads no piece twice). The format chunks read are
// bounded too, as a crafted file can make every shared descriptor one: over all boundaries asked, at most one per
// 32 bytes of the file plus FORMAT_ALLOWANCE. Containers that do not overlap never reach it (a format chunk and
// its descriptor take 32 bytes of their container's own); from a container on whose format chunks pass it, each
// container is listed as having no format chunk (0 seconds, no sample rate).
//
// So over a file of n bytes, boundaries asked in increasing order cost O(n) reading and copying in all (each
// piece read once, an eighth of n read directly, the summary passes), O(1) index steps per boundary and per
// piece its tables cross (at most 8), and O(n / 32 + FORMAT_ALLOWANCE) format chunks read. Memory: what the
// index holds (see awc_table_index.h), at most the file's pieces, and 4 KiB of buffer.
#include <cstdint>
#include <optional>

#include "core/awc/awc.h"
#include "core/awc/awc_table_index.h"

namespace klangbro {

// A container found at a boundary: its length, where its stream ids lie, and what its format chunks tell.
struct BoundaryContainer {
  std::uint64_t declared_length = 0;
  std::uint64_t stream_words_at = 0;  // in the file
  std::uint32_t streams = 0;
  double seconds = 0;
  std::optional<std::uint16_t> sample_rate;
};

struct BoundaryFinding {
  std::optional<BoundaryContainer> container;
  // The bytes from the boundary up to here, and the file's length, decided the finding.
  std::uint64_t reach = 0;
};

// Whether the parser reads the containers' format chunks (for their seconds and sample rate) or leaves them.
enum class BoundaryFormats { Read, Skip };

class BoundaryParser {
 public:
  // `read` serves absolute positions of the file; it must outlive the parser. With BoundaryFormats::Skip every
  // container is found with 0 seconds and no sample rate, for callers that need only lengths and streams.
  BoundaryParser(const AwcByteReader& read, std::uint64_t length, BoundaryFormats formats = BoundaryFormats::Read)
      : read_(read),
        length_(length),
        index_(read, length),
        formats_budget_(formats == BoundaryFormats::Skip ? 0 : length / FILE_BYTES_PER_FORMAT + FORMAT_ALLOWANCE) {}

  // Format chunks that may be read beyond one per 32 bytes of the file.
  static constexpr std::uint64_t FILE_BYTES_PER_FORMAT = 32;
  static constexpr std::uint64_t FORMAT_ALLOWANCE = std::uint64_t{1} << 16;
  BoundaryParser(const BoundaryParser&) = delete;
  BoundaryParser& operator=(const BoundaryParser&) = delete;

  // What parse_awc_header gives for the bytes from `offset` to the end of the file (its stream ids aside). The
  // cost bound holds for offsets asked in increasing order; any order gives the same findings while the format
  // reading stays within its bound.
  BoundaryFinding parse_at(std::uint64_t offset);
  // The file was found shorter while it was read: later findings are for the shorter file.
  void set_length(std::uint64_t length);
  // The file's bytes from `start`, a multiple of AwcTableIndex::PIECE_BYTES, up to the next multiple (or the
  // file's end), for a caller that goes through the file in such pieces and tries their boundaries: the index
  // reads each piece once for both. Boundaries before `start` will not be asked for any more. Valid until the
  // next call of this or set_length; nothing when the read fails.
  std::optional<std::span<const std::byte>> piece_from(std::uint64_t start);

 private:
  // True when `count` entries of `width` bytes are read directly: the first `free_count` always, more from the
  // budget of direct reading.
  bool read_directly(std::uint64_t count, std::uint64_t width, std::uint64_t free_count);

  struct FormatSummary {
    double seconds = 0;
    std::optional<std::uint16_t> sample_rate;
  };
  // The format chunks of the container at `offset` whose `count` descriptors lie at `position`, as awc_seconds
  // and awc_first_rate take them: read directly through `read` (positions relative to the container), or found
  // through the index (absolute positions). None once the budget is spent; nothing when a read fails.
  std::optional<FormatSummary> formats_read_directly(const AwcByteReader& read, std::uint64_t offset,
                                                     std::uint64_t position, std::uint64_t count,
                                                     BoundaryFinding& finding);
  std::optional<FormatSummary> formats_from_index(std::uint64_t offset, std::uint64_t position, std::uint64_t count,
                                                  BoundaryFinding& finding);
  // Adds the format chunk of descriptor `descriptor` to the summary, read through the index; false when the read
  // fails.
  bool add_format(std::uint64_t offset, std::uint64_t descriptor, FormatSummary& summary, BoundaryFinding& finding);

  const AwcByteReader& read_;
  std::uint64_t length_;
  AwcTableIndex index_;
  std::uint64_t passed_ = 0;      // the furthest boundary asked for
  std::uint64_t budget_ = 0;      // bytes of long tables that may still be read directly
  std::uint64_t formats_budget_;  // format chunks that may still be read
};

}  // namespace klangbro
