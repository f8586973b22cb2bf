// Trying again the calls that Windows refuses for a moment while another program looks at a new file.
#include "platform/patient_files.h"

#include <algorithm>
#include <thread>

namespace klangbro::platform {

PatientFiles::PatientFiles(std::shared_ptr<FileSystem> target, Pause pause, RetryPauses pauses, Transient transient)
    : FileSystemWrapper(std::move(target)),
      pause_(std::move(pause)),
      pauses_(pauses),
      transient_(std::move(transient)) {}

void PatientFiles::sleep(std::chrono::milliseconds pause) { std::this_thread::sleep_for(pause); }

// A refusal comes when the file is opened, moved or deleted, before a byte is written, so the refused call
// changed nothing and can be made again as it was.
template <class Call>
auto PatientFiles::patiently(Call call) -> decltype(call()) {
  std::chrono::milliseconds pause = pauses_.first;
  std::chrono::milliseconds waited{0};
  for (;;) {
    auto result = call();
    if (result || !transient_(result.error()) || waited >= pauses_.total) return result;
    const std::chrono::milliseconds now = std::min(pause, pauses_.total - waited);
    pause_(now);
    waited += now;
    pause = std::min(pause * 2, pauses_.longest);
  }
}

SysResult<FileHandlePtr> PatientFiles::open_read_write(const path& file) {
  return patiently([&] { return FileSystemWrapper::open_read_write(file); });
}

SysResult<void> PatientFiles::copy_file_replace(const path& from, const path& to) {
  return patiently([&] { return FileSystemWrapper::copy_file_replace(from, to); });
}

SysResult<void> PatientFiles::copy_file_new_flushed(const path& from, const path& to) {
  return patiently([&] { return FileSystemWrapper::copy_file_new_flushed(from, to); });
}

SysResult<void> PatientFiles::write_whole_file(const path& file, std::string_view bytes, bool flush) {
  return patiently([&] { return FileSystemWrapper::write_whole_file(file, bytes, flush); });
}

SysResult<void> PatientFiles::append_to_file(const path& file, std::string_view bytes) {
  return patiently([&] { return FileSystemWrapper::append_to_file(file, bytes); });
}

SysResult<void> PatientFiles::remove_file(const path& file) {
  return patiently([&] { return FileSystemWrapper::remove_file(file); });
}

SysResult<void> PatientFiles::move_replace(const path& from, const path& to) {
  return patiently([&] { return FileSystemWrapper::move_replace(from, to); });
}

SysResult<void> PatientFiles::move_no_replace(const path& from, const path& to) {
  return patiently([&] { return FileSystemWrapper::move_no_replace(from, to); });
}

std::shared_ptr<FileSystem> program_file_system() {
  return std::make_shared<PatientFiles>(std::make_shared<SystemFileSystem>());
}

}  // namespace klangbro::platform
