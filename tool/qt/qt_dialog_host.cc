// SPDX-License-Identifier: Apache-2.0
#include "tool/qt/qt_dialog_host.h"

#include <algorithm>
#include <chrono>

#include <QAbstractButton>
#include <QCheckBox>
#include <QComboBox>
#include <QContextMenuEvent>
#include <QDateTime>
#include <QDeadlineTimer>
#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QScreen>
#include <QStandardPaths>
#include <QFileDialog>
#include <QGroupBox>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTextDocument>

#include "core/recorder_claim.h"
#include "platform/child_environment.h"
#include "platform/env.h"
#include "tool/core/control_ids.h"
#include "tool/profile/user_profile.h"
#include "tool/qt/about_box.h"
#include "tool/qt/board_real_parts.h"
#include "tool/qt/file_filters.h"
#include "tool/qt/program_icon.h"
#include "tool/qt/wait_cursor.h"

namespace dorvane::qt {

namespace {

// The toolkit's OK and Cancel commands.
constexpr int kOkId = 1;
constexpr int kCancelId = 2;
// A drop-down list shows only its selection field, as high as a
// single-line edit box; its template height is that of the open list.
constexpr int kSelectionFieldHeight = 14;
// A program ended by a signal reports 128 plus the signal's number as its
// exit code, as the shell does; never 0.
constexpr int kSignalExitBase = 128;

// A claim of velkor's core as the dialog's hold: dropped with it.
class ClaimHold final : public RecorderHold {
 public:
  explicit ClaimHold(velkor::RecorderClaim claim) : claim_(std::move(claim)) {}

