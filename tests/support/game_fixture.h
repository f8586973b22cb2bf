#pragma once
// A temporary game folder, data folders and AppState for the tests of writing, restoring and reporting.
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <optional>
#include <random>
#include <string>
#include <system_error>
#include <vector>

#include "core/base/archive_file.h"
#include "core/state/app_state.h"
#include "core/scan/names.h"
#include "support/awc_builder.h"

namespace klangbro::test {

inline std::filesystem::path unique_temp_folder() {
  std::random_device seed;
  const auto folder =
      std::filesystem::temp_directory_path() / ("klangbro-test-" + std::to_string(seed()) + std::to_string(seed()));
  std::filesystem::create_directories(folder);
  return folder;
}

// Bytes as text, for comparing a replacement with a file's contents.
inline std::string text_of(const std::vector<std::byte>& bytes) {
  return std::string(reinterpret_cast<const char*>(bytes.data()), bytes.size());
}

inline std::string read_file(const std::filesystem::path& file) {
  std::ifstream in(file, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

inline void write_file(const std::filesystem::path& file, std::string_view bytes) {
  std::ofstream out(file, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

inline std::span<const std::byte> as_bytes(const std::vector<std::byte>& bytes) { return bytes; }

// Removes its folder when the test ends.
class TempFolder {
 public:
  TempFolder() : path_(unique_temp_folder()) {}
  ~TempFolder() {
    std::error_code ignored;
    std::filesystem::remove_all(path_, ignored);
  }
  TempFolder(const TempFolder&) = delete;
  TempFolder& operator=(const TempFolder&) = delete;
  const std::filesystem::path& path() const { return path_; }

 private:
  std::filesystem::path path_;
};

// Containers of a small RESIDENT archive: the first carries the signature sound of "collision.awc";
// the other two stand apart from it and from the end of the file, so no rule names them.
struct ResidentLayout {
  std::uint64_t named_offset = 0;
  std::uint64_t unnamed_offset = 0;
  std::uint64_t last_offset = 0;
  std::vector<std::byte> named = awc_with_sound(sound_name_hash("bullet_impact_gore_1"), 48000, 48000, 3000);
  std::vector<std::byte> unnamed = awc_of_length(2000, 77);
  std::vector<std::byte> last = awc_of_length(5000, 78);
};

class GameFixture {
 public:
  GameFixture()
      : game(root.path() / "game"),
        sfx(game / "x64" / "audio" / "sfx"),
        resident(sfx / "RESIDENT.rpf"),
        weapons(sfx / "WEAPONS_PLAYER.rpf") {
    std::filesystem::create_directories(sfx);
  }

  // The game folder is found by the search (it is the one default folder), unless a folder is chosen.
  // Files go through `files` when given (a test's double), else straight to the system.
  std::unique_ptr<AppState> make_app(std::optional<std::filesystem::path> chosen = std::nullopt,
                                     std::shared_ptr<platform::FileSystem> files = nullptr) const {
    GameSearchSources sources;
    sources.registry = [](platform::RegistryHive, std::string_view, std::string_view) -> std::optional<std::string> {
      return std::nullopt;
    };
    sources.extra_steam_roots = [] { return std::vector<std::filesystem::path>{}; };
    sources.default_folders = {game};
    Settings settings;
    if (chosen) settings.game_folder = chosen->string();
    return std::make_unique<AppState>("0.1.0", AppPaths{root.path() / "data", root.path() / "local"},
                                      std::move(settings), std::move(sources),
                                      files ? std::move(files) : std::make_shared<platform::SystemFileSystem>());
  }

  ArchiveFile resident_file() const { return {Archive::Resident, resident}; }

  ResidentLayout write_resident() const {
    ResidentLayout layout;
    ArchiveBuilder archive(4 * BLOCK, ArchiveBuilder::Filler::Noise);
    layout.named_offset = archive.append(layout.named, 0);
    layout.unnamed_offset = archive.append(layout.unnamed, 1);
    layout.last_offset = archive.append(layout.last, 1);
    archive.resize(round_up_block(archive.size()) + 4 * BLOCK);
    archive.write_to(resident);
    return layout;
  }

  std::filesystem::path backups() const { return root.path() / "local" / "backups"; }
  std::filesystem::path journal() const { return root.path() / "data" / "log.jsonl"; }
  std::filesystem::path resident_copy() const { return sfx / "RESIDENT.rpf.klangbro-original"; }

  TempFolder root;
  const std::filesystem::path game;
  const std::filesystem::path sfx;
  const std::filesystem::path resident;
  const std::filesystem::path weapons;
};

}  // namespace klangbro::test
