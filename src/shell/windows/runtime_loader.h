#pragma once
// WebView2Loader.dll from the program's own folder, loaded at run time, and the check that Microsoft's
// WebView2 runtime is installed.
#include <windows.h>

#include <expected>
#include <string>

#include "shell/windows/webview2.h"

namespace klangbro::shell::windows {

enum class MissingPart {
  Loader,   // WebView2Loader.dll is not beside the program, or lacks its entry points
  Runtime,  // the loader finds no installed WebView2 runtime
};

struct RuntimeLoader {
  HMODULE module = nullptr;
  CreateCoreWebView2EnvironmentWithOptionsFunction create_environment = nullptr;
};

// Loads the loader from the folder of the running program only, never from the search path.
std::expected<RuntimeLoader, MissingPart> load_webview2_runtime();

// The description of the missing part for the program's start-up failure line.
std::string missing_part_text(MissingPart part);

}  // namespace klangbro::shell::windows
