#pragma once
// The sounds the program wrote into the game, kept so that they can be put back after the game's own files
// return (an update, the launcher's file check, a restore): sounds.json beside originals.json, and each
// sound's bytes once per content in the folder "sounds", named by their SHA-256.
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "core/base/archive.h"
#include "core/base/archive_file.h"
#include "core/base/errors.h"
#include "core/records/record_file.h"
#include "platform/file_system.h"

namespace klangbro {

inline constexpr std::string_view SOUNDS_FILE = "sounds.json";
inline constexpr std::string_view KEPT_SOUNDS_FOLDER = "sounds";

// The game's own container a sound replaced: its stream ids, as its header gave them before the first write.
// A replacement may carry other ids, so the identity is never read from what the program wrote.
using StreamIds = std::vector<std::uint32_t>;

struct KeptSound {
  std::string archive;  // the archive's file name
  StreamIds stream_ids;
  std::optional<std::string> file;  // the container's file name, when the naming knew it
  std::string sha256;               // of the sound's bytes, also the name of its kept copy
  std::uint64_t length = 0;
  std::uint64_t offset = 0;       // where it was written
  std::uint64_t slot_length = 0;  // the game's container's length: the zero fill after the sound runs to its end
  std::string written_at;
  std::string by;
  // The archive's record key (ArchiveFile::record_key): the same file name in another game folder is another
  // archive. Empty in a record of an older version of the program, until it is filed (file_unfiled_sounds).
  std::string archive_key;
  bool operator==(const KeptSound&) const = default;
};

// A sound let go to keep the store under its cap; the page tells the player.
struct DroppedSound {
  std::string archive;
  StreamIds stream_ids;
  std::optional<std::string> file;
  std::uint64_t length = 0;
  std::string dropped_at;
  std::string archive_key;  // as in KeptSound
  bool operator==(const DroppedSound&) const = default;
};

struct KeptSounds {
  std::vector<KeptSound> sounds;      // oldest write first; one per archive and identity
  std::vector<DroppedSound> dropped;  // oldest first, the newest few only
  bool operator==(const KeptSounds&) const = default;
};

nlohmann::ordered_json kept_sound_to_json(const KeptSound& sound);
nlohmann::ordered_json dropped_sound_to_json(const DroppedSound& dropped);

// sounds.json as read for a rewrite (record_file.h says what a missing or damaged file gives).
using SoundsFile = RecordFile<KeptSounds>;

std::filesystem::path sounds_file(const std::filesystem::path& backups_folder);
std::filesystem::path kept_copy_path(const std::filesystem::path& backups_folder, std::string_view sha256);

Result<SoundsFile> read_sounds_file(platform::FileSystem& files, const std::filesystem::path& backups_folder);
// What is kept as far as it can be read; never fails.
KeptSounds load_kept_sounds(platform::FileSystem& files, const std::filesystem::path& backups_folder);
// Through a temporary file and a move; creates the folder first.
Result<void> write_sounds_file(platform::FileSystem& files, const std::filesystem::path& backups_folder,
                               const KeptSounds& kept);

// The bytes the kept copies take: each content counts once, however many records name it.
std::uint64_t kept_store_bytes(const KeptSounds& kept);

// Whether a record belongs to the archive: filed under its key, or not yet filed and of its file name.
bool belongs_to(const KeptSound& sound, const ArchiveFile& archive);
bool belongs_to(const DroppedSound& dropped, const ArchiveFile& archive);
// The kept sounds of one archive, oldest first.
std::vector<KeptSound> sounds_of(const KeptSounds& kept, const ArchiveFile& archive);

// Records written by older versions of the program name the archive only by its file name. They are filed
// under the archives of the game folder in use when they are first read with one (`in_folder` is any archive
// of that folder): that is the folder whose archives they were written into, as far as anything can tell, and
// filing them once keeps them there when the player later picks another folder. True when any was filed.
bool file_unfiled_sounds(KeptSounds& kept, const ArchiveFile& in_folder);

}  // namespace klangbro
