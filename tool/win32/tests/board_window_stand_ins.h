// SPDX-License-Identifier: Apache-2.0
// Stand-ins around the board's window for its tests on wine: answers to
// the modal boxes a test's click brings up (keeping what each showed), and
// a window class of the board's name that the system refuses to make.
#ifndef DORVANE_WIN32_TESTS_BOARD_WINDOW_STAND_INS_H_
#define DORVANE_WIN32_TESTS_BOARD_WINDOW_STAND_INS_H_

#include <windows.h>

#include <set>
#include <string>
#include <vector>

namespace dorvane::win32::testing {

inline std::string TextOfWindow(HWND window) {
  const int length = GetWindowTextLengthA(window);
  std::string text(static_cast<std::size_t>(length > 0 ? length : 0) + 1, '\0');
  const int copied = GetWindowTextA(window, &text[0], static_cast<int>(text.size()));
  text.resize(copied > 0 ? static_cast<std::size_t>(copied) : 0);
  return text;
}

// Ids in the standard file dialog and the message box.
constexpr int kFileTypes = 0x470;
constexpr int kMessageBoxText = 0xFFFF;

inline std::string ClassOf(HWND window) {
  char name[64] = {};
  GetClassNameA(window, name, sizeof name);
  return name;
}

// Answers the modal boxes of this thread as they come up: a message box
// with OK, a file dialog with Cancel. Keeps what each showed.
class ModalAnswers {
 public:
  struct Seen {
    std::string text;                    // a message box's
    std::vector<std::string> fileTypes;  // a file dialog's
  };
  ModalAnswers() {
    current_ = this;
    timer_ = SetTimer(nullptr, 0, 50, &ModalAnswers::Look);
  }
  ~ModalAnswers() {
    KillTimer(nullptr, timer_);
    current_ = nullptr;
  }
  std::vector<Seen> seen;

 private:
  static void CALLBACK Look(HWND, UINT, UINT_PTR, DWORD) {
    if (current_ == nullptr) return;
    EnumThreadWindows(
        GetCurrentThreadId(),
        [](HWND window, LPARAM) -> BOOL {
          current_->Answer(window);
          return TRUE;
        },
        0);
  }
  void Answer(HWND window) {
    // A modal box has an owner; the main dialog, of the same class, has none.
    if (answered_.count(window) != 0 || !IsWindowVisible(window) || ClassOf(window) != "#32770" ||
        GetWindow(window, GW_OWNER) == nullptr) {
      return;
    }
    answered_.insert(window);
    Seen box;
    if (const HWND text = GetDlgItem(window, kMessageBoxText)) box.text = TextOfWindow(text);
    if (const HWND types = GetDlgItem(window, kFileTypes)) {
      const int count = static_cast<int>(SendMessageA(types, CB_GETCOUNT, 0, 0));
      for (int i = 0; i < count; ++i) {
        char item[512] = {};
        SendMessageA(types, CB_GETLBTEXT, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(item));
        box.fileTypes.push_back(item);
      }
    }
    const int answer = box.fileTypes.empty() ? IDOK : IDCANCEL;
    seen.push_back(box);
    PostMessageA(window, WM_COMMAND, MAKEWPARAM(answer, BN_CLICKED), reinterpret_cast<LPARAM>(GetDlgItem(window, answer)));
  }
  static inline ModalAnswers* current_ = nullptr;
  UINT_PTR timer_ = 0;
  std::set<HWND> answered_;
};

// A stand-in for the board's window class that refuses to be made, with
// the reason an exhausted system gives: the board's open must say so.
class RefusedBoardClass {
 public:
  RefusedBoardClass() {
    // The board's own class, left from an earlier board, makes way.
    UnregisterClassA(kBoardClass, GetModuleHandleA(nullptr));
    WNDCLASSEXA cls{};
    cls.cbSize = sizeof cls;
    cls.lpfnWndProc = [](HWND window, UINT message, WPARAM wParam, LPARAM lParam) -> LRESULT {
      if (message == WM_NCCREATE) {
        SetLastError(ERROR_NOT_ENOUGH_MEMORY);
        return FALSE;
      }
      return DefWindowProcA(window, message, wParam, lParam);
    };
    cls.hInstance = GetModuleHandleA(nullptr);
    cls.lpszClassName = kBoardClass;
    registered_ = RegisterClassExA(&cls) != 0;
  }
  ~RefusedBoardClass() { UnregisterClassA(kBoardClass, GetModuleHandleA(nullptr)); }
  bool registered() const { return registered_; }

 private:
  static constexpr char kBoardClass[] = "DorvaneFleetBoard";
  bool registered_ = false;
};

}  // namespace dorvane::win32::testing

#endif  // DORVANE_WIN32_TESTS_BOARD_WINDOW_STAND_INS_H_
