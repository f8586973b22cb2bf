#pragma once
// What a journal entry records and who asked for it, each written to log.jsonl as its lower-case word.
#include <optional>
#include <string_view>

namespace klangbro {

enum class EntryKind {
  Original,  // "original": an original copy of the archive was taken
  Patch,     // "patch": a replacement was written over a container
  Restore,   // "restore": the archive was put back to its original
};

enum class Actor {
  Site,  // "site": the paired site, through the bridge
  App,   // "app": the player, in the window
};

std::string_view entry_kind_word(EntryKind kind);
std::string_view actor_word(Actor actor);

// Nothing for a word the program never writes; such a line is not one of its entries.
std::optional<EntryKind> entry_kind_from_word(std::string_view word);
std::optional<Actor> actor_from_word(std::string_view word);

}  // namespace klangbro
