#pragma once
// Where each kept sound stands in the archives as they are now.
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string_view>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "core/base/archive.h"
#include "core/base/archive_file.h"
#include "core/base/errors.h"
#include "core/records/kept_sounds.h"
#include "core/scan/archive_index.h"

namespace klangbro {

class AppState;

// In place: the archive holds exactly the kept bytes where they were written, then the zero fill. Otherwise,
// by the container that now carries the sound's identity (found afresh: an update may move it): taken out when
// it has room for the sound, no room when it is shorter, gone when no container carries the identity.
enum class SoundState { InPlace, TakenOut, NoRoom, Gone };
std::string_view sound_state_word(SoundState state);  // "inPlace", "takenOut", "noRoom", "gone"

struct SoundPlace {
  KeptSound sound;
  SoundState state = SoundState::Gone;
  std::optional<std::uint64_t> index;  // the container the sound is in, or would be put back into
  std::optional<std::uint64_t> room;   // that container's length, when the sound is not in place
  // Gone although containers carry its identity: each holds another kept sound in place ("heldByOtherSound");
  // taken out by the player's own restore ("restored"); its archive file is not there ("archiveMissing").
  std::optional<std::string_view> reason;
};

inline constexpr std::string_view HELD_BY_OTHER_SOUND = "heldByOtherSound";
inline constexpr std::string_view RESTORED = "restored";
inline constexpr std::string_view ARCHIVE_MISSING = "archiveMissing";

struct ArchiveSounds {
  Archive archive;
  bool present = false;
  std::vector<SoundPlace> sounds;  // oldest write first
};

struct SoundsReport {
  std::vector<ArchiveSounds> archives;  // WEAPONS_PLAYER, then RESIDENT
  std::vector<DroppedSound> dropped;
  std::uint64_t store_bytes = 0;  // what the kept copies take together ("keptBytes")
  std::uint64_t cap = 0;
};

// What tells one kept sound's findings from another's in the same archive version (ArchiveCache::holds_sound).
std::string sound_finding_key(const KeptSound& sound);
// Whether the kept sound is in place (holds_kept_sound) in the archive's version that `indexed` scanned; the
// finding is remembered for that version.
bool kept_sound_in_place(AppState& app, const std::filesystem::path& archive, const IndexedScan& indexed,
                         const KeptSound& sound);

// Every kept sound of the game folder in use with its state, from each archive's scan and findings as remembered for
// its present version (so that asking again costs no read of the archive until it changes). A kept sound whose copy is
// gone can no longer be put back and is left out. IO when an archive that is there cannot be scanned.
Result<SoundsReport> sounds_report(AppState& app);

// The places of the given kept sounds of one archive that is there; `kept` tells which other sounds of the
// archive are in place, whose containers no sound is put back into.
Result<std::vector<SoundPlace>> places_in(AppState& app, const ArchiveFile& archive, const KeptSounds& kept,
                                          const std::vector<KeptSound>& sounds);

// The kept sounds of an archive that still have their copy, oldest first.
std::vector<KeptSound> puttable_sounds(AppState& app, const KeptSounds& kept, const ArchiveFile& archive);

nlohmann::ordered_json sounds_report_to_json(const SoundsReport& report);
// A kept sound as the page and the site see it: identity, names, length, when, by whom, where.
nlohmann::ordered_json sound_place_to_json(const SoundPlace& place);

}  // namespace klangbro
