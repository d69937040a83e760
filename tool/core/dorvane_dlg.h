// SPDX-License-Identifier: Apache-2.0
// CDorvaneDlg: the main dialog of the configuration tool, without a window
// toolkit. It holds the dialog's state, decides everything, and acts only
// through a DialogHost (host.h: the toolkit) and a LibraryApi
// (library_api.h: velkor's exports).
//
// Every member function runs on the user-interface thread, one at a time;
// library calls are synchronous and may block for the library's waits.
#ifndef DORVANE_CORE_DORVANE_DLG_H_
#define DORVANE_CORE_DORVANE_DLG_H_

#include <array>
#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "tool/core/host.h"
#include "tool/core/message_format.h"
#include "tool/core/library_api.h"
#include "base/record_fields.h"
#include "tool/core/activity_log.h"
#include "tool/core/paths.h"
#include "tool/core/recorders.h"
#include "tool/core/texts.h"

namespace dorvane {

// Which of the seven command buttons are enabled.
enum class CommandState {
  LoggedOut,    // login only
  LoggedIn,     // everything but login
  StorageMode,  // logout only
};

// The longest texts of the record boxes: each record field less its zero.
constexpr std::size_t kDeviceIdLimit = velkor::kSerialLimit;
using velkor::kUnitNameLimit;
using velkor::kUnitNoLimit;
using velkor::kUserNameLimit;
using velkor::kUserNoLimit;

class CDorvaneDlg {
 public:
  // Both must outlive the dialog. All text members start empty.
  CDorvaneDlg(DialogHost& host, const LibraryApi& library);
  CDorvaneDlg(const CDorvaneDlg&) = delete;
  CDorvaneDlg& operator=(const CDorvaneDlg&) = delete;

  // --- Start and end -------------------------------------------------------
  // Once the controls exist: the about item of the system menu, the paths,
  // Config.ini, the language texts, the language list, the tool's own
  // listing for the chooser (or, while adb settles, the wait for it), the
  // library's listing (result unused), the watch timer and the logged-out
  // state. Returns true: the host puts the focus on the password box.
  bool OnInitDialog();
  // True when the command was the about box (shown); false: the host does
  // its default handling.
  bool OnSysCommand(unsigned nID, std::intptr_t lParam);
  // When the dialog is destroyed: releases the library's connection.
  void OnDestroy();
  // The host's timer (DialogHost::SetTimer) fell due: watches adb's listing
  // for a recorder that settles, goes or comes back.
  void OnTimer();

  // --- The message map -----------------------------------------------------
  // Each returns whether the id is one the core handles.
  bool OnClicked(int id);
  bool OnEditChange(int id);
  bool OnSelChange(int id);

  // --- Language texts and messages ----------------------------------------
  void OnSelChangeLanguage();
  // Puts the texts of one language (1 to 4) on the caption and the controls.
  void ApplyLanguageTexts(int language);
  // The message text of key in the current language, or "". Shows it when
  // show is set; shows the configuration-error text instead when there is
  // none, whatever show says.
  std::string LookupMessage(const char* key, bool show);
  // Shows the template key filled with the result code of a failed call.
  void ShowCodeMessage(const char* key, std::uint16_t retCode);
  void SetCommandState(CommandState state);

  // --- Login and device control -------------------------------------------
  void OnLogin();
  void OnLogout();
  void OnIdCode();
  void OnTimeSync();
  void OnStorageMode();
  void OnResolution();
  void OnBattery();

  // --- Recorders -------------------------------------------------------------
  // Lists the recorders again (adb's own listing, with their states) and
  // fills the chooser, keeping the user's choice.
  void OnRefreshRecorders();
  // Opens the fleet board with this dialog's settings and password.
  void OnFleetBoard();
  // The user chose a recorder: a session with another one ends, and the
  // library selects it for the next login.
  void OnSelChangeRecorder();

  // --- Device information -------------------------------------------------
  void OnGetInfo();
  void OnSetInfo();
  void OnChangeDeviceId();
  void OnChangeUserName();
  void OnChangeUserNo();
  void OnChangeUnitName();
  void OnChangeUnitNo();
  // Keeps the text of edit box id within limit bytes: a longer text is cut
  // to the whole characters that fit, the caret goes to its end and the
  // over-length notice is shown.
  void LimitEditText(int id, std::size_t limit);

  // --- Password change, face information, upload, raw console ---------------
  void OnModifyPassword();
  void OnFaceInfo();
  void OnUploadPhoto();
  void OnSendRaw();

  // --- State, for the hosts' and the tests' eyes ----------------------------
  int Language() const { return m_nLanguage; }
  const std::string& ConnectedSerial() const { return m_strConnectedSerial; }
  const std::vector<Recorder>& Recorders() const { return m_vecRecorders; }
  bool CanSelectRecorder() const { return m_bCanSelect; }
  const ActivityLog* Log() const { return m_log.get(); }
  const std::string& ProgramDir() const { return m_strProgramDir; }
  const std::string& ConfigPath() const { return m_strConfigPath; }
  const std::string& ProgramName() const { return m_strProgramName; }
  const std::string& UploadDir() const { return m_strUploadDir; }

 private:
  // The password box's text; shows "pwd_empty" and gives nothing when empty.
  std::optional<std::string> PasswordOrComplain();
  // A fixed English notice, captioned with the program's name.
  void ShowNotice(const std::string& text);
  PathStyle Style() const;
  std::string ReadProfile(const char* section, const char* key, const char* defaultValue);

