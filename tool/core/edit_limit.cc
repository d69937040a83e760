// SPDX-License-Identifier: Apache-2.0
#include "tool/core/edit_limit.h"

namespace dorvane {

std::string CutToLimit(const std::string& text, std::size_t limit, CodePage codePage) {
  if (text.size() <= limit) return text;
  std::size_t end = 0;
  // Steps from the start, as a trail byte alone can look like a lead byte; limit 5 over two-byte
  // characters stops at 4.
  while (end < text.size()) {
    const std::size_t length = CharLengthAt(codePage, text, end);
    if (end + length > limit) break;
    end += length;
  }
  return text.substr(0, end);
}

}  // namespace dorvane
