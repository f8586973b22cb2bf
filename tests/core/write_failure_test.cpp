// Failures once the archive write has begun: the old bytes go back, and an answer never says "not written"
// while new bytes are in the archive.
#include <gtest/gtest.h>

#include "support/error_words.h"

#include "core/state/app_state.h"
#include "support/game_fixture.h"
#include "core/writes/replace.h"
#include "core/writes/restore.h"
#include "support/faulty_files.h"

namespace klangbro {
namespace {

using test::awc_of_length;
using test::Fault;
using test::FaultyFiles;
using test::read_file;

// Fails the calls of one name from its n-th call on (1-based among the calls of that name).
std::shared_ptr<FaultyFiles> failing_named(std::string name, int from, int until, Fault fault) {
  auto seen = std::make_shared<int>(0);
  return std::make_shared<FaultyFiles>([=](std::uint64_t, std::string_view call) -> std::optional<Fault> {
    if (call != name) return std::nullopt;
    ++*seen;
    return *seen >= from && *seen <= until ? std::optional(fault) : std::nullopt;
  });
}

TEST(WriteFailure, PutsTheOldBytesBackOrSaysThatTheArchiveMayBePartlyWritten) {
  struct Case {
    const char* what;
    std::string call;
    int from, until;
    const char* code;
    bool old_bytes;  // the archive must hold its old bytes; otherwise it may hold anything a restore undoes
  };
  const Case cases[] = {
      {"the replacement's write stops halfway", "write_at", 1, 1, "IO", true},
      {"the zero fill fails", "write_at", 2, 2, "IO", true},
      {"the flush fails", "sync", 1, 1, "IO", true},
      {"no write succeeds any more", "write_at", 1, 1000, "PARTLY_WRITTEN", false},
      {"the flush and the flush of the old bytes fail", "sync", 1, 2, "PARTLY_WRITTEN", true},
  };
  for (const auto& c : cases) {
    test::GameFixture game;
    game.write_resident();
    const std::string before = read_file(game.resident);
    auto app = game.make_app(std::nullopt, failing_named(c.call, c.from, c.until, Fault::NoSpace));

    const auto written = replace_container(*app, Archive::Resident, 2, awc_of_length(4000, 9));
    ASSERT_FALSE(written) << c.what;
    EXPECT_EQ(written.error().code, c.code) << c.what << ": " << written.error().message;
    if (c.old_bytes) {
      EXPECT_EQ(read_file(game.resident), before) << c.what;
    }

    // Only a write that may have left new bytes is journalled, as the patch it began.
    const auto entries = app->journal.read(10);
    ASSERT_FALSE(entries.empty()) << c.what;
    EXPECT_EQ(entries[0].kind, std::string(c.code) == "PARTLY_WRITTEN" ? EntryKind::Patch : EntryKind::Original)
        << c.what;
    if (entries[0].kind == EntryKind::Patch) {
      EXPECT_EQ(entries[0].index, 2u);
    }

    auto again = game.make_app();
    ASSERT_TRUE(restore_archive(*again, Archive::Resident, Actor::App)) << c.what;
    EXPECT_EQ(read_file(game.resident), before) << c.what;
  }
}

}  // namespace
}  // namespace klangbro
