#include "core/scan/scan.h"

#include <algorithm>
#include <cstring>

#include "core/awc/awc.h"
#include "core/awc/boundary_parse.h"
#include "core/scan/scan_internal.h"

namespace klangbro {

namespace scan_detail {

bool starts_with_magic(const std::byte* bytes) { return std::memcmp(bytes, "ADAT", 4) == 0; }

OpenContainer open_container(std::uint64_t offset, const BoundaryContainer& found) {
  OpenContainer container;
  container.offset = offset;
  container.length = found.declared_length;
  container.stream_words_at = found.stream_words_at;
  container.streams = found.streams;
  container.seconds = found.seconds;
  container.sample_rate = found.sample_rate;
  return container;
}

bool read_stream_ids(std::vector<OpenContainer>& containers, const AwcByteReader& read) {
  StreamIdCollector collector;
  for (const OpenContainer& container : containers) collector.add(container.stream_words_at, container.streams);
  auto lists = collector.collect(read);
  if (!lists) return false;
  for (std::size_t i = 0; i < containers.size(); ++i) containers[i].stream_ids = std::move((*lists)[i]);
  return true;
}

void finish_containers(std::vector<OpenContainer>& containers, std::uint64_t archive_length) {
  for (std::size_t i = 0; i < containers.size(); ++i) {
    OpenContainer& container = containers[i];
    const std::uint64_t limit = i + 1 < containers.size() ? containers[i + 1].offset : archive_length;
    const std::uint64_t end = container.offset + container.length;
    const std::uint64_t block_end = (end + SCAN_STEP - 1) / SCAN_STEP * SCAN_STEP;
    container.index = i;
    container.capacity = std::min({archive_length, limit, block_end}) - container.offset;
  }
}

}  // namespace scan_detail

std::vector<OpenContainer> scan_archive(std::span<const std::byte> archive) {
  std::vector<OpenContainer> found;
  const std::uint64_t length = archive.size();
  const AwcByteReader read = [archive](std::uint64_t position, std::span<std::byte> buffer) {
    if (position > archive.size() || buffer.size() > archive.size() - position) return false;
    if (!buffer.empty()) std::memcpy(buffer.data(), archive.data() + position, buffer.size());
    return true;
  };
  BoundaryParser parser(read, length);
  for (std::uint64_t offset = 0; offset + 16 <= length; offset += SCAN_STEP) {
    if (!scan_detail::starts_with_magic(archive.data() + offset)) continue;
    const auto finding = parser.parse_at(offset);
    if (finding.container) found.push_back(scan_detail::open_container(offset, *finding.container));
  }
  scan_detail::read_stream_ids(found, read);  // cannot fail: every table lies within the bytes
  scan_detail::finish_containers(found, length);
  return found;
}

}  // namespace klangbro
