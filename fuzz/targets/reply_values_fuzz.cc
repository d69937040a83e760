// SPDX-License-Identifier: Apache-2.0
// Members of a reply the recorder accepted: any type where a text or a
// number is expected.
#include "core/reply_values.h"
#include "core/request.h"
#include "fuzz_input.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string text(reinterpret_cast<const char*>(data), size);
  auto root = velkor::ParseReply(text);
  if (!root) return 0;
  const char* members[] = {"IDCode", "serial", "user_no", "user_name", "unit_no", "unit_name",
                           "width", "height", "battery", "absolute"};
  for (const char* name : members) {
    const Json::Value* member = velkor::DataMember(*root, name);
    if (member == nullptr) continue;
    if (auto value = velkor::ValueAsText(*member)) {
      velkor::fuzz::Require(value->find('\0') == std::string::npos);
    }
    velkor::ValueAsWholeNumber(*member);
  }
  return 0;
}
