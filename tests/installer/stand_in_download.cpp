// Stand-ins for what the setup program runs to bring the WebView2 runtime: curl.exe, PowerShell (the
// signature check) and Microsoft's bootstrapper, one program that acts by the name it was copied to. Each
// appends its name and arguments to the file KLANGBRO_STAND_IN_RECORD names.
// - curl.exe writes the bootstrapper stand-in (KLANGBRO_STAND_IN_BOOTSTRAPPER) where --output says and ends
//   with KLANGBRO_STAND_IN_CURL_STATUS (0 when unset), as curl does for a failed download;
// - powershell.exe records the file it was asked to check (KLANGBRO_BOOTSTRAPPER) and finds it signed;
// - MicrosoftEdgeWebview2Setup.exe installs the stand-in runtime (KLANGBRO_STAND_IN_RUNTIME) for the user as
//   Edge's updater does: a version folder under %LOCALAPPDATA%, its registration and its version.
#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <string_view>

namespace {

namespace fs = std::filesystem;

constexpr wchar_t RUNTIME_VERSION[] = L"130.0.2849.80";
constexpr wchar_t STABLE[] = L"{F3017226-FE2A-4295-8BDF-00C3A9A7E4C5}";

std::wstring variable(const wchar_t* name) {
  const wchar_t* value = _wgetenv(name);
  return value ? value : L"";
}

// One line of UTF-8 per run, with a bare line feed, for the test's grep.
void record(int argc, wchar_t** argv) {
  const std::wstring file = variable(L"KLANGBRO_STAND_IN_RECORD");
  if (file.empty()) return;
  std::wstring line = fs::path(argv[0]).filename().wstring();
  for (int i = 1; i < argc; ++i) line += L" " + std::wstring(argv[i]);
  if (fs::path(argv[0]).stem() == L"powershell") line += L" [checks " + variable(L"KLANGBRO_BOOTSTRAPPER") + L"]";
  line += L"\n";
  std::string bytes(line.size() * 3, '\0');
  bytes.resize(
      static_cast<std::size_t>(WideCharToMultiByte(CP_UTF8, 0, line.data(), static_cast<int>(line.size()), bytes.data(),
                                                   static_cast<int>(bytes.size()), nullptr, nullptr)));
  FILE* out = _wfopen(file.c_str(), L"ab");
  if (out == nullptr) return;
  std::fwrite(bytes.data(), 1, bytes.size(), out);
  std::fclose(out);
}

int act_as_curl(int argc, wchar_t** argv) {
  if (const std::wstring status = variable(L"KLANGBRO_STAND_IN_CURL_STATUS"); !status.empty() && status != L"0")
    return _wtoi(status.c_str());
  for (int i = 1; i + 1 < argc; ++i) {
    // Compared as a view: a temporary string here trips GCC 12's free-nonheap-object warning at -O2.
    if (std::wstring_view(argv[i]) == L"--output") {
      std::error_code failed;
      fs::copy_file(variable(L"KLANGBRO_STAND_IN_BOOTSTRAPPER"), argv[i + 1], fs::copy_options::overwrite_existing,
                    failed);
      return failed ? 23 : 0;
    }
  }
  return 2;
}

bool put_text(const std::wstring& key, const wchar_t* name, const std::wstring& value) {
  HKEY opened = nullptr;
  if (RegCreateKeyExW(HKEY_CURRENT_USER, key.c_str(), 0, nullptr, 0, KEY_WRITE, nullptr, &opened, nullptr) !=
      ERROR_SUCCESS)
    return false;
  const LONG written = RegSetValueExW(opened, name, 0, REG_SZ, reinterpret_cast<const BYTE*>(value.c_str()),
                                      static_cast<DWORD>((value.size() + 1) * sizeof(wchar_t)));
  RegCloseKey(opened);
  return written == ERROR_SUCCESS;
}

int act_as_bootstrapper() {
  const fs::path folder =
      fs::path(variable(L"LOCALAPPDATA")) / L"Microsoft" / L"EdgeWebView" / L"Application" / RUNTIME_VERSION;
  std::error_code failed;
  fs::create_directories(folder / L"EBWebView" / L"x64", failed);
  fs::copy_file(variable(L"KLANGBRO_STAND_IN_RUNTIME"), folder / L"EBWebView" / L"x64" / L"EmbeddedBrowserWebView.dll",
                fs::copy_options::overwrite_existing, failed);
  if (failed) return 3;
  FILE* browser = _wfopen((folder / L"msedgewebview2.exe").c_str(), L"w");
  if (browser) std::fclose(browser);
  const std::wstring edge_update = L"Software\\Microsoft\\EdgeUpdate\\";
  const bool registered = put_text(edge_update + L"ClientState\\" + STABLE, L"EBWebView", folder.wstring()) &&
                          put_text(edge_update + L"Clients\\" + STABLE, L"pv", RUNTIME_VERSION);
  return registered ? 0 : 4;
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
  record(argc, argv);
  const std::wstring name = fs::path(argv[0]).stem().wstring();
  if (_wcsicmp(name.c_str(), L"curl") == 0) return act_as_curl(argc, argv);
  if (_wcsicmp(name.c_str(), L"powershell") == 0) return 0;
  return act_as_bootstrapper();
}
