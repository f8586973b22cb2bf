/*
 * Checks the archive's bytes against a kept copy to tell whether a sound still fills its slot, and
 * derives the slot's identity and room from the answer. The record found by sound_in_slot is meant
 * to feed slot_room and identity_of_slot, which fall back to the scanned container when there is
 * none. container_with_identity works from scanned containers alone and reads no file. Nothing
 * here writes or keeps state between calls.
 */
#include "core/kept/sound_slot.h"

#include <algorithm>
#include <array>
#include <vector>

namespace klangbro {

namespace {

constexpr std::size_t COMPARE_PIECE = 65'536;

// A short read counts as a failure, so callers never compare stale buffer bytes.
bool read_exactly(const platform::FileHandle& file, std::uint64_t offset, std::span<std::byte> out) {
  auto got = file.read_at(offset, out);
  return got && *got == out.size();
}

bool same_bytes(const platform::FileHandle& archive, const platform::FileHandle& copy, std::uint64_t offset,
                std::uint64_t length) {
  std::vector<std::byte> in_archive(COMPARE_PIECE);
  std::vector<std::byte> in_copy(COMPARE_PIECE);
  for (std::uint64_t done = 0; done < length;) {
    // The last piece is cut to what remains: 150,000 bytes are read as 65,536, 65,536 and 18,928.
    const auto size = static_cast<std::size_t>(std::min<std::uint64_t>(COMPARE_PIECE, length - done));
    const std::span archive_piece(in_archive.data(), size);
    const std::span copy_piece(in_copy.data(), size);
    if (!read_exactly(archive, offset + done, archive_piece) || !read_exactly(copy, done, copy_piece)) return false;
    if (!std::ranges::equal(archive_piece, copy_piece)) return false;
    done += size;
  }
  return true;
}

// An empty range passes without a read, as when a sound fills its slot exactly.
bool only_zeros(const platform::FileHandle& archive, std::uint64_t offset, std::uint64_t length) {
  std::vector<std::byte> piece(COMPARE_PIECE);
  for (std::uint64_t done = 0; done < length;) {
    const auto size = static_cast<std::size_t>(std::min<std::uint64_t>(COMPARE_PIECE, length - done));
    const std::span read(piece.data(), size);
    if (!read_exactly(archive, offset + done, read)) return false;
    if (!std::ranges::all_of(read, [](std::byte b) { return b == std::byte{0}; })) return false;
    done += size;
  }
  return true;
}

}  // namespace

// An unreadable file and differing bytes both answer false, so false doesn't prove that the
// archive changed.
bool holds_kept_sound(platform::FileSystem& files, const std::filesystem::path& backups_folder,
                      const std::filesystem::path& archive, const KeptSound& sound) {
  auto archive_file = files.open_read(archive);
  auto copy_file = files.open_read(kept_copy_path(backups_folder, sound.sha256));
  if (!archive_file || !copy_file) return false;
  auto archive_size = (*archive_file)->size();
  auto copy_size = (*copy_file)->size();
  if (!archive_size || !copy_size || *copy_size != sound.length) return false;
  // Comparing the offset first keeps the unsigned subtraction from wrapping. With an archive of
  // 1,000 bytes and offset 900, a slot of 100 fits and one of 101 is refused.
  if (sound.offset > *archive_size || *archive_size - sound.offset < sound.slot_length) return false;
  return same_bytes(**archive_file, **copy_file, sound.offset, sound.length) &&
         only_zeros(**archive_file, sound.offset + sound.length, sound.slot_length - sound.length);
}

std::optional<KeptSound> sound_in_slot(platform::FileSystem& files, const std::filesystem::path& backups_folder,
                                       const KeptSounds& kept, const ArchiveFile& archive,
                                       const OpenContainer& container) {
  for (const KeptSound& sound : sounds_of(kept, archive)) {
    // The container's own bytes are the sound's: its tables end where the sound does.
    if (sound.offset == container.offset && sound.length == container.length &&
        holds_kept_sound(files, backups_folder, archive.path, sound)) {
      return sound;
    }
  }
  return std::nullopt;
}

// A shorter sound makes the container look smaller than its slot: with 3,000 bytes written into a
// slot of 5,000, the room is still 5,000.
std::uint64_t slot_room(const std::optional<KeptSound>& in_slot, const OpenContainer& container) {
  return in_slot ? std::max(in_slot->slot_length, container.length) : container.length;
}

SlotIdentity identity_of_slot(const std::optional<KeptSound>& in_slot, const OpenContainer& container,
                              const std::optional<std::string>& known_file) {
  if (in_slot) return SlotIdentity{in_slot->stream_ids, in_slot->file, slot_room(in_slot, container)};
  return SlotIdentity{container.stream_ids, known_file, container.length};
}

// The result points into `containers`, so it's valid only while that vector is unchanged; null
// means no untaken container matches.
const OpenContainer* container_with_identity(const std::vector<OpenContainer>& containers, const KeptSound& sound,
                                             const std::set<std::uint64_t>& taken) {
  const OpenContainer* first = nullptr;
  StreamIdMatcher same_ids(sound.stream_ids);
  for (const OpenContainer& container : containers) {
    if (taken.contains(container.offset) || !same_ids.matches(container.stream_ids)) continue;
    // The sound's old offset wins even over an earlier match, which is why the loop goes on after
    // finding `first`.
    if (container.offset == sound.offset) return &container;
    if (first == nullptr) first = &container;
  }
  return first;
}

}  // namespace klangbro
