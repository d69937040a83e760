// SPDX-License-Identifier: Apache-2.0
#include "face_store.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "temp_dir.h"

namespace recsim {
namespace {

namespace fs = std::filesystem;

// Checks how an identity card number and a name turn into a directory name, and how that directory
// is made under a root. The card number is tried first with unsuitable bytes dropped, then the
// name, then a hash. CreatePersonDir is handed bad names directly, so its own refusals are tested
// without PersonDirName in front of it.
struct NameCase {
  std::string id_card;
  std::string name;
  std::string expected;  // "" : a hashed "person-" name
};

TEST(PersonDirNameTest, KeepsOnlySafeCharacters) {
  const NameCase cases[] = {
      {"11010119900101123X", "张三", "11010119900101123X"},
      {"../../etc", "x", "etc"},
      {"/abs/path", "x", "abspath"},
      {"a/b\\c:d", "x", "abcd"},
      {"..", "Zhang_San-2", "Zhang_San-2"},
      {std::string("12\0" "34", 5), "x", "1234"},
      {"110 101 1990", "x", "1101011990"},
      {std::string(200, '7'), "x", std::string(kMaxDirNameBytes, '7')},
      {"..", "..", ""},
      {"/", "/", ""},
      {"", "", ""},
      {"身份证", "张三", ""},
  };
  for (const NameCase& c : cases) {
    SCOPED_TRACE(c.id_card + " / " + c.name);
    const std::string dir = PersonDirName(c.id_card, c.name);
    // For "身份证" and "张三" filtering leaves nothing, since no byte of either is ASCII. The hashed
    // form is then checked by shape: 7 bytes of "person-" plus 16 more, 23 in all.
    if (c.expected.empty()) {
      EXPECT_EQ(dir.rfind("person-", 0), 0u);
      EXPECT_EQ(dir.size(), 7u + 16u);
    } else {
      EXPECT_EQ(dir, c.expected);
    }
    EXPECT_TRUE(IsSafeDirName(dir));
    EXPECT_NE(dir, ".");
    EXPECT_NE(dir, "..");
    EXPECT_EQ(dir.find('/'), std::string::npos);
  }
}

TEST(PersonDirNameTest, HashedNamesTellPeopleApartAndStayTheSame) {
  EXPECT_NE(PersonDirName("张三", "李四"), PersonDirName("李四", "张三"));
  // Hashing the two texts simply joined would give both calls the same input, so the boundary
  // between card number and name has to count.
  EXPECT_NE(PersonDirName("张三", ""), PersonDirName("", "张三"));
  EXPECT_EQ(PersonDirName("张三", "李四"), PersonDirName("张三", "李四"));
}

TEST(IsSafeDirNameTest, RefusesPathTricks) {
  for (const char* name : {"", ".", "..", "a/b", "/a", "a\\b", "a.b", "a b"}) {
    EXPECT_FALSE(IsSafeDirName(name)) << name;
  }
  EXPECT_TRUE(IsSafeDirName("11010119900101123X"));
}

class CreatePersonDirTest : public ::testing::Test {
 protected:
  velkor::testing::TempDir root_;
  velkor::testing::TempDir outside_;
};

TEST_F(CreatePersonDirTest, CreatesOnceInsideRoot) {
  fs::path dir;
  std::string error;
  ASSERT_TRUE(CreatePersonDir(root_.path(), "abc", &dir, &error)) << error;
  EXPECT_EQ(dir, root_.root() / "abc");
  EXPECT_TRUE(fs::is_directory(dir));
  fs::path again;
  // A directory that already exists counts as success, so a repeated request for one person works.
  ASSERT_TRUE(CreatePersonDir(root_.path(), "abc", &again, &error)) << error;
  EXPECT_EQ(again, dir);
}

TEST_F(CreatePersonDirTest, RefusesUnsafeNames) {
  for (const char* name : {"..", ".", "", "a/b", "../x"}) {
    fs::path dir;
    std::string error;
    EXPECT_FALSE(CreatePersonDir(root_.path(), name, &dir, &error)) << name;
  }
  EXPECT_TRUE(fs::is_empty(root_.path()));
}

TEST_F(CreatePersonDirTest, DoesNotFollowALinkOutOfRoot) {
  // A check that follows links would take this for an ordinary directory, and later writes would
  // land in outside_.
  fs::create_directory_symlink(outside_.path(), root_.root() / "evil");
  std::ofstream(root_.root() / "file").put('x');
  for (const char* name : {"evil", "file"}) {
    fs::path dir;
    std::string error;
    EXPECT_FALSE(CreatePersonDir(root_.path(), name, &dir, &error)) << name;
    EXPECT_FALSE(error.empty());
  }
  EXPECT_TRUE(fs::is_empty(outside_.path()));
}

}  // namespace
}  // namespace recsim
