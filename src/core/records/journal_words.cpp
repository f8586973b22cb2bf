/*
 * Translates entry kinds and actors to their journal words and back, with the reverse lookups
 * comparing against the forward functions so that each word's spelling has one source.
 */
#include "core/records/journal_words.h"

#include <array>

namespace klangbro {

namespace {

// A new kind must be listed here as well as in entry_kind_word, or its word would be written but
// not recognised when read.
constexpr std::array ENTRY_KINDS{EntryKind::Original, EntryKind::Patch, EntryKind::Restore};
constexpr std::array ACTORS{Actor::Site, Actor::App};

}  // namespace

std::string_view entry_kind_word(EntryKind kind) {
  switch (kind) {
    case EntryKind::Original: return "original";
    case EntryKind::Patch: return "patch";
    case EntryKind::Restore: return "restore";
  }
  // Reached only by a value that has no case above.
  return "patch";
}

std::string_view actor_word(Actor actor) {
  switch (actor) {
    case Actor::Site: return "site";
    case Actor::App: return "app";
  }
  return "site";
}

std::optional<EntryKind> entry_kind_from_word(std::string_view word) {
  for (EntryKind kind : ENTRY_KINDS) {
    if (entry_kind_word(kind) == word) return kind;
  }
  return std::nullopt;
}

std::optional<Actor> actor_from_word(std::string_view word) {
  for (Actor actor : ACTORS) {
    if (actor_word(actor) == word) return actor;
  }
  return std::nullopt;
}

}  // namespace klangbro
