#pragma once
// The optional JSON body of a put back: {"streamIds": [...]} names one kept sound by the stream ids of the
// game's container it replaced; no body, or no "streamIds", means every kept sound of the archive.
#include <expected>
#include <optional>
#include <string_view>

#include "bridge/reply.h"
#include "core/records/kept_sounds.h"

namespace klangbro {

// The identity asked for (nothing: all), or the plain-text 400 (not JSON) or 422 (wrong shape) reply.
std::expected<std::optional<StreamIds>, Reply> read_put_back_body(std::string_view body);

}  // namespace klangbro
