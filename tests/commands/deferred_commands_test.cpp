/*
 * Drives commands through the dispatcher and checks when they answer, what they answer and what
 * they leave on disk. A call puts its work on the fake pool, the answer is delivered on the window
 * side, and the fixture's drain() runs both queues until they are empty. The restore tests first
 * write with replace_container, because that write leaves the copy a restore needs. For the folder
 * choice picked_folder has to be set before the call, since the fake picker answers at once with
 * whatever it holds.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

#include "commands/deferred_task.h"
#include "commands_fixture.h"
#include "core/writes/replace.h"
#include "support/system_files.h"

namespace klangbro::test {
namespace {

using DeferredCommands = CommandsFixture;

TEST_F(DeferredCommands, ListingsRunOnThePoolAndAnswerOnTheWindowThread) {
  // Dispatched by hand, because call() would drain the queues before the state in between could be
  // checked.
  std::optional<CommandOutcome> outcome;
  ASSERT_TRUE(dispatcher.dispatch(state, "listings", "{}", [&](CommandOutcome o) { outcome = o; }));
  EXPECT_FALSE(outcome) << "nothing is answered before the pool has run";
  EXPECT_EQ(pool.size(), 1u);
  drain();
  ASSERT_TRUE(outcome);
  ASSERT_EQ(outcome->kind, CommandOutcome::Kind::Answer) << outcome->text;
  const auto all = nlohmann::json::parse(outcome->text);
  ASSERT_EQ(all.size(), 2u);
  EXPECT_EQ(all[1]["containers"].size(), 3u);
}

TEST_F(DeferredCommands, RestoreReadsArchiveNamesAsTheFileNamesInAnyCase) {
  ASSERT_TRUE(replace_container(*state.app, Archive::Resident, 1, awc_of_length(100, 5)));
  const auto report = answer_of("restore", R"({"archive":"resident.RPF"})");
  EXPECT_EQ(report["archive"], "RESIDENT.rpf");
  EXPECT_EQ(report["verified"], true);
  EXPECT_EQ(read_file(game.resident), read_file(game.resident_copy()));
  // read(1) gives only the newest entry, so this is the restore and not the write before it.
  EXPECT_EQ(state.app->journal.read(1).at(0).by, Actor::App);
}

TEST_F(DeferredCommands, RestoreOfAnUnknownArchiveFailsWithBadArchiveNamingTheTextAsReceived) {
  const auto failure = failure_of("restore", R"({"archive":"weaponsPlayer"})");
  EXPECT_EQ(failure["code"], "BAD_ARCHIVE");
  EXPECT_TRUE(failure["message"].get<std::string>().starts_with("weaponsPlayer")) << failure;
}

TEST_F(DeferredCommands, RestoreIsForcedOverAReplacedArchiveOnlyWhenAsked) {
  ASSERT_TRUE(replace_container(*state.app, Archive::Resident, 1, awc_of_length(100, 5)));
  // The archive becomes the kept copy with one block more, so it is no longer the file the program
  // left there.
  write_file(game.resident, read_file(game.resident_copy()) + std::string(test::BLOCK, 'u'));
  // A missing force counts as false. Both refusals leave the file as it is, so the forced call
  // still meets the replaced archive.
  EXPECT_EQ(failure_of("restore", R"({"archive":"resident"})")["code"], "ARCHIVE_REPLACED");
  EXPECT_EQ(failure_of("restore", R"({"archive":"resident","force":false})")["code"], "ARCHIVE_REPLACED");
  const auto report = answer_of("restore", R"({"archive":"resident","force":true})");
  EXPECT_EQ(report["verified"], true);
  EXPECT_EQ(read_file(game.resident), read_file(game.resident_copy()));
}

TEST_F(DeferredCommands, RestoreFailureReachesThePageAsTheFailureObject) {
  // No container was written first, so there is no copy to restore from.
  EXPECT_EQ(failure_of("restore", R"({"archive":"RESIDENT"})")["code"], "NO_ORIGINAL");
}

TEST_F(DeferredCommands, ChooseGameFolderCancelledAnswersNullAndChangesNothing) {
  picked_folder = std::nullopt;
  EXPECT_TRUE(answer_of("choose_game_folder").is_null());
  ASSERT_EQ(picker_starts.size(), 1u);
  EXPECT_EQ(picker_starts[0], game.game) << "the picker opens in the folder the search finds";
  EXPECT_EQ(state.app->settings_copy().game_folder, std::nullopt);
}

TEST_F(DeferredCommands, ChooseGameFolderTitlesThePickerInThePagesLanguage) {
  picked_folder = std::nullopt;
  EXPECT_TRUE(answer_of("choose_game_folder", R"({"title":"Välj mappen med GTA V"})").is_null());
  EXPECT_TRUE(answer_of("choose_game_folder").is_null());
  EXPECT_EQ(picker_titles, (std::vector<std::string>{"Välj mappen med GTA V", "Choose the GTA V folder"}));
  // A title of the wrong type gives a Refusal, not a Failure, so failure_of would reject it;
  // call() hands over the outcome itself.
  EXPECT_EQ(call("choose_game_folder", R"({"title":5})")->kind, CommandOutcome::Kind::Refusal);
}

// After a pick of the sfx folder the page offers the game folder above: the picker opens there. Anything else
// it is given (a file, a missing or relative folder) leaves the picker where the search would open it.
TEST_F(DeferredCommands, ChooseGameFolderOpensThePickerWhereThePageAsksOnlyInAnExistingFolder) {
  picked_folder = std::nullopt;
  const std::filesystem::path other = game.root.path() / "elsewhere";
  std::filesystem::create_directories(other);
  const std::vector<std::pair<std::string, std::filesystem::path>> cases = {
      {other.string(), other},
      {(other / "missing").string(), game.game},
      {game.resident.string(), game.game},
      {"relative/folder", game.game},
      {"", game.game},
  };
  for (const auto& [asked, opened] : cases) {
    // picker_starts grows with each call, so it is emptied to let the size check expect one entry
    // per case.
    picker_starts.clear();
    EXPECT_TRUE(answer_of("choose_game_folder", nlohmann::json{{"start", asked}}.dump()).is_null()) << asked;
    ASSERT_EQ(picker_starts.size(), 1u) << asked;
    EXPECT_EQ(picker_starts[0], opened) << asked;
  }
  EXPECT_EQ(call("choose_game_folder", R"({"start":5})")->kind, CommandOutcome::Kind::Refusal);
}

TEST_F(DeferredCommands, ChooseGameFolderStoresAPickedGameFolderAndAnswersItsPath) {
  picked_folder = game.game;
  EXPECT_EQ(answer_of("choose_game_folder"), game.game.string());
  // Checked in memory and then from the saved file, as the choice has to be there for the next
  // start too.
  EXPECT_EQ(state.app->settings_copy().game_folder, game.game.string());
  EXPECT_EQ(load_settings(test::system_files(), state.app->settings_path).game_folder, game.game.string());
}

TEST_F(DeferredCommands, ChooseGameFolderRefusesAFolderWithoutTheArchives) {
  // This folder exists, so it is refused for what it lacks and not for being missing.
  picked_folder = game.root.path();
  EXPECT_EQ(failure_of("choose_game_folder")["code"], "NOT_GAME_FOLDER");
  EXPECT_EQ(state.app->settings_copy().game_folder, std::nullopt);
}

TEST_F(DeferredCommands, WorkThePoolNeverRunsStillAnswersWithIo) {
  // The pool now throws the work away without running it. The answer still has to come exactly
  // once, which call() checks, or the page would be left waiting.
  drop_pool_work = true;
  for (std::string_view command : {"listings", "choose_game_folder"}) {
    EXPECT_EQ(failure_of(command)["code"], "IO") << command;
  }
  EXPECT_EQ(failure_of("restore", R"({"archive":"resident"})")["code"], "IO");
}

TEST(DeferredWork, WorkThatThrowsFailsWithIoAndItsDescription) {
  // The return type is spelled out because a lambda that only throws would be deduced to return
  // void.
  const CommandOutcome outcome = run_guarded([]() -> CommandOutcome { throw std::runtime_error("disk on fire"); });
  EXPECT_EQ(outcome.kind, CommandOutcome::Kind::Failure);
  const auto failure = nlohmann::json::parse(outcome.text);
  EXPECT_EQ(failure["code"], "IO");
  EXPECT_NE(failure["message"].get<std::string>().find("disk on fire"), std::string::npos);
}

}  // namespace
}  // namespace klangbro::test
