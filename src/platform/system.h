#pragma once
// Clock, process, random numbers, hashing, known folders and launching programs.
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <span>
#include <string>
#include <string_view>

#include "platform/result.h"

namespace klangbro::platform {

using std::filesystem::path;

// Whole seconds since 1970-01-01T00:00:00 UTC from the precise wall clock; 0 for a clock set earlier.
std::uint64_t unix_seconds_now();
std::uint32_t process_id();

// Fills the buffer from the operating-system-seeded secure generator.
SysResult<void> random_bytes(std::span<std::byte> buffer);

// SHA-256 as 64 lower-case hexadecimal digits.
std::string sha256_hex(std::string_view bytes);
// SHA-256 of a file, its next chunks read while one is hashed.
SysResult<std::string> sha256_file_hex(const path& file);
// Sets up the hash library and starts the threads that read ahead for file hashes, now rather than at the first
// hash. Start-up calls it before the window module is loaded: on Linux both the library's set-up and a new
// thread take the dynamic loader's lock, which loading the module and its hundred libraries holds for a
// quarter of a second, and the start-up hashes would wait for all of it.
void prepare_hashing();

// The user's roaming and local application-data folders (AppData\Roaming and AppData\Local on Windows, the XDG
// configuration and data homes on Linux).
SysResult<path> roaming_app_data_folder();
SysResult<path> local_app_data_folder();

// Starts the system's file manager (Explorer, xdg-open) with the absolute path as its one argument, without a
// shell and without waiting, and without handing it any of this program's open files or sockets.
SysResult<void> open_file_manager(const path& target);
// Opens an https address in the user's browser, without a shell and without waiting; other schemes are refused.
SysResult<void> open_in_browser(std::string_view https_address);

}  // namespace klangbro::platform
