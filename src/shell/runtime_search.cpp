#include "shell/runtime_search.h"

#include <charconv>

#include "platform/ascii_case.h"
#include "platform/files.h"

namespace klangbro::shell {
namespace {

std::string_view last_name(std::string_view folder) {
  while (!folder.empty() && (folder.back() == '\\' || folder.back() == '/')) folder.remove_suffix(1);
  const std::size_t separator = folder.find_last_of("\\/");
  return separator == std::string_view::npos ? folder : folder.substr(separator + 1);
}

std::string hive_name(platform::RegistryHive hive) {
  return hive == platform::RegistryHive::LocalMachine ? "HKLM" : "HKCU";
}

std::string version_text(const RuntimeVersion& version) {
  std::string text;
  for (std::uint32_t part : version.parts) text += (text.empty() ? "" : ".") + std::to_string(part);
  return text;
}

bool names_edge_browser(std::string_view folder) {
  std::string text = platform::fold_ascii_case(folder);
  for (char& c : text)
    if (c == '/') c = '\\';
  return text.find(EDGE_BROWSER_FOLDER) != std::string::npos;
}

void look_at_fixed_folder(const RuntimeSearchSystem& system, RuntimeSearch& search) {
  const auto value = system.environment_variable(FIXED_RUNTIME_VARIABLE);
  const std::string place = std::string(FIXED_RUNTIME_VARIABLE);
  if (!value || value->empty()) {
    search.looked_at.push_back(place + ": not set");
    return;
  }
  if (names_edge_browser(*value)) {
    search.looked_at.push_back(place + "=" + *value + ": Edge's browser folder, not a WebView2 runtime");
    return;
  }
  std::filesystem::path folder = platform::path_from_text(*value);
  if (folder.is_relative()) folder = system.program_folder / folder;
  const std::filesystem::path library = runtime_library(folder);
  if (!system.is_file(library)) {
    search.looked_at.push_back(place + "=" + *value + ": no " + platform::path_text(library));
    return;
  }
  // A fixed-version runtime carries no registration: its library's own version tells whether it is new enough.
  const auto version = system.library_version ? system.library_version(library) : std::nullopt;
  if (!version) {
    search.looked_at.push_back(place + "=" + *value + ": " + platform::path_text(library) + " has no version");
    return;
  }
  if (*version < OLDEST_RUNTIME) {
    search.looked_at.push_back(place + "=" + *value + ": version " + version_text(*version) + " is older than " +
                               version_text(OLDEST_RUNTIME));
    return;
  }
  search.looked_at.push_back(place + "=" + *value + ": a fixed-version runtime " + version_text(*version));
  search.found.push_back({library, FIXED_VERSION_RUNTIME, place + "=" + *value});
}

// Why the registered folder is not a usable runtime, or nothing when it is.
std::optional<std::string> refusal(const RuntimeSearchSystem& system, const std::optional<std::string>& folder) {
  if (!folder) return "no " + std::string(RUNTIME_FOLDER_VALUE) + " value";
  if (folder->empty()) return "empty";
  const auto version = parse_runtime_version(last_name(*folder));
  if (!version) return "\"" + *folder + "\" does not end in a version";
  if (*version == RuntimeVersion{}) return "0.0.0.0 (not installed)";
  if (*version < OLDEST_RUNTIME) return "\"" + *folder + "\" is older than " + version_text(OLDEST_RUNTIME);
  const std::filesystem::path library = runtime_library(platform::path_from_text(*folder));
  if (!system.is_file(library)) return "no " + platform::path_text(library);
  return std::nullopt;
}

void look_at_channel(const RuntimeSearchSystem& system, const RuntimeChannel& channel, platform::RegistryHive hive,
                     RuntimeSearch& search) {
  const std::string key = std::string(RUNTIME_CLIENT_STATE_KEY) + std::string(channel.guid);
  const std::string place = hive_name(hive) + "\\" + key + " (" + std::string(channel.name) + ", 32-bit view)";
  const auto folder = system.runtime_folder_value(hive, key);
  if (const auto refused = refusal(system, folder)) {
    search.looked_at.push_back(place + ": " + *refused);
    return;
  }
  search.looked_at.push_back(place + ": " + *folder);
  search.found.push_back({runtime_library(platform::path_from_text(*folder)), INSTALLED_RUNTIME, place});
}

}  // namespace

std::optional<RuntimeVersion> parse_runtime_version(std::string_view text) {
  RuntimeVersion version;
  for (std::size_t index = 0; index < version.parts.size(); ++index) {
    const char* end = text.data() + text.size();
    const auto [next, error] = std::from_chars(text.data(), end, version.parts[index]);
    if (error != std::errc{} || next == text.data()) return std::nullopt;
    text.remove_prefix(static_cast<std::size_t>(next - text.data()));
    const bool last = index + 1 == version.parts.size();
    if (last) return text.empty() ? std::optional(version) : std::nullopt;
    if (text.empty() || text.front() != '.') return std::nullopt;
    text.remove_prefix(1);
  }
  return std::nullopt;
}

std::filesystem::path runtime_library(const std::filesystem::path& folder) {
  std::filesystem::path library = folder;
  for (std::string_view name : RUNTIME_LIBRARY_PATH) library /= platform::path_from_text(name);
  return library;
}

RuntimeSearch search_webview2_runtime(const RuntimeSearchSystem& system) {
  RuntimeSearch search;
  look_at_fixed_folder(system, search);
  for (const RuntimeChannel& channel : RUNTIME_CHANNELS) {
    look_at_channel(system, channel, platform::RegistryHive::LocalMachine, search);
    look_at_channel(system, channel, platform::RegistryHive::CurrentUser, search);
  }
  return search;
}

}  // namespace klangbro::shell
