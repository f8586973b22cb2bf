#include "shell/windows/runtime_loader.h"

#include <objbase.h>

#include <filesystem>
#include <string>

namespace klangbro::shell::windows {

namespace {

constexpr wchar_t LOADER_FILE[] = L"WebView2Loader.dll";

std::filesystem::path program_folder() {
  std::wstring name(MAX_PATH, L'\0');
  for (;;) {
    const DWORD length = GetModuleFileNameW(nullptr, name.data(), static_cast<DWORD>(name.size()));
    if (length == 0) return {};
    if (length < name.size()) {
      name.resize(length);
      return std::filesystem::path(name).parent_path();
    }
    name.resize(name.size() * 2);
  }
}

template <class Function>
Function entry_point(HMODULE module, const char* name) {
  // GetProcAddress returns a generic function pointer; the loader's documented signature is declared here.
  return reinterpret_cast<Function>(reinterpret_cast<void*>(GetProcAddress(module, name)));
}

bool runtime_installed(HMODULE module) {
  const auto version = entry_point<GetAvailableCoreWebView2BrowserVersionStringFunction>(
      module, "GetAvailableCoreWebView2BrowserVersionString");
  // Without the query the environment's creation will say whether a runtime exists.
  if (version == nullptr) return true;
  LPWSTR found = nullptr;
  const HRESULT result = version(nullptr, &found);
  const bool installed = SUCCEEDED(result) && found != nullptr;
  CoTaskMemFree(found);
  return installed;
}

}  // namespace

std::expected<RuntimeLoader, MissingPart> load_webview2_runtime() {
  const std::filesystem::path folder = program_folder();
  if (folder.empty()) return std::unexpected(MissingPart::Loader);
  const std::wstring file = (folder / LOADER_FILE).wstring();
  HMODULE module = LoadLibraryExW(file.c_str(), nullptr, LOAD_WITH_ALTERED_SEARCH_PATH);
  if (module == nullptr) return std::unexpected(MissingPart::Loader);
  const auto create = entry_point<CreateCoreWebView2EnvironmentWithOptionsFunction>(
      module, "CreateCoreWebView2EnvironmentWithOptions");
  if (create == nullptr) {
    FreeLibrary(module);
    return std::unexpected(MissingPart::Loader);
  }
  if (!runtime_installed(module)) {
    FreeLibrary(module);
    return std::unexpected(MissingPart::Runtime);
  }
  return RuntimeLoader{module, create};
}

std::string missing_part_text(MissingPart part) {
  return part == MissingPart::Loader
             ? "the WebView2 loader (WebView2Loader.dll) is missing from the program's folder or cannot be used"
             : "the Microsoft Edge WebView2 Runtime is not installed";
}

}  // namespace klangbro::shell::windows
