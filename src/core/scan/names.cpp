// Putting names on the open containers of an archive: by archive order, by a signature sound's id, by the
// footsteps profile, and by named neighbours.
#include "core/scan/names.h"

#include <algorithm>
#include <array>
#include <map>
#include <optional>

namespace klangbro {

namespace {

struct Signature {
  std::string_view file;
  std::string_view sound;
};

constexpr std::array<Signature, 3> SIGNATURES{{
    {"collision.awc", "bullet_impact_gore_1"},
    {"weapons.awc", "pistol_impact_01"},
    {"explosions.awc", "debris_1"},
}};

constexpr std::string_view FOOTSTEPS_FILE = "feet_materials.awc";
constexpr std::uint32_t FOOTSTEPS_MIN_STREAMS = 400;
constexpr double FOOTSTEPS_MAX_SECONDS_PER_STREAM = 0.3;

// Where the signature sounds' ids lie in each store of ids that containers share, so that asking a container
// costs a search, not a walk over its ids: containers whose tables overlap can each list up to 100000 ids of one
// store. Each store is walked once, and the stores hold at most twice the archive's bytes (stream_id_list.h).
class SignatureIds {
 public:
  SignatureIds() {
    for (std::size_t s = 0; s < SIGNATURES.size(); ++s) hashes_[s] = sound_name_hash(SIGNATURES[s].sound);
  }

  bool has(const OpenContainer& container, std::size_t signature) {
    const StreamIdList& ids = container.stream_ids;
    const std::vector<std::size_t>& places = places_in(ids.store())[signature];
    const auto next = std::ranges::lower_bound(places, ids.first());
    return next != places.end() && *next < ids.first() + ids.size();
  }

 private:
  using Places = std::array<std::vector<std::size_t>, SIGNATURES.size()>;

  const Places& places_in(std::span<const std::uint32_t> store) {
    auto [found, added] = places_.try_emplace(store.data());
    if (added) {
      for (std::size_t i = 0; i < store.size(); ++i) {
        for (std::size_t s = 0; s < SIGNATURES.size(); ++s) {
          if (store[i] == hashes_[s]) found->second[s].push_back(i);
        }
      }
    }
    return found->second;
  }

  std::array<std::uint32_t, SIGNATURES.size()> hashes_{};
  std::map<const std::uint32_t*, Places> places_;
};

std::uint64_t blocks_up_to(std::uint64_t bytes) { return (bytes + SCAN_STEP - 1) / SCAN_STEP; }
std::uint64_t end_of(const OpenContainer& c) { return c.offset + c.length; }

// The first block boundary at or after `a` ends is where `b` starts.
bool adjacent(const OpenContainer& a, const OpenContainer& b) {
  return blocks_up_to(end_of(a)) * SCAN_STEP == b.offset;
}

class Naming {
 public:
  Naming(Archive archive, std::span<const OpenContainer> containers, std::uint64_t archive_length)
      : archive_(archive),
        containers_(containers),
        archive_length_(archive_length),
        known_(sorted_known_list(archive)),
        taken_(known_.size(), false),
        names_(containers.size()) {}

  std::vector<ContainerName> run() {
    if (containers_.empty()) return {};
    if (apply_order_rule()) return names_;
    apply_signature_rule();
    apply_footsteps_rule();
    while (neighbour_pass()) {
    }
    return names_;
  }

 private:
  bool apply_order_rule() {
    if (archive_ != Archive::WeaponsPlayer || containers_.size() != known_.size()) return false;
    for (std::size_t i = 0; i < containers_.size(); ++i) names_[i] = {known_[i], Certainty::Order};
    return true;
  }

  void apply_signature_rule() {
    for (std::size_t i = 0; i < containers_.size(); ++i) {
      for (std::size_t s = 0; s < SIGNATURES.size(); ++s) {
        if (!signature_ids_.has(containers_[i], s)) continue;
        const auto position = position_of(SIGNATURES[s].file);
        if (position && !taken_[*position]) give(i, *position, Certainty::Id);
      }
    }
  }

  void apply_footsteps_rule() {
    for (std::size_t i = 0; i < containers_.size(); ++i) {
      if (names_[i].known != nullptr || !looks_like_footsteps(containers_[i])) continue;
      const auto position = position_of(FOOTSTEPS_FILE);
      if (position && !taken_[*position]) give(i, *position, Certainty::Guess);
    }
  }

  // One walk over the containers; true when it named at least one.
  bool neighbour_pass() {
    bool named_any = false;
    for (std::size_t i = 0; i < containers_.size(); ++i) {
      if (names_[i].known != nullptr) continue;
      const auto candidate = neighbour_candidate(i);
      if (candidate && accepts(i, *candidate)) {
        give(i, *candidate, Certainty::Guess);
        named_any = true;
      }
    }
    return named_any;
  }

  std::optional<std::size_t> neighbour_candidate(std::size_t i) const {
    const std::size_t count = containers_.size();
    if (i > 0 && names_[i - 1].known != nullptr && adjacent(containers_[i - 1], containers_[i])) {
      return position_of_name(i - 1) + 1;
    }
    if (i + 1 < count && names_[i + 1].known != nullptr && adjacent(containers_[i], containers_[i + 1])) {
      const std::size_t next = position_of_name(i + 1);
      if (next == 0) return std::nullopt;
      return next - 1;
    }
    if (i + 1 == count && !known_.empty() && blocks_up_to(end_of(containers_[i])) == blocks_up_to(archive_length_)) {
      return known_.size() - 1;
    }
    return std::nullopt;
  }

  // Free, inside the list, and keeping the known-list order along the file.
  bool accepts(std::size_t i, std::size_t candidate) const {
    if (candidate >= known_.size() || taken_[candidate]) return false;
    for (const std::size_t other : named_) {
      const std::size_t position = position_of_name(other);
      if (other < i ? position >= candidate : position <= candidate) return false;
    }
    return true;
  }

  void give(std::size_t container, std::size_t position, Certainty certainty) {
    taken_[position] = true;
    names_[container] = {known_[position], certainty};
    const auto at = std::ranges::lower_bound(named_, container);
    if (at == named_.end() || *at != container) named_.insert(at, container);
  }

  std::optional<std::size_t> position_of(std::string_view file) const {
    const KnownContainer* row = lookup_known(file);
    if (row == nullptr || row->archive != archive_) return std::nullopt;
    const auto found = std::ranges::find(known_, row->file, &KnownContainer::file);
    if (found == known_.end()) return std::nullopt;
    return static_cast<std::size_t>(found - known_.begin());
  }

  std::size_t position_of_name(std::size_t container) const {
    return static_cast<std::size_t>(std::ranges::find(known_, names_[container].known) - known_.begin());
  }

  static bool looks_like_footsteps(const OpenContainer& container) {
    return container.streams >= FOOTSTEPS_MIN_STREAMS &&
           container.seconds / container.streams <= FOOTSTEPS_MAX_SECONDS_PER_STREAM;
  }

  Archive archive_;
  std::span<const OpenContainer> containers_;
  std::uint64_t archive_length_;
  std::vector<const KnownContainer*> known_;  // sorted: positions index this list
  std::vector<bool> taken_;
  std::vector<ContainerName> names_;
  SignatureIds signature_ids_;
  // Indexes of the named containers in file order: at most one per known name, so the order check stays
  // cheap however many containers an archive holds.
  std::vector<std::size_t> named_;
};

}  // namespace

std::vector<ContainerName> name_containers(Archive archive, std::span<const OpenContainer> containers,
                                           std::uint64_t archive_length) {
  return Naming(archive, containers, archive_length).run();
}

}  // namespace klangbro
