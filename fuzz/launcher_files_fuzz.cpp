// The launchers' files: an Epic manifest and Heroic's installed.json, read from the same text.
#include <cstdlib>

#include "core/state/launcher_files.h"
#include "fuzz_input.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const auto text = klangbro::fuzz::text_of(data, size);
  // A place named is a string of the text, so never longer than it.
  if (const auto location = klangbro::epic_game_location(text); location && location->size() > size) std::abort();
  for (const auto& place : klangbro::heroic_game_paths(text))
    if (place.empty() || place.size() > size) std::abort();
  klangbro::names_the_game(text);
  return 0;
}
