// SPDX-License-Identifier: Apache-2.0
// A window toolkit for the dialog core that draws nothing: it keeps the
// controls' texts, enable states and selections, records every operation in
// order, and raises the change notices of edit boxes as the real toolkits
// do (also for texts the program sets). Config.ini goes through the
// SimpleIni profile, on real files.
#ifndef DORVANE_TESTS_FAKE_HOST_H_
#define DORVANE_TESTS_FAKE_HOST_H_

#include <deque>
#include <functional>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "tool/core/dorvane_dlg.h"
#include "tool/core/host.h"

namespace dorvane::testing {

class FakeHost : public DialogHost {
 public:
  // The program file is programDir/dorvane.
  explicit FakeHost(const std::string& programDir);

  // --- DialogHost ---
  CodePage TextCodePage() const override { return codePage; }
  char PathSeparator() const override { return separator; }
  void SetCaption(const std::string& text) override;
  std::string GetItemText(int id) override;
  void SetItemText(int id, const std::string& text) override;
  void EnableItem(int id, bool enabled) override;
  void ShowItem(int id, bool shown) override;
  void ShowPanel() override { ++panelOpenings; }
  void SetItemToolTip(int id, const std::string& text) override { toolTips[id] = text; }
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
  long long MonotonicMilliseconds() override { return clockMs; }
  long long UtcSeconds() override { return utcSeconds; }
  void SetTimer(int periodMs) override { timerPeriod = periodMs; }
  ClaimOutcome ClaimRecorder(const std::string& serial) override;
  void OpenFleetBoard(const std::string& configPath, int language, const std::string& password) override;
  std::string UserDataDirectory() override { return dataDir; }
  std::string ProgramPath() override { return programPath; }
  std::string ReadProfileValue(const std::string& section, const std::string& key, const std::string& defaultValue,
                               const std::string& path) override;
  bool WriteProfileValue(const std::string& section, const std::string& key, const std::string& value,
                         const std::string& path) override;

  // --- The user ---
  // Types or pastes: the box gets the text and raises its change notice.
  void Type(int id, const std::string& text);
  // Picks a language in the list and raises the selection change.
  void PickLanguage(int index);
  // Picks a recorder in the chooser and raises the selection change.
  void PickRecorder(int index);
  void Click(int id);

  // --- What happened ---
  struct Box {
    std::string text;
    std::string caption;
  };
  std::vector<std::string> BoxTexts() const;
  bool IsEnabled(int id) const;
  void ClearLog();

  // The dialog that receives notices; set it before OnInitDialog.
  CDorvaneDlg* dialog = nullptr;
  CodePage codePage = CodePage::kUtf8;
  char separator = '/';
  std::string programPath;
  std::set<int> absent;  // controls this layout lacks

  // What "adb devices" answers (by default one recorder, ready): the next of
  // adbRuns while there are any, then adbRun; what "adb push" answers; and
  // the programs run: path, then each argument.
  ProgramRun adbRun{RunOutcome::kExited, 0, "List of devices attached\nFAKE0001\tdevice\n\n", ""};
  std::deque<ProgramRun> adbRuns;
  ProgramRun pushRun{RunOutcome::kExited, 0, "1 file pushed.\n", ""};
  std::vector<std::vector<std::string>> runs;
  // The recorders' claims. A serial in claimedElsewhere is held by another
  // program (its note as the value, "" for none); with claimFailure set,
  // every claim fails so. claims: the serials asked for, in order; held: the
  // serials whose holds live now; heldAtRuns: held when each of runs began.
  std::map<std::string, std::string> claimedElsewhere;
  // Each opening of the fleet board: the Config.ini, language and password.
  struct BoardOpening {
    std::string configPath;
    int language;
    std::string password;
  };
  std::vector<BoardOpening> boardOpenings;
  std::optional<velkor::Status> claimFailure;
  std::vector<std::string> claims;
  std::multiset<std::string> held;
  std::vector<std::multiset<std::string>> heldAtRuns;
  long long clockMs = 0;
  long long utcSeconds = 0;
  int timerPeriod = -1;  // the last SetTimer period; -1 before any
  std::map<int, std::string> toolTips;
  std::string dataDir;  // "": no log file
  std::set<int> hiddenItems;
  int panelOpenings = 0;
  std::vector<std::string> recorderItems;
  int recorderSelection = -1;

  std::string caption;
  std::map<int, std::string> texts;
  std::map<int, bool> enabled;
  std::vector<std::string> comboItems;
  int comboSelection = -1;
  std::map<int, CheckState> checks;
  std::deque<std::optional<std::string>> fileChoices;  // answers of the file dialog; none left: cancel
  std::vector<std::vector<FileFilter>> fileDialogs;
  std::vector<Box> boxes;
  // Runs while a message box is open, as the event loop of a modal box would.
  std::function<void()> onBox;
  std::vector<std::pair<unsigned, std::string>> menuItems;
  int aboutBoxes = 0;
  std::vector<int> carets;
  int profileWrites = 0;
  // Every operation in order (the report-only controls IDC_CONNECTED,
  // IDC_STATUS and IDC_LOG left out): "caption:T", "text:ID:T", "enable:ID:0|1",
  // "box:CAPTION|TEXT", "caret:ID", "about", "write:SECTION/KEY=VALUE".
  std::vector<std::string> log;

 private:
  bool Exists(int id) const;
};

}  // namespace dorvane::testing

#endif  // DORVANE_TESTS_FAKE_HOST_H_
