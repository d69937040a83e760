// SPDX-License-Identifier: Apache-2.0
// The debug bridge's transport messages as a device reads them: headers,
// payloads, banners and service names from a hostile host.
#include "adb_message.h"
#include "fuzz_input.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  velkor::fuzz::FuzzInput input(data, size);
  uint8_t options = input.TakeByte();
  size_t piece = 1 + input.TakeByte();
  std::string stream = input.TakeRest();
  recsim::adb::MessageReader reader(options & 1 ? recsim::adb::kMinMaxPayload : recsim::adb::kDeviceMaxPayload);
  reader.set_check_checksums((options & 2) != 0);
  for (size_t pos = 0; pos < stream.size(); pos += piece) {
    reader.Feed(std::string_view(stream).substr(pos, piece));
    recsim::adb::Message message;
    std::string error;
    recsim::adb::MessageReader::Result result;
    while ((result = reader.Next(&message, &error)) == recsim::adb::MessageReader::Result::kMessage) {
      recsim::adb::CommandName(message.command);
      recsim::adb::ParseBanner(message.payload);
      recsim::adb::ServiceName(message.payload);
      // What we encode, we read back as the same message.
      recsim::adb::MessageReader again;
      again.Feed(recsim::adb::Encode(message));
      recsim::adb::Message copy;
      std::string copyError;
      velkor::fuzz::Require(again.Next(&copy, &copyError) == recsim::adb::MessageReader::Result::kMessage);
      velkor::fuzz::Require(copy.command == message.command && copy.arg0 == message.arg0 &&
                            copy.arg1 == message.arg1 && copy.payload == message.payload);
    }
    if (result == recsim::adb::MessageReader::Result::kError) break;
  }
  return 0;
}
