#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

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

// Sizes around the chunks that are read at a time (2 MiB) and past the chunks read ahead at once (three).
constexpr std::size_t MIB = 1'048'576;
constexpr std::size_t CHUNK_EDGE_SIZES[] = {0, 1, 2 * MIB - 1, 2 * MIB, 2 * MIB + 1, 6 * MIB, 9 * MIB + 17};

TEST(Sha256, FileDigestEqualsDigestOfItsBytesAcrossChunkBoundaries) {
  test::ScratchFolder folder;
  for (std::size_t size : CHUNK_EDGE_SIZES) {
    const std::string bytes = test::patterned_bytes(size);
    test::put_file(folder / "f", bytes);
    EXPECT_EQ(sha256_file_hex(folder / "f").value(), sha256_hex(bytes)) << size;
  }
}

// With the reading threads started, more hashes at once than there are readers: some are read ahead by a
// reader, the others read for themselves, and every digest is the digest of its bytes.
TEST(Sha256, FileDigestsAtOnceWithTheReadersStarted) {
  prepare_hashing();
  test::ScratchFolder folder;
  std::vector<std::string> digests;
  for (std::size_t i = 0; i < std::size(CHUNK_EDGE_SIZES); ++i) {
    const std::string bytes = test::patterned_bytes(CHUNK_EDGE_SIZES[i] + i);
    test::put_file(folder / std::to_string(i), bytes);
    digests.push_back(sha256_hex(bytes));
  }
  for (int round = 0; round < 3; ++round) {
    std::vector<std::string> got(digests.size());
    std::vector<std::thread> hashes;
    for (std::size_t i = 0; i < digests.size(); ++i) {
      hashes.emplace_back([&, i] { got[i] = sha256_file_hex(folder / std::to_string(i)).value_or("failed"); });
    }
    for (auto& hash : hashes) hash.join();
    EXPECT_EQ(got, digests) << "round " << round;
  }
}

TEST(Sha256, FileDigestOfMissingFileFails) {
  test::ScratchFolder folder;
  EXPECT_EQ(sha256_file_hex(folder / "absent").error(), std::errc::no_such_file_or_directory);
}

}  // namespace
}  // namespace klangbro::platform