  // The tool's own run of "adb devices -l".
  Listing ListRecorders(int timeoutMs = kListingTimeoutMs);
  // Takes a listing into the chooser: the user's choice stays chosen while
  // it is listed and is remembered while it is not; a single recorder is
  // taken only when nothing was chosen. Says when a lost recorder is back
  // or the chosen one is missing.
  void TakeListing(const Listing& listing);
  // TakeListing, then the listing logged and, with several recorders, the
  // chooser's panel shown: what a listing the user waited for does.
  void ShowListing(const Listing& listing);
  // Puts m_vecRecorders into the chooser with the current language's state
  // names and selects m_strChosenSerial.
  void FillChooser();
  // The first listing after start found adb still settling: lists again on
  // each tick until it has settled or the wait is up.
  void SettleTick(const Listing& listing);
  // A listing of the watch: a recorder gone or plugged in again while
  // logged in is noticed; the chooser follows.
  void WatchTick(const Listing& listing);
  // The caption with the connected recorder's serial after it.
  void ShowCaption();
  void SetConnected(const std::string& serial);
  // After a command failed while logged in: when the recorder is no longer
  // listed (or was plugged in again), logs out, says so and returns true.
  bool LostRecorder();
  // The logged-in recorder is gone: logs out, remembers it for a login once
  // it is back, and says so on the status line and in the log.
  void OnRecorderLost();
  // Logged out: the library's connection, everything read from or shown of
  // the recorder, the connected recorder.
  void EndSession();
  // Claims the recorder that a write goes to (the one shown: connected,
  // chosen or alone) for as long as the hold lives, so that velkorctl never
  // writes to it meanwhile; the caller releases it as soon as its write is
  // done. Nothing when it cannot be claimed (another program holds it, the
  // claim failed, no recorder is known): then the user is told why, the
  // log says that what was not done, and nothing may be written.
  std::unique_ptr<RecorderHold> ClaimForWrite(const std::string& what);
  // A failed command while logged in: logs it with its code; true when its
  // recorder turned out to be gone (then already said).
  bool CommandFailed(const std::string& what, std::uint16_t retCode);
  // What the status line says, so a later listing can take back what no
  // longer holds.
  enum class StatusKind { kNone, kChosenGone, kLost, kBack, kOther };
  void SetStatus(const std::string& text, StatusKind kind);
  // Watches adb's listing at this pace from now on.
  void Watch(int periodMs);
  // One line of the activity log, also put into its pane.
  void LogActivity(const std::string& text);
  // A template of the "log_text" objects in the current language, filled;
  // the key itself when there is none.
  std::string LogText(const char* key, std::initializer_list<Field> fields = {});
  // A message of the current language, filled; "" (and the configuration
  // error shown) when there is none.
  std::string MessageText(const char* key, std::initializer_list<Field> fields = {});
  // The same, shown in a message box.
  void ShowMessage(const char* key, std::initializer_list<Field> fields = {});
  // The serial a log line or message names: the connected or chosen one.
  std::string ShownSerial() const;
  // The log file's place, in the log pane's tooltip.
  void ShowLogPath();
  std::string LineEnd() const;

  DialogHost& m_host;
  const LibraryApi m_library;

  std::string m_strUploadDir;    // device directory of the photo upload, from the last face information
  std::string m_strProgramDir;   // the program file's directory, no trailing separator
  std::string m_strConfigPath;   // m_strProgramDir, separator, "Config.ini"
  std::string m_strProgramName;  // the program file's name without extension: caption of the fixed notices
  int m_nLanguage = 0;           // current language number; not range-checked
  // The "text" and "message_box" values by language slot, kept as read (at
  // most 1023 bytes each) and parsed anew at each use.
  std::array<std::string, kLanguageSlots> m_arrLanguageTexts;
  std::array<std::string, kLanguageSlots> m_arrMessageTexts;
  // The same for the sections of Dorvane's own texts (the chooser, the
  // causes of a failed login), which the full values have no room for.
  std::array<std::string, kLanguageSlots> m_arrMoreLanguageTexts;
  std::array<std::string, kLanguageSlots> m_arrMoreMessageTexts;
  std::array<std::string, kLanguageSlots> m_arrStatusTexts;
  std::array<std::string, kLanguageSlots> m_arrLogTexts;

  std::string m_strCaption;           // the language's caption
  bool m_bCanSelect = false;          // the library selects a recorder by serial
  std::vector<Recorder> m_vecRecorders;  // the chooser's entries, in its order
  std::string m_strChosenSerial;      // the user's choice, kept while it is not listed; "" for none
  std::string m_strConnectedSerial;   // the logged-in recorder ("" when none or not known)
  std::string m_strConnectedTransport;  // its adb transport id at the login ("" when not known)
  std::string m_strLostSerial;        // the recorder lost while logged in, until it is back
  bool m_bLoggedIn = false;
  bool m_bStorageMode = false;        // logged in and switched to U-disk mode: the recorder leaves adb
  StatusKind m_eStatus = StatusKind::kNone;
  int m_nWatchPeriod = 0;             // the timer's period now, 0 before the first
  int m_nBusy = 0;                    // depth of the core's calls under way: a timer tick waits
  bool m_bSettling = false;           // the first listing is still settling
  bool m_bColdStart = false;          // that listing started adb's server
  long long m_llSettleStart = 0;      // when it began (monotonic ms)
  long long m_llStableSince = 0;      // since when the settling listing has not changed
  std::vector<Recorder> m_vecSettling;  // the settling listing's last recorders
  std::unique_ptr<ActivityLog> m_log;
};

// The atoi rule: leading white space, an optional sign, decimal digits;
// 0 without digits. Saturates at the int range instead of overflowing.
int AtoiRule(const std::string& text);

}  // namespace dorvane

#endif  // DORVANE_CORE_DORVANE_DLG_H_
