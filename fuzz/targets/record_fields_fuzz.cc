// SPDX-License-Identifier: Apache-2.0
// The record's fixed-width fields filled from reply texts and read back,
// with the ANSI conversion the name fields go through.
#include <cstring>

#include "base/record_fields.h"
#include "fuzz_input.h"
#include "platform/env.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  velkor::fuzz::FuzzInput input(data, size);
  size_t width = 1 + input.TakeByte() % 64;
  std::string text = input.TakeRest();
  // A guard byte on each side catches a write past the field.
  std::string field(width + 2, '\x5a');
  velkor::FillField(&field[1], width, text);
  velkor::fuzz::Require(field.front() == '\x5a' && field.back() == '\x5a');
  std::string back = velkor::FieldText(&field[1], width);
  velkor::fuzz::Require(back.size() < width && text.compare(0, back.size(), back) == 0);
  velkor::fuzz::Require(velkor::FieldText(text.data(), text.size()).size() <= text.size());
  velkor::platform::Env& env = velkor::platform::DefaultEnv();
  std::string ansi = velkor::ConvertWithin(text, width - 1, [&env](const std::string& t) { return env.Utf8ToAnsi(t); });
  velkor::fuzz::Require(ansi.size() <= width - 1);
  env.AnsiToUtf8(text);
  return 0;
}
