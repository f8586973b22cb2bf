// The journal is parsed once and kept in step with the program's own appends; other changes are read again.
#include <gtest/gtest.h>

#include <chrono>

#include <nlohmann/json.hpp>

#include "support/game_fixture.h"
#include "core/records/journal.h"
#include "support/system_files.h"
#include "support/journal_times.h"

namespace klangbro {
namespace {

namespace fs = std::filesystem;
using test::read_file;
using test::TempFolder;
using test::write_file;

Entry entry_at(std::string time) {
  Entry entry;
  entry.time = std::move(time);
  entry.kind = EntryKind::Patch;
  entry.archive = "RESIDENT.rpf";
  entry.by = Actor::Site;
  return entry;
}

std::string line_at(const std::string& time) { return entry_to_json(entry_at(time)).dump() + "\n"; }

using test::times_of;

class JournalCacheTest : public ::testing::Test {
 protected:
  // Writes the file from outside with a time of its own, as another program (or an editor) would.
  void write_from_outside(std::string_view text, int seconds_later) {
    write_file(file, text);
    fs::last_write_time(file, start + std::chrono::seconds(seconds_later));
  }

  TempFolder folder;
  fs::path file = folder.path() / "log.jsonl";
  fs::file_time_type start = fs::file_time_type::clock::now() - std::chrono::hours(1);
  Journal journal{test::system_files(), file};
};

TEST_F(JournalCacheTest, OwnAppendsAreReadBackInStepWithTheFile) {
  EXPECT_TRUE(journal.read(50).empty());
  ASSERT_TRUE(journal.append(entry_at("A")));
  EXPECT_EQ(times_of(journal.read(50)), std::vector<std::string>{"A"});
  ASSERT_TRUE(journal.append(entry_at("B")));
  ASSERT_TRUE(journal.append(entry_at("C")));
  EXPECT_EQ(times_of(journal.read(2)), (std::vector<std::string>{"C", "B"}));
  EXPECT_EQ(times_of(journal.read(50)), times_of(Journal(test::system_files(), file).read(50)))
      << "the same as a fresh reading";
}

TEST_F(JournalCacheTest, AChangeFromOutsideIsReadAgain) {
  write_from_outside(line_at("A") + line_at("B"), 1);
  ASSERT_EQ(times_of(journal.read(50)), (std::vector<std::string>{"B", "A"}));
  // The same size at another time: a middle line damaged by hand.
  std::string damaged = line_at("A") + line_at("B");
  damaged[line_at("A").size() + 3] = '#';
  write_from_outside(damaged, 2);
  EXPECT_EQ(times_of(journal.read(50)), std::vector<std::string>{"A"});
  // Another size: a line appended by another program, then one by this program.
  write_from_outside(line_at("A") + line_at("B") + line_at("X"), 3);
  ASSERT_TRUE(journal.append(entry_at("C")));
  EXPECT_EQ(times_of(journal.read(50)), (std::vector<std::string>{"C", "X", "B", "A"}));
}

TEST_F(JournalCacheTest, ReadingRulesHoldAcrossAppends) {
  struct Case {
    const char* what;
    std::string before;
    std::vector<std::string> expected;  // after appending C, newest first
  };
  const Case cases[] = {
      {"last line cut short", line_at("A") + "{\"time\":\"cut", {"C", "A"}},
      {"last sound line without a line feed",
       line_at("A") + line_at("B").substr(0, line_at("B").size() - 1),
       {"C", "B", "A"}},
      {"carriage returns", "{\"time\":\"A\",\"kind\":\"patch\",\"archive\":\"R\",\"by\":\"site\"}\r\n", {"C", "A"}},
      {"not UTF-8 anywhere", line_at("A") + "{\"note\":\"\xFF\"}\n", {}},
      {"no file yet", "", {"C"}},
  };
  for (const Case& c : cases) {
    TempFolder each;
    const fs::path path = each.path() / "log.jsonl";
    if (!c.before.empty()) write_file(path, c.before);
    Journal cached(test::system_files(), path);
    (void)cached.read(50);  // parsed before the append
    ASSERT_TRUE(cached.append(entry_at("C"))) << c.what;
    EXPECT_EQ(times_of(cached.read(50)), c.expected) << c.what;
    EXPECT_EQ(times_of(Journal(test::system_files(), path).read(50)), c.expected) << c.what << " (fresh reading)";
  }
}

}  // namespace
}  // namespace klangbro
