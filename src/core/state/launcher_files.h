#pragma once
// The launchers' own files that name where a game is installed, read as text: nothing in them is trusted, and
// a file not in the expected form names nothing.
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace klangbro {

// A launcher's title or slug for GTA V ("Grand Theft Auto V", "GTA V", "grand-theft-auto-v-enhanced"), in any
// case, not a longer word ("Grand Theft Auto Vice City" is not).
bool names_the_game(std::string_view title);
// Epic's app names of GTA V's editions.
bool is_game_app_name(std::string_view app_name);

// An Epic Games Launcher manifest (*.item): its InstallLocation when it is GTA V itself (not an add-on), by app
// name or display name, and completely installed.
std::optional<std::string> epic_game_location(std::string_view manifest);
// Heroic's or legendary's installed.json: the install_path of each GTA V entry that is not an add-on.
std::vector<std::string> heroic_game_paths(std::string_view installed);

}  // namespace klangbro
