#include "platform/loadable_module.h"

#include <dlfcn.h>

#include <system_error>

namespace klangbro::platform {

std::expected<std::filesystem::path, std::string> program_file() {
  std::error_code failed;
  auto file = std::filesystem::read_symlink("/proc/self/exe", failed);
  if (failed) return std::unexpected("the program's own file is unknown: " + failed.message());
  return file;
}

std::expected<void*, std::string> load_module_entry(const std::filesystem::path& module, std::string_view entry) {
  // Its own symbols stay its own (RTLD_LOCAL); everything is bound now, so a missing library fails here.
  void* handle = ::dlopen(module.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (handle == nullptr) {
    const char* why = ::dlerror();
    return std::unexpected(std::string(why != nullptr ? why : "unknown failure"));
  }
  void* address = ::dlsym(handle, std::string(entry).c_str());
  if (address == nullptr) return std::unexpected(module.filename().string() + " has no " + std::string(entry));
  return address;
}

}  // namespace klangbro::platform
