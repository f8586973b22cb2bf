// settings.json as the program reads it: any bytes give a record, and that record survives a save and a load.
#include <cstdlib>

#include "core/state/settings.h"
#include "fuzz_input.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace klangbro;
  const auto file = fuzz::scratch_folder() / "settings.json";
  fuzz::write_file(file, fuzz::text_of(data, size));
  const Settings loaded = load_settings(fuzz::system_files(), file);
  for (const auto& token : loaded.tokens) {
    if (!is_token_digest(token)) std::abort();
  }
  if (!write_settings_file(fuzz::system_files(), file, loaded)) std::abort();
  if (load_settings(fuzz::system_files(), file) != loaded) std::abort();
  return 0;
}
