#include "core/reports/container_read.h"

#include "core/state/app_state.h"
#include "core/state/game_folder.h"
#include "core/scan/archive_index.h"
#include "platform/files.h"
#include "platform/file_system.h"

namespace klangbro {

Result<std::string> read_container(AppState& app, Archive archive, std::uint64_t index) {
  auto located = archive_file(app, archive);
  if (!located) return fail(located.error());
  const std::filesystem::path& file = located->path;
  auto indexed = indexed_scan(app.files(), app.archives, file);
  if (!indexed) return fail(indexed.error());
  const std::vector<OpenContainer>& containers = indexed->scan->containers;
  if (index >= containers.size()) return fail(errors::no_such_container(index));
  const OpenContainer& container = containers[static_cast<std::size_t>(index)];

  auto opened = app.files().open_read(file);
  if (!opened) return fail(errors::io_at("opening the archive", file, opened.error()));
  std::string bytes(static_cast<std::size_t>(container.length), '\0');
  auto read = (*opened)->read_at(container.offset, std::as_writable_bytes(std::span(bytes)));
  if (!read) return fail(errors::io_at("reading the container from the archive", file, read.error()));
  // The archive may have been cut short since the scan; a partial container is never sent.
  if (*read != bytes.size()) {
    return fail(errors::io_text(platform::path_text(file) + " ended before the end of container number " +
                                std::to_string(index)));
  }
  return bytes;
}

}  // namespace klangbro
