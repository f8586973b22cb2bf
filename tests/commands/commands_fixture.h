#pragma once
// A dispatcher with a fake blocking pool, a fake window thread, a fake folder picker and a fake file
// manager, over a temporary game folder. Deferred work runs only when the test drains the queues.
#include <deque>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <system_error>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "commands/dispatcher.h"
#include "support/game_fixture.h"
#include "support/faulty_files.h"

namespace klangbro::test {

class CommandsFixture : public ::testing::Test {
 protected:
  CommandsFixture() { game.write_resident(); }

  // Dispatches and runs the pool and the window queue until both are empty. Nothing when the dispatcher
  // did not know the name.
  std::optional<CommandOutcome> call(std::string_view name, std::string_view args = "{}") {
    std::optional<CommandOutcome> outcome;
    int answers = 0;
    const bool known = dispatcher.dispatch(state, name, args, [&](CommandOutcome answered) {
      EXPECT_FALSE(in_pool) << name << " answered on the blocking pool";
      ++answers;
      outcome = std::move(answered);
    });
    drain();
    EXPECT_LE(answers, 1) << name << " answered more than once";
    if (!known) {
      EXPECT_EQ(answers, 0);
      return std::nullopt;
    }
    EXPECT_EQ(answers, 1) << name << " never answered";
    return outcome;
  }

  nlohmann::json answer_of(std::string_view name, std::string_view args = "{}") {
    const auto outcome = call(name, args);
    if (!outcome || outcome->kind != CommandOutcome::Kind::Answer) {
      ADD_FAILURE() << name << " did not answer: " << (outcome ? outcome->text : "unknown");
      return nullptr;
    }
    return nlohmann::json::parse(outcome->text);
  }

  nlohmann::json failure_of(std::string_view name, std::string_view args = "{}") {
    const auto outcome = call(name, args);
    if (!outcome || outcome->kind != CommandOutcome::Kind::Failure) {
      ADD_FAILURE() << name << " did not fail: " << (outcome ? outcome->text : "unknown");
      return nullptr;
    }
    return nlohmann::json::parse(outcome->text);
  }

  void drain() {
    while (!pool.empty() || !window.empty()) {
      while (!pool.empty()) {
        auto work = std::move(pool.front());
        pool.pop_front();
        in_pool = true;
        work();
        in_pool = false;
      }
      while (!window.empty()) {
        auto task = std::move(window.front());
        window.pop_front();
        task();
      }
    }
  }

  CommandHost host() {
    return CommandHost{
        .run_blocking =
            [this](std::function<void()> work) {
              if (!drop_pool_work) pool.push_back(std::move(work));
            },
        .post_to_window = [this](std::function<void()> task) { window.push_back(std::move(task)); },
        .choose_folder =
            [this](std::optional<std::filesystem::path> start, std::string title, FolderChosen done) {
              EXPECT_FALSE(in_pool) << "the picker runs on the window thread";
              picker_starts.push_back(start);
              picker_titles.push_back(std::move(title));
              done(picked_folder);
            },
        .open_file_manager = [this](const std::filesystem::path& folder) -> platform::SysResult<void> {
          revealed.push_back(folder);
          if (file_manager_missing) return std::unexpected(std::make_error_code(std::errc::no_such_file_or_directory));
          return {};
        },
    };
  }

  GameFixture game;
  // Every file call of the core goes through this double; those made outside the pool, that is on the window
  // thread, are kept apart.
  std::vector<std::string> window_file_calls;
  std::shared_ptr<FaultyFiles> files = std::make_shared<FaultyFiles>([this](std::uint64_t, std::string_view name) {
    if (!in_pool) window_file_calls.emplace_back(name);
    return std::optional<Fault>();
  });
  SharedState state = [this] {
    std::shared_ptr<AppState> app = game.make_app(std::nullopt, files);
    return SharedState{app, std::make_shared<BridgeState>(app)};
  }();
  std::deque<std::function<void()>> pool;
  std::deque<std::function<void()>> window;
  bool in_pool = false;
  bool drop_pool_work = false;
  std::optional<std::filesystem::path> picked_folder;
  std::vector<std::optional<std::filesystem::path>> picker_starts;
  std::vector<std::string> picker_titles;
  std::vector<std::filesystem::path> revealed;
  bool file_manager_missing = false;
  CommandDispatcher dispatcher{host()};
};

}  // namespace klangbro::test
