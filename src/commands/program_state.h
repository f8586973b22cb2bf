#pragma once
// What start-up's setup step builds before anything is shown or served: the data folders, the settings, the
// application state and the bridge state with a fresh pairing code.
#include <expected>
#include <string>

#include "commands/shared_state.h"

namespace klangbro {

// Fails with a description when a data folder is unknown; a missing or broken settings file is not a failure.
std::expected<SharedState, std::string> build_program_state();

}  // namespace klangbro
