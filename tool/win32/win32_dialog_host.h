// SPDX-License-Identifier: Apache-2.0
// The dialog core's host on the Win32 API: the ANSI dialog made from
// template 102, its controls reached by id, the ANSI message box, open-file
// dialog and profile functions. Texts pass through unconverted: they are
// already in the ANSI code page that the "A" functions use.
#ifndef DORVANE_WIN32_WIN32_DIALOG_HOST_H_
#define DORVANE_WIN32_WIN32_DIALOG_HOST_H_

#include <windows.h>

#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "tool/core/host.h"
#include "tool/win32/wait_cursor.h"

namespace dorvane::win32 {

// How texts of an ANSI code page are walked: 65001 as UTF-8, a code page of
// up to two bytes a character (936 and the other East Asian ones) by the
// double-byte rule, any other one byte at a time. maxCharSize is
// CPINFO::MaxCharSize of the code page.
CodePage CodePageFor(unsigned codePage, unsigned maxCharSize);
// CodePageFor the computer's ANSI code page.
CodePage AnsiCodePage();

// The lpstrFilter list of OPENFILENAMEA: each filter's description and its
// patterns joined by ';', each text followed by a zero byte, and one more zero
// at the end. A description that is empty shows the patterns instead, one
// without patterns matches every file ("*.*"); a zero byte inside a text
// ends it there, since it would end the list early.
std::string OpenFileFilterString(const std::vector<FileFilter>& filters);

// The system's dialog for one file, owned by owner, over filters: the path
// chosen, nothing when it is cancelled (or fails). kOpen takes an existing
// file; kSave adds defaultExtension to a name without one and asks before
// replacing a file. The working folder stays where it was.
enum class FileDialogKind { kOpen, kSave };
std::optional<std::string> AskForFile(HWND owner, FileDialogKind kind, const std::vector<FileFilter>& filters,
                                      const char* defaultExtension = nullptr);

// Where a minimised window draws its icon: centred in the client area,
// rounding up.
POINT IconOrigin(const RECT& client, int iconWidth, int iconHeight);

// A FILETIME (100-nanosecond intervals since 1601-01-01 UTC) as whole
// seconds since 1970-01-01 00:00 UTC, rounded down.
long long UnixSecondsFromFileTime(const FILETIME& time);

// One value of a profile (INI) file, as GetPrivateProfileStringA reads it,
// however long: defaultValue when the file, section or key is missing.
std::string ReadProfileString(const std::string& section, const std::string& key, const std::string& defaultValue,
                              const std::string& path);

class Win32DialogHost : public DialogHost {
 public:
  // dialog: the main dialog; its about box comes from the resources of
  // instance. waitCursor (may be null) is put aside while a modal box or
  // dialog that the host runs is up.
  Win32DialogHost(HINSTANCE instance, HWND dialog, WaitCursor* waitCursor);

  CodePage TextCodePage() const override;
  char PathSeparator() const override { return '\\'; }

  void SetCaption(const std::string& text) override;
  std::string GetItemText(int id) override;
  void SetItemText(int id, const std::string& text) override;
  void EnableItem(int id, bool enabled) override;
  void ShowItem(int id, bool shown) override;
  void ShowPanel() override;
  void SetItemToolTip(int id, const std::string& text) override;
  void AddComboItem(int id, const std::string& text) override;
  void ClearCombo(int id) override;
  void SetComboSelection(int id, int index) override;
  int GetComboSelection(int id) override;
  CheckState GetCheck(int id) override;
  void SetCaretToEnd(int id) override;

  void AppendSystemMenuItem(unsigned commandId, const std::string& text) override;
  void ShowAboutBox() override;

  void ShowMessageBox(const std::string& text, const std::string& caption) override;
  std::optional<std::string> OpenFileDialog(const std::vector<FileFilter>& filters) override;

  ProgramRun RunProgram(const std::string& program, const std::vector<std::string>& arguments,
                        int timeoutMs) override;
  std::string AnsiToUtf8(const std::string& text) override;
  long long MonotonicMilliseconds() override;
  long long UtcSeconds() override;
  // A WM_TIMER of the dialog with kCoreTimerId; its window procedure calls
  // the core's OnTimer().
  void SetTimer(int periodMs) override;
  // velkor's claim in the user's temporary folder; the window shows the
  // wait cursor for the command meanwhile.
  ClaimOutcome ClaimRecorder(const std::string& serial) override;
  // Opens the fleet board's window (board_window.h) over the real parts, or
  // brings the open one to the front.
  void OpenFleetBoard(const std::string& configPath, int language, const std::string& password) override;
  std::string UserDataDirectory() override;
  std::string ProgramPath() override;

  // The id of the dialog's timer that SetTimer starts.
  static constexpr UINT_PTR kCoreTimerId = 1;

  // The tooltip control of SetItemToolTip, made with the first tooltip;
  // nullptr until then.
  HWND ToolTipWindow() const { return toolTip_; }

  // Whether the core hid this control: the panel's toggle leaves it hidden.
  bool HiddenByCore(int id) const { return hiddenByCore_.count(id) != 0; }
  std::string ReadProfileValue(const std::string& section, const std::string& key, const std::string& defaultValue,
                               const std::string& path) override;
  bool WriteProfileValue(const std::string& section, const std::string& key, const std::string& value,
                         const std::string& path) override;

 private:
  HINSTANCE instance_;
  HWND dialog_;
  WaitCursor* waitCursor_;
  CodePage codePage_;
  std::set<int> hiddenByCore_;
  HWND toolTip_ = nullptr;
  // The controls that have a tool in toolTip_, each with its window.
  std::map<int, HWND> toolTipItems_;
};

}  // namespace dorvane::win32

#endif  // DORVANE_WIN32_WIN32_DIALOG_HOST_H_
