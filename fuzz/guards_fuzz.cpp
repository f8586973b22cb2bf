// The bridge's guards over header values: Origin, Authorization, Host and the pairing body's Content-Type.
#include <cstdlib>

#include "bridge/host.h"
#include "bridge/origin.h"
#include "bridge/pair_body.h"
#include "bridge/pairing.h"
#include "fuzz_input.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace klangbro;
  if (size < 2) return 0;
  // Low byte first: 0x90 then 0x1F gives 0x1F90, port 8080.
  const std::uint16_t port = static_cast<std::uint16_t>(data[0] | (data[1] << 8));
  const std::string_view value = fuzz::text_of(data + 2, size - 2);

  // Checked one way only: a value with either scheme may still be refused.
  if (is_allowed_origin(value) && !(value.starts_with("https://") || value.starts_with("http://"))) std::abort();
  if (const auto token = bearer_token(value)) {
    // 7 is the length of "Bearer ", so "Bearer abc" allows a token of at most 3 characters.
    if (!value.starts_with("Bearer ") || token->size() > value.size() - 7) std::abort();
    if (!token->empty() && (token->front() == ' ' || token->back() == ' ')) std::abort();
  }
  // For port 8080 an accepted host has to end in ":8080".
  if (is_own_host(value, port) && !value.ends_with(":" + std::to_string(port))) std::abort();
  (void)names_json(value);
  return 0;
}
