/*
 * Checks the two spellings each archive has on the way out, file name and JSON name, and which
 * spellings parse_archive takes back in.
 */
#include "core/base/archive.h"

#include <gtest/gtest.h>

namespace klangbro {
namespace {

TEST(Archive, NamesInFileAndJsonForm) {
  EXPECT_EQ(ALL_ARCHIVES[0], Archive::WeaponsPlayer);
  EXPECT_EQ(archive_file_name(Archive::WeaponsPlayer), "WEAPONS_PLAYER.rpf");
  EXPECT_EQ(archive_file_name(Archive::Resident), "RESIDENT.rpf");
  EXPECT_EQ(archive_json_name(Archive::WeaponsPlayer), "weaponsPlayer");
  EXPECT_EQ(archive_json_name(Archive::Resident), "resident");
}

// Case is ignored, surrounding blanks are trimmed, including the no-break space (C2 A0), and at
// most one .rpf ending is dropped. The JSON name weaponsPlayer is refused because it lacks the
// underscore, and an accented E does not count as E.
TEST(Archive, ParsesNamesFromOutside) {
  const std::pair<std::string_view, std::optional<Archive>> cases[] = {
      {"WEAPONS_PLAYER.rpf", Archive::WeaponsPlayer},
      {"weapons_player", Archive::WeaponsPlayer},
      {" Resident.RPF ", Archive::Resident},
      {"\xC2\xA0resident\t", Archive::Resident},
      {"resident.rpf.rpf", std::nullopt},
      {"weaponsPlayer", std::nullopt},
      {"  foo ", std::nullopt},
      {"", std::nullopt},
      {".rpf", std::nullopt},
      {"R\xC3\x89SIDENT", std::nullopt},
  };
  for (const auto& [text, expected] : cases) EXPECT_EQ(parse_archive(text), expected) << text;
}

}  // namespace
}  // namespace klangbro
