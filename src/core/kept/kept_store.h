#pragma once
// Keeping each sound the program writes into the game, so that it can be put back later.
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <span>
#include <string>

#include "core/base/archive.h"
#include "core/base/archive_file.h"
#include "core/base/errors.h"
#include "core/records/kept_sounds.h"
#include "core/kept/sound_slot.h"
#include "platform/file_system.h"

namespace klangbro {

// The kept copies together may take at most 256 MiB. A sound is at most 64 MiB (the bridge's body limit), so
// the largest four always fit, and typical edited sounds (tens to hundreds of KiB) by the hundred; it is about
// twice a RESIDENT.rpf, small beside the ten dated backups kept of each archive, so the store never becomes
// the reason a disk fills up. Beyond it the oldest records go first.
inline constexpr std::uint64_t KEPT_SOUNDS_CAP = 256ULL * 1024 * 1024;
// How many sounds let go for the cap the page can still name.
inline constexpr std::size_t DROPPED_NOTES = 20;

struct WrittenSound {
  ArchiveFile archive;
  SlotIdentity identity;
  std::uint64_t offset = 0;
  std::span<const std::byte> bytes;
  std::string by;
};

// Records the sound as the newest write for its identity in its archive (replacing an older record of the same
// identity there; the same file name in another game folder is another archive, whose records stay),
// keeps its bytes once per content, lets the oldest records go while the kept copies exceed `cap`, and deletes
// the copies no record needs any more. A damaged sounds.json is set aside first and what could be read of it
// is kept; one that cannot be read at all fails with "IO" and is left alone. Records of older versions are
// filed under the written archive's game folder (file_unfiled_sounds). A failure keeps nothing and never
// changes what was written into the game. Answers the record kept.
Result<KeptSound> keep_written_sound(platform::FileSystem& files, const std::filesystem::path& backups_folder,
                                     const WrittenSound& written, std::uint64_t cap = KEPT_SOUNDS_CAP);

// Lets the record of the identity in the archive go, when a write put the game's own container back into its
// slot: what the slot holds is no sound of the player's any more, and putting the game's old bytes back after an
// update would undo the update. Deletes the copy no record needs then. Nothing to let go is no failure.
Result<void> forget_slot_sound(platform::FileSystem& files, const std::filesystem::path& backups_folder,
                               const ArchiveFile& archive, const StreamIds& stream_ids);

// sounds.json as it stands, with the records of older versions filed under `in_folder`'s game folder
// (file_unfiled_sounds) and, when the file reads whole and `write_back`, written back so that the filing
// lasts; a file that cannot be written keeps them filed for this read only. Never fails.
KeptSounds load_filed_sounds(platform::FileSystem& files, const std::filesystem::path& backups_folder,
                             const ArchiveFile& in_folder, bool write_back);

}  // namespace klangbro
