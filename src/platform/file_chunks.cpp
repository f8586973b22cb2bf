#include "platform/file_chunks.h"

#include <array>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <mutex>
#include <system_error>
#include <thread>
#include <vector>

namespace klangbro::platform {
namespace {

constexpr std::size_t CHUNK_BYTES = 2 * 1'048'576;
// Chunks read but not yet used: enough for the reader to stay ahead while the caller works on one.
constexpr std::size_t SLOT_COUNT = 3;
// As many as the archives hashed at once at start-up; a further hash at the same time reads for itself.
constexpr unsigned READER_COUNT = 2;

using ChunkUse = std::function<bool(std::span<const std::byte>)>;

SysResult<bool> use_on_this_thread(const File& file, const ChunkUse& use) {
  file.advise_sequential();
  std::vector<std::byte> chunk(CHUNK_BYTES);
  for (std::uint64_t offset = 0;;) {
    auto got = file.read_at(offset, chunk);  // a whole chunk, short only at the end of the file
    if (!got) return std::unexpected(got.error());
    if (*got == 0) return true;
    if (!use(std::span(chunk.data(), *got))) return false;
    offset += *got;
  }
}

// One file's chunks, filled in turn by a reading thread and emptied in the same turn by the caller.
class ChunkRing {
 public:
  explicit ChunkRing(const File& file) : file_(file) {}

  // On the reading thread; the ring is not touched after the last lock of this call is released.
  void read_all() {
    for (auto& slot : slots_) slot.resize(CHUNK_BYTES);
    file_.advise_sequential();
    for (std::uint64_t offset = 0;;) {
      std::vector<std::byte>* slot = nullptr;
      {
        std::unique_lock lock(mutex_);
        changed_.wait(lock, [&] { return stopped_ || read_ - used_ < SLOT_COUNT; });
        if (stopped_) break;
        slot = &slots_[read_ % SLOT_COUNT];
      }
      auto got = file_.read_at(offset, *slot);
      std::lock_guard lock(mutex_);
      if (!got) {
        failure_ = got.error();
      } else if (*got > 0) {
        lengths_[read_ % SLOT_COUNT] = *got;
        ++read_;
        offset += *got;
      }
      changed_.notify_all();
      if (!got || *got < CHUNK_BYTES) break;
    }
    std::lock_guard lock(mutex_);
    reader_done_ = true;
    changed_.notify_all();
  }

  SysResult<bool> use_all(const ChunkUse& use) {
    auto used = use_chunks(use);
    std::unique_lock lock(mutex_);
    stopped_ = true;
    changed_.notify_all();
    changed_.wait(lock, [&] { return reader_done_; });
    return used;
  }

 private:
  SysResult<bool> use_chunks(const ChunkUse& use) {
    for (;;) {
      std::span<const std::byte> chunk;
      {
        std::unique_lock lock(mutex_);
        changed_.wait(lock, [&] { return used_ < read_ || reader_done_ || failure_; });
        if (failure_) return std::unexpected(failure_);
        if (used_ == read_) return true;
        chunk = std::span(slots_[used_ % SLOT_COUNT].data(), lengths_[used_ % SLOT_COUNT]);
      }
      const bool go_on = use(chunk);
      std::lock_guard lock(mutex_);
      ++used_;
      changed_.notify_all();
      if (!go_on) return false;
    }
  }

  const File& file_;
  std::array<std::vector<std::byte>, SLOT_COUNT> slots_;
  std::array<std::size_t, SLOT_COUNT> lengths_{};
  std::mutex mutex_;
  std::condition_variable changed_;
  std::size_t read_ = 0;  // chunks read so far
  std::size_t used_ = 0;  // chunks the caller is done with
  bool stopped_ = false;  // the caller wants no more
  bool reader_done_ = false;
  std::error_code failure_;
};

// The reading threads, waiting for rings. They live as long as the process (never joined), so that a hash
// still running while the program ends cannot hold up its end.
class ChunkReaders {
 public:
  void start() {
    std::lock_guard lock(mutex_);
    if (started_) return;
    started_ = true;
    for (unsigned i = 0; i < READER_COUNT; ++i) {
      try {
        std::thread([this] { serve(); }).detach();
      } catch (const std::system_error&) {
        return;  // fewer readers: the hashes read for themselves
      }
    }
  }

  bool try_hand_over(ChunkRing& ring) {
    std::lock_guard lock(mutex_);
    if (idle_ <= waiting_.size()) return false;
    waiting_.push_back(&ring);
    work_.notify_one();
    return true;
  }

 private:
  void serve() {
    for (;;) {
      ChunkRing* ring = nullptr;
      {
        std::unique_lock lock(mutex_);
        ++idle_;
        work_.wait(lock, [&] { return !waiting_.empty(); });
        --idle_;
        ring = waiting_.front();
        waiting_.pop_front();
      }
      ring->read_all();
    }
  }

  std::mutex mutex_;
  std::condition_variable work_;
  std::deque<ChunkRing*> waiting_;
  unsigned idle_ = 0;
  bool started_ = false;
};

ChunkReaders& readers() {
  static auto* const shared = new ChunkReaders();  // never destroyed: its threads outlive every static
  return *shared;
}

}  // namespace

void start_chunk_readers() { readers().start(); }

SysResult<bool> use_file_chunks(const File& file, const ChunkUse& use) {
  ChunkRing ring(file);
  if (!readers().try_hand_over(ring)) return use_on_this_thread(file, use);
  return ring.use_all(use);
}

}  // namespace klangbro::platform
