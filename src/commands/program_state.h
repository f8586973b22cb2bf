#pragma once
// What start-up builds before anything is shown or served: the data folders, the settings, the application
// state and the bridge state with a fresh pairing code; and the archives' states, learnt while the window is
// being built so that the first status finds them known.
#include <expected>
#include <functional>
#include <string>

#include "commands/shared_state.h"
#include "core/state/app_state.h"

namespace klangbro {

// The program's roaming and local data folders; fails with a description when either is unknown.
std::expected<AppPaths, std::string> resolve_program_folders();

// The settings, the application state (reaching files through the system's file interface) and the bridge
// state; a missing or broken settings file is not a failure.
SharedState build_program_state(const AppPaths& folders);

// Finds the game folder and works out each archive's state on the pool, one task per archive (hashing an
// archive that has a record of its original), so that what is known is remembered in the archive cache.
// Returns at once; nothing is reported, a later status works out what these tasks could not.
void learn_archive_states(std::shared_ptr<AppState> app,
                          const std::function<void(std::function<void()>)>& run_blocking);

}  // namespace klangbro
