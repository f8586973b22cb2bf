#include "core/writes/put_back.h"

#include <algorithm>
#include <iterator>
#include <mutex>

#include <nlohmann/json.hpp>

#include "core/base/error_json.h"
#include "core/state/app_state.h"
#include "core/state/game_folder.h"
#include "core/kept/kept_store.h"
#include "core/kept/sound_report.h"
#include "platform/files.h"
#include "platform/system.h"

namespace klangbro {

namespace {

std::string subject_of(const KeptSound& sound) {
  if (sound.file) return *sound.file;
  std::string ids;
  for (const std::uint32_t id : sound.stream_ids) ids += (ids.empty() ? "" : ", ") + std::to_string(id);
  return "the sound with the stream ids [" + ids + "]";
}

// The kept bytes, as long as they still hash as kept: a damaged copy is never written into the game.
Result<std::string> kept_copy_bytes(AppState& app, const KeptSound& sound) {
  const std::filesystem::path copy = kept_copy_path(app.backups_folder, sound.sha256);
  auto bytes = app.files().read_whole_file(copy);
  if (!bytes)
    return fail(errors::io_at("reading the kept copy of " + subject_of(sound) + " from", copy, bytes.error()));
  if (bytes->size() != sound.length || platform::sha256_hex(*bytes) != sound.sha256) {
    return fail(errors::io_text("the kept copy " + platform::path_text(copy) + " of " + subject_of(sound) +
                                " no longer hashes as it did when it was kept"));
  }
  return std::move(*bytes);
}

PutBackResult failed(const KeptSound& sound, CoreError error) {
  return PutBackResult{sound, "failed", std::nullopt, std::move(error), std::nullopt};
}

PutBackResult not_written(const KeptSound& sound, std::string_view outcome,
                          std::optional<std::string_view> reason = std::nullopt) {
  return PutBackResult{sound, outcome, std::nullopt, std::nullopt, reason};
}

PutBackResult put_back_one(AppState& app, Archive archive, const ArchiveFile& file, const KeptSound& sound,
                           const ReplaceOptions& options) {
  // Found afresh for each sound: the writes before it changed the archive and the kept sounds.
  const KeptSounds kept = load_filed_sounds(app.files(), app.backups_folder, file, false);
  auto places = places_in(app, file, kept, {sound});
  if (!places) return failed(sound, places.error());
  const SoundPlace& place = places->front();
  switch (place.state) {
    case SoundState::InPlace: return not_written(sound, "inPlace");
    case SoundState::NoRoom: return not_written(sound, "noRoom");
    case SoundState::Gone: return not_written(sound, "gone", place.reason);
    case SoundState::TakenOut: break;
  }
  auto bytes = kept_copy_bytes(app, sound);
  if (!bytes) return failed(sound, bytes.error());
  const auto view = std::as_bytes(std::span(bytes->data(), bytes->size()));
  auto report = replace_container_locked(app, archive, *place.index, view, options);
  if (!report) return failed(sound, report.error());
  return PutBackResult{sound, "putBack", std::move(*report), std::nullopt, std::nullopt};
}

nlohmann::ordered_json result_to_json(const PutBackResult& result) {
  nlohmann::ordered_json json;
  json["streamIds"] = result.sound.stream_ids;
  json["file"] = result.sound.file ? nlohmann::ordered_json(*result.sound.file) : nlohmann::ordered_json(nullptr);
  json["outcome"] = result.outcome;
  json["report"] = result.report ? write_report_to_json(*result.report) : nlohmann::ordered_json(nullptr);
  json["error"] = result.error ? error_to_json(*result.error) : nlohmann::ordered_json(nullptr);
  if (result.reason) json["reason"] = *result.reason;
  return json;
}

}  // namespace

Result<PutBackReport> put_back_sounds(AppState& app, Archive archive, const std::optional<StreamIds>& identity,
                                      Actor by) {
  std::scoped_lock lock(app.archive_lock);
  auto located = archive_file(app, archive);
  if (!located) return fail(located.error());
  // Only the sounds of this game folder's archive: another folder's sounds are never written into it.
  const KeptSounds kept = load_filed_sounds(app.files(), app.backups_folder, *located, true);
  std::vector<KeptSound> chosen = puttable_sounds(app, kept, *located);
  if (identity) {
    std::erase_if(chosen, [&](const KeptSound& sound) { return sound.stream_ids != *identity; });
    if (chosen.empty()) return fail(errors::no_such_sound(archive_file_name(archive), *identity));
  }
  std::optional<std::filesystem::path> shared_backup;
  const ReplaceOptions options{by, &shared_backup};
  PutBackReport report{std::string(archive_file_name(archive)), {}, {}};
  for (const KeptSound& sound : chosen) {
    PutBackResult result = put_back_one(app, archive, *located, sound, options);
    if (result.report) std::ranges::copy(result.report->warnings, std::back_inserter(report.warnings));
    report.sounds.push_back(std::move(result));
  }
  return report;
}

nlohmann::ordered_json put_back_report_to_json(const PutBackReport& report) {
  nlohmann::ordered_json json;
  json["archive"] = report.archive;
  json["sounds"] = nlohmann::ordered_json::array();
  for (const PutBackResult& result : report.sounds) json["sounds"].push_back(result_to_json(result));
  add_warnings(json, report.warnings);
  return json;
}

}  // namespace klangbro
