/*
 * Hands closures from any thread to the thread that created the message-only window. One mutex
 * guards the queue and its target handle; posting pushes a task and, when a target exists, sends a
 * wake-up message whose handler drains the queue. With no target yet, tasks just collect until the
 * constructor sends one wake-up for the lot.
 */
#include "shell/windows/window_thread.h"

#include <deque>
#include <functional>
#include <mutex>
#include <utility>

#include "shell/shell.h"

namespace klangbro::shell {

namespace {

constexpr UINT RUN_TASKS = WM_APP + 1;
constexpr wchar_t TASK_WINDOW_CLASS[] = L"KlangbroWindowTasks";

std::mutex tasks_lock;
std::deque<std::function<void()>> tasks;
HWND task_target = nullptr;

void run_posted_tasks() {
  std::deque<std::function<void()>> due;
  {
    const std::scoped_lock lock(tasks_lock);
    // Tasks run outside the lock, so a task may post another without deadlocking. After three
    // quick posts the first message can run all three, and the other two find nothing.
    due.swap(tasks);
  }
  for (auto& task : due) task();
}

LRESULT CALLBACK task_window_procedure(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
  if (message == RUN_TASKS) {
    run_posted_tasks();
    return 0;
  }
  return DefWindowProcW(window, message, wparam, lparam);
}

}  // namespace

void post_to_window_thread(std::function<void()> task) {
  const std::scoped_lock lock(tasks_lock);
  tasks.push_back(std::move(task));
  if (task_target != nullptr) PostMessageW(task_target, RUN_TASKS, 0, 0);
}

namespace windows {

TaskWindow::TaskWindow() {
  WNDCLASSEXW type{};
  type.cbSize = sizeof(type);
  type.lpfnWndProc = task_window_procedure;
  type.hInstance = GetModuleHandleW(nullptr);
  type.lpszClassName = TASK_WINDOW_CLASS;
  RegisterClassExW(&type);
  window_ = CreateWindowExW(0, TASK_WINDOW_CLASS, L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, type.hInstance, nullptr);
  const std::scoped_lock lock(tasks_lock);
  task_target = window_;
  if (window_ != nullptr && !tasks.empty()) PostMessageW(window_, RUN_TASKS, 0, 0);
}

TaskWindow::~TaskWindow() {
  // Declared outside the locked block so that the tasks' captures are destroyed after the lock is
  // released.
  std::deque<std::function<void()>> dropped;
  {
    const std::scoped_lock lock(tasks_lock);
    task_target = nullptr;
    dropped.swap(tasks);
  }
  if (window_ != nullptr) DestroyWindow(window_);
}

}  // namespace windows
}  // namespace klangbro::shell
