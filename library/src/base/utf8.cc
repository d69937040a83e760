// SPDX-License-Identifier: Apache-2.0
#include "base/utf8.h"

namespace velkor {

// Turns UTF-8 bytes into code points and back, and builds two scans on the decoder, one for where
// a text can be cut and one for whether it is well formed. The decoder does not check pos against
// the size, so both scans do that before each call. They then step by the length it reports, which
// is at least 1, so they end on malformed input too.
char32_t DecodeUtf8At(const std::string& text, size_t pos, size_t& length) {
  auto byte = [&](size_t i) { return static_cast<unsigned char>(text[i]); };
  unsigned char lead = byte(pos);
  length = 1;
  if (lead < 0x80) return lead;
  size_t need;
  char32_t value;
  char32_t minimum;
  if (lead >= 0xC2 && lead <= 0xDF) {
    need = 1, value = lead & 0x1F, minimum = 0x80;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    need = 2, value = lead & 0x0F, minimum = 0x800;
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    need = 3, value = lead & 0x07, minimum = 0x10000;
  } else {
    return kReplacementCharacter;
  }
  if (pos + need >= text.size()) return kReplacementCharacter;  // cut short
  for (size_t i = 1; i <= need; ++i) {
    unsigned char next = byte(pos + i);
    if ((next & 0xC0) != 0x80) return kReplacementCharacter;
    value = (value << 6) | (next & 0x3F);
  }
  // The bit pattern alone is not enough: E0 80 80 gives 0, below the minimum 0x800, and ED A0 80
  // gives the surrogate 0xD800.
  if (value < minimum || value > 0x10FFFF || (value >= 0xD800 && value <= 0xDFFF)) {
    return kReplacementCharacter;
  }
  // Set only on success, so after a failure a scan resumes at the very next byte.
  length = need + 1;
  return value;
}

// Picks the shortest form by range: U+20AC falls in the third and becomes E2 82 AC.
std::string EncodeUtf8(char32_t c) {
  std::string out;
  if (c < 0x80) {
    out.push_back(static_cast<char>(c));
  } else if (c < 0x800) {
    out.push_back(static_cast<char>(0xC0 | (c >> 6)));
    out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
  } else if (c < 0x10000) {
    out.push_back(static_cast<char>(0xE0 | (c >> 12)));
    out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
  } else {
    out.push_back(static_cast<char>(0xF0 | (c >> 18)));
    out.push_back(static_cast<char>(0x80 | ((c >> 12) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
  }
  return out;
}

size_t Utf8PrefixLength(const std::string& text, size_t limit) {
  size_t pos = 0;
  while (pos < text.size()) {
    size_t length;
    DecodeUtf8At(text, pos, length);
    // With limit 4, "abc" and a two-byte character stop at 3, since 3 + 2 is past 4.
    if (pos + length > limit) break;
    pos += length;
  }
  return pos;
}

bool IsValidUtf8(const std::string& text) {
  size_t pos = 0;
  while (pos < text.size()) {
    size_t length;
    // A U+FFFD really present in the text takes three bytes, so the length tells it from a
    // decoding failure.
    if (DecodeUtf8At(text, pos, length) == kReplacementCharacter && length == 1) return false;
    pos += length;
  }
  return true;
}

}  // namespace velkor
