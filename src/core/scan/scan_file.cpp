// The scan of an archive file, streamed in large blocks so that memory stays bounded however big the archive
// is. The file is read with plain reads, never mapped: another program may replace it while we read.
#include <algorithm>
#include <cstring>
#include <optional>
#include <system_error>

#include "core/awc/awc.h"
#include "core/awc/awc_table_index.h"
#include "core/awc/boundary_parse.h"
#include "core/awc/file_window.h"
#include "core/scan/scan.h"
#include "core/scan/scan_internal.h"
#include "platform/file_system.h"

namespace klangbro {

namespace {

// Large enough that the system calls cost nothing next to the copying, small enough to stay in the CPU's caches
// (measured faster than 4 and 8 MiB blocks on a file in the page cache).
constexpr std::uint64_t DEFAULT_BLOCK_BYTES = 1024 * 1024;

// Tries the boundaries of each block in hand; reads that reach past it go through a much smaller window.
class BlockScanner {
 public:
  BlockScanner(const std::filesystem::path& path, const platform::FileHandle& file, std::uint64_t length,
               std::uint64_t block_bytes, std::uint64_t wanted)
      : path_(path),
        file_(file),
        length_(length),
        wanted_(wanted),
        block_bytes_(std::min(block_bytes, length)),
        window_(file, length),
        parser_(read_, length) {}

  Result<ArchiveScan> run() {
    reserve_probes();
    for (std::uint64_t start = 0; start + 16 <= length_ && found_.size() < wanted_; start += block_bytes_) {
      if (auto loaded = load_block(start); !loaded) return fail(read_failure(loaded.error()));
      scan_block();
      if (window_.error()) return fail(read_failure(*window_.error()));
    }
    if (auto ids = read_stream_ids(); !ids) return fail(read_failure(ids.error()));
    scan_detail::finish_containers(found_, length_);
    if (probes_.size() < probes_.capacity() / 2) probes_.shrink_to_fit();
    return ArchiveScan{std::move(found_), length_, std::move(probes_)};
  }

 private:
  // Room for a probe at every boundary, taken at once: a file with a magic at every boundary would otherwise
  // have the list copied and its memory given anew each time it doubles. Room never written is never made
  // resident, and what a file with few probes leaves unused is given back at the end.
  void reserve_probes() { probes_.reserve(length_ / SCAN_STEP + 1); }

  CoreError read_failure(const std::error_code& error) const {
    return errors::io_at("reading the archive", path_, error);
  }

  platform::SysResult<void> load_block(std::uint64_t start) {
    const std::uint64_t wanted = std::min<std::uint64_t>(block_bytes_, length_ - start);
    // Blocks of the index's piece size come from the index: a piece that a long table reached into is then
    // not read twice. Anything short of a whole block is read again below, where a cut file is noticed.
    block_filled_ = 0;  // the index may reuse the last block's bytes
    if (block_bytes_ == AwcTableIndex::PIECE_BYTES) {
      if (const auto piece = parser_.piece_from(start); piece && piece->size() == wanted) {
        block_start_ = start;
        block_data_ = piece->data();
        block_filled_ = wanted;
        return {};
      }
    }
    own_block_.resize(block_bytes_);
    const auto got = file_.read_at(start, std::span(own_block_.data(), wanted));
    if (!got) return std::unexpected(got.error());
    block_start_ = start;
    block_data_ = own_block_.data();
    block_filled_ = *got;
    // A short read means the file was cut while we read it: scan it as the shorter file it now is.
    if (*got < wanted) {
      length_ = start + *got;
      parser_.set_length(length_);
    }
    return {};
  }

  void scan_block() {
    for (std::uint64_t at = 0; at < block_filled_ && block_start_ + at + 16 <= length_; at += SCAN_STEP) {
      if (!scan_detail::starts_with_magic(block_data_ + at)) continue;
      try_candidate(block_start_ + at);
      if (window_.error() || found_.size() >= wanted_) return;
    }
  }

  void try_candidate(std::uint64_t offset) {
    const BoundaryFinding finding = parser_.parse_at(offset);
    probes_.push_back(ScanProbe{offset, std::max(finding.reach, offset + 4)});  // the magic was read
    if (finding.container) found_.push_back(scan_detail::open_container(offset, *finding.container));
  }

  // Read straight from the file, each table's bytes once: they lie scattered, mostly far behind the block.
  platform::SysResult<void> read_stream_ids() {
    std::optional<std::error_code> error;
    const AwcByteReader read = [&](std::uint64_t position, std::span<std::byte> out) {
      const auto got = file_.read_at(position, out);
      if (!got) error = got.error();
      return got && *got == out.size();
    };
    if (scan_detail::read_stream_ids(found_, read)) return {};
    // A file cut after its tables were read is read no further: the scan describes no single version of it.
    return std::unexpected(error.value_or(std::make_error_code(std::errc::io_error)));
  }

  bool read_absolute(std::uint64_t position, std::span<std::byte> out) {
    const bool in_block = position >= block_start_ && position - block_start_ <= block_filled_ &&
                          out.size() <= block_filled_ - (position - block_start_);
    if (!in_block) return window_.read(position, out);
    if (!out.empty()) std::memcpy(out.data(), block_data_ + (position - block_start_), out.size());
    return true;
  }

  const std::filesystem::path& path_;
  const platform::FileHandle& file_;
  std::uint64_t length_;
  std::uint64_t wanted_;  // stop once this many containers are found
  std::uint64_t block_bytes_;
  std::vector<std::byte> own_block_;       // blocks not taken from the index
  const std::byte* block_data_ = nullptr;  // the block in hand: own_block_ or a piece the index holds
  std::uint64_t block_start_ = 0;
  std::uint64_t block_filled_ = 0;
  FileWindow window_;
  const AwcByteReader read_ = [this](std::uint64_t position, std::span<std::byte> out) {
    return read_absolute(position, out);
  };
  BoundaryParser parser_;
  std::vector<OpenContainer> found_;
  std::vector<ScanProbe> probes_;
};

}  // namespace

namespace scan_detail {

Result<ArchiveScan> scan_file_in_blocks(platform::FileSystem& files, const std::filesystem::path& archive,
                                        std::uint64_t block_bytes, std::uint64_t wanted) {
  auto opened = files.open_read(archive);
  if (!opened) return fail(errors::io_at("opening the archive", archive, opened.error()));
  const platform::FileHandle& file = **opened;
  const auto length = file.size();
  if (!length) return fail(errors::io_at("reading the size of the archive", archive, length.error()));
  file.advise_sequential();
  const std::uint64_t rounded =
      std::max<std::uint64_t>(SCAN_STEP, (block_bytes + SCAN_STEP - 1) / SCAN_STEP * SCAN_STEP);
  return BlockScanner(archive, file, *length, rounded, wanted).run();
}

}  // namespace scan_detail

Result<ArchiveScan> scan_archive_file(platform::FileSystem& files, const std::filesystem::path& archive) {
  return scan_detail::scan_file_in_blocks(files, archive, DEFAULT_BLOCK_BYTES, UINT64_MAX);
}

Result<ArchiveScan> scan_archive_file_up_to(platform::FileSystem& files, const std::filesystem::path& archive,
                                            std::uint64_t index) {
  const std::uint64_t wanted = index == UINT64_MAX ? index : index + 1;
  return scan_detail::scan_file_in_blocks(files, archive, DEFAULT_BLOCK_BYTES, wanted);
}

}  // namespace klangbro
