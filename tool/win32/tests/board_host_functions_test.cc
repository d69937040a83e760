// SPDX-License-Identifier: Apache-2.0
// What the board window does for the board besides drawing: whole files by
// their ANSI path, each failure in the system's words and naming the path;
// the clock in milliseconds and a moment as the user reads it; the user
// and computer the audit names.
#include <windows.h>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <regex>
#include <string>

#include "tool/win32/real_board_parts.h"
#include "tool/win32/win32_files.h"
#include "tool/win32/win32_time.h"

namespace dorvane::win32::testing {
namespace {

using ::testing::HasSubstr;
using velkor::Cause;

std::string TempFolder() {
  char folder[MAX_PATH] = {};
  GetTempPathA(MAX_PATH, folder);
  return folder;
}

TEST(BoardFiles, AFileWrittenIsReadBackByteForByte) {
  const std::string path = TempFolder() + "board-files-" + std::to_string(GetCurrentProcessId()) + ".csv";
  const std::string bytes = std::string("\xEF\xBB\xBF" "a,b\r\n", 8) + std::string(1, '\0') + "\xC4\xE3\r\n";
  ASSERT_TRUE(WriteWholeFile(path, "an older, longer content that must go").ok());
  ASSERT_TRUE(WriteWholeFile(path, bytes).ok());
  const velkor::Result<std::string> read = ReadWholeFile(path);
  ASSERT_TRUE(read.ok()) << read.status().message();
  EXPECT_EQ(read.value(), bytes);
  DeleteFileA(path.c_str());
}

TEST(BoardFiles, FailuresSayWhyInTheSystemsWordsAndNameThePath) {
  const std::string missing = TempFolder() + "no-such-folder-" + std::to_string(GetCurrentProcessId());
  const struct {
    const char* what;
    velkor::Status status;
    const char* doing;
  } cases[] = {
      {"read of a missing file", ReadWholeFile(missing + "\\roster.csv").status(), "opening"},
      {"write into a missing folder", WriteWholeFile(missing + "\\history.csv", "x"), "creating"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(c.status.cause(), Cause::kSystem);
    EXPECT_THAT(c.status.message(), HasSubstr(c.doing));
    EXPECT_THAT(c.status.message(), HasSubstr("no-such-folder-"));
    // The system's own words follow the path.
    const std::string message = c.status.message();
    EXPECT_GT(message.size(), message.find(".csv") + 6) << message;
  }
}

TEST(BoardClock, MillisecondsSurviveTheFileTimeAndTheLocalTextHasTheBoardsForm) {
  for (long long ms : {0LL, 1LL, 1767225600123LL, 4102444800999LL}) {
    EXPECT_EQ(UnixMillisecondsFromFileTime(FileTimeFromUnixMilliseconds(ms)), ms);
  }
  const FILETIME epoch = FileTimeFromUnixMilliseconds(0);
  EXPECT_EQ((static_cast<unsigned long long>(epoch.dwHighDateTime) << 32) | epoch.dwLowDateTime,
            116444736000000000ULL);
  const long long now = UtcMillisecondsNow();
  EXPECT_GT(now, 1767225600000LL) << "before 2026";
  EXPECT_TRUE(std::regex_match(LocalTimeText(now), std::regex(R"(\d{4}-\d{2}-\d{2} \d{2}:\d{2}:\d{2})")))
      << LocalTimeText(now);
}

TEST(BoardHostFacts, TheAuditNamesUserAndComputerAndLivesInTheUsersFolder) {
  EXPECT_TRUE(std::regex_match(HostUserName(), std::regex(R"([^@]+@[^@]+)"))) << HostUserName();
  EXPECT_THAT(DefaultAuditPlace(), ::testing::EndsWith("\\velkor\\audit.db"));
}

}  // namespace
}  // namespace dorvane::win32::testing
