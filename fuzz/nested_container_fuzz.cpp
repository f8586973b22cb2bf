// The nested-container refusal against the scan itself: the replacement is refused exactly when a scan of the
// archive as it would be after the write finds a container that starts inside the old container's range.
#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "core/nested_container.h"
#include "core/scan.h"
#include "fuzz_input.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 4) return 0;
  // Two numbers first: how far the old container reaches past the replacement, and where its bytes end.
  const std::size_t fill = (data[0] | (data[1] << 8)) % 4096;
  const std::size_t rest = size - 4;
  const std::size_t replacement_size = std::min<std::size_t>(rest, (data[2] | (data[3] << 8)));
  const auto replacement = klangbro::fuzz::bytes_of(data + 4, replacement_size);
  const auto after = klangbro::fuzz::bytes_of(data + 4 + replacement_size, rest - replacement_size);
  const std::uint64_t length = replacement_size + fill;

  std::vector<std::byte> archive(replacement.begin(), replacement.end());
  archive.resize(length);
  archive.insert(archive.end(), after.begin(), after.end());
  const klangbro::OldContainerRange range{
      0, length, archive.size(), [&archive](std::uint64_t position, std::span<std::byte> buffer) {
        if (position > archive.size() || buffer.size() > archive.size() - position) return false;
        if (!buffer.empty()) std::memcpy(buffer.data(), archive.data() + position, buffer.size());
        return true;
      }};
  const bool refused = !klangbro::refuse_nested_container(replacement, range);
  const auto found = klangbro::scan_archive(archive);
  const bool nested = std::ranges::any_of(found, [length](const auto& c) { return c.offset > 0 && c.offset < length; });
  if (refused != nested) std::abort();
  return 0;
}
