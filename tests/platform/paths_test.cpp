// Every file operation with the paths players have: any Unicode character, and games installed deep enough
// that the full path is longer than Windows' old 260-character limit.
#include <gtest/gtest.h>

#include "platform/files.h"
#include "platform/scratch_folder.h"
#include "platform/system.h"

namespace klangbro::platform {
namespace {

using test::bytes_of;

// Runs every file operation below folder and checks what it left.
void exercise_file_operations(const path& folder) {
  ASSERT_TRUE(platform::create_directories(folder).has_value());
  const path archive = folder / "RESIDENT.rpf";
  ASSERT_TRUE(write_whole_file(archive, "0123456789", true).has_value());
  ASSERT_TRUE(append_to_file(archive, "ab").has_value());
  EXPECT_EQ(read_whole_file(archive).value(), "0123456789ab");
  EXPECT_TRUE(platform::is_regular_file(archive));
  EXPECT_EQ(file_stamp(archive).value().size, 12u);

  auto file = File::open_read_write(archive);
  ASSERT_TRUE(file.has_value());
  ASSERT_TRUE(file->write_at(2, bytes_of("XY")).has_value());
  ASSERT_TRUE(file->sync().has_value());
  file = File();

  ASSERT_TRUE(copy_file_new_flushed(archive, folder / "RESIDENT.rpf.klangbro-original").has_value());
  ASSERT_TRUE(copy_file_replace(archive, folder / "backup.rpf").has_value());
  ASSERT_TRUE(write_whole_file(folder / "originals.json", "{}", true).has_value());
  ASSERT_TRUE(move_replace(folder / "backup.rpf", folder / "moved.rpf").has_value());
  EXPECT_EQ(sha256_file_hex(folder / "moved.rpf").value(), sha256_hex(read_whole_file(archive).value()));

  const auto entries = list_directory(folder).value();
  ASSERT_EQ(entries.size(), 4u);
  EXPECT_EQ(entries[0].full_path, folder / "RESIDENT.rpf");
  EXPECT_EQ(entries[3].full_path, folder / "originals.json");
  EXPECT_EQ(read_whole_file(folder / "RESIDENT.rpf.klangbro-original").value(), "01XY456789ab");
  ASSERT_TRUE(remove_file(folder / "moved.rpf").has_value());
  EXPECT_FALSE(platform::exists(folder / "moved.rpf"));
}

TEST(Paths, EveryFileOperationTakesUnicodeNames) {
  test::ScratchFolder scratch;
  const path folder =
      scratch.path() / path_from_text("Sp\xC3\xA9l \xE2\x9C\x93 \xF0\x9F\x8E\xB5 \xD0\x98\xD0\xB3\xD1\x80\xD0\xB0");
  exercise_file_operations(folder / path_from_text("Grand Theft Auto V \xC3\xA9"));
  EXPECT_EQ(path_text(folder.filename()), "Sp\xC3\xA9l \xE2\x9C\x93 \xF0\x9F\x8E\xB5 \xD0\x98\xD0\xB3\xD1\x80\xD0\xB0");
}

TEST(Paths, EveryFileOperationReachesPastTheOldWindowsPathLimit) {
  test::ScratchFolder scratch;
  path folder = scratch.path();
  for (int level = 0; level < 8; ++level) folder /= "a folder name that takes forty characters";
  ASSERT_GT(path_text(folder).size(), 300u);
  exercise_file_operations(folder / "x64" / "audio" / "sfx");
}

}  // namespace
}  // namespace klangbro::platform
