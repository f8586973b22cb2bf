#include <gtest/gtest.h>

#include "platform/scratch_folder.h"
#include "platform/system.h"

namespace klangbro::platform {
namespace {

TEST(Sha256, MatchesKnownVectors) {
  const std::pair<std::string, std::string_view> cases[] = {
      {"", "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855"},
      {"abc", "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad"},
      {"abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq",
       "248d6a61d20638b8e5c026930c3e6039a33ce45964ff2167f6ecedd419db06c1"},
      {std::string(1000000, 'a'), "cdc76e5c9914fb9281a1c7e284d73e67f1809a48a497200e046d39ccc7112cd0"},
  };
  for (const auto& [text, digest] : cases) EXPECT_EQ(sha256_hex(text), digest);
}

TEST(Sha256, FileDigestEqualsDigestOfItsBytesAcrossChunkBoundaries) {
  test::ScratchFolder folder;
  for (std::size_t size :
       {std::size_t{0}, std::size_t{1}, std::size_t{1048576}, std::size_t{1048577}, std::size_t{3 * 1048576 - 1}}) {
    const std::string bytes = test::patterned_bytes(size);
    test::put_file(folder / "f", bytes);
    EXPECT_EQ(sha256_file_hex(folder / "f").value(), sha256_hex(bytes)) << size;
  }
}

TEST(Sha256, FileDigestOfMissingFileFails) {
  test::ScratchFolder folder;
  EXPECT_EQ(sha256_file_hex(folder / "absent").error(), std::errc::no_such_file_or_directory);
}

}  // namespace
}  // namespace klangbro::platform
