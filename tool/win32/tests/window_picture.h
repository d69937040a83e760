// SPDX-License-Identifier: Apache-2.0
// A window as the screen shows it, frame and caption included, written as
// a 24-bit bottom-up BMP (bmp_to_png.py turns it into a PNG).
#ifndef DORVANE_WIN32_TESTS_WINDOW_PICTURE_H_
#define DORVANE_WIN32_TESTS_WINDOW_PICTURE_H_

#include <windows.h>

#include <string>

namespace dorvane::win32::testing {

// Lets the window paint, then copies its area of the screen to path.
// False when the window has no area or the file could not be written.
bool PictureWindow(HWND window, const std::string& path);
// That part of the screen, as it shows now, copied to path.
bool PictureScreenArea(const RECT& rect, const std::string& path);

}  // namespace dorvane::win32::testing

#endif  // DORVANE_WIN32_TESTS_WINDOW_PICTURE_H_
