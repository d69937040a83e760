// SPDX-License-Identifier: Apache-2.0
// Takes pictures of a running Dorvane.exe's main dialog, as the screen
// shows it, for a person to look at. It acts as the user would, from
// outside the program:
//
//   dorvane_screenshot_helper.exe FOLDER
//   dorvane_screenshot_helper.exe FOLDER SCENE NAME
//
// Runs beside the dialog, in the same desktop, and waits up to a minute for
// the dialog to show. Without a scene it writes FOLDER\dialog.bmp, clicks
// the panel toggle and writes FOLDER\panel.bmp. A scene writes
// FOLDER\NAME.bmp:
//   chooser         the panel (which opens by itself with several
//                   recorders) with the chooser's second recorder chosen;
//   chooser-open    the same panel with the chooser's list dropped down,
//                   pictured together with the list;
//   lost            shows the panel, logs in to the one recorder listed,
//                   then unplugs the recorder (rewrites the listing file
//                   that FAKE_ADB_DEVICES_FILE names, which the stand-in adb
//                   reads at each call) and waits until the dialog has
//                   noticed it on its own: the status line then names it;
//   wrong-password  shows the panel and logs in with a password the
//                   recorder refuses; pictures the message box the login
//                   ends in over the dialog, then closes the box.
// The login scenes also write what the dialog said (the status line, the
// box's text) into FOLDER\NAME.txt, UTF-8.
// The login scenes type the password that recorder-sim gives a new state
// (screenshot.sh starts it without one). Each scene closes the dialog at
// its end. Exit code 0 when the pictures were written; otherwise it says
// why.
#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <iterator>
#include <string>
#include <vector>

#include "tool/core/control_ids.h"
#include "window_picture.h"

namespace {

// recorder-sim's password for a state it creates, and one it refuses.
constexpr wchar_t kSimulatorPassword[] = L"123456";
constexpr wchar_t kRefusedPassword[] = L"000000";
// The listing after the recorder is unplugged: adb's header and no device.
constexpr char kNoRecorderListing[] = "List of devices attached\r\n\r\n";

void Fail(const std::string& why) { std::fprintf(stderr, "screenshot helper: %s\n", why.c_str()); }

std::string Utf8(const std::wstring& text) {
  if (text.empty()) return {};
  const int length = WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), nullptr, 0,
                                         nullptr, nullptr);
  std::string utf8(static_cast<std::size_t>(length), '\0');
  WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), utf8.data(), length, nullptr, nullptr);
  return utf8;
}

// The text of a control of the program. GetWindowText would read only the
// caption that the system keeps for a window of another process, which an
// edit box never sets: the control itself is asked.
std::wstring TextOf(HWND window) {
  wchar_t text[1024] = {};
  if (window != nullptr) {
    SendMessageW(window, WM_GETTEXT, std::size(text), reinterpret_cast<LPARAM>(text));
  }
  return text;
}

// Asks again every 100 ms until done() holds, for at most limitMs.
template <typename Done>
bool WaitFor(Done done, int limitMs) {
  for (int waited = 0; waited < limitMs; waited += 100) {
    if (done()) return true;
    Sleep(100);
  }
  return done();
}

// The main dialog: a dialog-class window with the caption the Chinese texts
// give it, or the English one (before a login adds the recorder's serial).
HWND FindDialog() {
  const HWND chinese = FindWindowW(L"#32770", L"配置工具");
  return chinese != nullptr ? chinese : FindWindowW(L"#32770", L"Dorvane Configuration Tool");
}

// A message box (or any dialog) that the main dialog owns and shows.
HWND FindOwnedBox(HWND dialog) {
  HWND box = nullptr;
  while ((box = FindWindowExW(nullptr, box, L"#32770", nullptr)) != nullptr) {
    if (box != dialog && GetWindow(box, GW_OWNER) == dialog && IsWindowVisible(box)) return box;
  }
  return nullptr;
}

