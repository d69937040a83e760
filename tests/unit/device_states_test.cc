// SPDX-License-Identifier: Apache-2.0
// The listing with each device's state, as the configuration tool reads
// "adb devices" for its recorder chooser.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <vector>

#include "base/device_listing.h"

namespace velkor {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;

MATCHER_P2(Listed, serial, state, "") { return arg.serial == serial && arg.state == state; }

TEST(ParseDeviceStates, KeepsEachState) {
  EXPECT_THAT(ParseDeviceStates("* daemon started successfully\n"
                                "List of devices attached\n"
                                "A1\tdevice\n"
                                "127.0.0.1:5601\toffline\r\n"
                                "B2\tunauthorized\n"
                                "C3 \t authorizing usb:1-1\n"
                                "D4\n"
                                "\n"),
              ElementsAre(Listed("A1", "device"), Listed("127.0.0.1:5601", "offline"),
                          Listed("B2", "unauthorized"), Listed("C3", "authorizing"), Listed("D4", "")));
}

TEST(ParseDeviceStates, TakesTheTransportIdOfTheLongForm) {
  // As adb 29 wrote "devices -l" for two simulated recorders.
  const std::vector<ListedDevice> devices =
      ParseDeviceStates("List of devices attached\n"
                        "emulator-5554          device product:recorder model:recorder_sim device:recorder-sim "
                        "transport_id:1\n"
                        "emulator-5556          offline transport_id:12\n"
                        "A1\tdevice\n"
                        "\n");
  ASSERT_EQ(devices.size(), 3u);
  EXPECT_EQ(devices[0].state, "device");
  EXPECT_EQ(devices[0].transportId, "1");
  EXPECT_EQ(devices[1].state, "offline");
  EXPECT_EQ(devices[1].transportId, "12");
  EXPECT_EQ(devices[2].transportId, "");
}

TEST(ParseDeviceStates, NothingWithoutHeader) {
  EXPECT_THAT(ParseDeviceStates("adb: not found\n\n"), IsEmpty());
  EXPECT_THAT(ParseDeviceStates(""), IsEmpty());
}

// The serials are exactly those of the serial-only parser, whatever the
// output: the chooser and the library agree on what is attached.
TEST(ParseDeviceStates, SameSerialsAsTheSerialOnlyParser) {
  std::string forty = "List of devices attached\n";
  for (int i = 0; i < 40; ++i) forty += "DEV" + std::to_string(i) + "\tdevice\n";
  const std::string outputs[] = {
      forty,
      "List of devices attached\n" + std::string(32, 'T') + "\tdevice\nNEXT\toffline\n",
      "List of devices attached\nX\n   \t \nAB\tdevice\n",
      "\n\nList of devices attached\nAB\tdevice\n\nLATE\tdevice\n",
  };
  for (const std::string& output : outputs) {
    std::vector<std::string> serials;
    for (const ListedDevice& device : ParseDeviceStates(output)) serials.push_back(device.serial);
    EXPECT_EQ(serials, ParseDeviceListing(output)) << output;
  }
}

}  // namespace
}  // namespace velkor
