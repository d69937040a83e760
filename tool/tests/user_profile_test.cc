// SPDX-License-Identifier: Apache-2.0
// The per-user Config.ini of an installed Dorvane: the user's file read
// first and written when the delivered one is read-only, the delivered one
// alone otherwise.
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include "dialog_fixture.h"
#include "tool/profile/simpleini_profile.h"
#include "tool/profile/user_profile.h"

namespace dorvane::testing {
namespace {

using profile::ProfileLayers;
using profile::ReadLayeredValue;
using profile::WriteLayeredValue;

// Checks which path the user's Config.ini gets and which of two files a layered read or write
// reaches. The path test works on plain strings, while the others share a fixture that puts a
// delivered file in a temporary folder. The layer tests pair the user's path with a flag, true
// when the delivered file may be written. After a successful write both files are checked, so a
// change landing in the wrong one shows up.
TEST(UserConfigPathTest, FollowsTheXdgRules) {
  struct Case {
    const char* xdgConfigHome;
    const char* home;
    const char* expected;
  };
  const Case cases[] = {
      {"/cfg", "/home/u", "/cfg/Dorvane/Config.ini"},
      {nullptr, "/home/u", "/home/u/.config/Dorvane/Config.ini"},
      {"", "/home/u", "/home/u/.config/Dorvane/Config.ini"},
      {"relative/cfg", "/home/u", "/home/u/.config/Dorvane/Config.ini"},  // only absolute paths count
      {nullptr, nullptr, ""},
      {"relative", "also/relative", ""},
  };
  for (const Case& c : cases) {
    // Null pointers are swapped for "(unset)" because building a std::string from null is
    // undefined behaviour.
    SCOPED_TRACE(std::string(c.xdgConfigHome ? c.xdgConfigHome : "(unset)") + " / " + (c.home ? c.home : "(unset)"));
    EXPECT_EQ(profile::UserConfigPath(c.xdgConfigHome, c.home), c.expected);
  }
}

class LayeredProfileTest : public ::testing::Test {
 protected:
  LayeredProfileTest() {
    WriteFile(Delivered(), "[language]\nlanguage=1\n[text]\nenglish={\"1059\":\"Language:\"}\n");
  }
  std::string Delivered() const { return dir_.File("Config.ini"); }
  // The constructor creates nothing under "home", so a test starts without a user file and a first
  // write has to make the folders.
  std::string User() const { return dir_.File("home/.config/Dorvane/Config.ini"); }
  TempDir dir_;
};

TEST_F(LayeredProfileTest, ReadOnlyInstallReadsTheUsersFileFirstAndWritesIt) {
  const ProfileLayers layers{User(), false};
  EXPECT_EQ(ReadLayeredValue("language", "language", "1", Delivered(), layers), "1") << "no user file yet";

  ASSERT_TRUE(WriteLayeredValue("language", "language", "2", Delivered(), layers)) << "creates the folders";
  // Comparing the whole text shows that the write left the delivered file untouched, not just that
  // one key.
  EXPECT_EQ(ReadFile(Delivered()), "[language]\nlanguage=1\n[text]\nenglish={\"1059\":\"Language:\"}\n");
  EXPECT_EQ(profile::ReadValue("language", "language", "", User()), "2");

  EXPECT_EQ(ReadLayeredValue("language", "language", "1", Delivered(), layers), "2");
  EXPECT_EQ(ReadLayeredValue("text", "english", "", Delivered(), layers), "{\"1059\":\"Language:\"}")
      << "keys the user never set come from the delivered file";
  EXPECT_EQ(ReadLayeredValue("text", "chinese", "none", Delivered(), layers), "none");
}

TEST_F(LayeredProfileTest, WritableDeliveredFileIsTheOnlyOne) {
  std::filesystem::create_directories(std::filesystem::path(User()).parent_path());
  WriteFile(User(), "[language]\nlanguage=2\n");
  // With the flag true the user's file is skipped even though it exists: its language=2 loses to
  // the delivered 1.
  const ProfileLayers layers{User(), true};
  EXPECT_EQ(ReadLayeredValue("language", "language", "1", Delivered(), layers), "1");
  ASSERT_TRUE(WriteLayeredValue("language", "language", "3", Delivered(), layers));
  EXPECT_EQ(profile::ReadValue("language", "language", "", Delivered()), "3");
  EXPECT_EQ(ReadFile(User()), "[language]\nlanguage=2\n");
}

TEST_F(LayeredProfileTest, WithoutAHomeTheDeliveredFileIsUsed) {
  const ProfileLayers layers{"", false};
  // The default 9 differs from the delivered 1, so getting 1 proves the file was read.
  EXPECT_EQ(ReadLayeredValue("language", "language", "9", Delivered(), layers), "1");
}

TEST_F(LayeredProfileTest, UserFileThatCannotBeMadeFailsTheWrite) {
  // A regular file named "home" blocks the path, as no folder can be created beneath it.
  WriteFile(dir_.File("home"), "a file where the folder should be");
  EXPECT_FALSE(WriteLayeredValue("language", "language", "2", Delivered(), ProfileLayers{User(), false}));
}

TEST_F(LayeredProfileTest, MayWriteAnswersForFilesAndMissingFiles) {
  EXPECT_TRUE(profile::MayWrite(Delivered()));
  EXPECT_TRUE(profile::MayWrite(dir_.File("missing.ini"))) << "may be created in the folder";
  EXPECT_FALSE(profile::MayWrite(dir_.File("no/such/folder/Config.ini")));
  if (::geteuid() != 0) {  // root may write anything
    ::chmod(Delivered().c_str(), 0444);
    // Mode 0444 takes the write bit from the owner too, so the answer turns from true to false for
    // the same file.
    EXPECT_FALSE(profile::MayWrite(Delivered()));
  }
}

}  // namespace
}  // namespace dorvane::testing
