// Prints what remembering each version of an archive saves, next to today's way of computing everything again,
// for a 256 MiB RESIDENT.rpf and a 64 MiB WEAPONS_PLAYER.rpf in the page cache:
// - the work of GET /containers and of a read of the last container, warm, against a scan on every request;
// - a status right after a write, against one that hashes the archive again;
// - the window thread's longest stall during 20 writes with the page's refresh every 2.5 s, against the window
//   thread building the status and reading the journal itself with a hash cache that writes do not refill.
// Usage: archive_memory_bench [refresh seconds] (default 2.5). Figures are medians of several runs; none is
// asserted.
#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <deque>
#include <filesystem>
#include <functional>
#include <future>
#include <memory>
#include <mutex>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include <nlohmann/json.hpp>

#include "../tests/support/awc_builder.h"
#include "archive_fixture.h"
#include "bridge/runtime.h"
#include "commands/dispatcher.h"
#include "core/state/app_state.h"
#include "core/reports/container_read.h"
#include "core/writes/replace.h"
#include "core/reports/reports.h"
#include "platform/file_system.h"
#include "platform/files.h"

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;
using namespace klangbro;

constexpr int RUNS = 15;
constexpr int WRITES = 20;

double ms_since(Clock::time_point start) {
  return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

template <class Run>
double median_ms(Run run) {
  std::vector<double> times;
  for (int i = 0; i < RUNS; ++i) {
    const auto start = Clock::now();
    run(i);
    times.push_back(ms_since(start));
  }
  std::ranges::sort(times);
  return times[times.size() / 2];
}

std::shared_ptr<AppState> make_app(const fs::path& root, const fs::path& game) {
  GameSearchSources sources;
  sources.registry = [](platform::RegistryHive, std::string_view, std::string_view) -> std::optional<std::string> {
    return std::nullopt;
  };
  sources.extra_steam_roots = [] { return std::vector<fs::path>{}; };
  sources.default_folders = {game};
  return std::make_shared<AppState>("bench", AppPaths{root / "data", root / "local"}, Settings{}, sources,
                                    std::make_shared<platform::SystemFileSystem>());
}

struct Figures {
  double containers_today = 0, containers_now = 0;
  double read_today = 0, read_now = 0;
  double status_today = 0, status_now = 0;
  double stall_today = 0, stall_now = 0;
};

// A replacement for the last container, a little shorter each time, so that every write changes the archive.
Result<WriteReport> write_last(AppState& app, Archive archive, const OpenContainer& last, int run) {
  const auto bytes = test::awc_of_length(last.length - 16 - static_cast<std::uint64_t>(run % 8), 7 + run);
  return replace_container(app, archive, last.index, bytes);
}

// One thread that runs posted tasks in order, as the window's event loop does, timing each.
class WindowThread {
 public:
  WindowThread() : thread_([this] { loop(); }) {}
  ~WindowThread() {
    post(nullptr);
    thread_.join();
  }
  void post(std::function<void()> task) {
    std::scoped_lock lock(mutex_);
    tasks_.push_back(std::move(task));
    wake_.notify_one();
  }
  double longest_ms() const { return longest_.load(); }
  void reset() { longest_ = 0; }

 private:
  void loop() {
    while (true) {
      std::function<void()> task;
      {
        std::unique_lock lock(mutex_);
        wake_.wait(lock, [this] { return !tasks_.empty(); });
        task = std::move(tasks_.front());
        tasks_.pop_front();
      }
      if (!task) return;
      const auto start = Clock::now();
      task();
      const double took = ms_since(start);
      if (took > longest_.load()) longest_ = took;
    }
  }
  std::mutex mutex_;
  std::condition_variable wake_;
  std::deque<std::function<void()>> tasks_;
  std::atomic<double> longest_{0};
  std::thread thread_;
};

// 20 writes by the site (on the pool, as the bridge runs them), while the page refreshes every period: status,
// pairing and journal, and the listings when the status changed. Returns the window thread's longest task.
double longest_stall(const std::shared_ptr<AppState>& app, Archive archive, const OpenContainer& last,
                     std::chrono::duration<double> period, bool todays_way) {
  Runtime runtime(1, 4);
  WindowThread window;
  auto bridge = std::make_shared<BridgeState>(app);
  const SharedState state{app, bridge};
  CommandDispatcher dispatcher(CommandHost{
      .run_blocking = [&runtime](std::function<void()> work) { runtime.post_blocking(std::move(work)); },
      .post_to_window = [&window](std::function<void()> task) { window.post(std::move(task)); },
      .choose_folder = {},
  });
  const auto ignore = [](CommandOutcome) {};
  const auto refresh = [&] {
    if (todays_way) {
      // Today the window thread builds the status (hashing an archive whose time changed) and parses the whole
      // journal itself; the listings already ran on the pool.
      window.post([&] {
        (void)status_to_json(build_status(*app));
        (void)Journal(app->files(), app->journal.file()).read(50);
        dispatcher.dispatch(state, "pairing", "{}", ignore);
        dispatcher.dispatch(state, "listings", "{}", ignore);
      });
      return;
    }
    window.post([&] {
      for (const char* name : {"status", "pairing", "journal", "listings"})
        dispatcher.dispatch(state, name, "{}", ignore);
    });
  };

  window.reset();
  std::atomic<bool> writing{true};
  std::thread site([&] {
    for (int run = 0; run < WRITES; ++run) {
      const auto started = Clock::now();
      std::promise<void> done;
      runtime.post_blocking([&] {
        (void)write_last(*app, archive, last, run);
        // Today a write leaves no hash for the archive's new time.
        if (todays_way) app->archives.clear();
        done.set_value();
      });
      done.get_future().wait();
      std::this_thread::sleep_until(started + std::chrono::duration_cast<Clock::duration>(period));
    }
    writing = false;
  });
  while (writing) {
    refresh();
    std::this_thread::sleep_for(period);
  }
  site.join();
  std::promise<void> drained;
  window.post([&] { drained.set_value(); });
  drained.get_future().wait();
  std::this_thread::sleep_for(std::chrono::milliseconds(500));  // answers still coming back
  return window.longest_ms();
}

Figures measure(const fs::path& root, Archive archive, std::uint64_t megabytes, std::chrono::duration<double> period) {
  const fs::path game = root / "game";
  const fs::path file = game / "x64" / "audio" / "sfx" / std::string(archive_file_name(archive));
  fs::create_directories(file.parent_path());
  bench::ArchiveFixtureSummary summary;
  std::string error;
  if (!bench::write_archive_fixture(file, {megabytes << 20, true, 11}, summary, error)) {
    std::fprintf(stderr, "cannot write the archive: %s\n", error.c_str());
    std::exit(1);
  }
  std::system(("cat '" + file.string() + "' > /dev/null").c_str());
  auto app = make_app(root, game);
  ArchiveCache& cache = app->archives;
  const std::string key = platform::path_text(file);
  const std::size_t which = archive == Archive::WeaponsPlayer ? 0 : 1;

  const auto listed = listings(*app);
  if (!listed || (*listed)[which].containers.empty()) std::exit(1);
  const OpenContainer last = (*listed)[which].containers.back().container;
  const auto containers_route = [&] { (void)json_text(listings_to_json(listings(*app).value())); };
  const auto read_last = [&] { (void)read_container(*app, archive, last.index).value(); };

  Figures figures;
  figures.containers_today = median_ms([&](int) {
    cache.forget_scan(key);
    containers_route();
  });
  figures.containers_now = median_ms([&](int) { containers_route(); });
  figures.read_today = median_ms([&](int) {
    cache.forget_scan(key);
    read_last();
  });
  figures.read_now = median_ms([&](int) { read_last(); });

  // The status right after a write, each run after a write of its own (not timed).
  std::vector<double> today, now;
  for (int run = 0; run < RUNS; ++run) {
    (void)write_last(*app, archive, last, run);
    app->archives.clear();  // today a write leaves nothing for the archive's new time
    auto start = Clock::now();
    (void)build_status(*app);
    today.push_back(ms_since(start));
    (void)write_last(*app, archive, last, run + 1);
    start = Clock::now();
    (void)build_status(*app);
    now.push_back(ms_since(start));
  }
  std::ranges::sort(today);
  std::ranges::sort(now);
  figures.status_today = today[RUNS / 2];
  figures.status_now = now[RUNS / 2];

  figures.stall_today = longest_stall(app, archive, last, period, true);
  figures.stall_now = longest_stall(app, archive, last, period, false);
  return figures;
}

}  // namespace

