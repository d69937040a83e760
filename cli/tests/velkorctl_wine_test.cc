// SPDX-License-Identifier: Apache-2.0
// velkorctl.exe as Windows runs it (under wine in the Windows build's
// tests): the stand-in adb beside the tests lists one recorder and
// "forwards" to the native recorder-sim, which listens on 8888 itself.
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <json/reader.h>

#include <cstdio>
#include <string>

#include "sim_process.h"
#include "test_env.h"

namespace velkorctl {
namespace {

using ::testing::HasSubstr;
using velkor::testing::ScopedEnv;

// Runs velkorctl.exe with the arguments; its standard output and exit status.
std::pair<std::string, int> RunVelkorctl(const std::string& arguments) {
  std::string dir = velkor::testing::TestProgramDirectory();
  std::string command = "\"\"" + dir + "\\velkorctl.exe\" --adb \"" + dir + "\\adb\\adb.exe\" --audit \"" + dir +
                        "\\velkorctl-wine-audit.db\" " + arguments + "\"";
  std::string out;
  FILE* pipe = _popen(command.c_str(), "r");
  if (pipe == nullptr) return {"", -1};
  char buffer[4096];
  size_t got;
  while ((got = std::fread(buffer, 1, sizeof buffer, pipe)) > 0) out.append(buffer, got);
  return {out, _pclose(pipe)};
}

TEST(VelkorctlUnderWine, DevicesAndInfoAgainstTheSimulator) {
  velkor::testing::SimProcess sim({"--port", "8888", "--password", "246810"});
  ScopedEnv devices("FAKE_ADB_DEVICES", "List of devices attached\r\nSIM0001\tdevice\r\n\r\n");
  ScopedEnv port("FAKE_ADB_FORWARD_PORT", "8888");
  ScopedEnv password("VELKOR_PASSWORD", "246810");
  // The stand-in adb has no server; a real one the host may run on 5037
  // must not answer instead. Nothing listens on port 1: the sessions fall
  // back to running the stand-in.
  ScopedEnv server("ANDROID_ADB_SERVER_PORT", "1");

  auto [listed, listStatus] = RunVelkorctl("devices --json");
  EXPECT_EQ(listStatus, 0);
  EXPECT_THAT(listed, HasSubstr("\"serial\":\"SIM0001\""));
  EXPECT_THAT(listed, HasSubstr("\"state\":\"device\""));

  auto [info, infoStatus] = RunVelkorctl("info --json");
  ASSERT_EQ(infoStatus, 0) << info;
  Json::Value line;
  ASSERT_TRUE(Json::Reader().parse(info, line)) << info;
  EXPECT_TRUE(line["ok"].asBool()) << info;
  EXPECT_EQ(line["values"]["id_code"].asString(), "ZFY-SIM-0001");
  EXPECT_EQ(line["values"]["width"].asInt(), 1920);
  EXPECT_THAT(info, ::testing::Not(HasSubstr("246810")));
}

}  // namespace
}  // namespace velkorctl
