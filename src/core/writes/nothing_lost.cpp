#include "core/writes/nothing_lost.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <utility>
#include <vector>

#include "core/kept/sound_slot.h"

namespace klangbro {

namespace {

constexpr std::size_t COMPARE_PIECE = 1'048'576;

using Range = std::pair<std::uint64_t, std::uint64_t>;  // [first, end)

// The slots of the archive's kept sounds that are in place, in file order.
std::vector<Range> kept_slots(platform::FileSystem& files, const std::filesystem::path& backups_folder,
                              const ArchiveFile& archive, const KeptSounds& kept) {
  std::vector<Range> slots;
  for (const KeptSound& sound : sounds_of(kept, archive)) {
    if (holds_kept_sound(files, backups_folder, archive.path, sound)) {
      slots.emplace_back(sound.offset, sound.offset + sound.slot_length);
    }
  }
  std::ranges::sort(slots);
  return slots;
}

bool in_a_slot(const std::vector<Range>& slots, std::uint64_t at) {
  return std::ranges::any_of(slots, [at](const Range& slot) { return at >= slot.first && at < slot.second; });
}

}  // namespace

bool is_original_plus_kept_sounds(platform::FileSystem& files, const std::filesystem::path& backups_folder,
                                  const ArchiveFile& archive, const std::filesystem::path& original_copy,
                                  const KeptSounds& kept) {
  auto now = files.open_read(archive.path);
  auto original = files.open_read(original_copy);
  if (!now || !original) return false;
  auto size = (*now)->size();
  auto original_size = (*original)->size();
  if (!size || !original_size || *size != *original_size) return false;
  const std::vector<Range> slots = kept_slots(files, backups_folder, archive, kept);
  std::vector<std::byte> in_archive(COMPARE_PIECE);
  std::vector<std::byte> in_original(COMPARE_PIECE);
  for (std::uint64_t done = 0; done < *size;) {
    const auto piece = static_cast<std::size_t>(std::min<std::uint64_t>(COMPARE_PIECE, *size - done));
    auto read_now = (*now)->read_at(done, std::span(in_archive.data(), piece));
    auto read_original = (*original)->read_at(done, std::span(in_original.data(), piece));
    if (!read_now || !read_original || *read_now != piece || *read_original != piece) return false;
    if (!std::ranges::equal(std::span(in_archive.data(), piece), std::span(in_original.data(), piece))) {
      for (std::size_t i = 0; i < piece; ++i) {
        if (in_archive[i] != in_original[i] && !in_a_slot(slots, done + i)) return false;
      }
    }
    done += piece;
  }
  return true;
}

}  // namespace klangbro
