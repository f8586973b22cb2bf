#pragma once
// The four remembered settings and settings.json.
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/base/errors.h"
#include "platform/file_system.h"

namespace klangbro {

struct Settings {
  std::optional<std::string> game_folder;
  std::optional<std::string> language;
  std::optional<std::uint16_t> port;
  // Hashes of the issued bearer tokens: "sha256:" and 64 lower-case hex digits; never a token itself.
  std::vector<std::string> tokens;
  bool operator==(const Settings&) const = default;
};

// Never fails: a missing, unreadable or invalid file gives the default record. A token found in the
// clear (put in by hand) is turned into its digest, so it still works and is never written back as it was.
Settings load_settings(platform::FileSystem& files, const std::filesystem::path& settings_file);
// The exact two-space layout of settings.json, without a final line feed.
std::string serialize_settings(const Settings& settings);
// Writes settings.json through "settings.json.tmp" and a move; creates the folder first.
Result<void> write_settings_file(platform::FileSystem& files, const std::filesystem::path& settings_file,
                                 const Settings& settings);

inline constexpr std::string_view TOKEN_DIGEST_PREFIX = "sha256:";

// The stored form of a token: "sha256:" followed by the SHA-256 of the token text.
std::string token_digest(std::string_view token);
// True for "sha256:" followed by exactly 64 lower-case hexadecimal digits.
bool is_token_digest(std::string_view text);

}  // namespace klangbro
