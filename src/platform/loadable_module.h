#pragma once
// Code loaded while the program runs: a module of the program's own that lies beside it, kept until the process
// ends (its code stays in use to the last moment, so it is never unloaded). Only the Linux program has one.
#include <expected>
#include <filesystem>
#include <string>
#include <string_view>

namespace klangbro::platform {

// The running program's own file.
std::expected<std::filesystem::path, std::string> program_file();

// Loads the module and finds the named entry in it; fails with the system's description.
std::expected<void*, std::string> load_module_entry(const std::filesystem::path& module, std::string_view entry);

}  // namespace klangbro::platform
