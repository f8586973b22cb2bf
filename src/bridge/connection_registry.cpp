#include "bridge/connection_registry.h"

#include <vector>

namespace klangbro {

ConnectionRegistry::Registration::~Registration() {
  if (registry_) registry_->remove(entry_);
}

ConnectionRegistry::Registration ConnectionRegistry::add(std::function<void()> close) {
  std::scoped_lock lock(mutex_);
  entries_.push_back(Entry{Phase::Idle, std::chrono::steady_clock::now(), std::move(close), false});
  return Registration(shared_from_this(), std::prev(entries_.end()));
}

void ConnectionRegistry::set_phase(Entries::iterator entry, Phase phase) {
  std::scoped_lock lock(mutex_);
  entry->phase = phase;
  entry->since = std::chrono::steady_clock::now();
}

void ConnectionRegistry::remove(Entries::iterator entry) {
  std::scoped_lock lock(mutex_);
  if (entry->closing) --closing_;
  entries_.erase(entry);
}

ConnectionRegistry::Entries::iterator ConnectionRegistry::oldest_in(Phase phase) {
  auto oldest = entries_.end();
  for (auto entry = entries_.begin(); entry != entries_.end(); ++entry) {
    if (entry->closing || entry->phase != phase) continue;
    if (oldest == entries_.end() || entry->since < oldest->since) oldest = entry;
  }
  return oldest;
}

bool ConnectionRegistry::make_room(std::size_t cap) {
  std::vector<std::function<void()>> closes;
  bool room = true;
  {
    std::scoped_lock lock(mutex_);
    while (entries_.size() - closing_ >= cap) {
      auto victim = oldest_in(Phase::Idle);
      if (victim == entries_.end()) victim = oldest_in(Phase::Reading);
      if (victim == entries_.end()) {
        room = false;
        break;
      }
      victim->closing = true;
      ++closing_;
      closes.push_back(victim->close);
    }
  }
  // Outside the lock: closing hands work to the connection's own strand.
  for (auto& close : closes) close();
  return room;
}

std::size_t ConnectionRegistry::open_count() {
  std::scoped_lock lock(mutex_);
  return entries_.size();
}

}  // namespace klangbro
