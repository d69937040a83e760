// SPDX-License-Identifier: Apache-2.0
// The choice of recorders, as adb would make it.
#include "fleet/selection.h"

#include <gtest/gtest.h>

namespace velkor::fleet {
namespace {

// Checks ChooseRecorders, which takes the attached devices and a request and gives the serials
// chosen and those asked for but not attached, or a cause when it cannot choose. This helper
// builds the device list from bare serials, each in the state "device", so other states are not
// covered here. The requests in the table hold the -s serials, the flag for all and the value of
// ANDROID_SERIAL, in that order.
std::vector<ListedDevice> Attached(const std::vector<std::string>& serials) {
  std::vector<ListedDevice> out;
  for (const std::string& s : serials) out.push_back({s, "device", ""});
  return out;
}

TEST(SelectionTest, ChoosesAsAdbWould) {
  struct Case {
    const char* name;
    std::vector<std::string> attached;
    SelectionRequest request;
    // A serial asked for twice is chosen once: b, x, b with a and b attached gives just b.
    std::vector<std::string> chosen;
    // A named serial that is not attached is no failure: -s x with nothing attached is kOk with x
    // listed here, whereas an empty request there is kNoDevice.
    std::vector<std::string> notAttached;
    Cause cause;
  } cases[] = {
      {"one attached, nothing said", {"a"}, {}, {"a"}, {}, Cause::kOk},
      {"none attached", {}, {}, {}, {}, Cause::kNoDevice},
      {"two attached, nothing said", {"a", "b"}, {}, {}, {}, Cause::kSeveralDevices},
      {"all", {"a", "b", "c"}, {{}, true, std::nullopt}, {"a", "b", "c"}, {}, Cause::kOk},
      {"all of none", {}, {{}, true, std::nullopt}, {}, {}, Cause::kNoDevice},
      {"all beats ANDROID_SERIAL", {"a", "b"}, {{}, true, std::string("b")}, {"a", "b"}, {}, Cause::kOk},
      {"-s twice, one missing", {"a", "b"}, {{"b", "x", "b"}, false, std::nullopt}, {"b"}, {"x"}, Cause::kOk},
      {"-s of none attached", {}, {{"x"}, false, std::nullopt}, {}, {"x"}, Cause::kOk},
      {"-s and all", {"a"}, {{"a"}, true, std::nullopt}, {}, {}, Cause::kInvalidArgument},
      {"ANDROID_SERIAL", {"a", "b"}, {{}, false, std::string("b")}, {"b"}, {}, Cause::kOk},
      {"ANDROID_SERIAL not attached", {"a"}, {{}, false, std::string("z")}, {}, {"z"}, Cause::kOk},
      {"ANDROID_SERIAL with none attached", {}, {{}, false, std::string("z")}, {}, {"z"}, Cause::kOk},
      {"-s beats ANDROID_SERIAL", {"a", "b"}, {{"a"}, false, std::string("b")}, {"a"}, {}, Cause::kOk},
      {"empty ANDROID_SERIAL is none", {"a"}, {{}, false, std::string("")}, {"a"}, {}, Cause::kOk},
  };
  for (const Case& c : cases) {
    Result<Selection> selection = ChooseRecorders(Attached(c.attached), c.request);
    // A refused choice has no value to read, so only its cause and a non-empty message are
    // checked.
    if (c.cause != Cause::kOk) {
      ASSERT_FALSE(selection.ok()) << c.name;
      EXPECT_EQ(selection.status().cause(), c.cause) << c.name;
      EXPECT_FALSE(selection.status().message().empty()) << c.name;
      continue;
    }
    ASSERT_TRUE(selection.ok()) << c.name << ": " << selection.status().ToString();
    EXPECT_EQ(selection->chosen, c.chosen) << c.name;
    EXPECT_EQ(selection->notAttached, c.notAttached) << c.name;
  }
}

TEST(SelectionTest, SeveralAttachedSaysHowMany) {
  Result<Selection> selection = ChooseRecorders(Attached({"a", "b", "c"}), {});
  EXPECT_EQ(selection.status().message(), "3 recorders attached");
}

}  // namespace
}  // namespace velkor::fleet
