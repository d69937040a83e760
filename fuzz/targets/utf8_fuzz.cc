// SPDX-License-Identifier: Apache-2.0
// The library's UTF-8 walk and cut: they always move on, never run past the
// end, and agree with each other.
#include "base/utf8.h"
#include "fuzz_input.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  velkor::fuzz::FuzzInput input(data, size);
  size_t limit = input.TakeByte();
  std::string text = input.TakeRest();
  std::string reencoded;
  size_t pos = 0;
  bool valid = true;
  while (pos < text.size()) {
    size_t length = 0;
    char32_t codePoint = velkor::DecodeUtf8At(text, pos, length);
    velkor::fuzz::Require(length >= 1 && pos + length <= text.size());
    if (codePoint == velkor::kReplacementCharacter && length == 1) valid = false;
    reencoded += velkor::EncodeUtf8(codePoint);
    pos += length;
  }
  velkor::fuzz::Require(valid == velkor::IsValidUtf8(text));
  // Valid text decodes and encodes back to itself.
  if (valid) velkor::fuzz::Require(reencoded == text);
  velkor::fuzz::Require(velkor::IsValidUtf8(reencoded));
  size_t cut = velkor::Utf8PrefixLength(text, limit);
  velkor::fuzz::Require(cut <= limit && cut <= text.size());
  if (valid) velkor::fuzz::Require(velkor::IsValidUtf8(text.substr(0, cut)));
  return 0;
}