 private:
  velkor::RecorderClaim claim_;
};

// The screen that holds the largest part of frame, as Windows picks the
// monitor of a window; fallback when it lies on none.
QScreen* ScreenHolding(const QRect& frame, QScreen* fallback) {
  QScreen* best = nullptr;
  long long bestArea = 0;
  for (QScreen* screen : QGuiApplication::screens()) {
    const QRect common = screen->geometry().intersected(frame);
    const long long area = common.isEmpty() ? 0 : static_cast<long long>(common.width()) * common.height();
    if (area > bestArea) {
      best = screen;
      bestArea = area;
    }
  }
  return best != nullptr ? best : fallback;
}

// A tooltip's text as the user is to read it: Qt draws a tooltip that looks
// like markup as rich text, the core's texts are plain.
QString PlainToolTip(const QString& text) {
  if (text.isEmpty() || !Qt::mightBeRichText(text)) return text;
  return Qt::convertFromPlainText(text, Qt::WhiteSpacePre);  // unwrapped, as a plain tooltip
}

}  // namespace

QtDialogHost::QtDialogHost(const LibraryApi& library, std::string programPath, QWidget* parent)
    : QDialog(parent, Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                          Qt::WindowMinimizeButtonHint | Qt::WindowCloseButtonHint),
      programPath_(std::move(programPath)) {
  setFont(DialogFont());
  units_ = BaseUnitsOf(font());
  setWindowTitle(FromAnsi(kDialogCaption));
  setWindowIcon(ProgramIcon());
  setSizeGripEnabled(false);
  CreateControls();
  // The template's size is the client area; resizing moves no control.
  resize(DluToPixels(units_, kDialogWidth, kDialogHeight));
  // The core's timer: periods missed while the user-interface thread
  // blocks make one tick afterwards, not one each (QTimer skips them).
  connect(&timer_, &QTimer::timeout, this, &QtDialogHost::Tick);
  core_ = std::make_unique<CDorvaneDlg>(*this, library);
}

QtDialogHost::~QtDialogHost() {
  timer_.stop();  // no tick reaches a destroyed dialog
  core_->OnDestroy();
  // The controls go after this; nothing they signal then reaches the core.
  core_.reset();
}

void QtDialogHost::Initialise() {
  if (core_->OnInitDialog()) {
    if (QWidget* first = Control(IDC_PASSWORD)) first->setFocus(Qt::OtherFocusReason);
  }
}

// ---------------------------------------------------------------------------
// Controls

void QtDialogHost::CreateControls() {
  // Creation order is the tab order: the layout's.
  for (std::size_t i = 0; i < kDialogLayoutCount; ++i) {
    const ControlLayout& layout = kDialogLayout[i];
    QWidget* widget = CreateControl(layout);
    widget->setObjectName(QStringLiteral("control_%1").arg(layout.id));
    QRect geometry = DluToPixels(units_, layout.x, layout.y, layout.width, layout.height);
    if (layout.kind == ControlKind::kDropDownList) geometry.setHeight(DluToPixelsY(units_, kSelectionFieldHeight));
    widget->setGeometry(geometry);
    if (layout.hidden || layout.inPanel) widget->hide();
    controls_[layout.id] = Entry{widget, layout.kind};
    ConnectEvents(layout.id, widget);
  }
}

QWidget* QtDialogHost::CreateControl(const ControlLayout& layout) {
  const QString text = FromAnsi(layout.text);
  switch (layout.kind) {
    case ControlKind::kLabel: {
      auto* label = new QLabel(text, this);
      label->setTextFormat(Qt::PlainText);
      label->setAlignment(Qt::AlignLeft | Qt::AlignTop);
      label->setWordWrap(true);
      return label;
    }
    case ControlKind::kGroupBox:
      return new QGroupBox(text, this);
    case ControlKind::kEdit:
    case ControlKind::kPasswordEdit:
    case ControlKind::kReadOnlyEdit: {
      auto* edit = new QLineEdit(text, this);
      if (layout.kind == ControlKind::kPasswordEdit) edit->setEchoMode(QLineEdit::Password);
      if (layout.kind == ControlKind::kReadOnlyEdit) edit->setReadOnly(true);
      return edit;
    }
    case ControlKind::kMultiLineReadOnly: {
      auto* edit = new QPlainTextEdit(text, this);
      edit->setReadOnly(true);
      edit->setTabChangesFocus(true);
      edit->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
      return edit;
    }
    case ControlKind::kButton:
    case ControlKind::kDefaultButton: {
      auto* button = new QPushButton(text, this);
      // A push button that has the focus takes Enter itself, as on Windows.
      button->setAutoDefault(true);
      if (layout.kind == ControlKind::kDefaultButton) button->setDefault(true);
      return button;
    }
    case ControlKind::kDropDownList: {
      auto* combo = new QComboBox(this);
      combo->setEditable(false);
      combo->setInsertPolicy(QComboBox::InsertAtBottom);
      return combo;
    }
    case ControlKind::kCheckBox:
      return new QCheckBox(text, this);
  }
  return new QWidget(this);
}

void QtDialogHost::ConnectEvents(int id, QWidget* widget) {
  if (auto* button = qobject_cast<QAbstractButton*>(widget)) {
    connect(button, &QAbstractButton::clicked, this, [this, id] { Clicked(id); });
  } else if (auto* edit = qobject_cast<QLineEdit*>(widget)) {
    // textChanged, not textEdited: the core must hear of its own changes too.
    connect(edit, &QLineEdit::textChanged, this, [this, id] {
      if (core_) core_->OnEditChange(id);
    });
  } else if (auto* text = qobject_cast<QPlainTextEdit*>(widget)) {
    connect(text, &QPlainTextEdit::textChanged, this, [this, id] {
      if (core_) core_->OnEditChange(id);
    });
  } else if (auto* combo = qobject_cast<QComboBox*>(widget)) {
    // activated: the user's choices only, never a selection the program makes.
    connect(combo, &QComboBox::activated, this, [this, id] {
      if (core_) core_->OnSelChange(id);
    });
  }
}

void QtDialogHost::Clicked(int id) {
  switch (id) {
    case kOkId: accept(); break;
    case kCancelId: reject(); break;
    case IDC_MORE: TogglePanel(); break;
    default:
      if (core_) core_->OnClicked(id);
      break;
  }
}

void QtDialogHost::accept() {
  if (!core_ || !core_->OnClicked(kOkId)) QDialog::accept();
}

void QtDialogHost::reject() {
  if (!core_ || !core_->OnClicked(kCancelId)) QDialog::reject();
}

void QtDialogHost::TogglePanel() {
  panelShown_ = !panelShown_;
  for (const auto& [id, entry] : controls_) {
    const ControlLayout* layout = FindControl(id);
    if (layout != nullptr && layout->inPanel && !layout->hidden && hiddenByCore_.count(id) == 0) {
      entry.widget->setVisible(panelShown_);
    }
  }
  ResizeOnScreen(QSize(DluToPixelsX(units_, panelShown_ ? kExpandedDialogWidth : kDialogWidth), height()));
}

void QtDialogHost::ResizeOnScreen(QSize clientSize) {
  // The frame's margins, taken before the resize; their size does not change.
  const QRect oldClient = geometry();
  const QRect oldFrame = frameGeometry();
  resize(clientSize);
  // A dialog not shown yet and never placed is placed by QDialog when it is
  // shown: centred, and within the available area of its screen.
  if (!isVisible() && !testAttribute(Qt::WA_Moved)) return;
  const QMargins frameMargins(oldClient.left() - oldFrame.left(), oldClient.top() - oldFrame.top(),
                              oldFrame.right() - oldClient.right(), oldFrame.bottom() - oldClient.bottom());
  QScreen* screen = ScreenHolding(oldFrame, this->screen());
  if (screen == nullptr) return;
  const QRect available = screen->availableGeometry();
  const QSize frameSize = clientSize.grownBy(frameMargins);
  // Left as far as the right edge needs, up as far as the bottom needs; the
  // left and top edges win where the screen is too small for the dialog.
  QPoint topLeft = oldFrame.topLeft();
  if (topLeft.x() + frameSize.width() > available.x() + available.width()) {
    topLeft.setX(std::max(available.x(), available.x() + available.width() - frameSize.width()));
  }
  if (topLeft.y() + frameSize.height() > available.y() + available.height()) {
    topLeft.setY(std::max(available.y(), available.y() + available.height() - frameSize.height()));
  }
  if (topLeft != oldFrame.topLeft()) move(topLeft);  // a window's position is its frame's
}

void QtDialogHost::Tick() {
  // The core itself ignores a tick that comes while one of its calls runs.
  if (!core_) return;
  QuietWork quiet;
  core_->OnTimer();
}

const QtDialogHost::Entry* QtDialogHost::Find(int id) const {
  auto it = controls_.find(id);
  return it == controls_.end() ? nullptr : &it->second;
}

QWidget* QtDialogHost::Control(int id) const {
  const Entry* entry = Find(id);
  return entry == nullptr ? nullptr : entry->widget;
}

// ---------------------------------------------------------------------------
// Keys and the system menu

void QtDialogHost::keyPressEvent(QKeyEvent* event) {
  const bool enter = event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter;
  const Qt::KeyboardModifiers modifiers = event->modifiers();
  if (enter && (modifiers == Qt::NoModifier || modifiers == Qt::KeypadModifier)) {
    // Reaches the dialog only when the focus is not on a push button: the
    // hidden default button's command, like the dialog manager's.
    auto* ok = qobject_cast<QPushButton*>(Control(kOkId));
    if (ok != nullptr && ok->isEnabled()) ok->click();
    return;
  }
  QDialog::keyPressEvent(event);  // Esc: reject()
}

void QtDialogHost::contextMenuEvent(QContextMenuEvent* event) {
  if (systemMenuItems_.empty()) {
    QDialog::contextMenuEvent(event);
    return;
  }
  std::unique_ptr<QMenu> menu(CreateSystemMenu(this));
  menu->exec(event->globalPos());
}

QMenu* QtDialogHost::CreateSystemMenu(QWidget* parent) {
  auto* menu = new QMenu(parent);
  for (const auto& [commandId, text] : systemMenuItems_) {
    menu->addSeparator();
    QAction* action = menu->addAction(text);
    action->setData(commandId);
    const unsigned command = commandId;
    connect(action, &QAction::triggered, this, [this, command] { SystemCommand(command); });
  }
  return menu;
}

void QtDialogHost::SystemCommand(unsigned commandId) {
  // The items are the core's own; no default handling is left for them.
  if (core_) core_->OnSysCommand(commandId, 0);
}

// ---------------------------------------------------------------------------
// DialogHost

CodePage QtDialogHost::TextCodePage() const { return kAnsiCodePage; }

void QtDialogHost::SetCaption(const std::string& text) { setWindowTitle(FromAnsi(text)); }

std::string QtDialogHost::GetItemText(int id) {
  const Entry* entry = Find(id);
  if (entry == nullptr) return std::string();
  QWidget* widget = entry->widget;
  if (auto* label = qobject_cast<QLabel*>(widget)) return ToAnsi(label->text());
  if (auto* group = qobject_cast<QGroupBox*>(widget)) return ToAnsi(group->title());
  if (auto* button = qobject_cast<QAbstractButton*>(widget)) return ToAnsi(button->text());
  if (auto* edit = qobject_cast<QLineEdit*>(widget)) return ToAnsi(edit->text());
  if (auto* text = qobject_cast<QPlainTextEdit*>(widget)) return ToAnsi(text->toPlainText());
  if (auto* combo = qobject_cast<QComboBox*>(widget)) return ToAnsi(combo->currentText());
  return std::string();
}

void QtDialogHost::SetItemText(int id, const std::string& text) {
  const Entry* entry = Find(id);
  if (entry == nullptr) return;
  const QString value = FromAnsi(text);
  QWidget* widget = entry->widget;
  if (auto* label = qobject_cast<QLabel*>(widget)) {
    label->setText(value);
  } else if (auto* group = qobject_cast<QGroupBox*>(widget)) {
    group->setTitle(value);
  } else if (auto* button = qobject_cast<QAbstractButton*>(widget)) {
    button->setText(value);
  } else if (auto* edit = qobject_cast<QLineEdit*>(widget)) {
    edit->setText(value);  // raises textChanged, and so the core's change handler, now
  } else if (auto* plain = qobject_cast<QPlainTextEdit*>(widget)) {
    QString lines = value;
    lines.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    plain->setPlainText(lines);
  }
}

void QtDialogHost::EnableItem(int id, bool enabled) {
  if (QWidget* widget = Control(id)) widget->setEnabled(enabled);
}

void QtDialogHost::ShowItem(int id, bool shown) {
  QWidget* widget = Control(id);
  if (widget == nullptr) return;
  if (shown) {
    hiddenByCore_.erase(id);
  } else {
    hiddenByCore_.insert(id);
  }
  const ControlLayout* layout = FindControl(id);
  const bool inHiddenPanel = layout != nullptr && layout->inPanel && !panelShown_;
  widget->setVisible(shown && !inHiddenPanel);
}

void QtDialogHost::ShowPanel() {
  if (!panelShown_) TogglePanel();
}

void QtDialogHost::SetItemToolTip(int id, const std::string& text) {
  if (QWidget* widget = Control(id)) widget->setToolTip(PlainToolTip(FromAnsi(text)));
}

void QtDialogHost::ClearCombo(int id) {
  if (auto* combo = qobject_cast<QComboBox*>(Control(id))) combo->clear();
}

ProgramRun QtDialogHost::RunProgram(const std::string& program, const std::vector<std::string>& arguments,
                                    int timeoutMs) {
  WaitCursor waiting;
  // The limit counts from here, the start included.
  const QDeadlineTimer deadline(timeoutMs);
  QProcess process;
  QStringList list;
  for (const std::string& argument : arguments) list << FromAnsi(argument);
  process.setProcessChannelMode(QProcess::SeparateChannels);
  process.setStandardInputFile(QProcess::nullDevice());
  // Without our secrets: adb, and the adb server it may start and leave
  // running, would keep them where anyone who may read a process's
  // environment finds them.
  QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
  for (const char* secret : velkor::platform::kOurSecrets) environment.remove(QString::fromLatin1(secret));
  process.setProcessEnvironment(environment);
  process.start(FromAnsi(program), list);
  ProgramRun run;
  if (!process.waitForStarted(static_cast<int>(deadline.remainingTime()))) return run;
  // False when the limit passed, but also when the program ended in a way
  // Qt counts as an error: only one still running has timed out.
  if (!process.waitForFinished(static_cast<int>(deadline.remainingTime())) && process.state() != QProcess::NotRunning) {
    process.kill();
    process.waitForFinished(timeoutMs);
    run.outcome = RunOutcome::kTimedOut;
  } else if (process.exitStatus() == QProcess::NormalExit) {
    run.outcome = RunOutcome::kExited;
    run.exitCode = process.exitCode();
  } else {
    // Ended by a signal (it crashed, or someone killed it): it did end, with
    // a failing exit code, as a crashed program's is on Windows.
    run.outcome = RunOutcome::kExited;
    run.exitCode = kSignalExitBase + std::max(process.exitCode(), 1);
  }
  run.output = process.readAllStandardOutput().toStdString();
  run.errorOutput = process.readAllStandardError().toStdString();
  DropQueuedInput();
  return run;
}

std::string QtDialogHost::AnsiToUtf8(const std::string& text) {
  return QString::fromLocal8Bit(text.data(), static_cast<qsizetype>(text.size())).toUtf8().toStdString();
}

long long QtDialogHost::MonotonicMilliseconds() {
  return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

long long QtDialogHost::UtcSeconds() { return QDateTime::currentSecsSinceEpoch(); }

void QtDialogHost::SetTimer(int periodMs) {
  if (periodMs <= 0) {
    timer_.stop();
  } else {
    timer_.start(periodMs);  // restarts with the new period
  }
}

ClaimOutcome QtDialogHost::ClaimRecorder(const std::string& serial) {
  // The texts need no conversion: the ANSI code page is UTF-8 here, as the
  // library's are.
  WaitCursor waiting;
  ClaimOutcome outcome;
  velkor::ClaimRequest request;
  request.serial = serial;
  request.program = kClaimProgram;
  request.wait = std::chrono::milliseconds(kClaimWaitMs);
  request.onWaiting = [&outcome](const std::string& holder) { outcome.holder = holder; };
  velkor::Result<velkor::RecorderClaim> claim = velkor::ClaimRecorder(velkor::platform::DefaultEnv(), request);
  DropQueuedInput();
  if (claim.ok()) {
    outcome.hold = std::make_unique<ClaimHold>(std::move(claim).value());
  } else {
    outcome.status = claim.status();
  }
  return outcome;
}

void QtDialogHost::OpenFleetBoard(const std::string& configPath, int language, const std::string& password) {
  if (board_ == nullptr) {
    const std::string programDirectory = ToAnsi(QFileInfo(FromAnsi(programPath_)).absolutePath());
    board_ = new BoardWindow(RealBoardParts(programDirectory), board::BoardSetup{configPath, language, password}, this);
    board_->setAttribute(Qt::WA_DeleteOnClose);  // closing ends its tracking and jobs
  } else {
    board_->Core().SetLanguage(language);
    board_->Core().SetPassword(password);
  }
  board_->show();
  board_->raise();
  board_->activateWindow();
}

std::string QtDialogHost::UserDataDirectory() {
  // $XDG_DATA_HOME, or ~/.local/share without it.
  const QString base = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
  return base.isEmpty() ? std::string() : ToAnsi(base + QStringLiteral("/Dorvane"));
}

void QtDialogHost::AddComboItem(int id, const std::string& text) {
  if (auto* combo = qobject_cast<QComboBox*>(Control(id))) combo->addItem(FromAnsi(text));
}

void QtDialogHost::SetComboSelection(int id, int index) {
  auto* combo = qobject_cast<QComboBox*>(Control(id));
  if (combo == nullptr) return;
  // Only activated() reaches the core, and setting the index never emits it.
  combo->setCurrentIndex(index >= 0 && index < combo->count() ? index : -1);
}

int QtDialogHost::GetComboSelection(int id) {
  auto* combo = qobject_cast<QComboBox*>(Control(id));
  return combo == nullptr ? -1 : combo->currentIndex();
}

CheckState QtDialogHost::GetCheck(int id) {
  auto* check = qobject_cast<QCheckBox*>(Control(id));
  if (check == nullptr) return CheckState::kUnchecked;
  switch (check->checkState()) {
    case Qt::Checked: return CheckState::kChecked;
    case Qt::PartiallyChecked: return CheckState::kIndeterminate;
    case Qt::Unchecked: break;
  }
  return CheckState::kUnchecked;
}

void QtDialogHost::SetCaretToEnd(int id) {
  QWidget* widget = Control(id);
  if (auto* edit = qobject_cast<QLineEdit*>(widget)) {
    edit->end(false);  // caret after the last character, nothing selected, scrolled into view
  } else if (auto* plain = qobject_cast<QPlainTextEdit*>(widget)) {
    plain->moveCursor(QTextCursor::End);
    plain->ensureCursorVisible();
  }
}

void QtDialogHost::AppendSystemMenuItem(unsigned commandId, const std::string& text) {
  systemMenuItems_.emplace_back(commandId, FromAnsi(text));
}

void QtDialogHost::ShowAboutBox() {
  AboutBox box(this);
  box.exec();
}

void QtDialogHost::ShowMessageBox(const std::string& text, const std::string& caption) {
  QMessageBox box(QMessageBox::NoIcon, FromAnsi(caption), FromAnsi(text), QMessageBox::Ok, this);
  box.setTextFormat(Qt::PlainText);
  box.exec();
}

std::optional<std::string> QtDialogHost::OpenFileDialog(const std::vector<FileFilter>& filters) {
  QFileDialog dialog(this);
  dialog.setAcceptMode(QFileDialog::AcceptOpen);
  dialog.setFileMode(QFileDialog::ExistingFile);
  const QStringList nameFilters = QtNameFilters(filters);
  dialog.setNameFilters(nameFilters);
  if (!nameFilters.isEmpty()) dialog.selectNameFilter(nameFilters.front());
  if (dialog.exec() != QDialog::Accepted) return std::nullopt;
  const QStringList chosen = dialog.selectedFiles();
  if (chosen.isEmpty()) return std::nullopt;
  return ToAnsi(QDir::toNativeSeparators(chosen.front()));
}

std::string QtDialogHost::ReadProfileValue(const std::string& section, const std::string& key,
                                           const std::string& defaultValue, const std::string& path) {
  return profile::ReadLayeredValue(section, key, defaultValue, path, profile::LayersFor(path));
}

bool QtDialogHost::WriteProfileValue(const std::string& section, const std::string& key, const std::string& value,
                                     const std::string& path) {
  return profile::WriteLayeredValue(section, key, value, path, profile::LayersFor(path));
}

}  // namespace dorvane::qt
