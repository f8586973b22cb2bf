#pragma once
// Putting an archive back to its original copy, proven by hash before and after.
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "core/archive.h"
#include "core/errors.h"

namespace klangbro {

class AppState;

struct RestoreReport {
  std::string archive;  // file name
  std::string sha256;
  bool verified = true;
};
nlohmann::ordered_json restore_report_to_json(const RestoreReport& report);

// by: "app" from the window, "site" from the bridge.
Result<RestoreReport> restore_archive(AppState& app, Archive archive, std::string_view by);

}  // namespace klangbro
