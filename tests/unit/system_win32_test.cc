// Time zone, clock, executable path, names and standard output on Windows.
#include <windows.h>
#include <fcntl.h>
#include <io.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "platform/platform.h"

namespace velkor::platform {
namespace {

namespace fs = std::filesystem;

// The zone is the computer's; under wine it is the one TZ named when the
// process started. CTest runs this program once per zone of the table
// (a skipped case fails there).
struct ZoneCase {
  const char* zone;
  int biasMinutes;  // UTC = local standard time + bias
};

const ZoneCase kZones[] = {
    {"UTC0", 0},
    {"CST-8", -480},
    {"IST-5:30", -330},
    {"NST3:30NDT,M3.2.0,M11.1.0", 210},
    // Daylight saving rules change nothing: only the base bias counts.
    {"EST5EDT,M3.2.0,M11.1.0", 300},
    {"AEST-10AEDT,M10.1.0,M4.1.0/3", -600},
    {":Asia/Kathmandu", -345},
    {":America/St_Johns", 210},
    {":Etc/GMT+12", 720},
};

TEST(TimeZoneBiasTest, IsTheBaseBiasOfTheZoneTheProcessRunsIn) {
  const char* zone = std::getenv("TZ");
  for (const ZoneCase& c : kZones) {
    if (zone != nullptr && std::string(zone) == c.zone) {
      EXPECT_EQ(TimeZoneBiasMinutes(), c.biasMinutes) << c.zone;
      return;
    }
  }
  GTEST_SKIP() << "TZ names none of the zones of the table";
}

TEST(ClockTest, UtcSecondsAreTheSystemClock) {
  FILETIME now;
  ::GetSystemTimeAsFileTime(&now);
  // 100-ns steps since 1601 to seconds since 1970.
  ULARGE_INTEGER ticks{{now.dwLowDateTime, now.dwHighDateTime}};
  const std::int64_t system = static_cast<std::int64_t>(ticks.QuadPart / 10000000ULL) - 11644473600LL;
  const std::int64_t seconds = UtcSeconds();
  EXPECT_GE(seconds - system, 0);
  EXPECT_LE(seconds - system, 1);
}

TEST(ExecutablePathTest, IsTheFullPathOfThisTestProgram) {
  const std::string path = ExecutablePath();
  ASSERT_FALSE(path.empty());
  ASSERT_GT(path.size(), 3u);
  EXPECT_EQ(path.substr(1, 2), ":\\") << path;
  EXPECT_EQ(path.substr(path.rfind('\\') + 1), "velkor_unit.exe");
  EXPECT_TRUE(fs::is_regular_file(path)) << path;
}

TEST(PlatformNamesTest, BridgeToolSeparatorAndConsoleOfWindows) {
  EXPECT_STREQ(BridgeToolFileName(), "adb.exe");
  EXPECT_EQ(PathSeparator(), '\\');
  EXPECT_STREQ(ConsoleLineEnd(), "\r\n");
  // The tool's path in double quotes, so blanks and & in it do no harm.
  EXPECT_EQ(ConsoleCommand("C:\\Program Files\\R & D\\adb\\adb.exe", "devices"),
            "\"C:\\Program Files\\R & D\\adb\\adb.exe\" devices");
}

// Points standard output (descriptor 1) at a file for the test.
class StandardOutputTest : public ::testing::Test {
 protected:
  void SetUp() override {
    char folder[MAX_PATH];
    ASSERT_GT(::GetTempPathA(MAX_PATH, folder), 0u);
    char file[MAX_PATH];
    ASSERT_NE(::GetTempFileNameA(folder, "vks", 0, file), 0u);
    path_ = file;
    std::fflush(stdout);
    saved_ = ::_dup(1);
    ASSERT_GE(saved_, 0);
    int fd = ::_open(path_.c_str(), _O_WRONLY | _O_TRUNC | _O_TEXT);  // as a console's is
    ASSERT_GE(fd, 0);
    ASSERT_EQ(::_dup2(fd, 1), 0);
    ::_close(fd);
  }
  void TearDown() override {
    std::fflush(stdout);
    if (saved_ >= 0) {
      ::_dup2(saved_, 1);
      ::_close(saved_);
    }
    ::DeleteFileA(path_.c_str());
  }
  // What has reached the file so far, read as bytes, without flushing.
  std::string Written() const {
    std::string text;
    std::FILE* file = std::fopen(path_.c_str(), "rb");
    if (file == nullptr) return text;
    char buffer[256];
    size_t got;
    while ((got = std::fread(buffer, 1, sizeof buffer, file)) > 0) text.append(buffer, got);
    std::fclose(file);
    return text;
  }

  std::string path_;
  int saved_ = -1;
};

TEST_F(StandardOutputTest, WritesExactlyTheBytesAndAtOnce) {
  // Standard output is in text mode: written through it unchanged, the LF
  // of CR LF would become another CR LF.
  WriteStandardOutput("connect error !");
  EXPECT_EQ(Written(), "connect error !");
  WriteStandardOutput("execute adb.exe error\r\n");
  EXPECT_EQ(Written(), "connect error !execute adb.exe error\r\n");
  WriteStandardOutput("100% %s %d \\ \xD5\xC5\n");
  EXPECT_EQ(Written(), "connect error !execute adb.exe error\r\n100% %s %d \\ \xD5\xC5\n");
}

TEST_F(StandardOutputTest, LeavesStandardOutputInTextMode) {
  WriteStandardOutput("x");
  std::fputs("a\n", stdout);
  std::fflush(stdout);
  EXPECT_EQ(Written(), "xa\r\n");
}

}  // namespace
}  // namespace velkor::platform
