// SPDX-License-Identifier: Apache-2.0
// Login through the real stand-in tool and simulator: a missing tool, a
// cold login that waits for the forwarding, the tool's folder and the
// password setting. The sequences themselves (launch lines, retries,
// replies, release) are unit tests on a fake environment
// (tests/unit/connect_sequence_test.cc, login_reply_test.cc).
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <regex>
#include <thread>

#include "link_fixture.h"

namespace velkor::testing {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;

TEST_F(LinkTest, MissingBridgeToolFailsWithItsMessage) {
  for (Variant variant : {Variant::kStandard, Variant::kEarly}) {
    SCOPED_TRACE(VariantName(variant));
    auto lib = MakeLibrary(variant);
    BridgeToolMissing missing;
    uint16_t retCode = 0;
    ::testing::internal::CaptureStdout();
    EXPECT_EQ(lib->InitDevice("123456", &retCode), 0);
#if defined(_WIN32)
    // GoogleTest reads what it captured in text mode, which turns CR LF
    // into LF; the library writes CR LF (see the platform's own test).
    EXPECT_EQ(::testing::internal::GetCapturedStdout(), "execute adb.exe error\n");
#else
    EXPECT_EQ(::testing::internal::GetCapturedStdout(), "execute adb.exe error\r\n");
#endif
    EXPECT_EQ(retCode, 2);
    // The standard connect tried the port first: its unconnected socket
    // stays until the next disconnect closes it.
    EXPECT_EQ(lib->link().hasSocket(), variant == Variant::kStandard);
    lib->ReleaseDevice();
    EXPECT_FALSE(lib->link().hasSocket());
  }
}

TEST_F(LinkTest, ColdLoginWaitsForTheForwardingAndSucceedsFirstTime) {
  for (Variant variant : {Variant::kStandard, Variant::kEarly}) {
    SCOPED_TRACE(VariantName(variant));
    const std::string trigger = dir_.File(std::string("forwarded-") + VariantName(variant));
    ScopedEnv forwarding("FAKE_ADB_FORWARD_TRIGGER", trigger);
    // The simulator listens only once the stand-in tool has "forwarded".
    auto sim = StartSim({"--listen-trigger", trigger}, false);
    auto lib = MakeLibrary(variant);
    uint16_t retCode = 0;
    EXPECT_EQ(lib->InitDevice("123456", &retCode), 1);
    EXPECT_EQ(retCode, 1);
  }
}

TEST_F(LinkTest, BridgeToolRunsInTheAdbFolderBesideTheProgram) {
  auto sim = StartSim();
  auto lib = MakeLibrary();
  uint16_t retCode = 0;
  ASSERT_EQ(lib->InitDevice("123456", &retCode), 1);
  auto calls = ReadAdbCalls(adbLog_);
  ASSERT_FALSE(calls.empty());
  EXPECT_EQ(calls[0].cwd, TestProgramDirectory() + kSeparator + "adb");
  EXPECT_EQ(lib->link().toolDirectory(), TestProgramDirectory() + kSeparator + "adb");
  EXPECT_EQ(lib->link().programDirectory(), TestProgramDirectory());
}

// The setting is read from the process environment (the cases of the
// setting run on a fake environment in the unit tests).
TEST_F(LinkTest, EarlyLoginSendsThePasswordOfTheProcessEnvironment) {
  ScopedEnv setting("VELKOR_EARLY_PASSWORD", "654321");
  auto sim = StartSim({"--password", "654321"});
  auto lib = MakeLibrary(Variant::kEarly);
  uint16_t retCode = 0;
  EXPECT_EQ(lib->InitDevice("the caller's text", &retCode), 1);
  auto requests = Requests();
  ASSERT_FALSE(requests.empty());
  EXPECT_NE(requests[0].find("\"IDCode\":\"654321\""), std::string::npos) << requests[0];
}

}  // namespace
}  // namespace velkor::testing
