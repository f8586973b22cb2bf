// log.jsonl as the program reads it: any bytes give entries that it can write out again.
#include <cstdlib>

#include <nlohmann/json.hpp>

#include "core/records/journal.h"
#include "fuzz_input.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace klangbro;
  const auto file = fuzz::scratch_folder() / "log.jsonl";
  fuzz::write_file(file, fuzz::text_of(data, size));
  const Journal journal(fuzz::system_files(), file);
  const auto entries = journal.read(50);
  if (entries.size() > 50) std::abort();
  for (const Entry& entry : entries)
    (void)entry_to_json(entry).dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
  return 0;
}
