#pragma once
// The window thread's task queue: a message-only window whose messages run the tasks posted from any
// thread, also while a modal loop (a message box) runs.
#include <windows.h>

namespace klangbro::shell::windows {

// Exists while the run loop runs; tasks posted before it exists wait for it, tasks still queued when it
// goes never run.
class TaskWindow {
 public:
  TaskWindow();
  ~TaskWindow();
  TaskWindow(const TaskWindow&) = delete;
  TaskWindow& operator=(const TaskWindow&) = delete;

  bool ready() const { return window_ != nullptr; }

 private:
  HWND window_ = nullptr;
};

}  // namespace klangbro::shell::windows
