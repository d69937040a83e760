// Takes pictures of a running Dorvane.exe's main dialog, as the screen
// shows it, for a person to look at:
//
//   dorvane_screenshot_helper.exe FOLDER
//   dorvane_screenshot_helper.exe FOLDER NAME
//
// Runs beside the dialog, in the same desktop. Waits up to a minute for the
// dialog to show, then writes FOLDER\dialog.bmp, clicks the panel toggle,
// writes FOLDER\panel.bmp and closes the dialog. With NAME it pictures the
// chooser instead: it waits for the panel (which opens by itself with
// several recorders), chooses the chooser's second recorder as the user
// would, writes FOLDER\NAME.bmp and closes the dialog. Exit code 0 when the
// pictures were written; otherwise it says why.
#include <windows.h>

#include <cstdio>
#include <string>
#include <vector>

#include "core/control_ids.h"

namespace {

void Fail(const char* why) { std::fprintf(stderr, "screenshot helper: %s\n", why); }

// The main dialog: a dialog-class window with the caption the Chinese texts
// give it, or the English one.
HWND FindDialog() {
  const HWND chinese = FindWindowW(L"#32770", L"配置工具");
  return chinese != nullptr ? chinese : FindWindowW(L"#32770", L"Dorvane Configuration Tool");
}

void Settle(HWND dialog) {
  SetForegroundWindow(dialog);
  RedrawWindow(dialog, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_FRAME | RDW_ALLCHILDREN | RDW_UPDATENOW);
  // The dialog's thread answers once it has painted what it had to.
  DWORD_PTR ignored = 0;
  SendMessageTimeoutW(dialog, WM_NULL, 0, 0, SMTO_BLOCK, 5000, &ignored);
  Sleep(1500);
}

// The window as the screen shows it, frame and caption included, as a
// 24-bit bottom-up BMP file.
bool Capture(HWND dialog, const std::string& path) {
  RECT rect{};
  if (!GetWindowRect(dialog, &rect)) return false;
  const int width = rect.right - rect.left;
  const int height = rect.bottom - rect.top;
  if (width <= 0 || height <= 0) return false;

  const HDC screen = GetDC(nullptr);
  const HDC memory = CreateCompatibleDC(screen);
  const HBITMAP bitmap = CreateCompatibleBitmap(screen, width, height);
  const HGDIOBJ old = SelectObject(memory, bitmap);
  const bool copied = BitBlt(memory, 0, 0, width, height, screen, rect.left, rect.top, SRCCOPY) != FALSE;
  SelectObject(memory, old);

  BITMAPINFOHEADER info{};
  info.biSize = sizeof info;
  info.biWidth = width;
  info.biHeight = height;
  info.biPlanes = 1;
  info.biBitCount = 24;
  info.biCompression = BI_RGB;
  const int stride = ((width * 3) + 3) & ~3;
  std::vector<unsigned char> pixels(static_cast<std::size_t>(stride) * height);
  const int lines = GetDIBits(memory, bitmap, 0, height, pixels.data(), reinterpret_cast<BITMAPINFO*>(&info),
                              DIB_RGB_COLORS);
  DeleteObject(bitmap);
  DeleteDC(memory);
  ReleaseDC(nullptr, screen);
  if (!copied || lines != height) return false;

  BITMAPFILEHEADER file{};
  file.bfType = 0x4D42;  // "BM"
  file.bfOffBits = sizeof file + sizeof info;
  file.bfSize = file.bfOffBits + static_cast<DWORD>(pixels.size());
  FILE* out = std::fopen(path.c_str(), "wb");
  if (out == nullptr) return false;
  const bool written = std::fwrite(&file, sizeof file, 1, out) == 1 && std::fwrite(&info, sizeof info, 1, out) == 1 &&
                       std::fwrite(pixels.data(), pixels.size(), 1, out) == 1;
  return std::fclose(out) == 0 && written;
}

// The chooser with its second recorder chosen, then its picture.
int PictureChooser(HWND dialog, const std::string& path) {
  const HWND combo = GetDlgItem(dialog, IDC_RECORDER);
  for (int i = 0; i < 300 && (combo == nullptr || !IsWindowVisible(combo)); ++i) Sleep(100);
  if (combo == nullptr || !IsWindowVisible(combo)) {
    Fail("the chooser did not show within 30 seconds");
    return 1;
  }
  if (SendMessageW(combo, CB_GETCOUNT, 0, 0) != 2) {
    Fail("the chooser does not list two recorders");
    return 1;
  }
  SendMessageW(combo, CB_SETCURSEL, 1, 0);
  SendMessageW(dialog, WM_COMMAND, MAKEWPARAM(IDC_RECORDER, CBN_SELCHANGE), reinterpret_cast<LPARAM>(combo));
  Settle(dialog);
  if (!Capture(dialog, path)) {
    Fail("could not take the chooser's picture");
    return 1;
  }
  PostMessageW(dialog, WM_CLOSE, 0, 0);
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2 && argc != 3) {
    std::fprintf(stderr, "usage: %s FOLDER [NAME]\n", argv[0]);
    return 2;
  }
  const std::string folder = argv[1];

  HWND dialog = nullptr;
  for (int i = 0; i < 600 && dialog == nullptr; ++i) {
    dialog = FindDialog();
    if (dialog == nullptr || !IsWindowVisible(dialog)) {
      dialog = nullptr;
      Sleep(100);
    }
  }
  if (dialog == nullptr) {
    Fail("the dialog did not show within a minute");
    return 1;
  }

  if (argc == 3) return PictureChooser(dialog, folder + "\\" + argv[2] + ".bmp");

  Settle(dialog);
  if (!Capture(dialog, folder + "\\dialog.bmp")) {
    Fail("could not take the dialog's picture");
    return 1;
  }

  const HWND more = GetDlgItem(dialog, IDC_MORE);
  if (more == nullptr) {
    Fail("the dialog has no panel toggle");
    return 1;
  }
  SendMessageW(more, BM_CLICK, 0, 0);
  Settle(dialog);
  if (!Capture(dialog, folder + "\\panel.bmp")) {
    Fail("could not take the picture with the panel");
    return 1;
  }

  PostMessageW(dialog, WM_CLOSE, 0, 0);
  return 0;
}
