// SPDX-License-Identifier: Apache-2.0
// The dialog's fleet board button on the Win32 host: the first click opens
// the board over the real parts (adb beside the program, here the
// stand-in, with no adb server to track), in the dialog's language; a
// second click brings the same window to the front; closing the board
// ends it within its bounds; a board the system refuses to make is said
// in a box and in the log, with the system's reason. The dialog runs on a
// fake library, from the program's own resources, with the Windows
// Config.ini copied beside the program.
#include <windows.h>
#include <shlobj.h>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>

#include "ansi_text.h"
#include "board_window_stand_ins.h"
#include "platform/win32/windows_error.h"

#include "fake_library.h"
#include "tool/core/control_ids.h"
#include "tool/win32/board_window.h"
#include "tool/win32/dorvane_window.h"

namespace dorvane::win32::testing {
namespace {

std::string ProgramFolder() {
  char path[MAX_PATH] = {};
  GetModuleFileNameA(nullptr, path, MAX_PATH);
  const std::string program = path;
  return program.substr(0, program.find_last_of('\\'));
}

std::string WindowText(HWND window) {
  char text[256] = {};
  GetWindowTextA(window, text, sizeof text);
  return text;
}

class BoardFromDialogTest : public ::testing::Test {
 protected:
  void SetUp() override {
    configPath_ = ProgramFolder() + "\\Config.ini";
    ASSERT_TRUE(CopyFileA(DORVANE_WINDOWS_CONFIG, configPath_.c_str(), FALSE));
    SetEnvironmentVariableA("FAKE_ADB_DEVICES", "List of devices attached\r\n\r\n");
    // No adb server answers there: the board's tracking finds none.
    SetEnvironmentVariableA("ANDROID_ADB_SERVER_PORT", "1");
    api_ = library_.Api();
    dialog_ = CreateDialogParamA(GetModuleHandleA(nullptr), MAKEINTRESOURCEA(IDD_DORVANE_DIALOG), nullptr,
                                 &DorvaneWindow::DialogProc, reinterpret_cast<LPARAM>(&api_));
    ASSERT_NE(dialog_, nullptr);
    Pump();
  }
  void TearDown() override {
    BoardWindow::CloseCurrent();
    if (dialog_ != nullptr && IsWindow(dialog_)) DestroyWindow(dialog_);
    Pump();
    SetEnvironmentVariableA("ANDROID_ADB_SERVER_PORT", nullptr);
    DeleteFileA(configPath_.c_str());
  }

  static void Pump() {
    MSG message;
    while (PeekMessageA(&message, nullptr, 0, 0, PM_REMOVE)) {
      TranslateMessage(&message);
      DispatchMessageA(&message);
    }
  }
  // The button's click as the dialog gets it (the button sits in the panel,
  // which the test leaves shut).
  void ClickBoardButton() {
    SendMessageA(dialog_, WM_COMMAND, MAKEWPARAM(IDC_FLEET_BOARD, BN_CLICKED),
                 reinterpret_cast<LPARAM>(GetDlgItem(dialog_, IDC_FLEET_BOARD)));
    Pump();
  }

  dorvane::testing::FakeLibrary library_;
  LibraryApi api_{};
  HWND dialog_ = nullptr;
  std::string configPath_;
};

TEST_F(BoardFromDialogTest, TheButtonOpensOneBoardAndASecondClickRaisesIt) {
  ASSERT_EQ(BoardWindow::Current(), nullptr);
  ClickBoardButton();
  BoardWindow* board = BoardWindow::Current();
  ASSERT_NE(board, nullptr);
  const HWND window = board->Handle();
  EXPECT_TRUE(IsWindowVisible(window));
  // The dialog's language (Chinese, as Config.ini delivers it).
  EXPECT_EQ(WindowText(window), board->Board().Caption());
  EXPECT_EQ(board->Board().Texts().language(), kLanguageChinese);

  SetForegroundWindow(dialog_);
  ClickBoardButton();
  EXPECT_EQ(BoardWindow::Current(), board);
  EXPECT_EQ(GetForegroundWindow(), window);

  const ULONGLONG start = GetTickCount64();
  SendMessageA(window, WM_CLOSE, 0, 0);
  Pump();
  EXPECT_FALSE(IsWindow(window));
  EXPECT_EQ(BoardWindow::Current(), nullptr);
  EXPECT_LT(GetTickCount64() - start, 30000u) << "the board's end waited past its bounds";
}

// The last line of the dialog's activity log in the user's data folder.
std::string LastLogLine() {
  char folder[MAX_PATH] = {};
  if (FAILED(SHGetFolderPathA(nullptr, CSIDL_LOCAL_APPDATA, nullptr, SHGFP_TYPE_CURRENT, folder))) return "";
  std::ifstream log(std::string(folder) + "\\Dorvane\\dorvane.log", std::ios::binary);
  std::string line;
  std::string last;
  while (std::getline(log, line)) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (!line.empty()) last = line;
  }
  return last;
}

TEST_F(BoardFromDialogTest, ABoardTheSystemRefusesIsSaidInABoxAndTheLogWithItsReason) {
  RefusedBoardClass refused;
  ASSERT_TRUE(refused.registered());
  ModalAnswers answers;
  ClickBoardButton();
  EXPECT_EQ(BoardWindow::Current(), nullptr);
  ASSERT_EQ(answers.seen.size(), 1u) << "one box, answered";
  const std::u16string shown = FromCp936(answers.seen[0].text);
  EXPECT_EQ(shown.rfind(u"无法打开记录仪总览：系统错误（creating the board's window: ", 0), 0u) << ToUtf8(shown);
  const std::string reason = velkor::platform::ErrorText(ERROR_NOT_ENOUGH_MEMORY);
  EXPECT_NE(ToUtf8(shown).find(reason), std::string::npos) << ToUtf8(shown);
  // The log line: its time, then the same words.
  const std::string logged = LastLogLine();
  ASSERT_GT(logged.size(), answers.seen[0].text.size());
  EXPECT_EQ(logged.substr(logged.size() - answers.seen[0].text.size()), answers.seen[0].text);
}

}  // namespace
}  // namespace dorvane::win32::testing
