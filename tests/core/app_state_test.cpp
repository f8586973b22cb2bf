/*
 * Pins down when AppState touches the disk: construction only forms paths, change_settings alters
 * memory, and save_settings writes the file along with the folders it needs. Each test builds its
 * state through make_state under its own scratch folder, so a check for a missing file cannot meet
 * leftovers. Settings are compared through settings_copy, and after a save also with what
 * load_settings reads back.
 */
#include "core/state/app_state.h"

#include <gtest/gtest.h>

#include "support/error_words.h"

#include "platform/scratch_folder.h"
#include "support/system_files.h"

namespace klangbro {
namespace {

namespace fs = std::filesystem;

// Nothing is created under root here, so a test that needs something in the way must put it there
// itself.
AppState make_state(const fs::path& root, Settings settings = {}) {
  return AppState("1.2.3", AppPaths{root / "roaming" / "id", root / "local" / "id"}, std::move(settings),
                  GameSearchSources{}, test::new_system_files());
}

TEST(AppState, FormsItsPathsAndCreatesNothing) {
  test::ScratchFolder folder;
  const AppState app = make_state(folder.path());
  EXPECT_EQ(app.version, "1.2.3");
  EXPECT_EQ(app.data_dir, folder / "roaming" / "id");
  EXPECT_EQ(app.settings_path, folder / "roaming" / "id" / "settings.json");
  EXPECT_EQ(app.backups_folder, folder / "local" / "id" / "backups");
  EXPECT_EQ(app.journal.file(), folder / "roaming" / "id" / "log.jsonl");
  // Checking the two parents is enough, since nothing can exist below a missing folder.
  EXPECT_FALSE(fs::exists(folder / "roaming"));
  EXPECT_FALSE(fs::exists(folder / "local"));
}

TEST(AppState, ChangesStayInMemoryUntilSaved) {
  test::ScratchFolder folder;
  Settings initial;
  initial.language = "sv";
  AppState app = make_state(folder.path(), initial);
  EXPECT_EQ(app.settings_copy(), initial);

  app.change_settings([](Settings& settings) { settings.port = 5000; });
  EXPECT_EQ(app.settings_copy().port, 5000);
  EXPECT_EQ(app.settings_copy().language, "sv");
  EXPECT_FALSE(fs::exists(app.settings_path));

  ASSERT_TRUE(app.save_settings().has_value());
  EXPECT_EQ(load_settings(test::system_files(), app.settings_path), app.settings_copy());
}

TEST(AppState, SaveRecreatesADeletedDataFolder) {
  test::ScratchFolder folder;
  AppState app = make_state(folder.path());
  ASSERT_TRUE(app.save_settings().has_value());
  // Removes the folder the first save made, so the second save has to create it again.
  fs::remove_all(app.data_dir);
  ASSERT_TRUE(app.save_settings().has_value());
  EXPECT_TRUE(fs::exists(app.settings_path));
}

TEST(AppState, FailedSaveIsAnIoErrorAndKeepsTheChangeInMemory) {
  test::ScratchFolder folder;
  // A plain file takes the name of the data folder's parent, so roaming/id cannot be created.
  test::put_file(folder / "roaming", "a file where the folder should be");
  AppState app = make_state(folder.path());
  app.change_settings([](Settings& settings) { settings.language = "en"; });
  const auto saved = app.save_settings();
  ASSERT_FALSE(saved.has_value());
  EXPECT_EQ(saved.error().code, "IO");
  EXPECT_EQ(app.settings_copy().language, "en");
}

}  // namespace
}  // namespace klangbro
