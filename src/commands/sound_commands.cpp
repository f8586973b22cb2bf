// The window commands of the kept sounds: where each stands, and putting them back.
#include "commands/command_call.h"

#include <nlohmann/json.hpp>
#include "core/base/archive.h"
#include "core/records/journal.h"
#include "core/writes/put_back.h"
#include "core/kept/sound_report.h"

namespace klangbro {

DecodedCall sounds_command(const CommandCall& call) {
  return [app = call.state.app] {
    auto report = sounds_report(*app);
    if (!report) return CommandOutcome::failure(report.error());
    return CommandOutcome::answer(sounds_report_to_json(*report));
  };
}

// {"archive": name, "streamIds": [...] or absent}: one kept sound, or every one of the archive not in place.
DecodedCall put_back_command(const CommandCall& call) {
  const auto text = call.args.required_text("archive");
  if (!text) return std::unexpected(text.error());
  const auto identity = call.args.optional_u32_list("streamIds");
  if (!identity) return std::unexpected(identity.error());
  return [app = call.state.app, received = *text, identity = *identity] {
    const std::optional<Archive> archive = parse_archive(received);
    if (!archive) return CommandOutcome::failure(errors::bad_archive(received));
    auto report = put_back_sounds(*app, *archive, identity, Actor::App);
    if (!report) return CommandOutcome::failure(report.error());
    return CommandOutcome::answer(put_back_report_to_json(*report));
  };
}

}  // namespace klangbro
