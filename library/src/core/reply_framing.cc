// SPDX-License-Identifier: Apache-2.0
#include "core/reply_framing.h"

namespace velkor {
namespace {

// Decides from the bytes received so far whether a reader should wait for more, in one pass that
// tracks bracket depth and string state. Nothing is kept between calls, so each call scans again
// from the prefix.
bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

}  // namespace

bool ReplyIsUnfinished(const char* bytes, size_t count) {
  if (count <= kReplyPrefixLength) return true;
  size_t pos = kReplyPrefixLength;
  while (pos < count && IsBlank(bytes[pos])) ++pos;
  if (pos == count) return true;
  if (bytes[pos] != '{' && bytes[pos] != '[') return false;

  size_t depth = 0;
  bool inString = false;
  bool escaped = false;
  for (; pos < count; ++pos) {
    char c = bytes[pos];
    if (c == '\0') return false;  // the reply ends at its first zero byte
    if (inString) {
      // An escaped character cannot end the string: in {"a":"\"}"} the inner quote and bracket are
      // both text.
      if (escaped) {
        escaped = false;
      } else if (c == '\\') {
        escaped = true;
      } else if (c == '"') {
        inString = false;
      }
      continue;
    }
    if (c == '"') {
      inString = true;
    } else if (c == '{' || c == '[') {
      ++depth;
    } else if (c == '}' || c == ']') {
      // The scan starts on an opening bracket, so depth is at least 1 here and cannot wrap below
      // zero.
      if (--depth == 0) return false;
    }
  }
  return true;
}

}  // namespace velkor
