// SPDX-License-Identifier: Apache-2.0
// The reply as it comes off the connection: whether it is still arriving,
// and how it is judged once read.
#include <cstring>

#include "core/reply_framing.h"
#include "core/request.h"
#include "fuzz_input.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const char* bytes = reinterpret_cast<const char*>(data);
  // Every prefix, as a reply arriving byte by byte would be seen, within
  // the one read buffer the library has.
  size_t limit = size < velkor::kReplyReadLimit ? size : velkor::kReplyReadLimit;
  for (size_t count = 0; count <= limit; ++count) velkor::ReplyIsUnfinished(bytes, count);
  if (size > velkor::kReplyPrefixLength) {
    std::string text(bytes + velkor::kReplyPrefixLength, size - velkor::kReplyPrefixLength);
    text.resize(strnlen(text.c_str(), text.size()));
    auto root = velkor::ParseReply(text);
    auto accepted = velkor::CheckReply(text);
    velkor::fuzz::Require(!accepted || (root && velkor::ReplyAccepted(*root)));
  }
  return 0;
}
