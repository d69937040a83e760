// SPDX-License-Identifier: Apache-2.0
// The program's texts (code page 936 bytes in the Windows build) beside the
// UTF-16 texts of resources and windows.
#ifndef DORVANE_WIN32_TESTS_ANSI_TEXT_H_
#define DORVANE_WIN32_TESTS_ANSI_TEXT_H_

#include <windows.h>

#include <string>

namespace dorvane::win32::testing {

// bytes read in a code page; "<not code page N>" when they are not text of it.
inline std::u16string Decode(UINT codePage, const std::string& bytes) {
  if (bytes.empty()) return std::u16string();
  const int length = MultiByteToWideChar(codePage, MB_ERR_INVALID_CHARS, bytes.data(), static_cast<int>(bytes.size()),
                                         nullptr, 0);
  if (length <= 0) {
    const std::string note = "<not code page " + std::to_string(codePage) + ">";
    return std::u16string(note.begin(), note.end());
  }
  std::u16string text(static_cast<std::size_t>(length), u'\0');
  MultiByteToWideChar(codePage, MB_ERR_INVALID_CHARS, bytes.data(), static_cast<int>(bytes.size()),
                      reinterpret_cast<wchar_t*>(&text[0]), length);
  return text;
}

inline std::u16string FromCp936(const std::string& bytes) { return Decode(936, bytes); }

// For messages: a UTF-16 text in UTF-8.
inline std::string ToUtf8(const std::u16string& text) {
  if (text.empty()) return std::string();
  const wchar_t* wide = reinterpret_cast<const wchar_t*>(text.data());
  const int length = WideCharToMultiByte(CP_UTF8, 0, wide, static_cast<int>(text.size()), nullptr, 0, nullptr, nullptr);
  std::string out(static_cast<std::size_t>(length), '\0');
  WideCharToMultiByte(CP_UTF8, 0, wide, static_cast<int>(text.size()), &out[0], length, nullptr, nullptr);
  return out;
}

}  // namespace dorvane::win32::testing

#endif  // DORVANE_WIN32_TESTS_ANSI_TEXT_H_
