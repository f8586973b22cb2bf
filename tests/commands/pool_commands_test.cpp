/*
 * Checks commands as the page would call them: a name and a JSON text go in, and an answer or a
 * failure comes out once the fake pool and the fake window thread have run. The fixture's drain()
 * carries the work through both queues, and its flags make outside parts such as the file manager
 * fail. Changed settings are looked up in memory and in the saved file, because a failed save
 * leaves the two different. No state passes between tests, as each has its own game folder,
 * settings and journal. The last test holds a table of commands against the rule about threads.
 */
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "bridge/pairing.h"
#include "commands_fixture.h"
#include "core/writes/replace.h"
#include "core/writes/restore.h"
#include "support/system_files.h"

namespace klangbro::test {
namespace {

using PoolCommands = CommandsFixture;

// Only the index varies, so a test can tell from it which entry it got back and in what order.
Entry patch_entry(std::uint64_t index) {
  Entry entry;
  entry.kind = EntryKind::Patch;
  entry.archive = "RESIDENT.rpf";
  entry.index = index;
  entry.bytes = 100;
  entry.by = Actor::Site;
  return entry;
}

TEST_F(PoolCommands, StatusIsBuiltOnThePoolAndAnsweredOnTheWindowThread) {
  std::optional<CommandOutcome> outcome;
  // Dispatched without call(), which would drain at once and hide that the answer is not there
  // yet.
  dispatcher.dispatch(state, "status", "{}", [&](CommandOutcome o) { outcome = o; });
  EXPECT_FALSE(outcome) << "the window thread does not build the status";
  EXPECT_EQ(pool.size(), 1u);
  drain();
  ASSERT_TRUE(outcome);
  const auto status = nlohmann::json::parse(outcome->text);
  EXPECT_EQ(status["version"], "0.1.0");
  EXPECT_EQ(status["gameFound"], true);
}

TEST_F(PoolCommands, JournalAnswersNewestEntriesUpToTheLimitOrFifty) {
  // The indexes run from 0 to 59, so the newest entry is 59 and there are ten more than the
  // default limit of 50.
  for (std::uint64_t index = 0; index < 60; ++index) ASSERT_TRUE(state.app->journal.append(patch_entry(index)));
  struct Case {
    std::string_view args;
    std::size_t count;
  };
  // A missing limit and null both mean 50, 0 gives an empty list, and 1000 gives the 60 there are.
  for (const Case& c : {Case{"{}", 50}, Case{R"({"limit":null})", 50}, Case{R"({"limit":0})", 0},
                        Case{R"({"limit":3})", 3}, Case{R"({"limit":1000})", 60}}) {
    const auto entries = answer_of("journal", c.args);
    ASSERT_TRUE(entries.is_array()) << c.args;
    EXPECT_EQ(entries.size(), c.count) << c.args;
    // With limit 0 the list is empty, and reading element 0 of an empty const json array is
    // undefined.
    if (!entries.empty()) {
      EXPECT_EQ(entries[0]["index"], 59) << "newest first";
    }
  }
}

TEST_F(PoolCommands, RevealOpensTheFolderThatHoldsAFileAndAFolderItself) {
  const auto missing = game.root.path() / "no" / "such";
  ASSERT_TRUE(answer_of("reveal", nlohmann::json{{"path", game.resident.string()}}.dump()).is_null());
  ASSERT_TRUE(answer_of("reveal", nlohmann::json{{"path", game.sfx.string()}}.dump()).is_null());
  ASSERT_TRUE(answer_of("reveal", nlohmann::json{{"path", missing.string()}}.dump()).is_null());
  // The file leads to the folder around it, the folder to itself, and a path that does not exist
  // is passed on unchanged.
  EXPECT_EQ(revealed, (std::vector<std::filesystem::path>{game.sfx, game.sfx, missing}));
}

TEST_F(PoolCommands, RevealNeverHandsTheFileManagerSomethingThatReadsAsAnOption) {
  ASSERT_TRUE(answer_of("reveal", R"({"path":"--help"})").is_null());
  ASSERT_EQ(revealed.size(), 1u);
  // An absolute path does not begin with a dash, so the name can no longer be taken for an option,
  // while its last part stays as given.
  EXPECT_TRUE(revealed[0].is_absolute()) << revealed[0];
  EXPECT_EQ(revealed[0].filename(), "--help");
}

TEST_F(PoolCommands, RevealThatCannotStartTheFileManagerFailsWithIo) {
  // The fake notes the folder and then returns an error, which the command has to pass on instead
  // of answering null as it does for a success.
  file_manager_missing = true;
  EXPECT_EQ(failure_of("reveal", R"({"path":"/tmp"})")["code"], "IO");
}

TEST_F(PoolCommands, SetLanguageStoresOnlySwedishOrEnglishAndSaves) {
  struct Case {
    std::string_view args;
    std::optional<std::string> stored;
  };
  const Case cases[] = {
      {R"({"language":"sv"})", "sv"},         {R"({"language":"en"})", "en"},
      {R"({"language":"de"})", std::nullopt}, {R"({"language":"SV"})", std::nullopt},
      {R"({"language":null})", std::nullopt}, {R"({})", std::nullopt},
  };
  for (const Case& c : cases) {
    // Set back to English before each case, so an empty result shows that the command cleared the
    // earlier choice and did not just ignore the value it was given.
    state.app->change_settings([](Settings& settings) { settings.language = "en"; });
    ASSERT_TRUE(answer_of("set_language", c.args).is_null()) << c.args;
    EXPECT_EQ(state.app->settings_copy().language, c.stored) << c.args;
    EXPECT_EQ(load_settings(test::system_files(), state.app->settings_path).language, c.stored) << "saved: " << c.args;
  }
}

TEST_F(PoolCommands, SetLanguageThatCannotSaveFailsWithIoAndKeepsTheChoiceInMemory) {
  write_file(state.app->data_dir, "a file where the data folder should be");
  EXPECT_EQ(failure_of("set_language", R"({"language":"sv"})")["code"], "IO");
  // The new choice is not undone when the save fails, so it holds for as long as the program runs.
  EXPECT_EQ(state.app->settings_copy().language, "sv");
}

TEST_F(PoolCommands, UseFoundFolderClearsTheChosenFolder) {
  // A folder is chosen first so that there is something to clear.
  state.app->change_settings([&](Settings& settings) { settings.game_folder = game.game.string(); });
  ASSERT_TRUE(answer_of("use_found_folder").is_null());
  EXPECT_EQ(state.app->settings_copy().game_folder, std::nullopt);
  EXPECT_EQ(load_settings(test::system_files(), state.app->settings_path).game_folder, std::nullopt);
}

TEST_F(PoolCommands, NewCodeIsTheCodeThatPairingThenShows) {
  const auto before = answer_of("pairing");
  const auto code = answer_of("new_code");
  ASSERT_TRUE(code.is_string());
  EXPECT_EQ(code.get<std::string>().size(), CODE_LENGTH);
  const auto after = answer_of("pairing");
  // Asking for the pairing must not make a code of its own: it shows the one new_code answered,
  // and that one differs from the code shown before.
  EXPECT_EQ(after["code"], code);
  EXPECT_NE(after["code"], before["code"]);
  EXPECT_EQ(after["port"], 0);
  EXPECT_EQ(after["pairedSites"], 0);
}

TEST_F(PoolCommands, ForgetPairingsEmptiesTheTokensAndKeepsTheCode) {
  state.app->change_settings([](Settings& settings) {
    // The settings hold digests, not the tokens themselves; the two texts only have to differ so
    // that two pairings are counted.
    settings.tokens = {token_digest("first"), token_digest("second")};
  });
  const auto before = answer_of("pairing");
  EXPECT_EQ(before["pairedSites"], 2);
  // Compared as text, so an extra key in the answer would fail too.
  EXPECT_EQ(answer_of("forget_pairings").dump(), R"({"forgotten":2})");
  const auto after = answer_of("pairing");
  EXPECT_EQ(after["pairedSites"], 0);
  EXPECT_EQ(after["code"], before["code"]);
  EXPECT_TRUE(load_settings(test::system_files(), state.app->settings_path).tokens.empty());
}

// The window lists the kept sounds and puts one back; its write is journalled as the program's own.
TEST_F(PoolCommands, SoundsListsTheKeptSoundsAndPutBackWritesThemAsTheProgram) {
  ASSERT_TRUE(replace_container(*state.app, Archive::Resident, 1, awc_of_length(1500, 5)));
  // The restore puts the game's container back into the slot but leaves the kept sound in the
  // store, which is why its state is takenOut and put_back has something to write.
  ASSERT_TRUE(restore_archive(*state.app, Archive::Resident, Actor::App));
  const auto listed = answer_of("sounds");
  ASSERT_EQ(listed["archives"][1]["sounds"].size(), 1u);
  EXPECT_EQ(listed["archives"][1]["sounds"][0]["state"], "takenOut");

  const auto put_back = answer_of("put_back", R"({"archive":"RESIDENT.rpf","streamIds":[77]})");
  ASSERT_EQ(put_back["sounds"].size(), 1u);
  EXPECT_EQ(put_back["sounds"][0]["outcome"], "putBack");
  EXPECT_EQ(state.app->journal.read(1).at(0).by, Actor::App);
  EXPECT_EQ(answer_of("sounds")["archives"][1]["sounds"][0]["state"], "inPlace");
  EXPECT_EQ(failure_of("put_back", R"({"archive":"resident","streamIds":[1]})")["code"], "NO_SUCH_SOUND");
  EXPECT_EQ(failure_of("put_back", R"({"archive":"foo"})")["code"], "BAD_ARCHIVE");
}

// The window thread only decodes the call and delivers the answer: nothing is answered, and nothing but one piece
// of work for the pool is left behind, until the pool has run; and no file call is made outside the pool.
TEST_F(PoolCommands, EveryCommandLeavesItsWorkToThePool) {
  const std::pair<std::string_view, std::string_view> calls[] = {
      {"status", "{}"},
      {"listings", "{}"},
      {"journal", R"({"limit":3})"},
      {"restore", R"({"archive":"resident"})"},
      {"reveal", R"({"path":"/"})"},
      {"set_language", R"({"language":"sv"})"},
      {"choose_game_folder", "{}"},
      {"use_found_folder", "{}"},
      {"pairing", "{}"},
      {"new_code", "{}"},
      {"forget_pairings", "{}"},
      {"sounds", "{}"},
      {"put_back", R"({"archive":"resident"})"},
  };
  // With a valid pick choose_game_folder goes on to check and store the folder, which is work with
  // files; a cancelled picker changes nothing and would leave that untested.
  picked_folder = game.game;
  for (const auto& [name, args] : calls) {
    // Emptied for each case, so a file call is counted against the command that made it.
    window_file_calls.clear();
    std::optional<CommandOutcome> outcome;
    ASSERT_TRUE(dispatcher.dispatch(state, name, args, [&](CommandOutcome o) { outcome = o; })) << name;
    EXPECT_FALSE(outcome) << name << " answered on the window thread";
    EXPECT_EQ(pool.size(), 1u) << name;
    EXPECT_TRUE(window.empty()) << name;
    drain();
    // Any kind of outcome will do. Restore has no earlier write to go back to here and ends in a
    // failure, which is still an answer.
    EXPECT_TRUE(outcome) << name << " never answered";
    // Read after drain(), so it covers the tasks run from the window queue as well as the dispatch
    // itself.
    EXPECT_EQ(window_file_calls, std::vector<std::string>{}) << name << " touched files on the window thread";
  }
}

}  // namespace
}  // namespace klangbro::test
