#pragma once
// The two archives the program knows, always handled WEAPONS_PLAYER first.
#include <array>
#include <optional>
#include <string_view>

namespace klangbro {

enum class Archive { WeaponsPlayer, Resident };

inline constexpr std::array<Archive, 2> ALL_ARCHIVES{Archive::WeaponsPlayer, Archive::Resident};

std::string_view archive_file_name(Archive archive);  // "WEAPONS_PLAYER.rpf", "RESIDENT.rpf"
std::string_view archive_json_name(Archive archive);  // "weaponsPlayer", "resident"

// Trim, lower-case A-Z, drop one trailing ".rpf"; "weapons_player" or "resident", else nothing.
std::optional<Archive> parse_archive(std::string_view text);

}  // namespace klangbro
