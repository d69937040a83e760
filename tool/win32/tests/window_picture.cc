// SPDX-License-Identifier: Apache-2.0
#include "window_picture.h"

#include <cstdio>
#include <vector>

namespace dorvane::win32::testing {

bool PictureWindow(HWND window, const std::string& path) {
  // RDW_UPDATENOW has the painting done before the call returns, so the copy below does not pick
  // up stale content.
  RedrawWindow(window, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_FRAME | RDW_ALLCHILDREN | RDW_UPDATENOW);
  RECT rect{};
  GetWindowRect(window, &rect);
  return PictureScreenArea(rect, path);
}

// Copies from the screen's own DC, so whatever overlaps the area is in the picture too.
bool PictureScreenArea(const RECT& rect, const std::string& path) {
  const int width = rect.right - rect.left;
  const int height = rect.bottom - rect.top;
  if (width <= 0 || height <= 0) return false;

  const HDC screen = GetDC(nullptr);
  const HDC memory = CreateCompatibleDC(screen);
  const HBITMAP bitmap = CreateCompatibleBitmap(screen, width, height);
  const HGDIOBJ old = SelectObject(memory, bitmap);
  const bool copied = BitBlt(memory, 0, 0, width, height, screen, rect.left, rect.top, SRCCOPY) != FALSE;
  // GetDIBits needs the bitmap deselected from any DC, and so does DeleteObject.
  SelectObject(memory, old);

  BITMAPINFOHEADER info{};
  info.biSize = sizeof info;
  info.biWidth = width;
  info.biHeight = height;
  info.biPlanes = 1;
  info.biBitCount = 24;
  info.biCompression = BI_RGB;
  // BMP rows are padded to a multiple of 4 bytes: a width of 5 gives 15, rounded up to 16.
  const int stride = ((width * 3) + 3) & ~3;
  std::vector<unsigned char> pixels(static_cast<std::size_t>(stride) * height);
  // At 24 bits there is no colour table to fill in, so the bare header is enough behind the cast.
  const int lines =
      GetDIBits(memory, bitmap, 0, height, pixels.data(), reinterpret_cast<BITMAPINFO*>(&info), DIB_RGB_COLORS);
  DeleteObject(bitmap);
  DeleteDC(memory);
  ReleaseDC(nullptr, screen);
  // Tested only after the GDI objects are released, so a failure leaks none.
  if (!copied || lines != height) return false;

  BITMAPFILEHEADER file{};
  file.bfType = 0x4D42;  // "BM"
  file.bfOffBits = sizeof file + sizeof info;
  file.bfSize = file.bfOffBits + static_cast<DWORD>(pixels.size());
  FILE* out = std::fopen(path.c_str(), "wb");
  if (out == nullptr) return false;
  const bool written = std::fwrite(&file, sizeof file, 1, out) == 1 && std::fwrite(&info, sizeof info, 1, out) == 1 &&
                       std::fwrite(pixels.data(), pixels.size(), 1, out) == 1;
  // Closes first, so the file is closed even after a failed write, and a failed final flush
  // counts.
  return std::fclose(out) == 0 && written;
}

}  // namespace dorvane::win32::testing
