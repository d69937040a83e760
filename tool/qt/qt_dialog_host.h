// SPDX-License-Identifier: Apache-2.0
// Dorvane's main dialog on Qt 6 Widgets: builds every control of the
// dialog layout, carries out the core's host operations on them and
// forwards the widgets' events to the core. It decides nothing itself,
// apart from the extra panel's toggle, which is the host's alone.
#ifndef DORVANE_QT_QT_DIALOG_HOST_H_
#define DORVANE_QT_QT_DIALOG_HOST_H_

#include <QDialog>
#include <QPointer>
#include <QString>
#include <QTimer>
#include <map>
#include <set>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "tool/core/dialog_layout.h"
#include "tool/core/dorvane_dlg.h"
#include "tool/core/host.h"
#include "tool/core/library_api.h"
#include "tool/qt/ansi_text.h"
#include "tool/qt/board_window.h"
#include "tool/qt/dialog_units.h"

class QMenu;
class QContextMenuEvent;
class QKeyEvent;

namespace dorvane::qt {

class QtDialogHost : public QDialog, public DialogHost {
  Q_OBJECT

 public:
  // programPath: the program file whose folder holds Config.ini, in the
  // local 8-bit encoding. The library table must outlive the dialog.
  QtDialogHost(const LibraryApi& library, std::string programPath, QWidget* parent = nullptr);
  // Tells the core that the dialog is destroyed (it releases the device).
  ~QtDialogHost() override;

  // Runs the core's dialog initialisation and puts the focus where it asks.
  // Call once, before the dialog is shown.
  void Initialise();

  // The widget of a control, or nullptr when the dialog has none.
  QWidget* Control(int id) const;
  const DialogBaseUnits& BaseUnits() const { return units_; }
  bool PanelShown() const { return panelShown_; }
  // The core's timer (SetTimer): running or not, and its period.
  const QTimer& CoreTimer() const { return timer_; }
  // The system-menu items the core added, as a menu offered on the
  // dialog's context menu; choosing one sends its command to the core.
  // The caller owns the menu.
  QMenu* CreateSystemMenu(QWidget* parent);
  // A system command, as the system menu gives it.
  void SystemCommand(unsigned commandId);
  // The fleet board's window while it is open, else nullptr.
  BoardWindow* Board() const { return board_; }

  // --- DialogHost ---
  CodePage TextCodePage() const override;
  char PathSeparator() const override { return '/'; }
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
  void SetTimer(int periodMs) override;
  // velkor's claim in the user's runtime folder, under the wait cursor.
  ClaimOutcome ClaimRecorder(const std::string& serial) override;
  // The board's window beside the dialog, one at a time: a second call
  // brings the open one to the front with the dialog's language and
  // password. It closes and goes on its own; the dialog's end takes it along.
  void OpenFleetBoard(const std::string& configPath, int language, const std::string& password) override;
  std::string UserDataDirectory() override;
  std::string ProgramPath() override { return programPath_; }
  std::string ReadProfileValue(const std::string& section, const std::string& key, const std::string& defaultValue,
                               const std::string& path) override;
  bool WriteProfileValue(const std::string& section, const std::string& key, const std::string& value,
                         const std::string& path) override;

 public slots:
  // The dialog's OK and Cancel commands (button 1 and 2, Enter, Esc, the
  // close box): offered to the core first, then the toolkit ends the dialog.
  void accept() override;
  void reject() override;

 protected:
  void keyPressEvent(QKeyEvent* event) override;
  void contextMenuEvent(QContextMenuEvent* event) override;

 private:
  struct Entry {
    QWidget* widget;
    ControlKind kind;
  };

  void CreateControls();
  QWidget* CreateControl(const ControlLayout& layout);
  void ConnectEvents(int id, QWidget* widget);
  void Clicked(int id);
  void TogglePanel();
  // Resizes the window to this client size, moving it left and up as far as
  // needed to keep its frame within the available area of its screen.
  void ResizeOnScreen(QSize clientSize);
  // The core's timer fell due.
  void Tick();
  const Entry* Find(int id) const;

  const std::string programPath_;
  DialogBaseUnits units_;
  std::map<int, Entry> controls_;
  std::vector<std::pair<unsigned, QString>> systemMenuItems_;
  bool panelShown_ = false;
  std::set<int> hiddenByCore_;  // controls the core hid: the panel's toggle leaves them hidden
  QTimer timer_;                // the core's, started by SetTimer
  QPointer<BoardWindow> board_;  // a child window, deleted when closed
  std::unique_ptr<CDorvaneDlg> core_;
};

}  // namespace dorvane::qt

#endif  // DORVANE_QT_QT_DIALOG_HOST_H_
