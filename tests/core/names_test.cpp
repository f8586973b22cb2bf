/*
 * Tests how containers in a game archive get their file names from a fixed table of known
 * containers, and the hash and text helpers this rests on. The naming tests build containers with
 * chosen offsets, stream ids and lengths, then pass them with an archive size to name_containers.
 * A name can come from a full count, a signature id, the footsteps profile or the last place in
 * the archive, and it can spread to adjacent containers along the sorted list. Since the rules
 * interact, most of these tests set the archive size or the gaps so that other rules stay out.
 */
#include "core/scan/names.h"

#include <gtest/gtest.h>

#include <string>

#include "core/base/unicode_text.h"
#include "platform/utf8.h"

namespace klangbro {
namespace {

// Keeps the order of the rows, so the result can be compared with a list of names in a set order.
std::vector<std::string> files_of(const std::vector<const KnownContainer*>& rows) {
  std::vector<std::string> files;
  for (const auto* row : rows) files.emplace_back(row->file);
  return files;
}

// Containers one after another at block boundaries, each `length` bytes long.
std::vector<OpenContainer> adjacent_containers(std::size_t count, std::uint64_t length = 1000,
                                               std::uint64_t first_offset = 0) {
  // One stream per container and ids from 1000 up, so that a container has no signature or
  // footsteps profile until a test gives it one.
  std::vector<OpenContainer> containers(count);
  std::uint64_t offset = first_offset;
  for (std::size_t i = 0; i < count; ++i) {
    containers[i].index = i;
    containers[i].offset = offset;
    containers[i].length = length;
    containers[i].streams = 1;
    containers[i].stream_ids = {static_cast<std::uint32_t>(1000 + i)};
    // Rounds the length up to whole blocks of 512 bytes: 1000 + 511 = 1511, which holds 2 blocks,
    // so the next container starts 1024 bytes on.
    offset += (length + 511) / 512 * 512;
  }
  return containers;
}

// The first byte after the last container. Passed as the archive size, it makes that container
// reach the very end. The list must not be empty.
std::uint64_t end_of_last(const std::vector<OpenContainer>& containers) {
  return containers.back().offset + containers.back().length;
}

// A naming result reduced to values that can be compared and printed, in place of a pointer into
// the table.
struct Named {
  std::string file;  // empty when unnamed
  Certainty certainty;
  bool operator==(const Named&) const = default;
};

// GoogleTest prints values through this operator when a comparison fails. An unnamed container
// shows as "-".
std::ostream& operator<<(std::ostream& out, const Named& named) {
  return out << (named.file.empty() ? "-" : named.file) << "/" << certainty_word(named.certainty);
}

std::vector<Named> named(const std::vector<ContainerName>& names) {
  std::vector<Named> out;
  // The known pointer is null for a container without a name, so it is tested before the file name
  // is read.
  for (const auto& name : names) out.push_back({name.known ? std::string(name.known->file) : "", name.certainty});
  return out;
}

TEST(NamesTableTest, HoldsTheKnownContainersOfEachArchive) {
  // The whole table is the two archives together: 22 + 16 = 38.
  ASSERT_EQ(names_table().size(), 38u);
  EXPECT_EQ(known_list(Archive::WeaponsPlayer).size(), 22u);
  EXPECT_EQ(known_list(Archive::Resident).size(), 16u);
  EXPECT_EQ(names_table().front().file, "ptl_pistol.awc");
  EXPECT_EQ(names_table().back().file, "low_latency.awc");
  EXPECT_EQ(files_of(known_list(Archive::Resident)).front(), "collision.awc");

  const KnownContainer* rifle = lookup_known("spl_prog_ar_player.awc");
  ASSERT_NE(rifle, nullptr);
  EXPECT_EQ(rifle->name_sv, "Gev\xC3\xA4r (prog_ar)");
  EXPECT_EQ(rifle->name_en, "Rifle (prog_ar)");
  EXPECT_EQ(lookup_known("collision.awc")->name_sv,
            "Kultr\xC3\xA4"
            "ffar och kollisioner");
  EXPECT_EQ(lookup_known("doors.awc")->archive, Archive::Resident);
}

TEST(NamesTableTest, LookupIsExactAndCaseSensitive) {
  EXPECT_NE(lookup_known("melee.awc"), nullptr);
  // Each miss differs from "melee.awc" in one way, by case, a missing ending, a leading space or
  // being empty, so the lookup itself does no trimming or folding.
  for (const char* miss : {"MELEE.awc", "melee.AWC", "melee", " melee.awc", ""}) {
    EXPECT_EQ(lookup_known(miss), nullptr) << miss;
  }
}

TEST(NamesTableTest, SortedListsFollowFileNameOrder) {
  EXPECT_EQ(files_of(sorted_known_list(Archive::WeaponsPlayer)), (std::vector<std::string>{"lmg_combat.awc",
                                                                                           "lmg_mg_player.awc",
                                                                                           "mgn_sml_am83_vera.awc",
                                                                                           "mgn_sml_am83_verb.awc",
                                                                                           "mgn_sml_sc__l.awc",
                                                                                           "ptl_50cal.awc",
                                                                                           "ptl_combat.awc",
                                                                                           "ptl_pistol.awc",
                                                                                           "ptl_px4.awc",
                                                                                           "ptl_rubber.awc",
                                                                                           "sht_bullpup.awc",
                                                                                           "sht_pump.awc",
                                                                                           "smg_micro.awc",
                                                                                           "smg_smg.awc",
                                                                                           "snp_heavy.awc",
                                                                                           "snp_rifle.awc",
                                                                                           "spl_grenade_player.awc",
                                                                                           "spl_minigun_player.awc",
                                                                                           "spl_prog_ar_player.awc",
                                                                                           "spl_railgun.awc",
                                                                                           "spl_rpg_player.awc",
                                                                                           "spl_tank_player.awc"}));
  // The naming tests count positions in this list from 0: collision.awc is 2, explosions.awc 5,
  // feet_materials.awc 6, weapons.awc 14 and weather.awc 15. The full stop sorts before letters,
  // which puts collision.awc ahead of collisions.awc.
  EXPECT_EQ(files_of(sorted_known_list(Archive::Resident)),
            (std::vector<std::string>{"ambience.awc", "animals_footsteps.awc", "collision.awc", "collisions.awc",
                                      "doors.awc", "explosions.awc", "feet_materials.awc", "feet_resident.awc",
                                      "frontend.awc", "low_latency.awc", "melee.awc", "movement.awc",
                                      "player_switch.awc", "vehicles.awc", "weapons.awc", "weather.awc"}));
}

TEST(CertaintyTest, WordsAreTheSerialisedForms) {
  EXPECT_EQ(certainty_word(Certainty::Id), "id");
  EXPECT_EQ(certainty_word(Certainty::Order), "order");
  EXPECT_EQ(certainty_word(Certainty::Guess), "guess");
  EXPECT_EQ(certainty_word(Certainty::Unknown), "unknown");
}

TEST(SoundHashTest, IsTheOneAtATimeHashCutToTwentyNineBits) {
  // Expected values worked out separately from the published algorithm.
  EXPECT_EQ(sound_name_hash(""), 0u);
  // The mask keeps the low 29 bits, so 0xCA2E9442 becomes 0x0A2E9442. The expected values below
  // are already under that limit.
  EXPECT_EQ(sound_name_hash("a"), 0xCA2E9442u & 0x1FFFFFFF);
  EXPECT_EQ(sound_name_hash("bullet_impact_gore_1"), 0x1B477838u);
  EXPECT_EQ(sound_name_hash("pistol_impact_01"), 0x09ABCCD8u);
  EXPECT_EQ(sound_name_hash("debris_1"), 0x18830640u);
}

TEST(SoundHashTest, TrimsWhiteSpaceAndLowerCasesFirst) {
  const std::uint32_t plain = sound_name_hash("bullet_impact_gore_1");
  // The variants are wrapped in ASCII spaces, tab and line feed, then in U+00A0 and U+3000, then
  // in U+2003 and U+2028. They must all hash like the plain name.
  for (const char* variant : {"  BULLET_Impact_Gore_1\t\n",
                              "\xC2\xA0"
                              "bullet_impact_gore_1\xE3\x80\x80",
                              "\xE2\x80\x83"
                              "Bullet_impact_gore_1\xE2\x80\xA8"}) {
    EXPECT_EQ(sound_name_hash(variant), plain) << variant;
  }
  // White space inside a name is part of it; only the two ends are trimmed.
  EXPECT_NE(sound_name_hash("bullet impact"), sound_name_hash("bulletimpact"));
  EXPECT_EQ(sound_name_hash("\xC3\x85\xC3\x84\xC3\x96"), 0x051533BFu);  // "ÅÄÖ" hashes as "åäö"
}

TEST(UnicodeTextTest, LowerCasesBeyondAscii) {
  struct Case {
    const char* text;
    const char* lower;
  };
  const Case cases[] = {
      {"ABC xyz 09_", "abc xyz 09_"},
      {"\xC3\x80\xC3\x89\xC3\x8E\xC3\x95\xC3\x9C\xC3\x9D\xC3\x9E",
       "\xC3\xA0\xC3\xA9\xC3\xAE\xC3\xB5\xC3\xBC\xC3\xBD\xC3\xBE"},
      {"\xC3\x97\xC3\x9F", "\xC3\x97\xC3\x9F"},                  // multiplication sign and sharp s stay
      {"\xC5\xB8", "\xC3\xBF"},                                  // Y with diaeresis (Latin Extended-A to Latin-1)
      {"\xC4\x80\xC5\x81\xC5\xBD", "\xC4\x81\xC5\x82\xC5\xBE"},  // A macron, L stroke, Z caron
      {"\xC7\x84\xC7\x85", "\xC7\x86\xC7\x86"},                  // DZ caron, capital and title case
      {"\xC6\x8F\xC8\xA0", "\xC9\x99\xC6\x9E"},                  // schwa, N with long right leg
      {"\xE1\xBA\x9E\xE1\xB8\x80", "\xC3\x9F\xE1\xB8\x81"},      // capital sharp s, A ring below
      {"\xC4\xB0", "i\xCC\x87"},                                 // I with dot above: two code points
      {"\xCE\xA9\xCE\xA3", "\xCF\x89\xCF\x83"},                  // Greek (no final-sigma rule)
      {"\xD0\x96\xD0\x81", "\xD0\xB6\xD1\x91"},                  // Cyrillic
      {"\xF0\x90\x90\x80", "\xF0\x90\x90\xA8"},                  // Deseret, outside the basic plane
      {"A\xFF"
       "B\xC3",
       "a\xFF"
       "b\xC3"},  // bytes that are not UTF-8 are kept
  };
  for (const Case& c : cases) EXPECT_EQ(lower_case_utf8(c.text), c.lower) << c.text;
}

TEST(UnicodeTextTest, TrimsUnicodeWhiteSpaceOnly) {
  // U+2000 goes from the front and U+0085 from the end, while the spaces between the letters stay.
  EXPECT_EQ(platform::trim_unicode_space("\xE2\x80\x80 a b \xC2\x85"), "a b");
  EXPECT_EQ(platform::trim_unicode_space(" \t\r\n"), "");
  EXPECT_EQ(platform::trim_unicode_space("\xE2\x80\x8B"
                                         "a"),
            "\xE2\x80\x8B"
            "a");  // zero-width space is not white space
  // 0xC2 is the lead byte of U+0085 and U+00A0, but without its second byte it is no white space
  // and must stay.
  EXPECT_EQ(platform::trim_unicode_space("a\xC2"), "a\xC2");
}

TEST(NameContainersTest, NoContainersGiveNoNames) {
  // With no containers there is no last one to look at, so the rule for the end of the archive
  // must cope with an empty list.
  for (const Archive archive : ALL_ARCHIVES) EXPECT_TRUE(name_containers(archive, {}, 0).empty());
}

TEST(NameContainersTest, WeaponsPlayerWithEveryKnownContainerIsNamedByOrder) {
  // 22 is the full length of the WEAPONS_PLAYER list, so each container takes the name at its own
  // position in the sorted list.
  auto containers = adjacent_containers(22);
  containers[3].stream_ids = {sound_name_hash("bullet_impact_gore_1")};  // ids do not matter here
  const auto names = name_containers(Archive::WeaponsPlayer, containers, end_of_last(containers));
  const auto sorted = sorted_known_list(Archive::WeaponsPlayer);
  ASSERT_EQ(names.size(), 22u);
  for (std::size_t i = 0; i < names.size(); ++i) {
    EXPECT_EQ(names[i].known, sorted[i]);
    EXPECT_EQ(names[i].certainty, Certainty::Order);
  }
}

TEST(NameContainersTest, ResidentWithSixteenContainersIsNotNamedByOrder) {
  auto containers = adjacent_containers(16);
  for (auto& c : containers) c.offset += 512 * 100;  // none reaches the end of the archive
  // The archive ends 200 blocks after the last container, which keeps the last-container rule out.
  // What is left is the count of 16, equal to the RESIDENT list, and that alone must give no
  // names.
  const auto names = name_containers(Archive::Resident, containers, end_of_last(containers) + 512 * 200);
  for (const auto& name : names) EXPECT_EQ(name.certainty, Certainty::Unknown);
}

TEST(NameContainersTest, LastContainerInTheFinalBlockAnchorsNamesBackwards) {
  const auto containers = adjacent_containers(21);
  // The last container ends at 20 * 1024 + 1000 = 21480 and the archive at 21500. Both lie in the
  // block from 20992 to 21503, so the container counts as reaching the end.
  const auto names = name_containers(Archive::WeaponsPlayer, containers, end_of_last(containers) + 20);
  const auto sorted = sorted_known_list(Archive::WeaponsPlayer);
  ASSERT_EQ(names.size(), 21u);
  for (std::size_t i = 0; i < names.size(); ++i) {
    // The last container takes position 21 and each one before it takes one less, so container 0
    // gets position 1 and position 0 is left over.
    EXPECT_EQ(names[i].known, sorted[i + 1]) << i;
    EXPECT_EQ(names[i].certainty, Certainty::Guess);
  }
  EXPECT_EQ(names.back().known->file, "spl_tank_player.awc");
  EXPECT_EQ(names.front().known->file, "lmg_mg_player.awc");
}

TEST(NameContainersTest, LastRuleNeedsTheLastContainerToReachTheFinalBlock) {
  const auto containers = adjacent_containers(21);
  // 600 bytes are more than one block, so the archive now ends in a later block than its last
  // container and nothing anchors the names.
  const auto names = name_containers(Archive::WeaponsPlayer, containers, end_of_last(containers) + 600);
  for (const auto& name : names) EXPECT_EQ(name.certainty, Certainty::Unknown);
}

TEST(NameContainersTest, SignatureIdNamesAContainerAndNeighboursFollowForward) {
  auto containers = adjacent_containers(5, 1000, 512 * 10);
  // The signature is found among other ids and gives collision.awc, position 2. Container 0 before
  // it then takes position 1, and containers 2 and 3 after it take 3 and 4.
  containers[1].stream_ids = {5, sound_name_hash("bullet_impact_gore_1"), 6};
  // Container 3 takes up the blocks to 9216, and this one now starts at 9728. The gap of one block
  // stops the names from spreading to it.
  containers[4].offset += 512;  // not adjacent to container 3
  // The archive of 1 MiB ends far beyond the containers, so the last-container rule has no say
  // here.
  const auto names = name_containers(Archive::Resident, containers, 1 << 20);
  EXPECT_EQ(named(names), (std::vector<Named>{{"animals_footsteps.awc", Certainty::Guess},
                                              {"collision.awc", Certainty::Id},
                                              {"collisions.awc", Certainty::Guess},
                                              {"doors.awc", Certainty::Guess},
                                              {"", Certainty::Unknown}}));
}

TEST(NameContainersTest, LaterSignatureOfTheSameContainerReplacesTheEarlierOne) {
  auto containers = adjacent_containers(3, 1000, 512 * 10);
  // The id for debris_1 stands first in the container and still wins, so "later" does not mean the
  // place in this list of ids.
  containers[0].stream_ids = {sound_name_hash("debris_1"), sound_name_hash("bullet_impact_gore_1")};
  containers[2].stream_ids = {sound_name_hash("bullet_impact_gore_1")};
  // The gap keeps container 2 from getting a name as the neighbour of container 1, so its own id
  // is all it could be named by.
  containers[2].offset += 512 * 50;
  const auto names = name_containers(Archive::Resident, containers, 1 << 20);
  // collision.awc stays taken by container 0, so container 2 cannot have it.
  EXPECT_EQ(named(names), (std::vector<Named>{{"explosions.awc", Certainty::Id},
                                              {"feet_materials.awc", Certainty::Guess},
                                              {"", Certainty::Unknown}}));
}

TEST(NameContainersTest, SignaturesOfTheOtherArchiveAreIgnored) {
  auto containers = adjacent_containers(2, 1000, 512 * 10);
  containers[0].stream_ids = {sound_name_hash("bullet_impact_gore_1")};
  // The id would give collision.awc in RESIDENT, but that file is not in the WEAPONS_PLAYER list.
  // Two containers in a large archive meet neither the count rule nor the last-container rule.
  const auto names = name_containers(Archive::WeaponsPlayer, containers, 1 << 20);
  EXPECT_EQ(named(names), (std::vector<Named>{{"", Certainty::Unknown}, {"", Certainty::Unknown}}));
}

TEST(NameContainersTest, FootstepsProfileNamesOnlyTheFirstMatch) {
  auto containers = adjacent_containers(3, 1000, 0);
  // Both containers fit the footsteps profile equally well, so only their order can decide which
  // gets the name.
  for (const std::size_t i : {0, 2}) {
    containers[i].streams = 500;
    containers[i].seconds = 100.0;
  }
  // Without the gaps, container 1 would follow feet_materials.awc and be named as its neighbour.
  containers[1].offset += 512 * 10;
  containers[2].offset += 512 * 20;
  const auto names = name_containers(Archive::Resident, containers, 1 << 20);
  EXPECT_EQ(named(names),
            (std::vector<Named>{
                {"feet_materials.awc", Certainty::Guess}, {"", Certainty::Unknown}, {"", Certainty::Unknown}}));
}

TEST(NameContainersTest, FootstepsProfileNeedsManyShortStreams) {
  struct Case {
    std::uint32_t streams;
    double seconds;
    bool named;
  };
  // 400 streams are enough and 399 are not, even with a short time. The limit on seconds lies
  // somewhere from 120 up to below 150.5; these cases do not fix it more closely.
  for (const Case c : {Case{400, 120.0, true}, Case{399, 10.0, false}, Case{500, 150.5, false}}) {
    auto containers = adjacent_containers(1, 1000, 512 * 4);
    containers[0].streams = c.streams;
    containers[0].seconds = c.seconds;
    const auto names = name_containers(Archive::Resident, containers, 1 << 20);
    EXPECT_EQ(names[0].known != nullptr, c.named) << c.streams << " " << c.seconds;
  }
}

TEST(NameContainersTest, NeighbourCandidateThatBreaksTheOrderIsRefused) {
  // weapons.awc (position 14) named by id; the container after it would be weather.awc (15), but a container
  // further on already holds doors.awc (4), so 15 would put the names out of order.
  auto containers = adjacent_containers(3, 1000, 512 * 10);
  containers[0].stream_ids = {sound_name_hash("pistol_impact_01")};
  // The gap leaves container 1 with one neighbour, container 0, so its only candidate is the name
  // after weapons.awc.
  containers[2].offset += 512 * 10;
  // This id gives collision.awc, position 2. Both id names stand although 14 comes before 2; the
  // order is held against the guessed name only.
  containers[2].stream_ids = {sound_name_hash("bullet_impact_gore_1")};
  const auto names = name_containers(Archive::Resident, containers, 1 << 20);
  EXPECT_EQ(
      named(names),
      (std::vector<Named>{{"weapons.awc", Certainty::Id}, {"", Certainty::Unknown}, {"collision.awc", Certainty::Id}}));
}

TEST(NameContainersTest, NextNeighbourAtPositionZeroGivesNoCandidate) {
  // The container before ambience.awc (position 0) cannot be named from it, and being last is not tried.
  auto containers = adjacent_containers(3, 1000, 512 * 10);
  containers[2].stream_ids = {sound_name_hash("debris_1")};  // explosions.awc, position 5
  // The archive ends with the last container, which would point to weather.awc at position 15. The
  // id still decides, and the two names before it count down from 5 to 4 and 3.
  const auto names = name_containers(Archive::Resident, containers, end_of_last(containers));
  EXPECT_EQ(named(names), (std::vector<Named>{{"collisions.awc", Certainty::Guess},
                                              {"doors.awc", Certainty::Guess},
                                              {"explosions.awc", Certainty::Id}}));

  auto first_known = adjacent_containers(2, 1000, 512 * 10);
  // 500 streams in 50 seconds fit the footsteps profile, so this container is named by guess, and
  // the one before it takes position 5 from that guess.
  first_known[1].streams = 500;
  first_known[1].seconds = 50;  // feet_materials.awc, position 6: not position 0
  EXPECT_EQ(named(name_containers(Archive::Resident, first_known, 1 << 20)),
            (std::vector<Named>{{"explosions.awc", Certainty::Guess}, {"feet_materials.awc", Certainty::Guess}}));
}

TEST(NameContainersTest, NeighbourAnchoredAtTheFirstPositionStopsBackwardNaming) {
  // lmg_combat.awc is position 0 of WEAPONS_PLAYER: a container just before it stays unnamed.
  auto containers = adjacent_containers(23);
  const auto names = name_containers(Archive::WeaponsPlayer, containers, end_of_last(containers));
  ASSERT_EQ(names.size(), 23u);
  // Container 22 takes position 21 and container i takes i - 1, so container 1 uses up position 0.
  // Nothing is left for container 0, and the count must stop there and not go below zero.
  EXPECT_EQ(names[0].certainty, Certainty::Unknown);
  EXPECT_EQ(names[1].known->file, "lmg_combat.awc");
  EXPECT_EQ(names[22].known->file, "spl_tank_player.awc");
}

}  // namespace
}  // namespace klangbro
