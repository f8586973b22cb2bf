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

// The pauses of one call, growing from the first to the longest, until they add up to the total.
class PatientFiles::Patience {
 public:
  Patience(const Pause& pause, RetryPauses pauses) : pause_(pause), pauses_(pauses), next_(pauses.first) {}

  // Pauses once more and answers true, or answers false when the time is up.
  bool wait() {
    if (waited_ >= pauses_.total) return false;
    const std::chrono::milliseconds now = std::min(next_, pauses_.total - waited_);
    pause_(now);
    waited_ += now;
    next_ = std::min(next_ * 2, pauses_.longest);
    return true;
  }

 private:
  const Pause& pause_;
  RetryPauses pauses_;
  std::chrono::milliseconds next_;
  std::chrono::milliseconds waited_{0};
};

// A refusal comes when the file is opened, moved or deleted, before a byte is written, so the refused call
// changed nothing and can be made again as it was. The new copy is the one call refused after it wrote
// (at its flush); it has a loop of its own.
template <class Call>
auto PatientFiles::patiently(Call call) -> decltype(call()) {
  Patience patience(pause_, pauses_);
  for (;;) {
    auto result = call();
    if (result || !transient_(result.error()) || !patience.wait()) return result;
  }
}

bool PatientFiles::remove_leftover(const path& file, Patience& patience) {
  while (target().exists(file)) {
    auto removed = target().remove_file(file);
    if (removed) return true;
    if (!transient_(removed.error()) || !patience.wait()) return false;
  }
  return true;
}

SysResult<FileHandlePtr> PatientFiles::open_read_write(const path& file) {
  return patiently([&] { return FileSystemWrapper::open_read_write(file); });
}

SysResult<void> PatientFiles::copy_file_replace(const path& from, const path& to) {
  return patiently([&] { return FileSystemWrapper::copy_file_replace(from, to); });
}

SysResult<void> PatientFiles::copy_file_new_flushed(const path& from, const path& to) {
  // A name already taken gets the system's own answer ("file exists"); what is there is not ours.
  if (target().exists(to)) return FileSystemWrapper::copy_file_new_flushed(from, to);
  Patience patience(pause_, pauses_);
  for (;;) {
    auto copied = FileSystemWrapper::copy_file_new_flushed(from, to);
    if (copied) return copied;
    // Whatever the failure, a half-made copy must not stay to pass for a whole one, nor block the next try.
    if (!remove_leftover(to, patience)) return copied;
    if (!transient_(copied.error()) || !patience.wait()) return copied;
  }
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
