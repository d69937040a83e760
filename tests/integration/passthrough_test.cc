// SPDX-License-Identifier: Apache-2.0
// Raw sends and the bridge tool run with a caller's argument line.
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#if defined(_WIN32)
#include <windows.h>
#else
#include <sys/wait.h>
#endif

#include "link_fixture.h"

namespace velkor::testing {
namespace {

using ::testing::ElementsAre;

TEST_F(LinkTest, SendMsgRefusesNothingToSendAndNeedsAConnection) {
  auto lib = MakeLibrary();
  EXPECT_LT(lib->SendMsg("abc", 3), 0);  // before any login
  auto sim = StartSim();
  uint16_t retCode = 0;
  ASSERT_EQ(lib->InitDevice("123456", &retCode), 1);

  struct Case {
    const char* name;
    const char* data;
    int count;
    int result;
  };
  const Case cases[] = {
      {"zero count", "abc", 0, 0},
      {"negative count", "abc", -1, 0},
      {"null data", nullptr, 3, 0},
      {"first byte zero", "\0abc", 4, 0},
      {"count decides, not the text", "0123456789", 3, 3},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(lib->SendMsg(c.data, c.count), c.result);
  }
  // Exactly three bytes, nothing added.
  EXPECT_TRUE(Eventually([&] {
    std::string log = ReadFile(simLog_);
    return log.size() > 3 && log.compare(log.size() - 4, 4, "\n012") == 0;
  }, std::chrono::seconds(2))) << ReadFile(simLog_);
}

TEST_F(LinkTest, CmdRunsTheToolWithTheLineSplitLikeWindowsDoes) {
  auto sim = StartSim();
  auto lib = MakeLibrary();
  uint16_t retCode = 0;
  ASSERT_EQ(lib->InitDevice("123456", &retCode), 1);
  ForgetAdbCalls();

  EXPECT_EQ(lib->Cmd(R"(push "/tmp/my photos/a b.jpg" "/sdcard/face/x & y/1.jpg")"), Status::Ok());
  ASSERT_TRUE(Eventually([&] { return !ReadAdbCalls(adbLog_).empty(); }, std::chrono::seconds(5)));
  auto call = ReadAdbCalls(adbLog_)[0];
  EXPECT_THAT(call.arguments, ElementsAre("push", "/tmp/my photos/a b.jpg", "/sdcard/face/x & y/1.jpg"));
  EXPECT_EQ(call.cwd, TestProgramDirectory() + kSeparator + "adb");
}

TEST_F(LinkTest, CmdDoesNotWaitAndLeavesNoZombie) {
  auto sim = StartSim();
  auto lib = MakeLibrary();
  uint16_t retCode = 0;
  ASSERT_EQ(lib->InitDevice("123456", &retCode), 1);
  ScopedEnv slow("FAKE_ADB_SLEEP_MS", "2000");
#if defined(_WIN32)
  DWORD handlesBefore = 0;
  ASSERT_TRUE(::GetProcessHandleCount(::GetCurrentProcess(), &handlesBefore));
#endif
  auto started = std::chrono::steady_clock::now();
  EXPECT_EQ(lib->Cmd("version"), Status::Ok());
  EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(1));
#if defined(_WIN32)
  // The tool runs on, and we hold no handle to it.
  DWORD handlesAfter = 0;
  ASSERT_TRUE(::GetProcessHandleCount(::GetCurrentProcess(), &handlesAfter));
  EXPECT_LE(handlesAfter, handlesBefore);
#else
  // The tool runs on, but not as our child: nothing for us to reap, ever.
  sim.reset();
  EXPECT_EQ(::waitpid(-1, nullptr, WNOHANG), -1);
  EXPECT_EQ(errno, ECHILD);
#endif
}

TEST_F(LinkTest, CmdResults) {
  auto lib = MakeLibrary();
  EXPECT_EQ(lib->Cmd(nullptr), std::nullopt);
  auto sim = StartSim();
  uint16_t retCode = 0;
  ASSERT_EQ(lib->InitDevice("123456", &retCode), 1);
  BridgeToolMissing missing;
  // Not started, and why, in the OS's words after the tool's path.
  std::optional<Status> started = lib->Cmd("devices");
  ASSERT_TRUE(started.has_value());
  EXPECT_EQ(started->cause(), Cause::kAdbMissing);
  EXPECT_NE(started->message().find(lib->link().toolDirectory()), std::string::npos) << started->message();
}

}  // namespace
}  // namespace velkor::testing
