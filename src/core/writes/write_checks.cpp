#include "core/writes/write_checks.h"

#include "core/scan/archive_index.h"
#include "core/awc/awc.h"
#include "core/writes/nested_container.h"
#include "core/writes/replace_check.h"

namespace klangbro {

namespace {

// The container's header as it is on the disk now declares the same length and streams as when it was scanned.
bool header_unchanged(platform::FileSystem& files, const std::filesystem::path& archive, const OpenContainer& container,
                      std::uint64_t size) {
  auto opened = files.open_read(archive);
  if (!opened || container.offset >= size) return false;
  const platform::FileHandle& file = **opened;
  const AwcByteReader read = [&](std::uint64_t position, std::span<std::byte> out) {
    auto got = file.read_at(container.offset + position, out);
    return got && *got == out.size();
  };
  const auto header = parse_awc_header(read, size - container.offset);
  return header && header->declared_length == container.length && header->stream_ids == container.stream_ids;
}

}  // namespace

Result<CheckedSlot> first_check(platform::FileSystem& files, ArchiveCache& cache, const std::filesystem::path& archive,
                                std::uint64_t index, std::span<const std::byte> replacement, const RoomOf& room_of) {
  if (auto checked = check_replacement(replacement); !checked) return fail(checked.error());
  auto indexed = indexed_scan(files, cache, archive);
  if (!indexed) return fail(indexed.error());
  const std::vector<OpenContainer>& containers = indexed->scan->containers;
  if (index >= containers.size()) return fail(errors::no_such_container(index));
  const OpenContainer& container = containers[static_cast<std::size_t>(index)];
  const std::uint64_t room = room_of_slot(room_of, container);
  if (replacement.size() > room) return fail(errors::too_long(replacement.size(), container.length, room));
  if (auto alone =
          refuse_nested_container(files, archive, container.offset, room, indexed->scan->archive_length, replacement);
      !alone) {
    return fail(alone.error());
  }
  return CheckedSlot{container, std::move(indexed->scan), indexed->version, room};
}

Result<ConfirmedSlot> last_check(platform::FileSystem& files, const std::filesystem::path& archive, std::uint64_t index,
                                 std::span<const std::byte> replacement, const CheckedSlot& first,
                                 const RoomOf& room_of) {
  auto now = archive_version(files, archive);
  if (now && first.version && *now == *first.version && header_unchanged(files, archive, first.container, now->size)) {
    return ConfirmedSlot{first.container, true, first.room};
  }
  auto slot = checked_slot(files, archive, index, replacement, ScanReach::UpToIndex, room_of);
  if (!slot) return fail(slot.error());
  return ConfirmedSlot{std::move(slot->container), false, slot->room};
}

}  // namespace klangbro
