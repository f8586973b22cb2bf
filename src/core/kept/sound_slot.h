#pragma once
// Where a kept sound stands in an archive, and which game container a write replaces.
#include <cstdint>
#include <filesystem>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "core/base/archive.h"
#include "core/base/archive_file.h"
#include "core/records/kept_sounds.h"
#include "core/scan/scan.h"
#include "platform/file_system.h"

namespace klangbro {

// Whether the archive holds exactly the kept sound's bytes at its recorded offset, followed by zeros to the end
// of its slot. Compared piece by piece with the kept copy; false when either cannot be read.
bool holds_kept_sound(platform::FileSystem& files, const std::filesystem::path& backups_folder,
                      const std::filesystem::path& archive, const KeptSound& sound);

// The kept sound of this archive that the container is, in place (holds_kept_sound: its bytes, then the zeros
// the program wrote up to its slot's end, checked on the archive as it is now); nothing when there is none.
std::optional<KeptSound> sound_in_slot(platform::FileSystem& files, const std::filesystem::path& backups_folder,
                                       const KeptSounds& kept, const ArchiveFile& archive,
                                       const OpenContainer& container);

// The most bytes a write into the container may have: the length of the game's container that the program
// first wrote over, while the slot holds the program's sound and its zero fill as written; otherwise the
// container's own length.
std::uint64_t slot_room(const std::optional<KeptSound>& in_slot, const OpenContainer& container);

// The game's container that a write into `container` replaces: when the slot holds a kept sound of this
// archive (`in_slot`), that sound's identity, name and slot (the game's container, not the earlier
// replacement); otherwise the container itself.
struct SlotIdentity {
  StreamIds stream_ids;
  std::optional<std::string> file;
  std::uint64_t slot_length = 0;
};
SlotIdentity identity_of_slot(const std::optional<KeptSound>& in_slot, const OpenContainer& container,
                              const std::optional<std::string>& known_file);

// The open container that now carries a kept sound's identity: the one at the recorded offset when that one
// does, else the first in file order; nothing when none does. Containers at the offsets `taken` (where other
// kept sounds are in place) are passed over: putting one sound back never writes over another. Containers whose
// tables overlap are matched through their shared store, each store searched once (StreamIdMatcher).
const OpenContainer* container_with_identity(const std::vector<OpenContainer>& containers, const KeptSound& sound,
                                             const std::set<std::uint64_t>& taken = {});

}  // namespace klangbro
