// The program's side of the window module: run_shell loads the module (the toolkit's libraries with it) and
// runs its window; tasks posted to the window thread before that wait here and go to the module's queue, in
// their order, once it is loaded.
#include <filesystem>
#include <mutex>
#include <utility>
#include <vector>

#include "platform/files.h"
#include "platform/loadable_module.h"
#include "shell/shell.h"
#include "shell/window_backend.h"

namespace klangbro::shell {

namespace {

std::mutex backend_mutex;
const WindowBackend* loaded_backend = nullptr;         // guarded by backend_mutex
std::vector<std::function<void()>> tasks_before_load;  // guarded by backend_mutex

std::expected<std::filesystem::path, std::string> module_file() {
  const auto program = platform::program_file();
  if (!program) return std::unexpected(program.error());
  const std::filesystem::path folder = program->parent_path();
  const std::filesystem::path installed =
      folder / std::string(WINDOW_MODULE_INSTALLED_FOLDER) / std::string(WINDOW_MODULE_FILE);
  if (platform::is_regular_file(installed)) return installed.lexically_normal();
  return folder / std::string(WINDOW_MODULE_FILE);
}

std::expected<const WindowBackend*, std::string> load_backend() {
  const auto file = module_file();
  if (!file) return std::unexpected(file.error());
  const auto entry = platform::load_module_entry(*file, WINDOW_BACKEND_ENTRY);
  if (!entry) return std::unexpected("the window could not be loaded: " + entry.error());
  const auto backend = reinterpret_cast<const WindowBackend* (*)()>(*entry)();
  if (backend == nullptr) return std::unexpected(std::string("the window could not be loaded"));
  return backend;
}

}  // namespace

void post_to_window_thread(std::function<void()> task) {
  std::unique_lock lock(backend_mutex);
  if (loaded_backend == nullptr) {
    tasks_before_load.push_back(std::move(task));
    return;
  }
  const WindowBackend* backend = loaded_backend;
  lock.unlock();
  backend->post_to_window_thread(std::move(task));
}

std::expected<void, std::string> run_shell(const ShellContext& context, ShellHooks hooks) {
  const auto backend = load_backend();
  if (!backend) return std::unexpected(backend.error());
  {
    std::scoped_lock lock(backend_mutex);
    loaded_backend = *backend;
    for (auto& task : tasks_before_load) loaded_backend->post_to_window_thread(std::move(task));
    tasks_before_load.clear();
  }
  return (*backend)->run_shell(context, std::move(hooks));
}

}  // namespace klangbro::shell