// What a message box says: the texts of its static controls.
std::wstring BoxText(HWND box) {
  std::wstring text;
  for (HWND child = GetWindow(box, GW_CHILD); child != nullptr; child = GetWindow(child, GW_HWNDNEXT)) {
    wchar_t className[32] = {};
    GetClassNameW(child, className, static_cast<int>(std::size(className)));
    if (_wcsicmp(className, L"Static") == 0) text += TextOf(child);
  }
  return text;
}

// The dropped-down list of a combo box of the dialog's thread, or nullptr.
HWND FindDroppedList(HWND dialog) {
  const DWORD thread = GetWindowThreadProcessId(dialog, nullptr);
  HWND list = nullptr;
  while ((list = FindWindowExW(nullptr, list, L"ComboLBox", nullptr)) != nullptr) {
    if (GetWindowThreadProcessId(list, nullptr) == thread && IsWindowVisible(list)) return list;
  }
  return nullptr;
}

// Brings the dialog to the front. A dropped-down list closes when its
// dialog loses or takes the activation, so this comes before dropping it.
void BringToFront(HWND dialog) { SetForegroundWindow(dialog); }

// Lets window's thread paint all it has to, then lets the screen settle.
void Paint(HWND window) {
  RedrawWindow(window, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_FRAME | RDW_ALLCHILDREN | RDW_UPDATENOW);
  // The thread answers once it has painted what it had to (a modal box's
  // loop answers too).
  DWORD_PTR ignored = 0;
  SendMessageTimeoutW(window, WM_NULL, 0, 0, SMTO_BLOCK, 5000, &ignored);
  Sleep(1500);
}

void Settle(HWND dialog) {
  BringToFront(dialog);
  Paint(dialog);
}

RECT WindowRect(HWND window) {
  RECT rect{};
  GetWindowRect(window, &rect);
  return rect;
}

// That part of the screen as a 24-bit bottom-up BMP file.
bool Capture(const RECT& rect, const std::string& path) {
  return dorvane::win32::testing::PictureScreenArea(rect, path);
}

// The window, frame and caption included.
bool Capture(HWND window, const std::string& path) { return Capture(WindowRect(window), path); }

// What the dialog said in a picture (the text of its message box or of its
// status line), as UTF-8 beside the picture: the picture's path with ".txt"
// for ".bmp". screenshot.sh compares it with Config.ini's text.
bool WriteSaid(const std::string& picture, const std::wstring& said) {
  const std::string path = picture.substr(0, picture.rfind('.')) + ".txt";
  const std::string text = Utf8(said);
  FILE* out = std::fopen(path.c_str(), "wb");
  const bool written = out != nullptr && std::fwrite(text.data(), 1, text.size(), out) == text.size();
  if (out == nullptr || std::fclose(out) != 0 || !written) {
    Fail("could not write " + path);
    return false;
  }
  return true;
}

// The chooser, once it lists count recorders; shown: once it shows too
// (the panel opens by itself with several recorders, not with one).
HWND WaitForChooser(HWND dialog, LRESULT count, bool shown) {
  const HWND combo = GetDlgItem(dialog, IDC_RECORDER);
  if (combo == nullptr) {
    Fail("the dialog has no recorder chooser");
    return nullptr;
  }
  if (!WaitFor([&] { return SendMessageW(combo, CB_GETCOUNT, 0, 0) == count && (!shown || IsWindowVisible(combo)); },
               30000)) {
    Fail("the chooser did not " + std::string(shown ? "show with " : "list ") + std::to_string(count) +
         " recorders within 30 seconds");
    return nullptr;
  }
  return combo;
}

// Shows the panel by its toggle, as the user would.
void ShowPanel(HWND dialog) {
  if (IsWindowVisible(GetDlgItem(dialog, IDC_LOG))) return;
  SendMessageW(GetDlgItem(dialog, IDC_MORE), BM_CLICK, 0, 0);
}

// Types the password and clicks the login button. The click is posted: the
// login ends in a modal message box, which would hold a sent one.
void LogIn(HWND dialog, const wchar_t* password) {
  SendMessageW(GetDlgItem(dialog, IDC_PASSWORD), WM_SETTEXT, 0, reinterpret_cast<LPARAM>(password));
  PostMessageW(dialog, WM_COMMAND, MAKEWPARAM(IDC_LOGIN, BN_CLICKED),
               reinterpret_cast<LPARAM>(GetDlgItem(dialog, IDC_LOGIN)));
}

