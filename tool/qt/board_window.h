// SPDX-License-Identifier: Apache-2.0
// The fleet board's window on Qt 6 Widgets: a top-level window beside the
// dialog that draws CFleetBoard (tool/board/fleet_board.h) and forwards the
// user's commands to it. It carries out the board host's duties
// (tool/board/board_host.h) and decides nothing: rows, texts, colours'
// meanings and which commands may run all come from the core.
//
// The window owns its core and destroys it first, so the core's threads
// have ended before any widget goes.
#ifndef DORVANE_QT_BOARD_WINDOW_H_
#define DORVANE_QT_BOARD_WINDOW_H_

#include <QWidget>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "tool/board/board_host.h"
#include "tool/board/board_parts.h"
#include "tool/board/fleet_board.h"

class QCheckBox;
class QDateTimeEdit;
class QLabel;
class QLineEdit;
class QPushButton;
class QTreeWidget;
class QTreeWidgetItem;

namespace dorvane::qt {

class BoardWindow : public QWidget, public board::BoardHost {
  Q_OBJECT

 public:
  // The commands, in the order their buttons stand.
  static constexpr board::BoardCommand kCommands[] = {
      board::BoardCommand::kAssign, board::BoardCommand::kSyncClock, board::BoardCommand::kUdisk,
      board::BoardCommand::kRefresh, board::BoardCommand::kCancel,   board::BoardCommand::kClearGone};

  BoardWindow(board::BoardParts parts, board::BoardSetup setup, QWidget* parent = nullptr);
  ~BoardWindow() override;

  board::CFleetBoard& Core() { return *core_; }

  // The widgets, for the scripted runs and the tests.
  QTreeWidget* List() const { return list_; }
  QPushButton* CommandButton(board::BoardCommand command) const { return buttons_.at(command); }
  QCheckBox* AllRows() const { return allRows_; }
  QLabel* StatusLine() const { return status_; }
  QLabel* Summary() const { return summary_; }
  QTreeWidget* History() const { return history_; }
  QLineEdit* RecorderFilter() const { return recorderFilter_; }
  QLineEdit* PersonFilter() const { return personFilter_; }
  QCheckBox* SinceOn() const { return sinceOn_; }
  QDateTimeEdit* Since() const { return since_; }
  QCheckBox* UntilOn() const { return untilOn_; }
  QPushButton* HistoryButton() const { return historyButton_; }
  QPushButton* ExportButton() const { return exportButton_; }

  // --- BoardHost ---
  void Post(std::function<void()> task) override;
  void LinesChanged() override;
  void StateChanged() override;
  void HistoryChanged() override;
  void ShowMessageBox(const std::string& text) override;
  std::optional<std::string> ChooseRosterFile() override;
  std::optional<std::string> ChooseExportFile() override;
  velkor::Result<std::string> ReadFile(const std::string& path) override;
  velkor::Status WriteFile(const std::string& path, const std::string& bytes) override;
  std::string ReadProfileValue(const std::string& section, const std::string& key, const std::string& defaultValue,
                               const std::string& path) override;
  std::string Utf8ToAnsi(const std::string& text) override;
  std::string AnsiToUtf8(const std::string& text) override;
  long long UtcMilliseconds() override;
  std::string LocalTimeText(long long utcMs) override;

 private:
  void CreateControls();
  QWidget* CreateHistoryPane();
  void RunCommand(board::BoardCommand command);
  void AskHistory();
  std::vector<std::string> SelectedSerials() const;
  // Puts a line's texts, bars and colour into its item.
  void Fill(QTreeWidgetItem& item, const board::BoardLine& line);
  // Rebuilds the list when its rows are other serials than the lines'.
  void Rebuild(const std::vector<board::BoardLine>& lines);
  // The docked and ready counts beside the status, as the rows stand now.
  void ShowSummary();

  QObject* poster_;  // the context of posted tasks: gone with the window, so are they
  QTreeWidget* list_;
  std::map<board::BoardCommand, QPushButton*> buttons_;
  QCheckBox* allRows_;
  QLabel* status_;
  QLabel* summary_;
  QLineEdit* recorderFilter_;
  QLineEdit* personFilter_;
  QCheckBox* sinceOn_;
  QDateTimeEdit* since_;
  QCheckBox* untilOn_;
  QDateTimeEdit* until_;
  QPushButton* historyButton_;
  QPushButton* exportButton_;
  QTreeWidget* history_;
  std::unique_ptr<board::CFleetBoard> core_;
};

}  // namespace dorvane::qt

#endif  // DORVANE_QT_BOARD_WINDOW_H_
