#pragma once
// A whole file read from start to end in chunks. Once start_chunk_readers() has run, a thread of its own reads
// the next chunks while the caller handles one, so that a hash costs about its own work, not that plus copying
// the file out of the system's cache (a third more) or waiting for a cold disk.
#include <cstddef>
#include <functional>
#include <span>

#include "platform/files.h"
#include "platform/result.h"

namespace klangbro::platform {

// Starts the reading threads, once per process; later calls do nothing. Start-up calls it before the window
// module is loaded: a thread started while the module loads waits for the loader's lock until it is loaded.
void start_chunk_readers();

// Calls `use` with every chunk of the file in order, until the end of the file or until `use` returns false.
// Answers whether every chunk was used; a failed read is the failure. Reads on the calling thread when no
// reading thread is free (or none was started).
SysResult<bool> use_file_chunks(const File& file, const std::function<bool(std::span<const std::byte>)>& use);

}  // namespace klangbro::platform