// The message box the login ends in (the listing and the library's login
// run adb several times under wine: that takes a few seconds).
HWND WaitForBox(HWND dialog) {
  HWND box = nullptr;
  if (!WaitFor([&] { return (box = FindOwnedBox(dialog)) != nullptr; }, 30000)) {
    Fail("no message box within 30 seconds of the login");
  }
  return box;
}

// Closes a message box with its OK button, and waits until it is gone.
bool CloseBox(HWND box) {
  PostMessageW(box, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), 0);
  if (WaitFor([&] { return !IsWindow(box) || !IsWindowVisible(box); }, 10000)) return true;
  Fail("the message box did not close");
  return false;
}

// The chooser with its second recorder chosen, then its picture.
int PictureChooser(HWND dialog, const std::string& path) {
  const HWND combo = WaitForChooser(dialog, 2, true);
  if (combo == nullptr) return 1;
  SendMessageW(combo, CB_SETCURSEL, 1, 0);
  SendMessageW(dialog, WM_COMMAND, MAKEWPARAM(IDC_RECORDER, CBN_SELCHANGE), reinterpret_cast<LPARAM>(combo));
  Settle(dialog);
  if (!Capture(dialog, path)) {
    Fail("could not take the chooser's picture");
    return 1;
  }
  return 0;
}

// The chooser's list dropped down, pictured with the dialog: the list may
// reach past the dialog's frame.
int PictureOpenChooser(HWND dialog, const std::string& path) {
  const HWND combo = WaitForChooser(dialog, 2, true);
  if (combo == nullptr) return 1;
  Settle(dialog);
  SendMessageW(combo, CB_SHOWDROPDOWN, TRUE, 0);
  HWND list = nullptr;
  if (!WaitFor([&] { return SendMessageW(combo, CB_GETDROPPEDSTATE, 0, 0) != 0 &&
                            (list = FindDroppedList(dialog)) != nullptr; },
               5000)) {
    Fail("the chooser's list did not drop down");
    return 1;
  }
  Paint(list);
  // Both entries in the list, one above the other, none cut off below.
  const LRESULT itemHeight = SendMessageW(combo, CB_GETITEMHEIGHT, 0, 0);
  RECT client{};
  GetClientRect(list, &client);
  if (itemHeight <= 0 || client.bottom - client.top < 2 * itemHeight) {
    Fail("the dropped list has no room for both recorders");
    return 1;
  }
  if (SendMessageW(combo, CB_GETDROPPEDSTATE, 0, 0) == 0) {
    Fail("the chooser's list closed before its picture");
    return 1;
  }
  RECT both{};
  const RECT dialogRect = WindowRect(dialog);
  const RECT listRect = WindowRect(list);
  UnionRect(&both, &dialogRect, &listRect);
  const bool captured = Capture(both, path);
  SendMessageW(combo, CB_SHOWDROPDOWN, FALSE, 0);
  if (!captured) {
    Fail("could not take the picture of the open chooser");
    return 1;
  }
  return 0;
}

