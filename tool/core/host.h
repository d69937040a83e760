// SPDX-License-Identifier: Apache-2.0
// What the dialog core needs of a window toolkit, and nothing more.
//
// The core (CDorvaneDlg) makes every decision; a host draws the dialog,
// forwards its events and carries out these operations. Dorvane has two
// hosts, Qt 6 on Linux and Win32 on Windows; the tests use a fake one.
//
// A host's duties, in order:
//
//  1. Create the main dialog with every control of DialogLayout()
//     (dialog_layout.h): template 102's controls and the extra panel, each
//     with its id, kind and default text. The panel starts hidden; the host
//     alone shows and hides it with the toggle button IDC_MORE (widening the
//     dialog to kExpandedDialogWidth), and tells the core nothing about it.
//  2. Construct CDorvaneDlg(host, RealLibrary()) and call OnInitDialog()
//     once the controls exist. It returns true: put the keyboard focus on
//     the first tab-stop control, the password box IDC_PASSWORD.
//  3. Forward events, always on the user-interface thread, one at a time:
//       button clicked (any id)            -> OnClicked(id)
//       text of an edit box changed        -> OnEditChange(id)
//       user changed a combo selection     -> OnSelChange(id)
//       system-menu command                -> OnSysCommand(nID, lParam);
//                                             false: do the default handling
//       dialog destroyed                   -> OnDestroy(), once
//       the timer of SetTimer fell due     -> OnTimer()
//     OnEditChange must run for every change of the text, whatever made it:
//     typing, pasting, deleting and SetItemText below (Win32 EN_CHANGE; Qt
//     QLineEdit::textChanged, not textEdited). It may run nested, from inside
//     the core's own SetItemText call; the core expects that.
//     A programmatic SetComboSelection must not raise OnSelChange (Win32
//     CB_SETCURSEL does not; Qt: block the signal or use activated()).
//  4. Keep the toolkit's own OK/Cancel handling: the hidden default button 1
//     ends the dialog on Enter (when the focus is not on a push button), Esc
//     and the close box end it too. Draw the icon when minimised, answer the
//     drag-icon query, set the big and small icons: none of that reaches
//     the core.
//
// Texts crossing this interface are byte strings in the ANSI code page
// (UTF-8 on Linux, code page 936 on a Chinese Windows), never converted by
// the core. A host converts to and from its toolkit's own encoding (Qt:
// QString::fromLocal8Bit / toLocal8Bit; Win32 ANSI: none).
#ifndef DORVANE_CORE_HOST_H_
#define DORVANE_CORE_HOST_H_

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "base/status.h"
#include "tool/core/code_page.h"

namespace dorvane {

enum class CheckState { kUnchecked, kChecked, kIndeterminate };

// How a program that the host ran ended.
enum class RunOutcome {
  kExited,      // it ran to its end; exitCode holds its exit code
  kNotStarted,  // it could not be started (missing, not executable)
  kTimedOut,    // it was still running at the limit and was ended
};

struct ProgramRun {
  RunOutcome outcome = RunOutcome::kNotStarted;
  int exitCode = -1;
  std::string output;       // its standard output, as far as it came
  std::string errorOutput;  // its standard error, as far as it came: adb names its failures there
};

// A recorder's claim (see ClaimRecorder), held until it is destroyed.
class RecorderHold {
 public:
  virtual ~RecorderHold() = default;
};

// What claiming a recorder came to: the hold, or why there is none.
struct ClaimOutcome {
  std::unique_ptr<RecorderHold> hold;  // set: the claim is held
  // Without a hold: kRecorderBusy when another program holds the claim,
  // any other cause when it could not be claimed at all (the message in
  // the OS's words: the runtime folder or the claim's file that failed).
  velkor::Status status;
  std::string holder;  // kRecorderBusy: who holds it ("velkorctl, pid 4242"); "" when it left no note
};

// How long a host waits for a recorder that another program has claimed.
// The wait blocks the dialog, so it stays short: it rides out the rest of
// one change by velkorctl (a request and its read-back, a moment), while a
// run that keeps the recorder longer is told to the user instead of
// freezing the window.
constexpr int kClaimWaitMs = 2000;
// The program a claim of Dorvane's names to those who wait for it.
constexpr char kClaimProgram[] = "Dorvane";

// One entry of the open-file dialog's type list.
struct FileFilter {
  std::string description;            // shown to the user
  std::vector<std::string> patterns;  // e.g. "*.jpg"; matched as the toolkit matches them
};

class DialogHost {
 public:
  virtual ~DialogHost() = default;

  // --- Facts of the platform ---------------------------------------------
  // The ANSI code page of every text below.
  virtual CodePage TextCodePage() const = 0;
  // The separator of the paths that ProgramPath and OpenFileDialog return:
  // '\\' on Windows (where '/' is taken as one too), '/' on POSIX.
  virtual char PathSeparator() const = 0;

