#include "shell/windows/folder_picker.h"

#include <windows.h>
#include <shobjidl.h>
#include <wrl/client.h>

#include <thread>
#include <utility>

#include "shell/shell.h"

namespace klangbro::shell::windows {

namespace {

using Microsoft::WRL::ComPtr;
using Picked = std::optional<std::filesystem::path>;

void open_in(IFileOpenDialog* dialog, const std::filesystem::path& start) {
  ComPtr<IShellItem> folder;
  if (SUCCEEDED(SHCreateItemFromParsingName(start.c_str(), nullptr, IID_PPV_ARGS(&folder)))) {
    dialog->SetFolder(folder.Get());
  }
}

Picked chosen_folder(IFileOpenDialog* dialog) {
  ComPtr<IShellItem> item;
  if (FAILED(dialog->GetResult(&item))) return std::nullopt;
  PWSTR name = nullptr;
  if (FAILED(item->GetDisplayName(SIGDN_FILESYSPATH, &name))) return std::nullopt;
  std::filesystem::path folder(name);
  CoTaskMemFree(name);
  return folder;
}

// Cancel, and any failure to show the picker, read as nothing chosen.
Picked pick(const Picked& start) {
  ComPtr<IFileOpenDialog> dialog;
  if (FAILED(CoCreateInstance(CLSID_FileOpenDialog, nullptr, CLSCTX_INPROC_SERVER, IID_PPV_ARGS(&dialog)))) {
    return std::nullopt;
  }
  FILEOPENDIALOGOPTIONS options = 0;
  dialog->GetOptions(&options);
  dialog->SetOptions(options | FOS_PICKFOLDERS | FOS_FORCEFILESYSTEM | FOS_PATHMUSTEXIST);
  if (start) open_in(dialog.Get(), *start);
  if (FAILED(dialog->Show(nullptr))) return std::nullopt;
  return chosen_folder(dialog.Get());
}

}  // namespace

void show_folder_picker(Picked start, std::function<void(Picked)> done) {
  std::thread([start = std::move(start), done = std::move(done)]() mutable {
    const HRESULT com = CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED | COINIT_DISABLE_OLE1DDE);
    Picked picked = SUCCEEDED(com) ? pick(start) : std::nullopt;
    if (SUCCEEDED(com)) CoUninitialize();
    post_to_window_thread([done = std::move(done), picked = std::move(picked)] { done(picked); });
  }).detach();
}

}  // namespace klangbro::shell::windows
