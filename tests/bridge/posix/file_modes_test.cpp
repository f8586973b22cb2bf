/*
 * Pairs with a bridge, writes one container, and then checks the permission bits of what those
 * steps left on disk. The process umask is loosened first, so private modes can only come from the
 * code that creates the files.
 */
#include <gtest/gtest.h>

#include <sys/stat.h>

#include "bridge/bridge_fixture.h"
#include "support/awc_builder.h"

namespace klangbro {
namespace {

namespace fs = std::filesystem;

TEST(FileModes, EverythingAPairingAndAWriteCreateIsForTheUserAlone) {
  const mode_t saved = ::umask(022);  // the usual desktop umask, which alone would give 0644 and 0755
  {
    // The inner block ends the fixture before the old umask returns, so its whole life is spent
    // under 022.
    test::BridgeFixture fixture;
    const std::string token = fixture.pair();
    const auto replacement = test::awc_of_length(1500, 7);
    const auto put = fixture.send_with_token(
        test::request("PUT", "/containers/resident/1",
                      std::string(reinterpret_cast<const char*>(replacement.data()), replacement.size())),
        token);
    ASSERT_EQ(put.status, 200u) << put.body;

    // The original's copy lies beside the archive, outside the two folders walked below, so it is
    // listed by hand.
    std::vector<fs::path> created{fixture.resident().string() + ".klangbro-original"};
    for (const fs::path& root : {fixture.root / "data", fixture.root / "local"}) {
      created.push_back(root);
      for (const auto& entry : fs::recursive_directory_iterator(root)) created.push_back(entry.path());
    }
    std::size_t files = 0;
    for (const auto& path : created) {
      struct stat info {};
      ASSERT_EQ(::stat(path.c_str(), &info), 0) << path;
      const bool folder = S_ISDIR(info.st_mode);
      files += folder ? 0 : 1;
      // The mask drops the file type bits, leaving user, group and others.
      EXPECT_EQ(info.st_mode & 0777, folder ? 0700u : 0600u) << path;
    }
    // settings.json, bridge.json, log.jsonl, originals.json, one backup and the original copy.
    EXPECT_GE(files, 6u);
  }
  ::umask(saved);
}

}  // namespace
}  // namespace klangbro
