// SPDX-License-Identifier: Apache-2.0
// Message templates from Config.ini, the user's own text: never handed to
// printf, whatever conversions they hold.
#include <cstring>

#include "tool/core/message_format.h"
#include "fuzz_input.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  velkor::fuzz::FuzzInput input(data, size);
  int value = 0;
  std::string raw = input.TakeText(sizeof value);
  std::memcpy(&value, raw.data(), raw.size());
  std::string templ = input.TakeRest();
  std::string text = dorvane::FormatWithOneInteger(templ, value);
  // At most one conversion is filled, of at most three digits of width
  // and precision each.
  velkor::fuzz::Require(text.size() <= templ.size() + 2100);
  return 0;
}
