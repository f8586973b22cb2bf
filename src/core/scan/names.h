#pragma once
// Names for open containers from the table of known containers, and how sure each name is.
#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

#include "core/base/archive.h"
#include "core/scan/scan.h"

namespace klangbro {

struct KnownContainer {
  std::string_view file;
  std::string_view name_sv;
  std::string_view name_en;
  Archive archive;
};

enum class Certainty { Id, Order, Guess, Unknown };
std::string_view certainty_word(Certainty certainty);  // "id", "order", "guess", "unknown"

struct ContainerName {
  const KnownContainer* known = nullptr;  // points into the names table; null when unnamed
  Certainty certainty = Certainty::Unknown;
};

std::span<const KnownContainer> names_table();                   // the 38 rows in table order
const KnownContainer* lookup_known(std::string_view file);       // exact, case-sensitive
std::vector<const KnownContainer*> known_list(Archive archive);  // table order
// The archive's rows stably sorted by file name, A to Z folded, byte order: the positions naming works with.
std::vector<const KnownContainer*> sorted_known_list(Archive archive);

// Trim, full lower-casing, Jenkins one-at-a-time over UTF-8, low 29 bits.
std::uint32_t sound_name_hash(std::string_view sound);

std::vector<ContainerName> name_containers(Archive archive, std::span<const OpenContainer> containers,
                                           std::uint64_t archive_length);

}  // namespace klangbro
