#pragma once
// The bridge's open connections, so that their number stays bounded: at the cap a new connection makes room
// by closing the one idle the longest, else the one that has been sending its request the longest. Connections
// whose request is being served are never closed for room.
#include <chrono>
#include <cstddef>
#include <functional>
#include <list>
#include <memory>
#include <mutex>

namespace klangbro {

class ConnectionRegistry : public std::enable_shared_from_this<ConnectionRegistry> {
 public:
  enum class Phase { Idle, Reading, Busy };

  class Registration;
  // Registers a connection; close is called (from the accept loop's thread) when it is to make room.
  Registration add(std::function<void()> close);

  // Closes connections until fewer than cap remain open; false when every open one is busy.
  bool make_room(std::size_t cap);

  std::size_t open_count();

 private:
  struct Entry {
    Phase phase = Phase::Idle;
    std::chrono::steady_clock::time_point since;
    std::function<void()> close;
    bool closing = false;
  };
  using Entries = std::list<Entry>;

  void set_phase(Entries::iterator entry, Phase phase);
  void remove(Entries::iterator entry);
  Entries::iterator oldest_in(Phase phase);

  std::mutex mutex_;
  Entries entries_;
  std::size_t closing_ = 0;
};

// One connection's place in the registry, given up when it is destroyed.
class ConnectionRegistry::Registration {
 public:
  Registration(std::shared_ptr<ConnectionRegistry> registry, Entries::iterator entry)
      : registry_(std::move(registry)), entry_(entry) {}
  Registration(Registration&& other) noexcept = default;
  Registration(const Registration&) = delete;
  Registration& operator=(const Registration&) = delete;
  Registration& operator=(Registration&&) = delete;
  ~Registration();

  void enter(Phase phase) { registry_->set_phase(entry_, phase); }

 private:
  std::shared_ptr<ConnectionRegistry> registry_;
  Entries::iterator entry_;
};

}  // namespace klangbro
