// SPDX-License-Identifier: Apache-2.0
// The byte texts of the dialog are in the computer's ANSI code page: UTF-8
// on Linux, code page 936 (GBK) on a Simplified Chinese Windows. Whatever
// cuts or splits such a text walks it a character at a time with these.
#ifndef DORVANE_CORE_CODE_PAGE_H_
#define DORVANE_CORE_CODE_PAGE_H_

#include <cstddef>
#include <string>

namespace dorvane {

enum class CodePage {
  kSingleByte,  // every byte is a character (for example Windows 1252)
  kUtf8,        // 1 to 4 bytes, by the lead byte
  kGbk,         // a lead byte 0x81..0xFE and a trail byte 0x40..0xFE (not 0x7F)
};

// Length in bytes of the character that starts at text[pos] (pos < size).
// A byte that does not begin a complete, well-formed character counts as a
// character of its own, so a walk always moves on and never runs past the end.
std::size_t CharLengthAt(CodePage codePage, const std::string& text, std::size_t pos);

}  // namespace dorvane

#endif  // DORVANE_CORE_CODE_PAGE_H_
