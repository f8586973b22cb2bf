/*
 * Drives the journal through real files in a temporary folder: entries are appended and the file
 * compared byte for byte, or raw text is planted and read back. Each test makes a folder of its
 * own, so no state passes between them and their order is free. The appending half pins the exact
 * JSON text, the filled-in time and the repair of a cut last line; the reading half pins which
 * lines are dropped, the order and the limit. The last test lets two threads append through one
 * journal.
 */
#include "core/records/journal.h"

#include <gtest/gtest.h>

#include "support/error_words.h"

#include <thread>

#include "support/game_fixture.h"
#include "core/base/time_format.h"
#include "platform/system.h"
#include "support/system_files.h"
#include "support/journal_times.h"

namespace klangbro {
namespace {

using test::read_file;
using test::TempFolder;
using test::write_file;

// Fills every field the tests compare, with a fixed time, so that the written bytes are
// predictable and an entry read back can be compared whole.
Entry patch_entry() {
  Entry entry;
  entry.time = "2025-03-01T09:05:07Z";
  entry.kind = EntryKind::Patch;
  entry.archive = "RESIDENT.rpf";
  entry.index = 3;
  entry.file = "ljud \"x\".awc";
  entry.bytes = 4096;
  // The literal is split before "by" because a hex escape takes in all hex digits that follow:
  // `\x85b` would be read as one escape too large for a char.
  entry.backup =
      "C:\\Spel\\\xC3\x85"
      "by\t\x01";  // Å as itself, tab and U+0001 escaped
  entry.by = Actor::Site;
  return entry;
}

using test::times_of;

TEST(Journal, WritesOneCompactLineWithOnlyTheNeededEscapes) {
  TempFolder folder;
  Journal journal(test::system_files(), folder.path() / "log.jsonl");
  ASSERT_TRUE(journal.append(patch_entry()));
  EXPECT_EQ(read_file(journal.file()),
            "{\"time\":\"2025-03-01T09:05:07Z\",\"kind\":\"patch\",\"archive\":\"RESIDENT.rpf\",\"index\":3,"
            "\"file\":\"ljud \\\"x\\\".awc\",\"bytes\":4096,\"backup\":\"C:\\\\Spel\\\\\xC3\x85"
            "by\\t\\u0001\","
            "\"by\":\"site\"}\n");
}

TEST(Journal, AppendCreatesFoldersFillsTheTimeAndLeavesOutAbsentKeys) {
  TempFolder folder;
  Journal journal(test::system_files(), folder.path() / "a" / "b" / "log.jsonl");
  EXPECT_TRUE(journal.read(50).empty());

  Entry entry;
  entry.kind = EntryKind::Restore;
  entry.archive = "WEAPONS_PLAYER.rpf";
  entry.by = Actor::App;
  // The append is bracketed by two clock readings. Times in this one UTC form sort as text in time
  // order, so string comparison is enough, and equality is allowed because all three can fall in
  // the same second.
  const std::string before = rfc3339_utc(platform::unix_seconds_now());
  auto stored = journal.append(entry);
  const std::string after = rfc3339_utc(platform::unix_seconds_now());
  ASSERT_TRUE(stored);
  EXPECT_GE(stored->time, before);
  EXPECT_LE(stored->time, after);
  EXPECT_EQ(
      read_file(journal.file()),
      "{\"time\":\"" + stored->time + "\",\"kind\":\"restore\",\"archive\":\"WEAPONS_PLAYER.rpf\",\"by\":\"app\"}\n");
  const auto entries = journal.read(50);
  ASSERT_EQ(entries.size(), 1u);
  // Compared with the returned entry, not the one passed in, whose time is still empty.
  EXPECT_EQ(entries[0], *stored);
}

// A plain file stands where the parent folder is needed, so making the folder fails without any
// change of permissions.
TEST(Journal, AppendReportsAFolderThatCannotBeMade) {
  TempFolder folder;
  write_file(folder.path() / "blocked", "a file where the folder should be");
  Journal journal(test::system_files(), folder.path() / "blocked" / "log.jsonl");
  auto stored = journal.append(patch_entry());
  ASSERT_FALSE(stored);
  EXPECT_EQ(stored.error().code, "IO");
}

TEST(Journal, ReadsBackWhatItWrote) {
  TempFolder folder;
  Journal journal(test::system_files(), folder.path() / "log.jsonl");
  ASSERT_TRUE(journal.append(patch_entry()));
  const auto entries = journal.read(1);
  ASSERT_EQ(entries.size(), 1u);
  EXPECT_EQ(entries[0], patch_entry());
}

TEST(Journal, AnAppendAfterALineCutShortStartsOnALineOfItsOwn) {
  TempFolder folder;
  const std::string sound = R"({"time":"2025-01-01T00:00:01Z","kind":"patch","archive":"A","by":"site"})";
  // Glued to either tail, the new entry would make one unreadable line and be lost. On its own
  // line it is kept: the cut tail gives 2 entries, the sound one 3.
  for (const std::string& tail : {std::string(R"({"time":"2025-01-01T00:0)"), sound}) {
    SCOPED_TRACE(tail);
    write_file(folder.path() / "log.jsonl", sound + "\n" + tail);  // the last line has no line feed
    Journal journal(test::system_files(), folder.path() / "log.jsonl");
    ASSERT_TRUE(journal.append(patch_entry()));
    const auto entries = journal.read(50);
    ASSERT_EQ(entries.size(), tail == sound ? 3u : 2u);
    EXPECT_EQ(entries[0], patch_entry());
  }
}

struct LineCase {
  const char* what;
  std::string line;
  // True when reading a file of just this line gives one entry, false when it gives none.
  bool kept;
};

TEST(Journal, SkipsEveryLineThatIsNotASoundEntry) {
  // Has no braces, so that a case can add keys after it or leave the object open.
  const std::string base = R"("time":"t","kind":"patch","archive":"RESIDENT.rpf","by":"site")";
  const LineCase cases[] = {
      {"plain entry", "{" + base + "}", true},
      {"unknown key ignored", "{" + base + R"(,"extra":[1,{"x":2}]})", true},
      {"nulls count as absent", "{" + base + R"(,"index":null,"file":null,"bytes":null,"backup":null})", true},
      {"spaces around values", "{ " + base + " }", true},
      {"blank line", "", false},
      {"cut off", "{" + base, false},
      {"trailing garbage", "{" + base + "}x", false},
      {"second object", "{" + base + "}{}", false},
      {"duplicate key", "{" + base + R"(,"kind":"restore"})", false},
      {"duplicate key inside an ignored value", "{" + base + R"(,"extra":{"a":1,"a":2}})", false},
      {"missing time", R"({"kind":"patch","archive":"RESIDENT.rpf","by":"site"})", false},
      {"missing by", R"({"time":"t","kind":"patch","archive":"RESIDENT.rpf"})", false},
      {"null required", R"({"time":null,"kind":"patch","archive":"RESIDENT.rpf","by":"site"})", false},
      {"number as text", R"({"time":1,"kind":"patch","archive":"RESIDENT.rpf","by":"site"})", false},
      {"negative index", "{" + base + R"(,"index":-1})", false},
      {"fractional bytes", "{" + base + R"(,"bytes":1.5})", false},
      {"index as text", "{" + base + R"(,"index":"3"})", false},
      {"file as number", "{" + base + R"(,"file":3})", false},
      {"kind the program never writes", R"({"time":"t","kind":"Patch","archive":"RESIDENT.rpf","by":"site"})", false},
      {"actor the program never names", R"({"time":"t","kind":"patch","archive":"RESIDENT.rpf","by":"user"})", false},
      {"array", "[1,2]", false},
  };
  for (const auto& c : cases) {
    TempFolder folder;
    write_file(folder.path() / "log.jsonl", c.line + "\n");
    EXPECT_EQ(Journal(test::system_files(), folder.path() / "log.jsonl").read(50).size(), c.kept ? 1u : 0u) << c.what;
  }
}

TEST(Journal, ReadsNullOptionalsAsAbsent) {
  TempFolder folder;
  write_file(folder.path() / "log.jsonl",
             R"({"time":"t","kind":"patch","archive":"A","index":null,"file":null,"bytes":7,"by":"site"})");
  const auto entries = Journal(test::system_files(), folder.path() / "log.jsonl").read(50);
  ASSERT_EQ(entries.size(), 1u);
  EXPECT_FALSE(entries[0].index);
  EXPECT_FALSE(entries[0].file);
  // The value beside the nulls must survive: a null empties its own key only and does not drop the
  // line.
  EXPECT_EQ(entries[0].bytes, 7u);
}

TEST(Journal, GivesSoundLinesNewestFirstAroundDamagedOnesAndCarriageReturns) {
  TempFolder folder;
  const auto line = [](const char* time) {
    return std::string(R"({"time":")") + time + R"(","kind":"patch","archive":"A","by":"site"})";
  };
  // The clock was set back before the third entry: the order follows the file, not the times.
  write_file(folder.path() / "log.jsonl", line("2025-01-01T00:00:02Z") + "\r\n" + "{\"time\":\"broken\n" +
                                              line("2025-01-01T00:00:03Z") + "\n\n" +
                                              line("2024-01-01T00:00:00Z"));  // last line without a line feed
  Journal journal(test::system_files(), folder.path() / "log.jsonl");
  EXPECT_EQ(times_of(journal.read(50)),
            (std::vector<std::string>{"2024-01-01T00:00:00Z", "2025-01-01T00:00:03Z", "2025-01-01T00:00:02Z"}));
  // The limit counts entries, not lines: the blank line between these two does not use up a place.
  EXPECT_EQ(times_of(journal.read(2)), (std::vector<std::string>{"2024-01-01T00:00:00Z", "2025-01-01T00:00:03Z"}));
  EXPECT_TRUE(journal.read(0).empty());
}

TEST(Journal, GivesNothingWhenAnyByteIsNotUtf8) {
  TempFolder folder;
  const std::string sound = R"({"time":"t","kind":"patch","archive":"A","by":"site"})";
  // In order: a lead byte without its continuation, an overlong form, a surrogate half, a code
  // point past U+10FFFF, and a byte UTF-8 never uses.
  const std::string broken[] = {"\xC3", "\xC0\xAF", "\xED\xA0\x80", "\xF4\x90\x80\x80", "\xFF"};
  for (const auto& bytes : broken) {
    // Sound lines stand on both sides of the bad one, so an empty result shows that the whole file
    // is refused, not just the line.
    write_file(folder.path() / "log.jsonl", sound + "\n" + "{\"note\":\"" + bytes + "\"}\n" + sound + "\n");
    EXPECT_TRUE(Journal(test::system_files(), folder.path() / "log.jsonl").read(50).empty()) << bytes.size();
  }
}

TEST(Journal, RacingAppendsWriteWholeLines) {
  TempFolder folder;
  Journal journal(test::system_files(), folder.path() / "log.jsonl");
  constexpr int PER_THREAD = 200;
  const auto write_many = [&](Actor by) {
    for (int i = 0; i < PER_THREAD; ++i) {
      Entry entry = patch_entry();
      entry.by = by;
      // A failed assertion here leaves only the lambda, ending that thread's loop; the counts
      // below then fall short too.
      ASSERT_TRUE(journal.append(entry));
    }
  };
  std::thread first(write_many, Actor::Site);
  std::thread second(write_many, Actor::App);
  first.join();
  second.join();
  // The limit lies well above the 400 entries written, so it cannot hide a surplus.
  const auto entries = journal.read(10'000);
  EXPECT_EQ(entries.size(), 2u * PER_THREAD);
  // Torn or mixed lines would lower the entry count above; counting line feeds also catches stray
  // blank or broken lines, which reading skips silently.
  EXPECT_EQ(std::ranges::count(read_file(journal.file()), '\n'), 2 * PER_THREAD);
}

}  // namespace
}  // namespace klangbro
