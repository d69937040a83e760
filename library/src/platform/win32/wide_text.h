// SPDX-License-Identifier: Apache-2.0
// Text between a code page (CP_UTF8, CP_ACP) and the UTF-16 the wide
// Windows calls take. Never fails: an invalid sequence becomes the
// replacement character, a character the code page lacks its default one.
#ifndef VELKOR_PLATFORM_WIN32_WIDE_TEXT_H_
#define VELKOR_PLATFORM_WIN32_WIDE_TEXT_H_

#include <windows.h>

#include <string>

namespace velkor::platform {

std::wstring ToWide(UINT codePage, const std::string& text);
std::string FromWide(UINT codePage, const std::wstring& wide);

}  // namespace velkor::platform

#endif  // VELKOR_PLATFORM_WIN32_WIDE_TEXT_H_