// Logged in, the recorder unplugged, the dialog's own notice of it.
int PictureLost(HWND dialog, const std::string& path) {
  const char* listingFile = std::getenv("FAKE_ADB_DEVICES_FILE");
  if (listingFile == nullptr || *listingFile == '\0') {
    Fail("FAKE_ADB_DEVICES_FILE does not name the stand-in adb's listing");
    return 1;
  }
  const HWND combo = WaitForChooser(dialog, 1, false);
  if (combo == nullptr) return 1;
  wchar_t entry[256] = {};
  SendMessageW(combo, CB_GETLBTEXT, 0, reinterpret_cast<LPARAM>(entry));
  const std::wstring serial = std::wstring(entry).substr(0, std::wstring(entry).find(L' '));
  ShowPanel(dialog);

  LogIn(dialog, kSimulatorPassword);
  const HWND box = WaitForBox(dialog);
  if (box == nullptr) return 1;
  const std::wstring said = BoxText(box);
  if (!CloseBox(box)) return 1;
  const HWND connected = GetDlgItem(dialog, IDC_CONNECTED);
  if (!WaitFor([&] { return TextOf(connected) == serial; }, 5000)) {
    Fail("the login to " + Utf8(serial) + " did not succeed: " + Utf8(said));
    return 1;
  }

  // Unplugged: adb lists no recorder from now on. A listing read while the
  // file is being written finds no recorder either.
  FILE* listing = std::fopen(listingFile, "wb");
  if (listing == nullptr || std::fputs(kNoRecorderListing, listing) < 0 || std::fclose(listing) != 0) {
    Fail(std::string("could not rewrite ") + listingFile);
    return 1;
  }
  // The dialog watches the listing every 1.5 s while it waits for the user.
  const HWND status = GetDlgItem(dialog, IDC_STATUS);
  if (!WaitFor([&] { return TextOf(status).find(serial) != std::wstring::npos && TextOf(connected).empty(); },
               15000)) {
    Fail("the dialog did not notice within 15 seconds that " + Utf8(serial) + " was unplugged; its status line: " +
         Utf8(TextOf(status)));
    return 1;
  }
  if (!IsWindowEnabled(GetDlgItem(dialog, IDC_LOGIN))) {
    Fail("the login button stays disabled after the recorder was lost");
    return 1;
  }
  if (!WriteSaid(path, TextOf(status))) return 1;
  Settle(dialog);
  if (!Capture(dialog, path)) {
    Fail("could not take the picture of the lost recorder");
    return 1;
  }
  return 0;
}

// A login with a password the recorder refuses, and the message box that
// says so, pictured over the dialog.
int PictureWrongPassword(HWND dialog, const std::string& path) {
  if (WaitForChooser(dialog, 1, false) == nullptr) return 1;
  ShowPanel(dialog);
  LogIn(dialog, kRefusedPassword);
  const HWND box = WaitForBox(dialog);
  if (box == nullptr) return 1;
  if (!WriteSaid(path, BoxText(box))) {
    CloseBox(box);
    return 1;
  }
  Paint(dialog);
  Paint(box);
  RECT both{};
  const RECT dialogRect = WindowRect(dialog);
  const RECT boxRect = WindowRect(box);
  UnionRect(&both, &dialogRect, &boxRect);
  const bool captured = Capture(both, path);
  if (!CloseBox(box)) return 1;
  if (!captured) {
    Fail("could not take the picture of the refused password");
    return 1;
  }
  if (!TextOf(GetDlgItem(dialog, IDC_CONNECTED)).empty()) {
    Fail("the dialog shows a recorder connected after a refused login");
    return 1;
  }
  return 0;
}

int PictureScene(HWND dialog, const std::string& scene, const std::string& path) {
  if (scene == "chooser") return PictureChooser(dialog, path);
  if (scene == "chooser-open") return PictureOpenChooser(dialog, path);
  if (scene == "lost") return PictureLost(dialog, path);
  if (scene == "wrong-password") return PictureWrongPassword(dialog, path);
  Fail("no scene " + scene);
  return 2;
}

// The dialog as it opens, then with its panel.
int PictureDialog(HWND dialog, const std::string& folder) {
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
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2 && argc != 4) {
    std::fprintf(stderr, "usage: %s FOLDER [SCENE NAME]\n", argv[0]);
    return 2;
  }
  const std::string folder = argv[1];

  HWND dialog = nullptr;
  if (!WaitFor([&] { return (dialog = FindDialog()) != nullptr && IsWindowVisible(dialog); }, 60000)) {
    Fail("the dialog did not show within a minute");
    return 1;
  }

  const int status = argc == 4 ? PictureScene(dialog, argv[2], folder + "\\" + argv[3] + ".bmp")
                               : PictureDialog(dialog, folder);
  // Closed also after a failure, so the program ends and the script goes on
  // to say what failed.
  PostMessageW(dialog, WM_CLOSE, 0, 0);
  return status;
}
