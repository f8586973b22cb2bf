// The refusal of a write that would change a container other than its own, against the scan itself: the
// replacement is refused exactly when a scan of the archive as it would be after the write finds, at a boundary
// before the old container's end other than its start, a container that the scan of the archive as it is does
// not find, or finds with another length or other streams. Inputs run to a few MiB, so that a check whose cost
// per boundary grows with the tables breaks the per-input time limit.
//
// Input: three bytes of fill (how far the old container reaches past the replacement), three of replacement
// size, one of the number of 512-byte blocks before the old container; then the bytes before it, the
// replacement, the old container's bytes and what follows it, each cut short or padded with zeros as the input
// allows.
#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <map>
#include <vector>

#include "core/writes/nested_container.h"
#include "core/scan/scan.h"
#include "fuzz_input.h"
#include "reference_scan.h"

namespace {

using Bytes = std::vector<std::byte>;

// Takes up to `count` bytes from the input, padded with zeros to `count` when `pad` is set.
Bytes take(const std::uint8_t*& data, std::size_t& left, std::size_t count, bool pad) {
  const std::size_t taken = std::min(count, left);
  Bytes out(reinterpret_cast<const std::byte*>(data), reinterpret_cast<const std::byte*>(data) + taken);
  if (pad) out.resize(count);
  data += taken;
  left -= taken;
  return out;
}

// The ids stay in the scan's shared stores: overlapping containers would need a copy each otherwise, hundreds of
// times the input's size.
struct Found {
  std::uint64_t length = 0;
  klangbro::StreamIdList ids;
  bool operator==(const Found&) const = default;
};

std::map<std::uint64_t, Found> containers_of(const Bytes& archive) {
  std::map<std::uint64_t, Found> found;
  if (archive.size() <= klangbro::fuzz::REFERENCE_SCAN_LIMIT) {
    for (auto& c : klangbro::fuzz::reference_scan(archive))
      found[c.offset] = {c.header.declared_length, klangbro::StreamIdList(std::move(c.header.stream_ids))};
  } else {
    for (auto& c : klangbro::scan_archive(archive)) found[c.offset] = {c.length, c.stream_ids};
  }
  return found;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 7) return 0;
  const auto three = [data](int at) {
    return std::size_t{data[at]} | std::size_t{data[at + 1]} << 8 | std::size_t{data[at + 2]} << 16;
  };
  const std::size_t fill = three(0) % (1024 * 1024);
  const std::size_t wanted_replacement = three(3);
  const std::size_t slot = std::size_t{data[6]} % 8 * klangbro::SCAN_STEP;
  const std::uint8_t* rest = data + 7;
  std::size_t left = size - 7;
  const Bytes prefix = take(rest, left, slot, true);
  const Bytes replacement = take(rest, left, wanted_replacement, false);
  const std::size_t length = replacement.size() + fill;
  const Bytes old = take(rest, left, length, true);
  const Bytes after = take(rest, left, left, false);

  Bytes as_is = prefix;
  as_is.insert(as_is.end(), old.begin(), old.end());
  as_is.insert(as_is.end(), after.begin(), after.end());
  Bytes written = prefix;
  written.insert(written.end(), replacement.begin(), replacement.end());
  written.resize(slot + length);
  written.insert(written.end(), after.begin(), after.end());

  const klangbro::OldContainerRange range{slot, length, as_is.size(),
                                          [&as_is](std::uint64_t position, std::span<std::byte> buffer) {
                                            if (position > as_is.size() || buffer.size() > as_is.size() - position)
                                              return false;
                                            if (!buffer.empty())
                                              std::memcpy(buffer.data(), as_is.data() + position, buffer.size());
                                            return true;
                                          }};
  const auto checked = klangbro::refuse_nested_container(replacement, range);
  if (!checked && checked.error().code != klangbro::ErrorCode::NotAwc) std::abort();

  auto now = containers_of(as_is);
  auto then = containers_of(written);
  now.erase(slot);
  then.erase(slot);
  // Past the old container nothing can change: every table lies after its own header.
  if (!std::equal(now.lower_bound(slot + length), now.end(), then.lower_bound(slot + length), then.end())) std::abort();
  now.erase(now.lower_bound(slot + length), now.end());
  then.erase(then.lower_bound(slot + length), then.end());
  if (checked.has_value() != (now == then)) std::abort();
  return 0;
}
