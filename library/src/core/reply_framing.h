// SPDX-License-Identifier: Apache-2.0
// Whether a reply read so far is still arriving. A reply is two prefix
// bytes and a JSON text; the recorder may deliver it in pieces.
#ifndef VELKOR_CORE_REPLY_FRAMING_H_
#define VELKOR_CORE_REPLY_FRAMING_H_

#include <cstddef>

namespace velkor {

constexpr size_t kReplyPrefixLength = 2;
constexpr size_t kReplyReadLimit = 1024;

// True while the text after the prefix is empty (blanks only) or an object
// or array whose closing bracket has not come yet. A text that does not
// begin like an object or array, or one cut by a zero byte, counts as whole.
bool ReplyIsUnfinished(const char* bytes, size_t count);

}  // namespace velkor

#endif  // VELKOR_CORE_REPLY_FRAMING_H_
