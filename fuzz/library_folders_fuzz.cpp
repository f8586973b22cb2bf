// Steam's libraryfolders.vdf: only its "path" lines are read.
#include <cstdlib>

#include "core/state/game_folder.h"
#include "fuzz_input.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const auto folders = klangbro::parse_library_folders(klangbro::fuzz::text_of(data, size));
  for (const auto& folder : folders) {
    if (folder.size() > size) std::abort();
  }
  return 0;
}
