// SPDX-License-Identifier: Apache-2.0
// Config.ini through SimpleIni, read and written as the Windows profile API
// does, so one file means the same on both platforms.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "dialog_fixture.h"
#include "tool/profile/simpleini_profile.h"

namespace dorvane::testing {
namespace {

using profile::ReadValue;
using profile::WriteValue;

class ProfileTest : public ::testing::Test {
 protected:
  // Only forms the path. The file does not exist until a test or WriteValue creates it, which the
  // missing-file and creation tests rely on.
  std::string Ini() const { return dir_.File("Config.ini"); }
  TempDir dir_;
};

TEST_F(ProfileTest, MissingFileSectionOrKeyGivesTheDefault) {
  EXPECT_EQ(ReadValue("language", "language", "1", Ini()), "1");
  // Now the file exists but has no [language] section; the read of "english" below covers a
  // section that is there without the key.
  WriteFile(Ini(), "[text]\nchinese={}\n");
  EXPECT_EQ(ReadValue("language", "language", "1", Ini()), "1");
  EXPECT_EQ(ReadValue("text", "english", "", Ini()), "");
  EXPECT_FALSE(std::filesystem::exists(dir_.File("nothing.ini")));
}

TEST_F(ProfileTest, ReadsLikeGetPrivateProfileString) {
  // The value begins after the first equals sign, so a later "=", ";" or "#" belongs to it. A
  // matching pair of quotes is dropped and keeps the blanks inside, but a lone quote stays. The
  // last section ends its lines with CR LF, and the CR must not reach the value.
  WriteFile(Ini(),
            "\xEF\xBB\xBF; comment line\n"
            "[Language]\n"
            "LANGUAGE =  2  \n"
            "language=3\n"
            "[text]\n"
            "chinese={\"window\":\"a=b; c # d\"}\n"
            "quoted=\"  spaced  \"\n"
            "single='x'\n"
            "half=\"x\n"
            "[message_box]\r\n"
            "english=crlf\r\n");
  EXPECT_EQ(ReadValue("language", "language", "1", Ini()), "2") << "names without case, blanks dropped, first wins";
  EXPECT_EQ(ReadValue("text", "chinese", "", Ini()), "{\"window\":\"a=b; c # d\"}");
  EXPECT_EQ(ReadValue("text", "quoted", "", Ini()), "  spaced  ");
  EXPECT_EQ(ReadValue("text", "single", "", Ini()), "x");
  EXPECT_EQ(ReadValue("text", "half", "", Ini()), "\"x");
  EXPECT_EQ(ReadValue("message_box", "english", "", Ini()), "crlf");
}

TEST_F(ProfileTest, ValuesAreReadWholeAndBytesUnchanged) {
  // These bytes are not valid UTF-8, so a reader that decoded and encoded the text again would
  // change them.
  const std::string gbk = "{\"window\":\"\xC5\xE4\xD6\xC3\\\"}";
  const std::string longValue(5000, 'v');
  WriteFile(Ini(), "[text]\nchinese=" + gbk + "\nenglish=" + longValue + "\n");
  EXPECT_EQ(ReadValue("text", "chinese", "", Ini()), gbk);
  EXPECT_EQ(ReadValue("text", "english", "", Ini()), longValue) << "the dialog core does the cut";
}

TEST_F(ProfileTest, WritingCreatesTheFileSectionAndKey) {
  ASSERT_TRUE(WriteValue("language", "language", "2", Ini()));
  // Compared byte for byte: a new file gets no signature, no blanks around the equals sign and
  // plain LF line ends.
  EXPECT_EQ(ReadFile(Ini()), "[language]\nlanguage=2\n");
  ASSERT_TRUE(WriteValue("other", "key", "v", Ini()));
  EXPECT_EQ(ReadValue("language", "language", "", Ini()), "2");
  EXPECT_EQ(ReadValue("other", "key", "", Ini()), "v");
}

TEST_F(ProfileTest, WritingKeepsTheRestOfTheFile) {
  const std::string text = "{\"window\":\"配置工具\",\"password\":\"密码：\"}";
  WriteFile(Ini(), "\xEF\xBB\xBF; Dorvane\n[language]\nlanguage=1\n\n[text]\n; Chinese\nchinese=" + text +
                       "\nenglish={}\n");
  // The names differ in case from those in the file and must still hit the existing entry; an
  // exact match would add a second section and leave language=1 standing.
  ASSERT_TRUE(WriteValue("LANGUAGE", "Language", "2", Ini()));
  const std::string written = ReadFile(Ini());
  EXPECT_EQ(written.compare(0, 3, "\xEF\xBB\xBF"), 0) << "the signature stays";
  EXPECT_NE(written.find("; Dorvane"), std::string::npos);
  EXPECT_NE(written.find("; Chinese"), std::string::npos);
  EXPECT_EQ(ReadValue("language", "language", "", Ini()), "2");
  EXPECT_EQ(ReadValue("text", "chinese", "", Ini()), text);
  EXPECT_EQ(ReadValue("text", "english", "", Ini()), "{}");
  EXPECT_EQ(written.find("language=1"), std::string::npos) << "replaced, not added";
  // No file of this name may stay beside Config.ini after a successful write.
  EXPECT_FALSE(std::filesystem::exists(Ini() + ".dorvane-new"));
}

TEST_F(ProfileTest, WritingThroughALinkKeepsTheLink) {
  WriteFile(dir_.File("real.ini"), "[language]\nlanguage=1\n");
  // Replacing the path instead of its target would turn the link into a plain file and leave
  // real.ini with the old value, so both are checked.
  std::filesystem::create_symlink(dir_.File("real.ini"), Ini());
  ASSERT_TRUE(WriteValue("language", "language", "2", Ini()));
  EXPECT_TRUE(std::filesystem::is_symlink(Ini()));
  EXPECT_EQ(ReadValue("language", "language", "", dir_.File("real.ini")), "2");
}

TEST_F(ProfileTest, AFileThatCannotBeReadOrWrittenIsLeftAlone) {
  // A directory in the file's place makes opening it as a file fail whatever rights the user
  // running the tests has.
  std::filesystem::create_directory(Ini());
  EXPECT_FALSE(WriteValue("language", "language", "2", Ini()));
  EXPECT_TRUE(std::filesystem::is_directory(Ini()));
  EXPECT_EQ(ReadValue("language", "language", "1", Ini()), "1");
  // Missing parent folders are not created; the write reports failure.
  EXPECT_FALSE(WriteValue("language", "language", "2", dir_.File("no/such/folder/Config.ini")));
}

}  // namespace
}  // namespace dorvane::testing
