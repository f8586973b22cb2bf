// The way back on a really full disk: the backups folder on a small file system of its own (tmpfs), filled
// to its last byte after one write, so that the restore's safety backup meets the system's own "no space".
// Mounting needs root; where the test is not root or the mount is refused, it skips itself and says why.
#include <sys/mount.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <string>

#include <nlohmann/json.hpp>

#include "bridge/bridge_fixture.h"
#include "support/awc_builder.h"
#include "support/game_fixture.h"

namespace klangbro {
namespace {

using test::awc_of_length;
using test::request;
using test::text_of;

// A small tmpfs mounted on a folder for the life of the object; fill() leaves no byte free on it.
class SmallDisk {
 public:
  explicit SmallDisk(std::filesystem::path folder) : folder_(std::move(folder)) {
    if (::geteuid() != 0) {
      why_not_ = "not root: mounting a small file system for the backups needs root";
      return;
    }
    std::error_code made;
    std::filesystem::create_directories(folder_, made);
    if (!std::filesystem::is_empty(folder_, made)) {
      why_not_ = "the backups folder already holds files, which the mount would hide";
      return;
    }
    if (::mount("tmpfs", folder_.c_str(), "tmpfs", MS_NOSUID | MS_NODEV, "size=1m,mode=0700") != 0) {
      why_not_ = std::string("mounting a tmpfs was refused: ") + std::strerror(errno);
      return;
    }
    mounted_ = true;
  }
  ~SmallDisk() {
    if (mounted_) ::umount2(folder_.c_str(), MNT_DETACH);
  }
  SmallDisk(const SmallDisk&) = delete;
  SmallDisk& operator=(const SmallDisk&) = delete;

  const std::optional<std::string>& why_not() const { return why_not_; }

  // Writes a filler file until the system answers "no space", in ever smaller pieces down to one byte.
  void fill() const {
    const std::filesystem::path filler = folder_ / "filler";
    std::ofstream out(filler, std::ios::binary | std::ios::app);
    for (std::size_t piece = 65536; piece > 0; piece /= 2) {
      const std::string bytes(piece, 'f');
      for (;;) {
        out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
        out.flush();
        if (!out) break;
      }
      out.clear();
    }
  }

 private:
  std::filesystem::path folder_;
  bool mounted_ = false;
  std::optional<std::string> why_not_;
};

// Every file under the folder with its bytes, to show that nothing there changed.
std::map<std::string, std::string> contents_of(const std::filesystem::path& folder) {
  std::map<std::string, std::string> contents;
  for (const auto& entry : std::filesystem::recursive_directory_iterator(folder))
    if (entry.is_regular_file()) contents[entry.path().string()] = test::read_file(entry.path());
  return contents;
}

class RestoreOnAFullDisk : public ::testing::Test {
 protected:
  void SetUp() override {
    if (disk.why_not()) GTEST_SKIP() << *disk.why_not();
    token = fixture.pair();
    original = fixture.read(fixture.resident());
    const auto written =
        fixture.send_with_token(request("PUT", "/containers/resident/1", text_of(awc_of_length(2500, 5))), token);
    ASSERT_EQ(written.status, 200u) << written.body;
    ASSERT_FALSE(nlohmann::json::parse(written.body).contains("warnings")) << "the sound was kept: " << written.body;
    disk.fill();
  }

  test::BridgeFixture fixture;
  SmallDisk disk{fixture.app->backups_folder};  // unmounted before the fixture removes its folders
  std::string token;
  std::string original;
};

TEST_F(RestoreOnAFullDisk, BringsTheOriginalBackWithoutItsBackupWhenEverySoundWrittenIsKept) {
  const auto restored = fixture.send_with_token(request("POST", "/restore/resident"), token);
  ASSERT_EQ(restored.status, 200u) << restored.body;
  const nlohmann::json json = nlohmann::json::parse(restored.body);
  ASSERT_EQ(json["warnings"].size(), 1u) << restored.body;
  EXPECT_EQ(json["warnings"][0]["code"], "BACKUP_NOT_MADE");
  EXPECT_EQ(fixture.read(fixture.resident()), original);
  const nlohmann::json log = nlohmann::json::parse(fixture.send_with_token(test::get("/log"), token).body);
  EXPECT_EQ(log[0]["kind"], "restore");
  EXPECT_TRUE(log[0].contains("noBackup")) << log[0];
}

TEST_F(RestoreOnAFullDisk, RefusesWhenAChangeFromOutsideWouldBeLostAndNamesTheRoomItNeeds) {
  std::string changed = fixture.read(fixture.resident());
  changed[10] = static_cast<char>(changed[10] ^ 0x5a);  // in the filler before the first container
  test::write_file(fixture.resident(), changed);
  const auto backups_before = contents_of(fixture.app->backups_folder);

  const auto restored = fixture.send_with_token(request("POST", "/restore/resident"), token);
  ASSERT_EQ(restored.status, 500u) << restored.body;
  const nlohmann::json json = nlohmann::json::parse(restored.body);
  EXPECT_EQ(json["code"], "IO");
  const std::string message = json["message"];
  EXPECT_NE(message.find(std::to_string(changed.size()) + " bytes"), std::string::npos) << message;
  EXPECT_NE(message.find(fixture.app->backups_folder.string()), std::string::npos) << message;
  EXPECT_EQ(fixture.read(fixture.resident()), changed);
  EXPECT_EQ(contents_of(fixture.app->backups_folder), backups_before);
}

}  // namespace
}  // namespace klangbro