  // --- The dialog and its controls ---------------------------------------
  // Sets the dialog's caption.
  virtual void SetCaption(const std::string& text) = 0;
  // The text of a control. A control the dialog does not have reads as "".
  virtual std::string GetItemText(int id) = 0;
  // Sets the text of a control; a control the dialog does not have is
  // ignored. For an edit box this raises OnEditChange (see above).
  virtual void SetItemText(int id, const std::string& text) = 0;
  // Enables or disables a control.
  virtual void EnableItem(int id, bool enabled) = 0;
  // Shows or hides a control.
  virtual void ShowItem(int id, bool shown) = 0;
  // Shows the extra panel (as its toggle IDC_MORE would), if it is hidden.
  // Like the toggle, it keeps the whole dialog on the screen it is on.
  virtual void ShowPanel() = 0;
  // The tooltip of a control ("" for none).
  virtual void SetItemToolTip(int id, const std::string& text) = 0;
  // Appends an item to a drop-down list.
  virtual void AddComboItem(int id, const std::string& text) = 0;
  // Removes every item of a drop-down list; none is selected then.
  virtual void ClearCombo(int id) = 0;
  // Selects item index of a drop-down list, or none with -1. Raises no
  // selection-change event. The core passes only -1 or an existing index.
  virtual void SetComboSelection(int id, int index) = 0;
  // The selected index of a drop-down list, -1 when none is selected.
  virtual int GetComboSelection(int id) = 0;
  // The state of a check box; a check box the dialog lacks reads unchecked.
  virtual CheckState GetCheck(int id) = 0;
  // Puts the caret of an edit box at the end of its text with nothing
  // selected, and scrolls it into view.
  virtual void SetCaretToEnd(int id) = 0;

  // --- System menu and about box ------------------------------------------
  // Appends a separator and then an item with this command id and text to
  // the window's system menu. A host without a system menu offers the
  // command elsewhere (for example in a context menu) or not at all; its
  // choice must still reach OnSysCommand.
  virtual void AppendSystemMenuItem(unsigned commandId, const std::string& text) = 0;
  // Runs the about box (template 100) modally.
  virtual void ShowAboutBox() = 0;

  // --- Modal boxes ---------------------------------------------------------
  // A modal message box owned by the main dialog, with this text and
  // caption (which may be empty) and an OK button. Returns when it is closed.
  virtual void ShowMessageBox(const std::string& text, const std::string& caption) = 0;
  // The standard open-file dialog for one existing file, owned by the main
  // dialog, with the filters in this order (the first preselected), no
  // default extension and no initial file name. The chosen file's full
  // path, or nothing when the user cancels.
  virtual std::optional<std::string> OpenFileDialog(const std::vector<FileFilter>& filters) = 0;

  // --- Programs, time and the user's data ----------------------------------
  // Runs program (a full path) with these arguments, each passed as it is
  // (no shell, no splitting), without a window, and waits for its end for at
  // most timeoutMs. Its standard output and standard error are captured
  // apart; its standard input is empty.
  virtual ProgramRun RunProgram(const std::string& program, const std::vector<std::string>& arguments,
                                int timeoutMs) = 0;
  // The text converted from the ANSI code page to UTF-8 (unchanged where
  // the code page is UTF-8).
  virtual std::string AnsiToUtf8(const std::string& text) = 0;
  // Milliseconds of a clock that never goes back, from any origin.
  virtual long long MonotonicMilliseconds() = 0;
  // The computer's clock: seconds since 1970-01-01 00:00 UTC.
  virtual long long UtcSeconds() = 0;
  // From now on calls OnTimer() on the user-interface thread every periodMs
  // milliseconds, replacing any earlier period; 0 stops it. A tick that
  // falls due while an earlier one still runs is dropped, never queued. The
  // core ignores a tick that arrives while one of its own calls is under way
  // (a modal box runs its own event loop), so the host need not hold ticks
  // back.
  virtual void SetTimer(int periodMs) = 0;
  // Takes the claim of the recorder with this adb serial, as velkorctl
  // does before each change (the library core's velkor::ClaimRecorder on
  // the platform's Env, noting kClaimProgram as the program), waiting at most
  // kClaimWaitMs while another program holds it. The core writes to a
  // recorder only while it holds the hold. The holder and the message are
  // converted to the ANSI code page like every text here.
  virtual ClaimOutcome ClaimRecorder(const std::string& serial) = 0;
  // Opens the fleet board's window beside the dialog (tool/board/), or
  // brings it to the front when it is open, handing it the dialog's
  // Config.ini, language (1 Chinese, 2 English) and password box (ANSI
  // code page). The board runs on its own from then on; the dialog does not
  // wait for it.
  virtual void OpenFleetBoard(const std::string& configPath, int language, const std::string& password) = 0;
  // The folder of Dorvane's own files in the user's data folder (Linux:
  // $XDG_DATA_HOME/Dorvane, Windows: %LOCALAPPDATA%\Dorvane), not
  // necessarily existing yet; "" when there is none.
  virtual std::string UserDataDirectory() = 0;

  // --- Program file and profile --------------------------------------------
  // The full path of the running program file.
  virtual std::string ProgramPath() = 0;
  // One key of a private-profile (INI) file, as GetPrivateProfileString
  // reads it: defaultValue when the file, the section or the key is missing.
  // Section and key names are compared without regard to case. The core cuts
  // the value to kProfileValueSize - 1 bytes itself.
  virtual std::string ReadProfileValue(const std::string& section, const std::string& key,
                                       const std::string& defaultValue, const std::string& path) = 0;
  // Writes one key, creating the file, the section or the key where they
  // are missing and keeping everything else of the file. False when it
  // could not be written.
  virtual bool WriteProfileValue(const std::string& section, const std::string& key, const std::string& value,
                                 const std::string& path) = 0;
};

}  // namespace dorvane

#endif  // DORVANE_CORE_HOST_H_
