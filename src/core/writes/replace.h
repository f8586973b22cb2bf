#pragma once
// Writing a replacement container over an open container, in place.
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include <nlohmann/json_fwd.hpp>

#include "core/base/archive.h"
#include "core/base/errors.h"
#include "core/base/warning.h"
#include "core/records/journal.h"

namespace klangbro {

class AppState;

struct WriteReport {
  std::string archive;  // file name
  std::uint64_t index = 0;
  std::optional<std::string> file;
  std::uint64_t written = 0;
  std::uint64_t old_length = 0;
  std::uint64_t zeroed = 0;
  std::string original;
  bool original_taken_now = false;
  std::string backup;
  std::string state;
  Warnings warnings;  // what the write could not do besides: keep the sound, append its journal lines
};
nlohmann::ordered_json write_report_to_json(const WriteReport& report);

struct ReplaceOptions {
  Actor by = Actor::Site;  // who asked, for the journal and the kept sound
  // Writes made one after another under one hold of the archive lock (a put back of several sounds) share one
  // dated backup of the archive as it was before the first of them: a backup per sound would push every older
  // backup out of the ten kept. Empty: this write makes the backup and leaves its path here.
  std::optional<std::filesystem::path>* shared_backup = nullptr;
};

// Takes the archive lock for the write.
Result<WriteReport> replace_container(AppState& app, Archive archive, std::uint64_t index,
                                      std::span<const std::byte> replacement, const ReplaceOptions& options = {});
// The same, for a caller that holds the archive lock already.
Result<WriteReport> replace_container_locked(AppState& app, Archive archive, std::uint64_t index,
                                             std::span<const std::byte> replacement, const ReplaceOptions& options);

}  // namespace klangbro
