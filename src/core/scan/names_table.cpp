// The containers the program knows by name in each archive.
#include <algorithm>
#include <array>

#include "core/scan/names.h"
#include "platform/ascii_case.h"

namespace klangbro {

namespace {

using enum Archive;

// Table order matters for the listing of unreachable names.
constexpr std::array<KnownContainer, 38> NAMES_TABLE{{
    {"ptl_pistol.awc", "Pistol", "Pistol", WeaponsPlayer},
    {"ptl_combat.awc", "Combat Pistol", "Combat Pistol", WeaponsPlayer},
    {"ptl_50cal.awc", "Pistol .50", "Pistol .50", WeaponsPlayer},
    {"ptl_px4.awc", "Pistol (px4)", "Pistol (px4)", WeaponsPlayer},
    {"ptl_rubber.awc", "Pistol (rubber)", "Pistol (rubber)", WeaponsPlayer},
    {"smg_smg.awc", "SMG", "SMG", WeaponsPlayer},
    {"smg_micro.awc", "Micro SMG", "Micro SMG", WeaponsPlayer},
    {"spl_prog_ar_player.awc", "Gevär (prog_ar)", "Rifle (prog_ar)", WeaponsPlayer},
    {"mgn_sml_am83_vera.awc", "Automatvapen (am83)", "Automatic (am83)", WeaponsPlayer},
    {"mgn_sml_am83_verb.awc", "Automatvapen (am83, eko)", "Automatic (am83, echo)", WeaponsPlayer},
    {"mgn_sml_sc__l.awc", "Automatvapen (sc)", "Automatic (sc)", WeaponsPlayer},
    {"sht_pump.awc", "Pump Shotgun", "Pump Shotgun", WeaponsPlayer},
    {"sht_bullpup.awc", "Bullpup Shotgun", "Bullpup Shotgun", WeaponsPlayer},
    {"snp_rifle.awc", "Sniper Rifle", "Sniper Rifle", WeaponsPlayer},
    {"snp_heavy.awc", "Heavy Sniper", "Heavy Sniper", WeaponsPlayer},
    {"lmg_mg_player.awc", "MG", "MG", WeaponsPlayer},
    {"lmg_combat.awc", "Combat MG", "Combat MG", WeaponsPlayer},
    {"spl_minigun_player.awc", "Minigun", "Minigun", WeaponsPlayer},
    {"spl_rpg_player.awc", "RPG", "RPG", WeaponsPlayer},
    {"spl_grenade_player.awc", "Granatkastare", "Grenade launcher", WeaponsPlayer},
    {"spl_railgun.awc", "Railgun", "Railgun", WeaponsPlayer},
    {"spl_tank_player.awc", "Stridsvagnens kanon", "Tank cannon", WeaponsPlayer},
    {"collision.awc", "Kulträffar och kollisioner", "Bullet hits and collisions", Resident},
    {"weapons.awc", "Vapen, gemensamma ljud", "Weapons, shared sounds", Resident},
    {"feet_materials.awc", "Fotsteg på olika underlag", "Footsteps on surfaces", Resident},
    {"feet_resident.awc", "Fotsteg", "Footsteps", Resident},
    {"animals_footsteps.awc", "Djurens fotsteg", "Animal footsteps", Resident},
    {"explosions.awc", "Explosioner", "Explosions", Resident},
    {"melee.awc", "Närstrid", "Melee", Resident},
    {"vehicles.awc", "Fordon", "Vehicles", Resident},
    {"collisions.awc", "Kollisioner", "Collisions", Resident},
    {"movement.awc", "Rörelser", "Movement", Resident},
    {"ambience.awc", "Miljöljud", "Ambience", Resident},
    {"weather.awc", "Väder", "Weather", Resident},
    {"doors.awc", "Dörrar", "Doors", Resident},
    {"frontend.awc", "Menyer", "Menus", Resident},
    {"player_switch.awc", "Byte av karaktär", "Character switch", Resident},
    {"low_latency.awc", "Snabba ljud", "Quick sounds", Resident},
}};

// Byte order with only A to Z folded; a prefix sorts before the longer name.
bool file_name_less(std::string_view left, std::string_view right) {
  return std::lexicographical_compare(left.begin(), left.end(), right.begin(), right.end(), [](char a, char b) {
    return platform::fold_ascii_case(static_cast<unsigned char>(a)) <
           platform::fold_ascii_case(static_cast<unsigned char>(b));
  });
}

}  // namespace

std::string_view certainty_word(Certainty certainty) {
  switch (certainty) {
    case Certainty::Id: return "id";
    case Certainty::Order: return "order";
    case Certainty::Guess: return "guess";
    case Certainty::Unknown: break;
  }
  return "unknown";
}

std::span<const KnownContainer> names_table() { return NAMES_TABLE; }

const KnownContainer* lookup_known(std::string_view file) {
  const auto found = std::ranges::find(NAMES_TABLE, file, &KnownContainer::file);
  return found == NAMES_TABLE.end() ? nullptr : &*found;
}

std::vector<const KnownContainer*> known_list(Archive archive) {
  std::vector<const KnownContainer*> rows;
  for (const KnownContainer& row : NAMES_TABLE) {
    if (row.archive == archive) rows.push_back(&row);
  }
  return rows;
}

std::vector<const KnownContainer*> sorted_known_list(Archive archive) {
  auto rows = known_list(archive);
  std::ranges::stable_sort(rows, file_name_less, &KnownContainer::file);
  return rows;
}

}  // namespace klangbro
