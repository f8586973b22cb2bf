#pragma once
// What start-up's setup step builds before anything is shown or served: the data folders, the settings, the
// application state and the bridge state with a fresh pairing code.
#include <expected>
#include <string>

#include "commands/shared_state.h"
#include "core/state/app_state.h"

namespace klangbro {

// The program's roaming and local data folders; fails with a description when either is unknown.
std::expected<AppPaths, std::string> resolve_program_folders();

// The settings, the application state (reaching files through the system's file interface) and the bridge
// state; a missing or broken settings file is not a failure.
SharedState build_program_state(const AppPaths& folders);

}  // namespace klangbro
