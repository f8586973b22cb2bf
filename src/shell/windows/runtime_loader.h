#pragma once
// Microsoft's WebView2 runtime, reached through WebView2Loader.dll from the program's own folder when it is
// there and works, else through the runtime's own entry point, found in the registry or a fixed-version folder
// (shell/runtime_search.h). Every library loaded stays loaded for the life of the program.
#include <windows.h>

#include <expected>
#include <filesystem>
#include <string>

#include "shell/windows/webview2.h"

namespace klangbro::shell::windows {

struct RuntimeLoader {
  // Through the loader, which finds the runtime itself on every call.
  CreateCoreWebView2EnvironmentWithOptionsFunction create_environment = nullptr;
  // Or the runtime's own entry point in its EmbeddedBrowserWebView.dll.
  CreateWebViewEnvironmentWithOptionsInternalFunction create_internal = nullptr;
  int runtime_type = 0;
  std::filesystem::path library;
};

// The loader beside the program, else the runtime found without it. Writes the places looked at to standard
// error when no runtime is found; the error is the program's start-up failure text.
std::expected<RuntimeLoader, std::string> load_webview2_runtime();

// Starts creating the environment; the handler receives it.
HRESULT start_environment(const RuntimeLoader& loader, const std::wstring& user_data_folder,
                          ICoreWebView2CreateCoreWebView2EnvironmentCompletedHandler* handler);

// An update installs the runtime's new version folder beside the old one and removes the old one later, so a
// runtime found earlier may answer "file not found": this is the failure that asks for a fresh search.
bool runtime_files_gone(HRESULT result);

// Finds the runtime again for another try; false when none is found now.
bool find_runtime_again(RuntimeLoader& loader);

}  // namespace klangbro::shell::windows
