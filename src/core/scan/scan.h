#pragma once
// Finding the open AWC containers of an archive at its 512-byte boundaries.
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <vector>

#include "core/awc/stream_id_list.h"
#include "core/base/errors.h"
#include "platform/file_system.h"

namespace klangbro {

inline constexpr std::uint64_t SCAN_STEP = 512;

struct OpenContainer {
  std::uint64_t index = 0;
  std::uint64_t offset = 0;
  std::uint64_t length = 0;
  std::uint64_t capacity = 0;
  // Shared with the containers whose stream tables overlap this one's (see stream_id_list.h), never copied.
  StreamIdList stream_ids;
  std::uint64_t stream_words_at = 0;  // where the stream info words lie in the archive
  std::uint32_t streams = 0;
  double seconds = 0;
  std::optional<std::uint16_t> sample_rate;
};

// A boundary that began with the AWC magic, and how far the header reader read from it (up to, not including,
// `reach`): a later change of bytes outside [offset, reach) cannot change what was found there.
struct ScanProbe {
  std::uint64_t offset = 0;
  std::uint64_t reach = 0;
};

struct ArchiveScan {
  std::vector<OpenContainer> containers;
  std::uint64_t archive_length = 0;  // bytes scanned
  std::vector<ScanProbe> probes;     // in file order
};

// Scans bytes held in memory.
std::vector<OpenContainer> scan_archive(std::span<const std::byte> archive);
// Streams the file in bounded memory with the same result as scanning it whole; IO on a read failure.
Result<ArchiveScan> scan_archive_file(platform::FileSystem& files, const std::filesystem::path& archive);
// The open containers up to and including number `index` (fewer when the archive holds fewer), reading no
// further than needed to find them. Their indexes, offsets and lengths are those of the whole scan; the last
// one's capacity is not final (the next container is not looked for); archive_length is the file's length.
// Serves to find one container by its number.
Result<ArchiveScan> scan_archive_file_up_to(platform::FileSystem& files, const std::filesystem::path& archive,
                                            std::uint64_t index);

}  // namespace klangbro
