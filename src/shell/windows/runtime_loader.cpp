/*
 * Gets hold of a function that can create a WebView2 environment, by one of two routes, and later
 * calls it. The first route loads the loader library beside the program; if that gives nothing
 * usable, a search yields candidate runtime libraries, which are tried in turn. The result carries
 * one of two function pointers, and start_environment picks its call by which one is set. When a
 * start answers "file not found", find_runtime_again can replace a directly loaded runtime before
 * another try.
 */
#include "shell/windows/runtime_loader.h"

#include <objbase.h>
#include <winver.h>

#include <cstddef>
#include <cstdio>
#include <optional>
#include <string>
#include <vector>

#include "platform/files.h"
#include "platform/install_sources.h"
#include "shell/runtime_search.h"
#include "shell/windows/wide_text.h"

namespace klangbro::shell::windows {

namespace {

constexpr wchar_t LOADER_FILE[] = L"WebView2Loader.dll";
constexpr char RUNTIME_ENTRY_POINT[] = "CreateWebViewEnvironmentWithOptionsInternal";

void log_line(const std::string& line) {
  std::fputs(("WebView2 runtime: " + line + "\n").c_str(), stderr);
  std::fflush(stderr);
}

// Empty when the system cannot name the program's file; through_loader then gives up at once.
std::filesystem::path program_folder() {
  std::wstring name(MAX_PATH, L'\0');
  for (;;) {
    const DWORD length = GetModuleFileNameW(nullptr, name.data(), static_cast<DWORD>(name.size()));
    if (length == 0) return {};
    // A buffer that is too small gives a cut-off name and a length equal to the buffer's size, so
    // only a smaller length proves the name whole. A path of 300 characters returns 260 at first,
    // the buffer doubles to 520, and the second call returns 300.
    if (length < name.size()) {
      name.resize(length);
      return std::filesystem::path(name).parent_path();
    }
    name.resize(name.size() * 2);
  }
}

template <class Function>
Function entry_point(HMODULE module, const char* name) {
  // GetProcAddress returns a generic function pointer; the documented signature is declared in webview2.h.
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
  // Runs after a failed query too: CoTaskMemFree accepts null.
  CoTaskMemFree(found);
  return installed;
}

// The loader from the program's own folder only, never from the search path.
std::optional<RuntimeLoader> through_loader(const std::filesystem::path& folder) {
  // With an empty folder the path would be the bare file name, which the system would look up on
  // its search path.
  if (folder.empty()) return std::nullopt;
  HMODULE module = LoadLibraryExW((folder / LOADER_FILE).wstring().c_str(), nullptr, LOAD_WITH_ALTERED_SEARCH_PATH);
  if (module == nullptr) return std::nullopt;
  const auto create =
      entry_point<CreateCoreWebView2EnvironmentWithOptionsFunction>(module, "CreateCoreWebView2EnvironmentWithOptions");
  if (create == nullptr || !runtime_installed(module)) {
    log_line("WebView2Loader.dll beside the program cannot be used or finds no runtime; looking without it");
    FreeLibrary(module);
    return std::nullopt;
  }
  // The module handle is dropped without FreeLibrary because create points into the library; only
  // a rejected module is freed.
  return RuntimeLoader{create, nullptr, 0, folder / LOADER_FILE};
}

// An unset variable and one set to empty text both give nullopt.
std::optional<std::string> environment_variable(std::string_view name) {
  const std::wstring wide_name = to_wide(name);
  const DWORD needed = GetEnvironmentVariableW(wide_name.c_str(), nullptr, 0);
  if (needed == 0) return std::nullopt;
  std::wstring value(needed, L'\0');
  const DWORD length = GetEnvironmentVariableW(wide_name.c_str(), value.data(), needed);
  // The first call counts the terminating null, the second does not: a value of 5 characters gives
  // needed 6 and length 5. A length of needed or more means the value grew between the two calls.
  if (length == 0 || length >= needed) return std::nullopt;
  value.resize(length);
  return to_utf8(value);
}

// The file version in the library's version resource, as Explorer shows it.
std::optional<RuntimeVersion> file_version(const std::filesystem::path& library) {
  const std::wstring name = library.wstring();
  DWORD ignored = 0;
  const DWORD size = GetFileVersionInfoSizeW(name.c_str(), &ignored);
  if (size == 0) return std::nullopt;
  std::vector<std::byte> resource(size);
  if (!GetFileVersionInfoW(name.c_str(), 0, size, resource.data())) return std::nullopt;
  VS_FIXEDFILEINFO* fixed = nullptr;
  UINT length = 0;
  // fixed points into resource, so its numbers must be copied out before the vector goes.
  if (!VerQueryValueW(resource.data(), L"\\", reinterpret_cast<void**>(&fixed), &length) || fixed == nullptr ||
      length < sizeof(VS_FIXEDFILEINFO) || fixed->dwSignature != VS_FFI_SIGNATURE)
    return std::nullopt;
  // Each 32-bit half holds two 16-bit parts, the higher one first: 120.0.2210.91 has 120 and 0 in
  // the MS half, 2210 and 91 in the LS half.
  return RuntimeVersion{{HIWORD(fixed->dwFileVersionMS), LOWORD(fixed->dwFileVersionMS), HIWORD(fixed->dwFileVersionLS),
                         LOWORD(fixed->dwFileVersionLS)}};
}

// Gives the search its access to this machine as callables; the values are matched by position, so
// their order must follow the struct's fields.
RuntimeSearchSystem this_system() {
  return {environment_variable,
          [](platform::RegistryHive hive, std::string_view key) {
            return platform::read_registry_string_32(hive, key, RUNTIME_FOLDER_VALUE);
          },
          [](const std::filesystem::path& file) { return platform::is_regular_file(file); }, program_folder(),
          file_version};
}

// The runtime's library, loaded with its own folder first on the search path for what it needs.
std::optional<RuntimeLoader> load_runtime_library(const FoundRuntime& runtime, std::vector<std::string>& log) {
  const std::string library = platform::path_text(runtime.library);
  HMODULE module = LoadLibraryExW(runtime.library.wstring().c_str(), nullptr, LOAD_WITH_ALTERED_SEARCH_PATH);
  if (module == nullptr) {
    log.push_back(library + ": cannot be loaded (system error " + std::to_string(GetLastError()) + ")");
    return std::nullopt;
  }
  const auto create = entry_point<CreateWebViewEnvironmentWithOptionsInternalFunction>(module, RUNTIME_ENTRY_POINT);
  if (create == nullptr) {
    log.push_back(library + ": has no " + RUNTIME_ENTRY_POINT);
    FreeLibrary(module);
    return std::nullopt;
  }
  return RuntimeLoader{nullptr, create, runtime.runtime_type, runtime.library};
}

// Candidates are tried in the order the search gives, and the first that loads wins. Load failures
// are added to the search's own list of places, so the final listing shows them too; after a
// success that list is not printed.
std::optional<RuntimeLoader> without_loader() {
  RuntimeSearch search = search_webview2_runtime(this_system());
  for (const FoundRuntime& runtime : search.found) {
    if (auto loaded = load_runtime_library(runtime, search.looked_at)) {
      log_line("using " + platform::path_text(runtime.library) + " (" + runtime.place + ")");
      return loaded;
    }
  }
  log_line("none found; looked at:");
  for (const std::string& place : search.looked_at) log_line("  " + place);
  return std::nullopt;
}

}  // namespace

std::expected<RuntimeLoader, std::string> load_webview2_runtime() {
  if (auto loader = through_loader(program_folder())) return *loader;
  if (auto runtime = without_loader()) return *runtime;
  return std::unexpected(std::string("the Microsoft Edge WebView2 Runtime is not installed"));
}

HRESULT start_environment(const RuntimeLoader& loader, const std::wstring& user_data_folder,
                          ICoreWebView2CreateCoreWebView2EnvironmentCompletedHandler* handler) {
  // The null first argument names no browser folder, which leaves finding the runtime to the
  // loader. A RuntimeLoader with neither pointer set ends in E_UNEXPECTED.
  if (loader.create_environment != nullptr)
    return loader.create_environment(nullptr, user_data_folder.c_str(), nullptr, handler);
  if (loader.create_internal != nullptr)
    return loader.create_internal(true, loader.runtime_type, user_data_folder.c_str(), nullptr, handler);
  return E_UNEXPECTED;
}

bool runtime_files_gone(HRESULT result) { return result == HRESULT_FROM_WIN32(ERROR_FILE_NOT_FOUND); }

bool find_runtime_again(RuntimeLoader& loader) {
  // The loader searches afresh on each call by itself.
  if (loader.create_environment != nullptr) return true;
  log_line(platform::path_text(loader.library) + " answered \"file not found\": looking again");
  // Goes straight to the search, not back to the loader beside the program. The caller's loader is
  // overwritten only on success, so after a false it still holds the earlier runtime.
  auto found = without_loader();
  if (!found) return false;
  loader = *found;
  return true;
}

}  // namespace klangbro::shell::windows
