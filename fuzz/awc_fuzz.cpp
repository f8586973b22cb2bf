// The AWC header reader and the replacement check over any bytes.
#include <cstdlib>

#include "core/awc/awc.h"
#include "fuzz_input.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const auto bytes = klangbro::fuzz::bytes_of(data, size);
  const auto header = klangbro::parse_awc_header(bytes);
  const auto checked = klangbro::check_replacement(bytes);
  if (header) {
    if (header->declared_length == 0 || header->declared_length > size) std::abort();
    (void)klangbro::awc_seconds(*header);
    (void)klangbro::awc_first_rate(*header);
  }
  // The check accepts exactly the containers whose tables end where the bytes end.
  if (checked.has_value() != (header && header->declared_length == size)) std::abort();
  if (!checked && checked.error().code != klangbro::ErrorCode::NotAwc) std::abort();
  return 0;
}
