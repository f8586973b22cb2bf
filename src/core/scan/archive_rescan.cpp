// Bringing a scan up to date after the program wrote a range of the archive itself.
#include <algorithm>
#include <set>

#include "core/scan/archive_index.h"
#include "core/awc/awc.h"
#include "core/awc/boundary_parse.h"
#include "core/awc/file_window.h"
#include "core/scan/scan_internal.h"
#include "platform/files.h"

namespace klangbro {

namespace {

struct Rescan {
  std::vector<OpenContainer> containers;
  std::vector<ScanProbe> probes;
};

// The boundaries whose findings the write may have changed: those whose header reads touched the written bytes,
// and those whose magic lies in them.
std::set<std::uint64_t> boundaries_to_try(const ArchiveScan& before, std::uint64_t from, std::uint64_t to) {
  std::set<std::uint64_t> offsets;
  for (const ScanProbe& probe : before.probes) {
    if (probe.offset < to && probe.reach > from) offsets.insert(probe.offset);
  }
  const std::uint64_t first = from >= 3 ? (from - 3 + SCAN_STEP - 1) / SCAN_STEP * SCAN_STEP : 0;
  for (std::uint64_t offset = first; offset < to && offset + 16 <= before.archive_length; offset += SCAN_STEP) {
    offsets.insert(offset);
  }
  return offsets;
}

// Tries one boundary as the scan does: the magic, then the header, reading fresh from the file.
Result<void> try_boundary(const std::filesystem::path& archive, FileWindow& window, BoundaryParser& parser,
                          std::uint64_t offset, Rescan& out) {
  const auto failed = [&] { return fail(errors::io_at("reading the archive", archive, *window.error())); };
  std::array<std::byte, 4> magic{};
  if (!window.read(offset, magic)) return window.error() ? failed() : Result<void>{};
  if (!scan_detail::starts_with_magic(magic.data())) return {};
  BoundaryFinding finding = parser.parse_at(offset);
  if (window.error()) return failed();
  out.probes.push_back(ScanProbe{offset, std::max(finding.reach, offset + 4)});
  if (finding.container) out.containers.push_back(scan_detail::open_container(offset, *finding.container));
  return {};
}

// Where the store of ids that a container's list lies in was read from: a store is the words of one stretch of
// the file.
bool store_holds_written_bytes(const OpenContainer& container, std::uint64_t from, std::uint64_t to) {
  const StreamIdList& ids = container.stream_ids;
  const std::uint64_t start = container.stream_words_at - 4 * std::uint64_t{ids.first()};
  const std::uint64_t end = start + 4 * std::uint64_t{ids.store().size()};
  return start < to && end > from;
}

// The stores of ids kept from before that this version may not share: those holding written bytes, and those of
// containers tried again. Every container of such a store has its ids read again, so that a store is either kept
// whole or let go whole and no word is held twice.
std::set<const std::uint32_t*> stale_stores(const ArchiveScan& before, const std::set<std::uint64_t>& retried,
                                            std::uint64_t from, std::uint64_t to) {
  std::set<const std::uint32_t*> stale;
  for (const OpenContainer& container : before.containers) {
    if (retried.contains(container.offset) || store_holds_written_bytes(container, from, to))
      stale.insert(container.stream_ids.store().data());
  }
  return stale;
}

// Reads the ids of the containers without a store of this version; the others keep theirs. False when a read
// fails.
bool read_stale_ids(std::vector<OpenContainer>& containers, const std::set<const std::uint32_t*>& stale,
                    const AwcByteReader& read) {
  std::vector<std::size_t> which;
  std::vector<OpenContainer> reading;
  for (std::size_t i = 0; i < containers.size(); ++i) {
    const StreamIdList& ids = containers[i].stream_ids;
    if (!ids.store().empty() && !stale.contains(ids.store().data())) continue;
    which.push_back(i);
    reading.push_back(containers[i]);
    reading.back().stream_ids = StreamIdList();
  }
  if (!scan_detail::read_stream_ids(reading, read)) return false;
  for (std::size_t k = 0; k < which.size(); ++k) containers[which[k]].stream_ids = std::move(reading[k].stream_ids);
  return true;
}

}  // namespace

Result<void> index_after_write(platform::FileSystem& files, ArchiveCache& cache, const std::filesystem::path& archive,
                               const ArchiveScan& before, std::uint64_t from, std::uint64_t to) {
  const std::string key = platform::path_text(archive);
  const ArchiveCache::Epoch epoch = cache.epoch();
  cache.forget_scan(key);
  auto version = archive_version(files, archive);
  if (!version) return fail(version.error());
  if (version->size != before.archive_length) return {};  // changed from outside as well: scanned when next needed
  auto opened = files.open_read(archive);
  if (!opened) return fail(errors::io_at("opening the archive", archive, opened.error()));
  const platform::FileHandle& file = **opened;

  const std::set<std::uint64_t> retried = boundaries_to_try(before, from, to);
  Rescan rescan;
  for (const OpenContainer& container : before.containers) {
    if (!retried.contains(container.offset)) rescan.containers.push_back(container);
  }
  for (const ScanProbe& probe : before.probes) {
    if (!retried.contains(probe.offset)) rescan.probes.push_back(probe);
  }
  // In increasing order, as the parser's cost bound asks.
  FileWindow window(file, before.archive_length);
  const AwcByteReader read = [&window](std::uint64_t position, std::span<std::byte> out) {
    return window.read(position, out);
  };
  BoundaryParser parser(read, before.archive_length);
  for (std::uint64_t offset : retried) {
    if (auto tried = try_boundary(archive, window, parser, offset, rescan); !tried) return fail(tried.error());
  }
  std::ranges::sort(rescan.containers, {}, &OpenContainer::offset);
  std::ranges::sort(rescan.probes, {}, &ScanProbe::offset);
  // The ids of containers whose store the write may have changed are read again into stores of this version;
  // a store wholly outside the written bytes holds this version's words already, and keeping it whole holds no
  // earlier version's words alive. Straight from the file: the tables lie scattered, and the window would load
  // 64 KiB for each.
  std::error_code id_error = std::make_error_code(std::errc::io_error);
  const AwcByteReader read_ids = [&](std::uint64_t position, std::span<std::byte> out) {
    const auto got = file.read_at(position, out);
    if (!got) id_error = got.error();
    return got && *got == out.size();
  };
  if (!read_stale_ids(rescan.containers, stale_stores(before, retried, from, to), read_ids)) {
    return fail(errors::io_at("reading the archive", archive, id_error));
  }
  scan_detail::finish_containers(rescan.containers, before.archive_length);
  auto scan = std::make_shared<const ArchiveScan>(
      ArchiveScan{std::move(rescan.containers), before.archive_length, std::move(rescan.probes)});
  cache.store_scan(epoch, key, *version, std::move(scan));
  return {};
}

}  // namespace klangbro
