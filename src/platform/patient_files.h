#pragma once
// Windows' transient refusals: a virus scanner or the search indexer often holds a file that was just written
// for a moment, so that a move, a delete or an open for writing is refused with a sharing violation or "access
// denied" although nothing is wrong. PatientFiles tries exactly those calls again, with a growing pause, for
// about two seconds before it gives the refusal back as it came; a file that stays held (the running game's
// archive) still fails. Reads, other calls and other failures pass at once. A new copy is tried again as a
// whole: what a refused or failed copy left under its name goes first (see copy_file_new_flushed).
#include <chrono>
#include <functional>
#include <memory>
#include <system_error>

#include "platform/file_system.h"

namespace klangbro::platform {

// Whether the system's refusal may go away by itself: a sharing violation or "access denied" on Windows;
// nothing on POSIX systems, which never refuse a file because another process has it open.
bool is_transient_refusal(const std::error_code& error);

struct RetryPauses {
  std::chrono::milliseconds first{10};
  std::chrono::milliseconds longest{400};
  std::chrono::milliseconds total{2000};
};

class PatientFiles final : public FileSystemWrapper {
 public:
  using Pause = std::function<void(std::chrono::milliseconds)>;
  using Transient = std::function<bool(const std::error_code&)>;

  explicit PatientFiles(std::shared_ptr<FileSystem> target, Pause pause = sleep, RetryPauses pauses = {},
                        Transient transient = is_transient_refusal);

  // The calls that create, replace, move or delete a file, and the open for writing.
  SysResult<FileHandlePtr> open_read_write(const path& file) override;
  SysResult<void> copy_file_replace(const path& from, const path& to) override;
  // Also when the copy is refused at its flush, after its bytes were written: the copy then removes what it
  // made, but that removal may be refused as well (the scanner holds the new file) and leave the file behind,
  // so that the next try would meet "file exists". What a failed copy leaves under a name that was free when
  // it began is removed here, patiently, before the copy is made again or its failure given back; a name
  // taken before the call is never touched.
  SysResult<void> copy_file_new_flushed(const path& from, const path& to) override;
  SysResult<void> write_whole_file(const path& file, std::string_view bytes, bool flush) override;
  SysResult<void> append_to_file(const path& file, std::string_view bytes) override;
  SysResult<void> remove_file(const path& file) override;
  SysResult<void> move_replace(const path& from, const path& to) override;
  SysResult<void> move_no_replace(const path& from, const path& to) override;

  static void sleep(std::chrono::milliseconds pause);

 private:
  class Patience;

  template <class Call>
  auto patiently(Call call) -> decltype(call());
  // False when what a failed copy left at `file` is still there when the patience runs out.
  bool remove_leftover(const path& file, Patience& patience);

  Pause pause_;
  RetryPauses pauses_;
  Transient transient_;
};

// The program's file system: the system's own, patient with transient refusals.
std::shared_ptr<FileSystem> program_file_system();

}  // namespace klangbro::platform
