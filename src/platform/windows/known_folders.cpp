// The user's roaming and local AppData folders, as the shell knows them.
#include "platform/windows/win32.h"  // windows.h comes before the other system headers

#include <knownfolders.h>
#include <shlobj.h>

#include "platform/system.h"

namespace klangbro::platform {
namespace {

SysResult<path> known_folder(REFKNOWNFOLDERID which) {
  wchar_t* found = nullptr;
  const HRESULT result = ::SHGetKnownFolderPath(which, KF_FLAG_DEFAULT, nullptr, &found);
  if (FAILED(result)) {
    ::CoTaskMemFree(found);
    return windows::win32_error(HRESULT_CODE(result) != 0 ? HRESULT_CODE(result) : ERROR_PATH_NOT_FOUND);
  }
  path folder(found);
  ::CoTaskMemFree(found);
  return folder;
}

}  // namespace

SysResult<path> roaming_app_data_folder() { return known_folder(FOLDERID_RoamingAppData); }

SysResult<path> local_app_data_folder() { return known_folder(FOLDERID_LocalAppData); }

}  // namespace klangbro::platform
