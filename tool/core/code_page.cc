// SPDX-License-Identifier: Apache-2.0
#include "tool/core/code_page.h"

namespace dorvane {
namespace {

bool IsUtf8Continuation(unsigned char byte) { return (byte & 0xC0) == 0x80; }

std::size_t Utf8Length(const std::string& text, std::size_t pos) {
  const unsigned char lead = static_cast<unsigned char>(text[pos]);
  std::size_t length;
  if (lead < 0x80) return 1;
  // 0xC0 and 0xC1 could only begin overlong forms, and leads above 0xF4 lie beyond U+10FFFF; they
  // fall through to a length of 1.
  if (lead >= 0xC2 && lead <= 0xDF) {
    length = 2;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    length = 3;
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    length = 4;
  } else {
    return 1;
  }
  // A sequence cut off by the end of the text counts as one byte, which also keeps the loop below
  // within the text.
  if (pos + length > text.size()) return 1;
  for (std::size_t i = 1; i < length; ++i) {
    if (!IsUtf8Continuation(static_cast<unsigned char>(text[pos + i]))) return 1;
  }
  return length;
}

std::size_t GbkLength(const std::string& text, std::size_t pos) {
  const unsigned char lead = static_cast<unsigned char>(text[pos]);
  if (lead < 0x81 || lead > 0xFE || pos + 1 >= text.size()) return 1;
  const unsigned char trail = static_cast<unsigned char>(text[pos + 1]);
  // The trail range includes 0x5C, the backslash: 0x81 0x5C is one character of 2 bytes, while
  // 0x81 0x30 gives 1 and leaves 0x30 to be read by itself.
  if (trail < 0x40 || trail > 0xFE || trail == 0x7F) return 1;
  return 2;
}

}  // namespace

std::size_t CharLengthAt(CodePage codePage, const std::string& text, std::size_t pos) {
  // The helpers read text[pos] without a check of their own, so this guard must come first.
  if (pos >= text.size()) return 1;
  switch (codePage) {
    case CodePage::kUtf8:
      return Utf8Length(text, pos);
    case CodePage::kGbk:
      return GbkLength(text, pos);
    case CodePage::kSingleByte:
      break;
  }
  return 1;
}

}  // namespace dorvane
