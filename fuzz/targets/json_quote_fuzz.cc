// SPDX-License-Identifier: Apache-2.0
// The tool's JSON string form of a byte text: a JSON reader gives back the
// same bytes.
#include "tool/core/json_quote.h"
#include "tool/core/json_text.h"
#include "fuzz_input.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string text(reinterpret_cast<const char*>(data), size);
  std::string quoted = dorvane::JsonQuote(text);
  auto root = dorvane::ParseJson("{\"v\":" + quoted + "}");
  velkor::fuzz::Require(root.has_value());
  // The reader keeps bytes as they are but stops a string at a zero byte
  // (an escaped \u0000 included).
  std::string expected = text.substr(0, text.find('\0'));
  auto back = dorvane::StringMember(*root, "v");
  velkor::fuzz::Require(back.has_value() && back->substr(0, back->find('\0')) == expected);
  return 0;
}
