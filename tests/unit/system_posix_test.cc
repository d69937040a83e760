// SPDX-License-Identifier: Apache-2.0
// The time zone on POSIX, read from TZ at each call. The cases both
// platforms share are in system_test.cc.
#include <stdlib.h>
#include <sys/stat.h>
#include <time.h>

#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <ostream>
#include <string>

#include "platform/env.h"
#include "temp_dir.h"
#include "test_env.h"

namespace velkor::platform {
namespace {

namespace fs = std::filesystem;

// Sets TZ for the test and puts the previous value back afterwards.
class ZoneEnvironment : public ::testing::Test {
 protected:
  void SetUp() override {
    if (const char* previous = ::getenv("TZ")) saved_ = previous;
  }
  void TearDown() override {
    if (saved_) {
      ::setenv("TZ", saved_->c_str(), 1);
    } else {
      ::unsetenv("TZ");
    }
    ::tzset();
  }
  static void UseZone(const char* zone) { ASSERT_EQ(::setenv("TZ", zone, 1), 0); }

 private:
  std::optional<std::string> saved_;
};

struct ZoneCase {
  const char* zone;  // a POSIX TZ text, or ":Area/City" from the zone database
  int biasMinutes;   // UTC = local standard time + bias
};

void PrintTo(const ZoneCase& c, std::ostream* os) { *os << c.zone; }

class TimeZoneBiasTest : public ZoneEnvironment, public ::testing::WithParamInterface<ZoneCase> {};

TEST_P(TimeZoneBiasTest, IsTheStandardOffsetInMinutesWestOfUtc) {
  const ZoneCase& c = GetParam();
  if (c.zone[0] == ':' && !fs::exists(fs::path("/usr/share/zoneinfo") / (c.zone + 1))) {
    GTEST_SKIP() << "zone database lacks " << c.zone;
  }
  UseZone(c.zone);
  EXPECT_EQ(DefaultEnv().TimeZoneBiasMinutes(), c.biasMinutes);
}

INSTANTIATE_TEST_SUITE_P(Zones, TimeZoneBiasTest,
                         ::testing::Values(ZoneCase{"UTC0", 0}, ZoneCase{"CST-8", -480}, ZoneCase{"IST-5:30", -330},
                                           ZoneCase{"NST3:30NDT,M3.2.0,M11.1.0", 210},
                                           // Daylight saving rules change nothing: only the base offset counts.
                                           ZoneCase{"EST5EDT,M3.2.0,M11.1.0", 300},
                                           ZoneCase{"AEST-10AEDT,M10.1.0,M4.1.0/3", -600},
                                           ZoneCase{":Asia/Shanghai", -480}, ZoneCase{":America/New_York", 300},
                                           ZoneCase{":Asia/Kolkata", -330}, ZoneCase{":Asia/Kathmandu", -345},
                                           ZoneCase{":America/St_Johns", 210}, ZoneCase{":Etc/GMT+12", 720},
                                           ZoneCase{":Australia/Sydney", -600}, ZoneCase{":Europe/London", 0}));

TEST_F(ZoneEnvironment, BiasFollowsTheEnvironmentOnEachCall) {
  UseZone("CST-8");
  EXPECT_EQ(DefaultEnv().TimeZoneBiasMinutes(), -480);
  UseZone("EST5");
  EXPECT_EQ(DefaultEnv().TimeZoneBiasMinutes(), 300);
  UseZone("CST-8");
  EXPECT_EQ(DefaultEnv().TimeZoneBiasMinutes(), -480);
}

// A zone, had it leaked in, would shift the value by hours; the second's
// slack is the coarse clock's (see ClockTest in system_test.cc).
TEST_F(ZoneEnvironment, UtcSecondsDoNotDependOnTheZone) {
  auto preciseSeconds = [] {
    return std::chrono::duration_cast<std::chrono::seconds>(std::chrono::system_clock::now().time_since_epoch())
        .count();
  };
  for (const char* zone : {"CST-8", "EST5EDT,M3.2.0,M11.1.0", "UTC0"}) {
    UseZone(zone);
    ::tzset();
    const std::int64_t before = preciseSeconds();
    const std::int64_t seconds = DefaultEnv().UtcSeconds();
    const std::int64_t after = preciseSeconds();
    EXPECT_GE(seconds, before - 1) << zone;
    EXPECT_LE(seconds, after) << zone;
  }
}

// The runtime folder holds the recorders' claims: it is the user's alone.
TEST(RuntimeFolderTest, IsMadePrivateAndRefusesWhatIsNotAFolderOfOurs) {
  velkor::testing::TempDir root;
  velkor::testing::ScopedEnv runtime("XDG_RUNTIME_DIR", root.path());
  const std::string folder = root.File("velkor");
  auto modeOf = [](const std::string& path) {
    struct stat info;
    return ::stat(path.c_str(), &info) == 0 ? (info.st_mode & 07777) : 0u;
  };

  Result<std::string> made = DefaultEnv().RuntimeFolder();
  ASSERT_TRUE(made.ok()) << made.status().ToString();
  EXPECT_EQ(made.value(), folder);
  EXPECT_EQ(modeOf(folder), 0700u);

  // One left open to others is closed again.
  ASSERT_EQ(::chmod(folder.c_str(), 0755), 0);
  ASSERT_TRUE(DefaultEnv().RuntimeFolder().ok());
  EXPECT_EQ(modeOf(folder), 0700u);

  // A link put in its place (by anyone) is not followed.
  fs::remove(folder);
  fs::create_directory(root.File("elsewhere"));
  fs::create_directory_symlink(root.File("elsewhere"), folder);
  Result<std::string> linked = DefaultEnv().RuntimeFolder();
  ASSERT_FALSE(linked.ok());
  EXPECT_EQ(linked.status().message(), folder + " is not a folder");
}

}  // namespace
}  // namespace velkor::platform
