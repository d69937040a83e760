// SPDX-License-Identifier: Apache-2.0
// UTF-8 decoding and encoding, strict: overlong forms, surrogates and values
// above U+10FFFF are invalid and decode as U+FFFD, one byte at a time.
#ifndef VELKOR_BASE_UTF8_H_
#define VELKOR_BASE_UTF8_H_

#include <string>

namespace velkor {

constexpr char32_t kReplacementCharacter = 0xFFFD;

// Decodes the code point at text[pos]; sets length to the bytes it used
// (1 for an invalid byte, which yields U+FFFD).
char32_t DecodeUtf8At(const std::string& text, size_t pos, size_t& length);

std::string EncodeUtf8(char32_t codePoint);

// Length of the longest prefix of text, at most limit bytes, that does not
// end inside a UTF-8 sequence.
size_t Utf8PrefixLength(const std::string& text, size_t limit);

// True when every byte of text belongs to a well-formed UTF-8 sequence (an
// encoded U+FFFD counts as valid; an invalid byte does not).
bool IsValidUtf8(const std::string& text);

}  // namespace velkor

#endif  // VELKOR_BASE_UTF8_H_
