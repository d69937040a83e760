// SPDX-License-Identifier: Apache-2.0
// The fleet board's window end to end, over the real parts: four
// recorder-sims that a real adb server (board_e2e.sh starts both) lists as
// devices, reached through that server's socket. A roster is assigned to
// all four through the window, the open-file dialog answered as a user
// would; the fourth recorder is claimed by this test meanwhile (as another
// program would hold it), so its share of the job waits, and it is undocked
// while it waits. Then the window, the audit and the recorders' own state
// files must agree: the three docked ones hold the roster's values and
// have their "done" rows; the undocked one stays on the board, changed
// nowhere, with its failure shown.
//
// board_e2e.sh hands over its folder in DORVANE_BOARD_E2E: roster.csv,
// state<N>.json of the recorder of serial emulator-<5554 + 2N>, and the
// marker this test writes when the fourth recorder is to be undocked.
// Windows Sockets 2's header before windows.h, which would bring the first.
#include <winsock2.h>
#include <windows.h>
#include <commctrl.h>

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <json/json.h>

#include <cstdlib>
#include <fstream>
#include <functional>
#include <iterator>
#include <optional>
#include <string>
#include <vector>

#include "core/recorder_claim.h"
#include "fleet/audit_log.h"
#include "platform/env.h"
#include "tool/core/texts.h"
#include "tool/win32/board_window.h"
#include "tool/win32/report_list.h"

namespace dorvane::win32::testing {
namespace {

using board::BoardColumn;
using board::BoardCommand;

constexpr char kPassword[] = "123456";
const std::vector<std::string> kSerials = {"emulator-5554", "emulator-5556", "emulator-5558", "emulator-5560"};
constexpr char kHeld[] = "emulator-5560";
// The open-file dialog's file name box (an edit or a combo box).
constexpr int kFileNameCombo = 0x47C;
constexpr int kFileNameEdit = 0x480;

std::string ReadFileBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

std::string ClassOf(HWND window) {
  char name[64] = {};
  GetClassNameA(window, name, sizeof name);
  return name;
}

// The user_no the roster board_e2e.sh writes gives each recorder.
std::string RosterUserNo(std::size_t index) { return "00020" + std::to_string(index + 1); }

class BoardEndToEndTest : public ::testing::Test {
 protected:
  void SetUp() override {
    const char* folder = std::getenv("DORVANE_BOARD_E2E");
    if (folder == nullptr) GTEST_SKIP() << "run through board_e2e.sh";
    folder_ = folder;
    // As Dorvane.exe starts them before its dialog: the board's sockets
    // need them.
    WSADATA data{};
    ASSERT_EQ(WSAStartup(MAKEWORD(1, 1), &data), 0);
    sockets_ = true;
    current_ = this;
    timer_ = SetTimer(nullptr, 0, 100, &BoardEndToEndTest::OnTimer);
  }
  void TearDown() override {
    BoardWindow::CloseCurrent();
    if (timer_ != 0) KillTimer(nullptr, timer_);
    current_ = nullptr;
    if (sockets_) WSACleanup();
  }

  static void Pump() {
    MSG message;
    while (PeekMessageA(&message, nullptr, 0, 0, PM_REMOVE)) {
      TranslateMessage(&message);
      DispatchMessageA(&message);
    }
  }
  static bool PumpUntil(const std::function<bool()>& done, int limitMs = 60000) {
    const ULONGLONG end = GetTickCount64() + static_cast<ULONGLONG>(limitMs);
    for (;;) {
      Pump();
      if (done()) return true;
      if (GetTickCount64() >= end) return false;
      MsgWaitForMultipleObjects(0, nullptr, FALSE, 20, QS_ALLINPUT);
    }
  }

  // Answers the board's modal windows as a user would: the open-file
  // dialog with the roster, a message box with OK (its text noted).
  static void CALLBACK OnTimer(HWND, UINT, UINT_PTR, DWORD) {
    if (current_ == nullptr || BoardWindow::Current() == nullptr) return;
    EnumThreadWindows(
        GetCurrentThreadId(),
        [](HWND window, LPARAM) -> BOOL {
          current_->Answer(window);
          return TRUE;
        },
        0);
  }
  void Answer(HWND window) {
    if (!IsWindowVisible(window) || ClassOf(window) != "#32770") return;
    if (GetWindow(window, GW_OWNER) != BoardWindow::Current()->Handle()) return;
    const HWND name = GetDlgItem(window, kFileNameCombo) != nullptr ? GetDlgItem(window, kFileNameCombo)
                                                                    : GetDlgItem(window, kFileNameEdit);
    if (name != nullptr) {
      SetWindowTextA(name, (folder_ + "\\roster.csv").c_str());
      ++fileDialogs_;
    } else {
      char text[2048] = {};
      GetDlgItemTextA(window, 0xFFFF, text, sizeof text);
      boxes_.push_back(text);
    }
    PostMessageA(window, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), reinterpret_cast<LPARAM>(GetDlgItem(window, IDOK)));
  }

