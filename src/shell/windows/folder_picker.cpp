/*
 * Runs the system's folder dialog on a detached thread and brings the result back to the window
 * thread. show_folder_picker moves its arguments into that thread, which enters a COM apartment,
 * calls pick and leaves the apartment before it posts done. pick sets up the dialog, with open_in
 * for the starting folder and chosen_folder for the result.
 */
#include "shell/windows/folder_picker.h"

#include <windows.h>
#include <knownfolders.h>
#include <shlobj.h>
#include <shobjidl.h>
#include <wrl/client.h>

#include <thread>
#include <utility>

#include "shell/shell.h"
#include "shell/windows/wide_text.h"

namespace klangbro::shell::windows {

namespace {

using Microsoft::WRL::ComPtr;
using Picked = std::optional<std::filesystem::path>;

void open_in(IFileOpenDialog* dialog, const Picked& start) {
  ComPtr<IShellItem> folder;
  // The home folder stands in only when no start is given; a start that cannot be parsed leaves
  // the dialog at its own default.
  const bool found =
      start ? SUCCEEDED(SHCreateItemFromParsingName(start->c_str(), nullptr, IID_PPV_ARGS(&folder)))
            : SUCCEEDED(SHGetKnownFolderItem(FOLDERID_Profile, KF_FLAG_DEFAULT, nullptr, IID_PPV_ARGS(&folder)));
  if (found) dialog->SetFolder(folder.Get());
}

Picked chosen_folder(IFileOpenDialog* dialog) {
  ComPtr<IShellItem> item;
  if (FAILED(dialog->GetResult(&item))) return std::nullopt;
  PWSTR name = nullptr;
  if (FAILED(item->GetDisplayName(SIGDN_FILESYSPATH, &name))) return std::nullopt;
  std::filesystem::path folder(name);
  // The display name is allocated for the caller, so it is freed here once the path holds its own
  // copy.
  CoTaskMemFree(name);
  return folder;
}

// Cancel, and any failure to show the picker, read as nothing chosen.
Picked pick(HWND owner, const Picked& start, const std::wstring& title) {
  ComPtr<IFileOpenDialog> dialog;
  if (FAILED(CoCreateInstance(CLSID_FileOpenDialog, nullptr, CLSCTX_INPROC_SERVER, IID_PPV_ARGS(&dialog)))) {
    return std::nullopt;
  }
  FILEOPENDIALOGOPTIONS options = 0;
  dialog->GetOptions(&options);
  // Added to the options already set, so the dialog's defaults stay.
  dialog->SetOptions(options | FOS_PICKFOLDERS | FOS_FORCEFILESYSTEM | FOS_PATHMUSTEXIST);
  dialog->SetTitle(title.c_str());
  open_in(dialog.Get(), start);
  if (FAILED(dialog->Show(owner))) return std::nullopt;
  return chosen_folder(dialog.Get());
}

}  // namespace

void show_folder_picker(HWND owner, Picked start, std::string title, std::function<void(Picked)> done) {
  std::thread([owner, start = std::move(start), title = to_wide(title), done = std::move(done)]() mutable {
    const HRESULT com = CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED | COINIT_DISABLE_OLE1DDE);
    Picked picked = SUCCEEDED(com) ? pick(owner, start, title) : std::nullopt;
    // pick has released its COM pointers by now, as they must not outlive the apartment.
    if (SUCCEEDED(com)) CoUninitialize();
    post_to_window_thread([done = std::move(done), picked = std::move(picked)] { done(picked); });
  }).detach();
}

}  // namespace klangbro::shell::windows
