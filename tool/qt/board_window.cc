// SPDX-License-Identifier: Apache-2.0
#include "tool/qt/board_window.h"

#include <QCheckBox>
#include <QDateTime>
#include <QDateTimeEdit>
#include <QFile>
#include <QFileDialog>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QMetaObject>
#include <QPushButton>
#include <QSaveFile>
#include <QSplitter>
#include <QTreeWidget>
#include <QVBoxLayout>
#include <set>

#include "tool/profile/user_profile.h"
#include "tool/qt/ansi_text.h"
#include "tool/qt/board_bar_delegate.h"
#include "tool/qt/file_filters.h"
#include "tool/qt/program_icon.h"

namespace dorvane::qt {

namespace {

using board::BoardColumn;
using board::BoardCommand;
using board::BoardLine;
using board::LineLook;

// Each row keeps its serial under this role in column 0. Rows are recognised by it, not by their
// shown text. BarDelegate's roles start one above it, so they do not collide.
constexpr int kSerialRole = Qt::UserRole;
// Room for the thirteen columns and a history below them.
constexpr QSize kInitialSize(1360, 720);
// The long texts (a cause with adb's words, an action with its time) get a
// fixed width, their whole text in the tooltip, so the progress column
// after them stays in view.
constexpr int kLongTextWidth = 230;
constexpr BoardColumn kLongTextColumns[] = {BoardColumn::kLastAction, BoardColumn::kReadiness};
constexpr char kTimeFormat[] = "yyyy-MM-dd HH:mm:ss";

// The enumerator's value is the column's number in the list. StateChanged casts numbers back to
// BoardColumn for the titles, so the two orders must stay the same.
int ColumnIndex(BoardColumn column) { return static_cast<int>(column); }

// The board's list. A redraw changes many cells at once, and for each one
// the view would measure every row again (the columns fit their
// contents); with a layout of the whole list pending, it measures once,
// after the redraw.
class BoardList : public QTreeWidget {
 public:
  using QTreeWidget::QTreeWidget;
  // The scheduling call is protected in Qt's view class; this subclass exists to make it reachable
  // from BoardWindow.
  void LayOutOnceLater() { scheduleDelayedItemsLayout(); }
};

// A row's colour tells its look at a glance; the texts say it too.
struct LookColours {
  QColor background;  // invalid: the list's own
  QColor text;        // invalid: the list's own
};

// An invalid colour means "leave the list's own", as the text colour of a ready row does.
LookColours ColoursOf(LineLook look) {
  switch (look) {
    case LineLook::kReady: return {QColor(0xe6, 0xf4, 0xea), QColor()};
    case LineLook::kNotReady: return {QColor(0xfb, 0xe3, 0xe4), QColor(0x8a, 0x1c, 0x24)};
    case LineLook::kLowBattery: return {QColor(0xff, 0xf3, 0xcd), QColor(0x7a, 0x5a, 0x00)};
    case LineLook::kBusy: return {QColor(0xdc, 0xea, 0xf8), QColor(0x1d, 0x4e, 0x89)};
    case LineLook::kGone: return {QColor(0xee, 0xee, 0xee), QColor(0x80, 0x80, 0x80)};
  }
  // A look outside the cases gets two invalid colours, so its row is drawn like a plain one.
  return {};
}

QStringList FromAnsiList(const std::vector<std::string>& texts) {
  QStringList list;
  for (const std::string& text : texts) list << FromAnsi(text);
  return list;
}

// The three texts are put in by one arg call, so a "%1" inside a path stays as it is. A result
// reads like "opening /tmp/a.csv: Permission denied".
QString FileError(const char* doing, const QString& path, const QString& why) {
  return QStringLiteral("%1 %2: %3").arg(QString::fromLatin1(doing), path, why);
}

}  // namespace

// The controls come before the core, because the core is given this window as its host and may
// call back into it. LinesChanged, StateChanged and HistoryChanged return at once while core_ is
// null, so whatever they were told during the core's construction is not drawn; the two calls at
// the end draw the rows and the history as they then stand. OnInitBoard runs only after core_ is
// assigned, so its callbacks do reach the widgets.
BoardWindow::BoardWindow(board::BoardParts parts, board::BoardSetup setup, QWidget* parent)
    : QWidget(parent, Qt::Window), poster_(new QObject(this)) {
  setWindowIcon(ProgramIcon());
  CreateControls();
  resize(kInitialSize);
  core_ = std::make_unique<board::CFleetBoard>(*this, std::move(parts), std::move(setup));
  core_->OnInitBoard();
  LinesChanged();
  HistoryChanged();
}

// reset() sets core_ to null before it deletes the core, so a redraw call made from the core's
// destructor returns at its null check. Tasks still queued by Post are dropped when poster_ is
// deleted with the window's other children.
BoardWindow::~BoardWindow() {
  // The core's threads end here, while every widget they may draw on exists.
  core_.reset();
}

// Buttons, boxes and headers are made without words here; StateChanged fills them in from the
// core, so new texts need no new widgets.
void BoardWindow::CreateControls() {
  list_ = new BoardList(this);
  list_->setColumnCount(static_cast<int>(board::kBoardColumnCount));
  list_->setRootIsDecorated(false);
  // The view may then measure one row and use its height for the rest, which is right only while
  // no cell makes its row taller than the others.
  list_->setUniformRowHeights(true);
  list_->setAlternatingRowColors(false);  // the rows' own colours carry their looks
  list_->setSelectionMode(QAbstractItemView::ExtendedSelection);
  list_->setSelectionBehavior(QAbstractItemView::SelectRows);
  // Called without a column, this sets the mode of every section, so it must come before the loop
  // that makes the long text columns an exception.
  list_->header()->setSectionResizeMode(QHeaderView::ResizeToContents);
  list_->header()->setStretchLastSection(true);
  for (BoardColumn column : kLongTextColumns) {
    list_->header()->setSectionResizeMode(ColumnIndex(column), QHeaderView::Interactive);
    list_->header()->resizeSection(ColumnIndex(column), kLongTextWidth);
  }
  // One delegate serves both columns. The view does not take ownership of a delegate, so the list
  // is made its parent and deletes it.
  auto* bars = new BarDelegate(list_);
  list_->setItemDelegateForColumn(ColumnIndex(BoardColumn::kBattery), bars);
  list_->setItemDelegateForColumn(ColumnIndex(BoardColumn::kProgress), bars);

  auto* commands = new QHBoxLayout;
  for (BoardCommand command : kCommands) {
    auto* button = new QPushButton(this);
    button->setAutoDefault(false);
    // The command is captured by value, since the loop variable is gone by the time of a click.
    connect(button, &QPushButton::clicked, this, [this, command] { RunCommand(command); });
    // Every entry of kCommands gets a button here; StateChanged and CommandButton look them up
    // with at(), which throws for a command that has none.
    buttons_[command] = button;
    commands->addWidget(button);
  }
  commands->addSpacing(12);
  allRows_ = new QCheckBox(this);
  commands->addWidget(allRows_);
  commands->addStretch(1);

  status_ = new QLabel(this);
  summary_ = new QLabel(this);
  for (QLabel* label : {status_, summary_}) {
    // With plain text, a "<" in a message is shown as it is and not taken for markup.
    label->setTextFormat(Qt::PlainText);
    label->setTextInteractionFlags(Qt::TextSelectableByMouse);
  }
  auto* statusLine = new QHBoxLayout;
  statusLine->addWidget(status_, 1);
  statusLine->addWidget(summary_);

  auto* top = new QWidget(this);
  auto* topLayout = new QVBoxLayout(top);
  topLayout->setContentsMargins(0, 0, 0, 0);
  topLayout->addWidget(list_, 1);
  topLayout->addLayout(commands);
  topLayout->addLayout(statusLine);

  auto* splitter = new QSplitter(Qt::Vertical, this);
  splitter->addWidget(top);
  splitter->addWidget(CreateHistoryPane());
  // Extra height is shared three to two between the board and the history. Neither can be dragged
  // shut, as the splitter's children are not collapsible.
  splitter->setStretchFactor(0, 3);
  splitter->setStretchFactor(1, 2);
  splitter->setChildrenCollapsible(false);

  auto* layout = new QVBoxLayout(this);
  layout->addWidget(splitter);
}

QWidget* BoardWindow::CreateHistoryPane() {
  auto* pane = new QWidget(this);
  recorderFilter_ = new QLineEdit(pane);
  personFilter_ = new QLineEdit(pane);
  // An empty end of the range is no bound; a box turns each bound on.
  const QDateTime now = QDateTime::currentDateTime();
  sinceOn_ = new QCheckBox(pane);
  // The range offered runs from a week ago to a day ahead, so entries made during the next 24
  // hours still fall inside it. Both times are taken once, when the window is made, and do not
  // move with the clock.
  since_ = new QDateTimeEdit(now.addDays(-7), pane);
  untilOn_ = new QCheckBox(pane);
  until_ = new QDateTimeEdit(now.addDays(1), pane);
  for (QDateTimeEdit* edit : {since_, until_}) {
    edit->setDisplayFormat(QString::fromLatin1(kTimeFormat));
    edit->setCalendarPopup(true);
    // toggled fires only on a change, so the disabled state that matches an unchecked box has to
    // be set by hand at the start.
    edit->setEnabled(false);
  }
  connect(sinceOn_, &QCheckBox::toggled, since_, &QWidget::setEnabled);
  connect(untilOn_, &QCheckBox::toggled, until_, &QWidget::setEnabled);
  historyButton_ = new QPushButton(pane);
  exportButton_ = new QPushButton(pane);
  for (QPushButton* button : {historyButton_, exportButton_}) button->setAutoDefault(false);
  // The button and Enter in either text box start the same query; typing alone, or changing a
  // date, does not.
  connect(historyButton_, &QPushButton::clicked, this, &BoardWindow::AskHistory);
  connect(recorderFilter_, &QLineEdit::returnPressed, this, &BoardWindow::AskHistory);
  connect(personFilter_, &QLineEdit::returnPressed, this, &BoardWindow::AskHistory);
  // The lambda looks core_ up at the click. When this connection is made the core does not exist
  // yet.
  connect(exportButton_, &QPushButton::clicked, this, [this] { core_->OnExportHistory(); });

  auto* filter = new QHBoxLayout;
  filter->addWidget(recorderFilter_, 1);
  filter->addWidget(personFilter_, 1);
  filter->addWidget(sinceOn_);
  filter->addWidget(since_);
  filter->addWidget(untilOn_);
  filter->addWidget(until_);
  filter->addWidget(historyButton_);
  filter->addWidget(exportButton_);

  history_ = new QTreeWidget(pane);
  history_->setRootIsDecorated(false);
  history_->setUniformRowHeights(true);
  history_->setAlternatingRowColors(true);
  history_->header()->setSectionResizeMode(QHeaderView::ResizeToContents);

  auto* layout = new QVBoxLayout(pane);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addLayout(filter);
  layout->addWidget(history_, 1);
  return pane;
}

// ---------------------------------------------------------------------------
// The user's commands

std::vector<std::string> BoardWindow::SelectedSerials() const {
  // The list is walked from top to bottom, so the serials come out in row order, whatever order
  // the user selected them in. ToAnsi undoes the FromAnsi with which Fill stored them, giving the
  // core back its own encoding.
  std::vector<std::string> serials;
  for (int i = 0; i < list_->topLevelItemCount(); ++i) {
    const QTreeWidgetItem* item = list_->topLevelItem(i);
    if (item->isSelected()) serials.push_back(ToAnsi(item->data(0, kSerialRole).toString()));
  }
  return serials;
}

// The selection and the state of the all-rows box are both handed over; which of them counts for a
// command is left to the core.
void BoardWindow::RunCommand(BoardCommand command) {
  core_->OnCommand(command, SelectedSerials(), allRows_->isChecked());
}

// An empty text box is passed as an empty string, and blanks around a text are cut off. A bound
// whose box is unchecked is not set at all and keeps the filter's initial value, even though its
// edit shows a time.
void BoardWindow::AskHistory() {
  board::HistoryFilter filter;
  filter.recorder = ToAnsi(recorderFilter_->text().trimmed());
  filter.person = ToAnsi(personFilter_->text().trimmed());
  // The edit shows local time, but the count is from the UTC epoch: 08:00 in a UTC+8 zone is sent
  // as 00:00 UTC of that day.
  if (sinceOn_->isChecked()) filter.sinceUtcMs = since_->dateTime().toMSecsSinceEpoch();
  if (untilOn_->isChecked()) filter.untilUtcMs = until_->dateTime().toMSecsSinceEpoch();
  core_->OnHistory(filter);
}

// ---------------------------------------------------------------------------
// Drawing

void BoardWindow::Post(std::function<void()> task) {
  // Queued even from the user-interface thread: never run inside Post.
  QMetaObject::invokeMethod(poster_, std::move(task), Qt::QueuedConnection);
}

// This serves both new items and items already in the list, so whatever an earlier line left in a
// cell has to be overwritten or cleared.
void BoardWindow::Fill(QTreeWidgetItem& item, const BoardLine& line) {
  const LookColours colours = ColoursOf(line.look);
  for (std::size_t c = 0; c < board::kBoardColumnCount; ++c) {
    const int column = static_cast<int>(c);
    const QString text = FromAnsi(line.cells[c]);
    // An unchanged text is not set again, which spares the view an update. The tooltip has the
    // same text, so it changes under the same condition.
    if (item.text(column) != text) {
      item.setText(column, text);
      item.setToolTip(column, text);
    }
    // The empty brush is needed to remove an old colour: a row going from busy to ready must lose
    // its blue text, for which ready has no colour of its own.
    item.setBackground(column, colours.background.isValid() ? QBrush(colours.background) : QBrush());
    item.setForeground(column, colours.text.isValid() ? QBrush(colours.text) : QBrush());
  }
  const int battery = ColumnIndex(BoardColumn::kBattery);
  const int progress = ColumnIndex(BoardColumn::kProgress);
  // An invalid value makes BarDelegate draw plain text. A battery at 0 is still a valid value and
  // gets an empty bar.
  item.setData(battery, BarDelegate::kPercentRole, line.battery ? QVariant(*line.battery) : QVariant());
  item.setData(battery, BarDelegate::kLowRole, line.look == LineLook::kLowBattery);
  item.setData(progress, BarDelegate::kPercentRole, line.progress ? QVariant(*line.progress) : QVariant());
  item.setData(0, kSerialRole, FromAnsi(line.serial));
}

void BoardWindow::Rebuild(const std::vector<BoardLine>& lines) {
  // clear() deletes the items, so the selection and the current row are saved as serials, not as
  // item pointers. If B and C were selected among A, B, C and the lines are now A, C, D, only C is
  // selected afterwards.
  std::set<QString> selected;
  for (const std::string& serial : SelectedSerials()) selected.insert(FromAnsi(serial));
  const QTreeWidgetItem* current = list_->currentItem();
  const QString currentSerial = current != nullptr ? current->data(0, kSerialRole).toString() : QString();

  list_->clear();
  QList<QTreeWidgetItem*> items;
  for (const BoardLine& line : lines) {
    auto* item = new QTreeWidgetItem;
    Fill(*item, line);
    items << item;
  }
  list_->addTopLevelItems(items);
  // An item can be selected or made current only once it belongs to the list, so this loop has to
  // follow addTopLevelItems.
  for (QTreeWidgetItem* item : items) {
    const QString serial = item->data(0, kSerialRole).toString();
    // NoUpdate moves the current row alone; by default setCurrentItem would change the selection
    // as well. A serial that has left the board simply matches nothing.
    if (serial == currentSerial) list_->setCurrentItem(item, 0, QItemSelectionModel::NoUpdate);
    item->setSelected(selected.count(serial) != 0);
  }
}

// Rows are updated in place while the serials and their order are the same, which keeps the
// selection and the scroll position. Otherwise the list is rebuilt: going from A, B to B, A counts
// as different rows.
void BoardWindow::LinesChanged() {
  if (!core_) return;  // while the core is made or destroyed
  const std::vector<BoardLine> lines = core_->Lines();
  // The counts are compared first, so the loop below finds an item for every line. It stops at the
  // first serial that differs.
  bool sameRows = list_->topLevelItemCount() == static_cast<int>(lines.size());
  for (std::size_t i = 0; sameRows && i < lines.size(); ++i) {
    sameRows = list_->topLevelItem(static_cast<int>(i))->data(0, kSerialRole).toString() == FromAnsi(lines[i].serial);
  }
  // Done before the branch, so the counts are refreshed whichever way the rows are drawn.
  ShowSummary();
  if (!sameRows) return Rebuild(lines);
  // The cast holds because CreateControls makes list_ a BoardList. The layout must be pending
  // before the first cell changes, or the view would measure while the rows are being filled.
  static_cast<BoardList*>(list_)->LayOutOnceLater();
  for (std::size_t i = 0; i < lines.size(); ++i) Fill(*list_->topLevelItem(static_cast<int>(i)), lines[i]);
}

// The counts come from the core's model, not from the list's items. core_ is used without a check,
// so callers must have made sure it exists.
void BoardWindow::ShowSummary() {
  summary_->setText(FromAnsi(board::FleetSummary(core_->Model().Rows(), core_->Texts())));
}

// Refreshes the words and which command buttons are enabled, but not the cells of the board or the
// history; those belong to LinesChanged and HistoryChanged.
void BoardWindow::StateChanged() {
  if (!core_) return;
  setWindowTitle(FromAnsi(core_->Caption()));
  QStringList titles;
  for (std::size_t c = 0; c < board::kBoardColumnCount; ++c) {
    titles << FromAnsi(core_->ColumnTitle(static_cast<BoardColumn>(c)));
  }
  list_->setHeaderLabels(titles);
  for (BoardCommand command : kCommands) {
    QPushButton* button = buttons_.at(command);
    button->setText(FromAnsi(core_->CommandLabel(command)));
    button->setEnabled(core_->CanRun(command));
  }
  allRows_->setText(FromAnsi(core_->AllRowsLabel()));
  status_->setText(FromAnsi(core_->StatusText()));
  ShowSummary();  // its words follow the language
  const board::BoardTexts& texts = core_->Texts();
  historyButton_->setText(FromAnsi(texts.Text(board::text::kHistory)));
  exportButton_->setText(FromAnsi(texts.Text(board::text::kExport)));
  // The history's own column titles name what each filter box matches.
  const std::vector<std::string> historyTitles = core_->HistoryTitles();
  // This also raises the history's column count to the number of titles, which is set nowhere
  // else.
  history_->setHeaderLabels(FromAnsiList(historyTitles));
  recorderFilter_->setPlaceholderText(FromAnsi(texts.Text(board::text::kHistSerial)));
  personFilter_->setPlaceholderText(FromAnsi(texts.Text(board::text::kHistUserName)));
  sinceOn_->setText(FromAnsi(texts.Text(board::text::kHistSince)));
  untilOn_->setText(FromAnsi(texts.Text(board::text::kHistUntil)));
}

// Unlike the board's rows, the history is replaced as a whole, so a selection in it is lost.
void BoardWindow::HistoryChanged() {
  if (!core_) return;
  history_->clear();
  history_->setHeaderLabels(FromAnsiList(core_->HistoryTitles()));
  QList<QTreeWidgetItem*> items;
  for (const std::vector<std::string>& line : core_->HistoryLines()) items << new QTreeWidgetItem(FromAnsiList(line));
  history_->addTopLevelItems(items);
  // Export is enabled only while there are lines to write. StateChanged changes the button's text
  // but leaves this alone.
  exportButton_->setEnabled(!core_->HistoryLines().empty());
}

// ---------------------------------------------------------------------------
// Asking the user

void BoardWindow::ShowMessageBox(const std::string& text) {
  // exec() returns when the user closes the box, but it runs an event loop meanwhile. Tasks queued
  // by Post can therefore redraw the board while the box is open.
  QMessageBox box(QMessageBox::NoIcon, windowTitle(), FromAnsi(text), QMessageBox::Ok, this);
  box.setTextFormat(Qt::PlainText);
  box.exec();
}

// No value means the user cancelled. The path is returned in the local encoding, which ReadFile
// converts back.
std::optional<std::string> BoardWindow::ChooseRosterFile() {
  QFileDialog dialog(this);
  dialog.setAcceptMode(QFileDialog::AcceptOpen);
  dialog.setFileMode(QFileDialog::ExistingFile);
  dialog.setNameFilters(QtNameFilters(board::CsvFileFilters(core_->Texts())));
  if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return std::nullopt;
  return ToAnsi(dialog.selectedFiles().front());
}

std::optional<std::string> BoardWindow::ChooseExportFile() {
  QFileDialog dialog(this);
  dialog.setAcceptMode(QFileDialog::AcceptSave);  // asks before it replaces a file
  dialog.setFileMode(QFileDialog::AnyFile);
  // Added only to a name typed without a suffix: "july" becomes "july.csv", while "july.txt"
  // stays.
  dialog.setDefaultSuffix(QStringLiteral("csv"));
  dialog.setNameFilters(QtNameFilters(board::CsvFileFilters(core_->Texts())));
  if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return std::nullopt;
  return ToAnsi(dialog.selectedFiles().front());
}

// ---------------------------------------------------------------------------
// Files, texts and time

velkor::Result<std::string> BoardWindow::ReadFile(const std::string& path) {
  QFile file(FromAnsi(path));
  // Opened without the text flag, so the bytes arrive as they are in the file, line ends included.
  if (!file.open(QIODevice::ReadOnly)) {
    return velkor::Status::Failure(velkor::Cause::kSystem,
                                   FileError("opening", file.fileName(), file.errorString()).toStdString());
  }
  const QByteArray bytes = file.readAll();
  // readAll returns what it got even after an error, so only this check tells a broken read from a
  // complete one. An empty file is a success with an empty string.
  if (file.error() != QFileDevice::NoError) {
    return velkor::Status::Failure(velkor::Cause::kSystem,
                                   FileError("reading", file.fileName(), file.errorString()).toStdString());
  }
  return bytes.toStdString();
}

velkor::Status BoardWindow::WriteFile(const std::string& path, const std::string& bytes) {
  // Written beside and renamed over: a failed write leaves the old file.
  QSaveFile file(FromAnsi(path));
  if (!file.open(QIODevice::WriteOnly)) {
    return velkor::Status::Failure(velkor::Cause::kSystem,
                                   FileError("opening", file.fileName(), file.errorString()).toStdString());
  }
  // commit() is reached only when every byte was accepted. On the failure path the file object
  // goes out of scope uncommitted, which discards the temporary file.
  if (file.write(bytes.data(), static_cast<qint64>(bytes.size())) != static_cast<qint64>(bytes.size()) ||
      !file.commit()) {
    return velkor::Status::Failure(velkor::Cause::kSystem,
                                   FileError("writing", file.fileName(), file.errorString()).toStdString());
  }
  return velkor::Status::Ok();
}

std::string BoardWindow::ReadProfileValue(const std::string& section, const std::string& key,
                                          const std::string& defaultValue, const std::string& path) {
  return profile::ReadLayeredValue(section, key, defaultValue, path, profile::LayersFor(path));
}

std::string BoardWindow::Utf8ToAnsi(const std::string& text) {
  // The size is passed along, so a zero byte does not end the text. Invalid UTF-8 turns into
  // replacement characters, and what the local encoding cannot hold does not come back through
  // AnsiToUtf8.
  return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size())).toLocal8Bit().toStdString();
}

std::string BoardWindow::AnsiToUtf8(const std::string& text) {
  return QString::fromLocal8Bit(text.data(), static_cast<qsizetype>(text.size())).toUtf8().toStdString();
}

// The same scale as the bounds AskHistory sends: milliseconds since the epoch in UTC.
long long BoardWindow::UtcMilliseconds() { return QDateTime::currentMSecsSinceEpoch(); }

// Uses the format of the history's date boxes, so a shown time can be typed there. Milliseconds
// are cut, not rounded: in a UTC+8 zone 1999 gives "1970-01-01 08:00:01".
std::string BoardWindow::LocalTimeText(long long utcMs) {
  return ToAnsi(QDateTime::fromMSecsSinceEpoch(utcMs).toLocalTime().toString(QString::fromLatin1(kTimeFormat)));
}

}  // namespace dorvane::qt
