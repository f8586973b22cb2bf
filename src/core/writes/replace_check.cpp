#include "core/writes/replace_check.h"

#include <algorithm>

#include "core/awc/awc.h"
#include "core/writes/nested_container.h"

namespace klangbro {

namespace {

Result<ArchiveScan> scan_for(platform::FileSystem& files, const std::filesystem::path& archive, std::uint64_t index,
                             ScanReach reach) {
  return reach == ScanReach::Whole ? scan_archive_file(files, archive) : scan_archive_file_up_to(files, archive, index);
}

}  // namespace

std::uint64_t room_of_slot(const RoomOf& room_of, const OpenContainer& container) {
  return room_of ? std::max(room_of(container), container.length) : container.length;
}

Result<Slot> checked_slot(platform::FileSystem& files, const std::filesystem::path& archive, std::uint64_t index,
                          std::span<const std::byte> replacement, ScanReach reach, const RoomOf& room_of) {
  if (auto checked = check_replacement(replacement); !checked) return fail(checked.error());
  auto scan = scan_for(files, archive, index, reach);
  if (!scan) return fail(scan.error());
  if (index >= scan->containers.size()) return fail(errors::no_such_container(index));
  const OpenContainer& container = scan->containers[static_cast<std::size_t>(index)];
  const std::uint64_t room = room_of_slot(room_of, container);
  if (replacement.size() > room) return fail(errors::too_long(replacement.size(), container.length, room));
  if (auto alone = refuse_nested_container(files, archive, container.offset, room, scan->archive_length, replacement);
      !alone) {
    return fail(alone.error());
  }
  return Slot{container, std::move(scan->containers), room};
}

}  // namespace klangbro
