#include "core/write_checks.h"

#include "core/archive_index.h"
#include "core/awc.h"
#include "platform/files.h"

namespace klangbro {

namespace {

Result<OpenContainer> container_in(const std::vector<OpenContainer>& containers, std::uint64_t index,
                                   std::span<const std::byte> replacement) {
  if (index >= containers.size()) return fail(errors::no_such_container(index));
  const OpenContainer& container = containers[static_cast<std::size_t>(index)];
  if (replacement.size() > container.length) return fail(errors::too_long(replacement.size(), container.length));
  return container;
}

// The container's header as it is on the disk now declares the same length and streams as when it was scanned.
bool header_unchanged(const std::filesystem::path& archive, const OpenContainer& container, std::uint64_t size) {
  auto file = platform::File::open_read(archive);
  if (!file || container.offset >= size) return false;
  const AwcByteReader read = [&](std::uint64_t position, std::span<std::byte> out) {
    auto got = file->read_at(container.offset + position, out);
    return got && *got == out.size();
  };
  const auto header = parse_awc_header(read, size - container.offset);
  return header && header->declared_length == container.length && header->stream_ids == container.stream_ids;
}

}  // namespace

Result<CheckedSlot> first_check(ArchiveCache& cache, const std::filesystem::path& archive, std::uint64_t index,
                                std::span<const std::byte> replacement) {
  if (auto checked = check_replacement(replacement); !checked) return fail(checked.error());
  auto indexed = indexed_scan(cache, archive);
  if (!indexed) return fail(indexed.error());
  auto container = container_in(indexed->scan->containers, index, replacement);
  if (!container) return fail(container.error());
  return CheckedSlot{std::move(*container), std::move(indexed->scan), indexed->version};
}

Result<ConfirmedSlot> last_check(const std::filesystem::path& archive, std::uint64_t index,
                                 std::span<const std::byte> replacement, const CheckedSlot& first) {
  auto now = archive_version(archive);
  if (now && first.version && *now == *first.version && header_unchanged(archive, first.container, now->size)) {
    return ConfirmedSlot{first.container, true};
  }
  if (auto checked = check_replacement(replacement); !checked) return fail(checked.error());
  auto scan = scan_archive_file_up_to(archive, index);
  if (!scan) return fail(scan.error());
  auto container = container_in(scan->containers, index, replacement);
  if (!container) return fail(container.error());
  return ConfirmedSlot{std::move(*container), false};
}

}  // namespace klangbro