  board::CFleetBoard& Board() { return BoardWindow::Current()->Board(); }
  HWND Item(int id) { return BoardWindow::Current()->Item(id); }
  const board::BoardRow* Row(const std::string& serial) { return Board().Model().Find(serial); }

  Json::Value StateRecord(std::size_t index) {
    Json::Value state;
    Json::Reader().parse(ReadFileBytes(folder_ + "\\state" + std::to_string(index) + ".json"), state, false);
    return state["record"];
  }

  static BoardEndToEndTest* current_;
  std::string folder_;
  UINT_PTR timer_ = 0;
  bool sockets_ = false;
  int fileDialogs_ = 0;
  std::vector<std::string> boxes_;
};

BoardEndToEndTest* BoardEndToEndTest::current_ = nullptr;

TEST_F(BoardEndToEndTest, ARosterAssignedThroughTheBoardWhileOneRecorderIsUndocked) {
  const std::string audit = folder_ + "\\audit.db";
  const std::string original = StateRecord(3)["user_no"].asString();
  velkor::platform::Env& env = velkor::platform::DefaultEnv();
  const velkor::Result<HWND> opened =
      BoardWindow::OpenOrRaise(GetModuleHandleA(nullptr), {DORVANE_WINDOWS_CONFIG, kLanguageEnglish, kPassword}, [&] {
        // No adb program: everything goes through the server's socket.
        return board::MakeAdbBoardParts(env, {folder_ + "\\no-adb", "adb.exe"}, audit, "e2e@wine");
      });
  ASSERT_TRUE(opened.ok()) << opened.status().ToString();
  ASSERT_TRUE(PumpUntil([&] {
    for (const std::string& serial : kSerials) {
      if (Row(serial) == nullptr || !Row(serial)->Ready()) return false;
    }
    return true;
  })) << "the four recorders were not all docked and read: " << Board().StatusText();

  // Another program holds the fourth recorder.
  velkor::ClaimRequest request;
  request.serial = kHeld;
  request.program = "board e2e test";
  std::optional<velkor::Result<velkor::RecorderClaim>> held = velkor::ClaimRecorder(env, request);
  ASSERT_TRUE(held->ok()) << held->status().message();

  SendMessageA(Item(board_ids::kAllRows), BM_SETCHECK, BST_CHECKED, 0);
  SendMessageA(Item(CommandId(BoardCommand::kAssign)), BM_CLICK, 0, 0);
  ASSERT_TRUE(PumpUntil([&] { return Row(kHeld)->job.phase == board::JobPhase::kWaiting; }))
      << "the held recorder's share did not wait; boxes: " << ::testing::PrintToString(boxes_);
  EXPECT_EQ(fileDialogs_, 1);

  // Undocked while its share waits.
  std::ofstream(folder_ + "\\undock") << kHeld;
  ASSERT_TRUE(PumpUntil([&] { return Row(kHeld)->gone; })) << "the undocked recorder was not marked gone";
  held.reset();
  ASSERT_TRUE(PumpUntil([&] {
    if (Board().JobUnderWay()) return false;
    for (const std::string& serial : kSerials) {
      if (Row(serial)->reading) return false;
    }
    return true;
  })) << "the job did not end";
  Pump();

  // The window shows what the board holds, the undocked row still there.
  const HWND list = Item(board_ids::kList);
  const std::vector<board::BoardLine> lines = Board().Lines();
  ASSERT_EQ(static_cast<int>(SendMessageA(list, LVM_GETITEMCOUNT, 0, 0)), 4);
  for (std::size_t item = 0; item < lines.size(); ++item) {
    for (std::size_t column = 0; column < board::kBoardColumnCount; ++column) {
      EXPECT_EQ(CellText(list, static_cast<int>(item), static_cast<int>(column)), lines[item].cells[column]);
    }
  }

  // The window, the audit and the recorders agree.
  const std::vector<velkor::fleet::AuditRow> rows =
      velkor::fleet::AuditLog::Open(audit, "reader").value().History(std::nullopt).value();
  for (std::size_t index = 0; index < kSerials.size(); ++index) {
    const std::string& serial = kSerials[index];
    SCOPED_TRACE(serial);
    int done = 0;
    for (const velkor::fleet::AuditRow& row : rows) {
      if (row.serial == serial && row.state == "done") ++done;
    }
    const board::BoardRow* row = Row(serial);
    ASSERT_TRUE(row->lastAction.has_value());
    if (serial == kHeld) {
      EXPECT_TRUE(row->gone);
      EXPECT_EQ(done, 0);
      EXPECT_FALSE(row->lastAction->result.ok());
      EXPECT_EQ(StateRecord(index)["user_no"].asString(), original) << "changed although undocked";
    } else {
      EXPECT_FALSE(row->gone);
      EXPECT_EQ(done, 1);
      EXPECT_TRUE(row->lastAction->result.ok()) << row->lastAction->result.message();
      EXPECT_EQ(StateRecord(index)["user_no"].asString(), RosterUserNo(index));
      EXPECT_EQ(row->userNo, RosterUserNo(index)) << "the board read it again after the job";
    }
  }
}

}  // namespace
}  // namespace dorvane::win32::testing
