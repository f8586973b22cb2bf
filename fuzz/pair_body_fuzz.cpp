// The pairing body: a code, or the 400 or 422 plain-text refusal.
#include <cstdlib>

#include "bridge/pair_body.h"
#include "fuzz_input.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const auto read = klangbro::read_pair_body(klangbro::fuzz::text_of(data, size));
  if (!read && read.error().status != 400 && read.error().status != 422) std::abort();
  if (read && read->size() > size) std::abort();
  return 0;
}
