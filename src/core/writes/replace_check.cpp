#include "core/writes/replace_check.h"

#include "core/awc/awc.h"
#include "core/writes/nested_container.h"

namespace klangbro {

namespace {

Result<ArchiveScan> scan_for(platform::FileSystem& files, const std::filesystem::path& archive, std::uint64_t index,
                             ScanReach reach) {
  return reach == ScanReach::Whole ? scan_archive_file(files, archive) : scan_archive_file_up_to(files, archive, index);
}

}  // namespace

Result<Slot> checked_slot(platform::FileSystem& files, const std::filesystem::path& archive, std::uint64_t index,
                          std::span<const std::byte> replacement, ScanReach reach) {
  if (auto checked = check_replacement(replacement); !checked) return fail(checked.error());
  auto scan = scan_for(files, archive, index, reach);
  if (!scan) return fail(scan.error());
  if (index >= scan->containers.size()) return fail(errors::no_such_container(index));
  const OpenContainer& container = scan->containers[static_cast<std::size_t>(index)];
  if (replacement.size() > container.length) return fail(errors::too_long(replacement.size(), container.length));
  if (auto alone = refuse_nested_container(files, archive, container.offset, container.length, scan->archive_length,
                                           replacement);
      !alone) {
    return fail(alone.error());
  }
  return Slot{container, std::move(scan->containers)};
}

}  // namespace klangbro
