#pragma once
// Where Microsoft's WebView2 runtime is, found without Microsoft's WebView2Loader.dll: a fixed-version folder
// named by WEBVIEW2_BROWSER_EXECUTABLE_FOLDER first, then the runtime that Edge's updater registered for each
// channel (Stable, Beta, Dev, Canary), for the whole machine before the user. The system is asked through
// RuntimeSearchSystem, so the order and the checks are the same on every system and in tests.
// The setup program asks the same places: packaging/windows/webview2_places.sh reads the constants below
// from this file into the setup's script, so keep each on its one line as it is written here.
#include <array>
#include <compare>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/install_sources.h"

namespace klangbro::shell {

struct RuntimeVersion {
  std::array<std::uint32_t, 4> parts{};
  auto operator<=>(const RuntimeVersion&) const = default;
};

// Four dot-separated numbers ("120.0.2210.91"), nothing else.
std::optional<RuntimeVersion> parse_runtime_version(std::string_view text);

// The oldest runtime whose own entry point the program calls.
inline constexpr RuntimeVersion OLDEST_RUNTIME{{86, 0, 616, 0}};

struct RuntimeChannel {
  std::string_view name;
  std::string_view guid;  // Edge updater's client id of the channel's WebView2 runtime
};
inline constexpr std::array<RuntimeChannel, 4> RUNTIME_CHANNELS{{
    {"Stable", "{F3017226-FE2A-4295-8BDF-00C3A9A7E4C5}"},
    {"Beta", "{2CD8A007-E189-409D-A2C8-9AF4EF3C72AA}"},
    {"Dev", "{0D50BFEC-CD6A-4F9A-964C-C7416E3ACB10}"},
    {"Canary", "{65C35B14-6C1D-4122-AC46-7148CC9D6497}"},
}};
inline constexpr std::string_view RUNTIME_CLIENT_STATE_KEY = "SOFTWARE\\Microsoft\\EdgeUpdate\\ClientState\\";
inline constexpr std::string_view RUNTIME_FOLDER_VALUE = "EBWebView";
inline constexpr std::string_view FIXED_RUNTIME_VARIABLE = "WEBVIEW2_BROWSER_EXECUTABLE_FOLDER";
// The runtime's library inside a runtime folder, folder by folder.
inline constexpr std::array<std::string_view, 3> RUNTIME_LIBRARY_PATH{
    {"EBWebView", "x64", "EmbeddedBrowserWebView.dll"}};
// Edge's own browser folder, in any case and with either slash: its files are not a runtime a program may use.
inline constexpr std::string_view EDGE_BROWSER_FOLDER = "\\edge\\application\\";

// The runtime types its entry point takes.
inline constexpr int INSTALLED_RUNTIME = 0;
inline constexpr int FIXED_VERSION_RUNTIME = 1;

// What the search asks of the system.
struct RuntimeSearchSystem {
  std::function<std::optional<std::string>(std::string_view name)> environment_variable;
  // The EBWebView value of a client-state key, in the registry's 32-bit view.
  std::function<std::optional<std::string>(platform::RegistryHive hive, std::string_view key)> runtime_folder_value;
  std::function<bool(const std::filesystem::path&)> is_file;
  std::filesystem::path program_folder;
  // The file version of a library (its version resource), nothing when it has none.
  std::function<std::optional<RuntimeVersion>(const std::filesystem::path&)> library_version;
};

struct FoundRuntime {
  std::filesystem::path library;  // <folder>\EBWebView\x64\EmbeddedBrowserWebView.dll
  int runtime_type = INSTALLED_RUNTIME;
  std::string place;  // where it was found, for the log
};

struct RuntimeSearch {
  // Every usable runtime, best first: the first that loads is the one to use.
  std::vector<FoundRuntime> found;
  // One line per place looked at, with what was there.
  std::vector<std::string> looked_at;
};

RuntimeSearch search_webview2_runtime(const RuntimeSearchSystem& system);

// The runtime's library inside a runtime folder.
std::filesystem::path runtime_library(const std::filesystem::path& folder);

}  // namespace klangbro::shell
