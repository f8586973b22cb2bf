#pragma once
// The program's state for a benchmark: data folders under `root`, the game found at `game`, real files.
#include <filesystem>
#include <memory>
#include <optional>
#include <string_view>
#include <vector>

#include "core/state/app_state.h"

namespace klangbro {

inline std::unique_ptr<AppState> make_bench_app(const std::filesystem::path& root, const std::filesystem::path& game) {
  GameSearchSources sources;
  sources.registry = [](platform::RegistryHive, std::string_view, std::string_view) -> std::optional<std::string> {
    return std::nullopt;
  };
  sources.extra_steam_roots = [] { return std::vector<std::filesystem::path>{}; };
  sources.default_folders = {game};
  return std::make_unique<AppState>("bench", AppPaths{root / "data", root / "local"}, Settings{}, sources,
                                    std::make_shared<platform::SystemFileSystem>());
}

}  // namespace klangbro