int main(int argc, char** argv) {
  const double seconds = argc > 1 ? std::strtod(argv[1], nullptr) : 2.5;
  const std::chrono::duration<double> period(seconds > 0 ? seconds : 2.5);
  std::random_device seed;
  const fs::path root = fs::temp_directory_path() / ("klangbro-memory-bench-" + std::to_string(seed()));
  const Figures resident = measure(root / "r", Archive::Resident, 256, period);
  const Figures weapons = measure(root / "w", Archive::WeaponsPlayer, 64, period);

  std::printf("median of %d runs (stall: longest window task over %d writes, refresh every %.1f s); page cache warm\n",
              RUNS, WRITES, period.count());
  std::printf("%-44s %12s %12s %12s %12s\n", "", "256M today", "256M now", "64M today", "64M now");
  const auto row = [](const char* what, double a, double b, double c, double d, const char* target) {
    std::printf("%-44s %9.3f ms %9.3f ms %9.3f ms %9.3f ms  %s\n", what, a, b, c, d, target);
  };
  row("GET /containers (listings as JSON)", resident.containers_today, resident.containers_now,
      weapons.containers_today, weapons.containers_now, "(target < 1 ms)");
  row("read of the last container", resident.read_today, resident.read_now, weapons.read_today, weapons.read_now,
      "(target < 1 ms)");
  row("status right after a write", resident.status_today, resident.status_now, weapons.status_today,
      weapons.status_now, "(target < 1 ms)");
  row("window thread's longest stall", resident.stall_today, resident.stall_now, weapons.stall_today, weapons.stall_now,
      "(target < 5 ms)");
  std::error_code ignored;
  fs::remove_all(root, ignored);
  return 0;
}
