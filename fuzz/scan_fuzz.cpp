// The scan over bytes in memory, against the plain header reader at every boundary (on small inputs), against
// the file scan that streams the same bytes, and its invariants. Inputs run to a few MiB so that a scan whose
// cost per boundary grows with the tables (up to 6 MB each) breaks the per-input time limit.
#include <cstdlib>

#include "core/scan/scan.h"
#include "fuzz_input.h"
#include "reference_scan.h"

namespace {

bool same(const klangbro::OpenContainer& a, const klangbro::OpenContainer& b) {
  return a.index == b.index && a.offset == b.offset && a.length == b.length && a.capacity == b.capacity &&
         a.stream_ids == b.stream_ids && a.streams == b.streams && a.sample_rate == b.sample_rate;
}

void compare_with_reference(std::span<const std::byte> archive, const std::vector<klangbro::OpenContainer>& found) {
  using namespace klangbro;
  const auto reference = fuzz::reference_scan(archive);
  if (reference.size() != found.size()) std::abort();
  for (std::size_t i = 0; i < found.size(); ++i) {
    const AwcHeader& header = reference[i].header;
    const OpenContainer& c = found[i];
    if (c.offset != reference[i].offset || c.length != header.declared_length || c.stream_ids != header.stream_ids) {
      std::abort();
    }
    if (c.sample_rate != awc_first_rate(header) || c.seconds != awc_seconds(header)) std::abort();
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace klangbro;
  const auto found = scan_archive(fuzz::bytes_of(data, size));
  for (std::size_t i = 0; i < found.size(); ++i) {
    const OpenContainer& c = found[i];
    if (c.index != i || c.offset % SCAN_STEP != 0 || c.length == 0 || c.length > size - c.offset) std::abort();
    if (i > 0 && c.offset <= found[i - 1].offset) std::abort();
    if (c.capacity == 0 || c.capacity > size - c.offset) std::abort();
  }
  if (size <= fuzz::REFERENCE_SCAN_LIMIT) compare_with_reference(fuzz::bytes_of(data, size), found);
  const auto file = fuzz::scratch_folder() / "archive.rpf";
  fuzz::write_file(file, fuzz::text_of(data, size));
  const auto streamed = scan_archive_file(fuzz::system_files(), file);
  if (!streamed || streamed->archive_length != size || streamed->containers.size() != found.size()) std::abort();
  for (std::size_t i = 0; i < found.size(); ++i) {
    if (!same(found[i], streamed->containers[i])) std::abort();
  }
  // Up to one index: the same containers, the last one's capacity aside.
  const std::uint64_t index = size > 0 ? data[0] % 8 : 0;
  const auto some = scan_archive_file_up_to(fuzz::system_files(), file, index);
  if (!some || some->containers.size() != std::min<std::size_t>(found.size(), index + 1)) std::abort();
  for (const auto& c : some->containers) {
    if (c.offset != found[c.index].offset || c.length != found[c.index].length) std::abort();
  }
  return 0;
}
