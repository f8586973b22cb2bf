#pragma once
// A failure as the bridge and the window send it. Apart from errors.h, so that only the files that make JSON
// pay for the JSON library.
#include <nlohmann/json_fwd.hpp>

#include "core/base/errors.h"
#include "core/base/warning.h"

namespace klangbro {

// {"code","message"} plus "extra" and "max" only when present, then "facts" (the values filled into the
// message, by name) only when there are any.
nlohmann::ordered_json error_to_json(const CoreError& error);

// Adds "warnings": [{"code","message"}...] at the end of a reply, only when there are any: every reply
// without a warning stays exactly as it was.
void add_warnings(nlohmann::ordered_json& reply, const Warnings& warnings);

}  // namespace klangbro
