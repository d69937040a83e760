// SPDX-License-Identifier: Apache-2.0
#include "tool/qt/automation.h"

#include <QAbstractButton>
#include <QDialog>
#include <QComboBox>
#include <QDir>
#include <QFileInfo>
#include <QLineEdit>
#include <QPixmap>
#include <QTimer>
#include <cstdlib>

#include "tool/core/control_ids.h"
#include "tool/core/dialog_layout.h"
#include "tool/qt/ansi_text.h"
#include "tool/qt/qt_dialog_host.h"

namespace dorvane::qt {

namespace {

// Turns a script into a list of steps and plays them on the dialog's widgets from the event loop.
// ParseAutomation checks the whole script first, so a mistake in the last step yields no steps at
// all. Next takes one step, lets Run carry it out and sets a timer for the following one. A step
// that cannot be done goes to Fail, which marks the run and reports the reason, but the later
// steps are still played.
std::optional<int> Number(const std::string& text) {
  // Nine digits at most keep the number within an int: 999999999 fits, while ten digits could
  // overflow atoi. Signs and blanks are refused below, so a result is never negative.
  if (text.empty() || text.size() > 9) return std::nullopt;
  for (char c : text) {
    if (c < '0' || c > '9') return std::nullopt;
  }
  return std::atoi(text.c_str());
}

bool IsEditKind(ControlKind kind) {
  return kind == ControlKind::kEdit || kind == ControlKind::kPasswordEdit || kind == ControlKind::kReadOnlyEdit;
}

// Check boxes count as buttons here, so click=ID toggles them too.
bool IsButtonKind(ControlKind kind) {
  return kind == ControlKind::kButton || kind == ControlKind::kDefaultButton || kind == ControlKind::kCheckBox;
}

// The control id of a step, which must be of the given kinds.
std::optional<int> ControlId(const std::string& text, bool (*kindOk)(ControlKind)) {
  const std::optional<int> id = Number(text);
  if (!id) return std::nullopt;
  const ControlLayout* layout = FindControl(*id);
  if (layout == nullptr || !kindOk(layout->kind)) return std::nullopt;
  return id;
}

}  // namespace

std::optional<std::vector<AutomationStep>> ParseAutomation(const std::string& script, std::string* error) {
  std::vector<AutomationStep> steps;
  std::size_t start = 0;
  // For "getinfo;quit" (12 characters) start goes 0, 8, 13 and the loop ends. With a trailing ';'
  // start equals the size once more, which gives an empty item that is skipped.
  while (start <= script.size()) {
    std::size_t end = script.find(';', start);
    if (end == std::string::npos) end = script.size();
    const std::string item = script.substr(start, end - start);
    start = end + 1;
    if (item.empty()) continue;

    const std::size_t equals = item.find('=');
    // Without '=' equals is npos, and substr then takes the whole item as the name.
    const std::string name = item.substr(0, equals);
    const bool hasValue = equals != std::string::npos;
    const std::string value = hasValue ? item.substr(equals + 1) : std::string();
    // Its nullopt becomes the return value of ParseAutomation, so the steps gathered so far are
    // dropped.
    auto bad = [&](const std::string& why) {
      if (error != nullptr) *error = "step \"" + item + "\": " + why;
      return std::nullopt;
    };

    if (name == "login") {
      if (!hasValue) return bad("needs a password: login=PASSWORD");
      // One script item becomes two steps, so the usual delay also passes between the typing and
      // the click.
      steps.push_back({AutomationStep::Kind::kType, IDC_PASSWORD, 0, value});
      steps.push_back({AutomationStep::Kind::kClick, IDC_LOGIN, 0, ""});
    } else if (name == "getinfo" && !hasValue) {
      steps.push_back({AutomationStep::Kind::kClick, IDC_GET_INFO, 0, ""});
    } else if (name == "type") {
      // Only the first colon separates, so the text may hold more of them: "ID:a:b" types "a:b". A
      // ';' cannot be typed, as it has already ended the item.
      const std::size_t colon = value.find(':');
      const std::optional<int> id =
          colon == std::string::npos ? std::nullopt : ControlId(value.substr(0, colon), IsEditKind);
      if (!id) return bad("needs the id of an edit box: type=ID:TEXT");
      steps.push_back({AutomationStep::Kind::kType, *id, 0, value.substr(colon + 1)});
    } else if (name == "click") {
      const std::optional<int> id = ControlId(value, IsButtonKind);
      if (!id) return bad("needs the id of a button: click=ID");
      steps.push_back({AutomationStep::Kind::kClick, *id, 0, ""});
    } else if (name == "choose") {
      const std::optional<int> index = Number(value);
      if (!index) return bad("needs the recorder's place in the list, from 0: choose=N");
      // The list index travels in waitMs, where Run reads it back.
      steps.push_back({AutomationStep::Kind::kChoose, IDC_RECORDER, *index, ""});
    } else if (name == "wait") {
      const std::optional<int> ms = Number(value);
      if (!ms) return bad("needs milliseconds: wait=MS");
      steps.push_back({AutomationStep::Kind::kWait, 0, *ms, ""});
    } else if (name == "screenshot") {
      if (value.empty()) return bad("needs a file: screenshot=PATH");
      steps.push_back({AutomationStep::Kind::kScreenshot, 0, 0, value});
    } else if (name == "board" && !hasValue) {
      steps.push_back({AutomationStep::Kind::kOpenBoard, IDC_FLEET_BOARD, 0, ""});
    } else if (name == "boardshot") {
      if (value.empty()) return bad("needs a file: boardshot=PATH");
      steps.push_back({AutomationStep::Kind::kBoardShot, 0, 0, value});
    } else if (name == "quit" && !hasValue) {
      steps.push_back({AutomationStep::Kind::kQuit, 0, 0, ""});
    } else {
      return bad("unknown (login=, getinfo, type=, click=, choose=, wait=, screenshot=, board, boardshot=, quit)");
    }
  }
  return steps;
}

Automation::Automation(QtDialogHost& dialog, std::vector<AutomationStep> steps,
                       std::function<void(const QString&)> report, int stepDelayMs)
    : dialog_(dialog), steps_(std::move(steps)), report_(std::move(report)), stepDelayMs_(stepDelayMs) {
  // Installed before the first step is timed, so a box raised by any step is reported.
  watcher_ = std::make_unique<ModalWatcher>(&dialog_, [this](QDialog& box) {
    const QString text = BoxText(box);
    report_(QStringLiteral("box \"%1\": %2").arg(box.windowTitle(), text.isEmpty() ? QStringLiteral("(no text)") : text));
  });
  // With this object as the timer's context, a pending shot is dropped when the object is
  // destroyed.
  QTimer::singleShot(stepDelayMs_, this, &Automation::Next);
}

void Automation::Next() {
  if (Finished()) return;
  // Copied and counted before it runs, so Finished is already true while the last step is still
  // being carried out.
  const AutomationStep step = steps_[next_++];
  // A click returns only when its handler has run, message boxes included.
  Run(step);
  if (Finished()) return;
  // A wait replaces the usual delay instead of adding to it: wait=1000 brings the next step after
  // 1000 ms, not 1300.
  const int delay = step.kind == AutomationStep::Kind::kWait ? step.waitMs : stepDelayMs_;
  QTimer::singleShot(delay, this, &Automation::Next);
}

void Automation::Run(const AutomationStep& step) {
  switch (step.kind) {
    case AutomationStep::Kind::kType: {
      // qobject_cast gives null both for a missing control and for one of another type, so one
      // test covers both.
      auto* edit = qobject_cast<QLineEdit*>(dialog_.Control(step.id));
      if (edit == nullptr || !edit->isEnabled()) return Fail(QStringLiteral("box %1 cannot be typed into").arg(step.id));
      edit->setFocus(Qt::OtherFocusReason);
      // Replaces the whole content of the box, whatever it held before.
      edit->setText(FromAnsi(step.text));
      return;
    }
    case AutomationStep::Kind::kClick: {
      auto* button = qobject_cast<QAbstractButton*>(dialog_.Control(step.id));
      if (button == nullptr || !button->isEnabled() || !button->isVisible()) {
        return Fail(QStringLiteral("button %1 cannot be clicked (disabled or hidden)").arg(step.id));
      }
      button->click();
      return;
    }
    case AutomationStep::Kind::kChoose: {
      auto* combo = qobject_cast<QComboBox*>(dialog_.Control(step.id));
      // Indexes start at 0, so with three recorders 2 is the last one accepted.
      if (combo == nullptr || !combo->isVisible() || step.waitMs >= combo->count()) {
        return Fail(QStringLiteral("no recorder %1 in the chooser").arg(step.waitMs));
      }
      combo->setCurrentIndex(step.waitMs);
      // setCurrentIndex does not raise activated, which Qt keeps for a choice made by the user, so
      // it is raised by hand. This also happens when the entry was already the current one.
      emit combo->activated(step.waitMs);
      return;
    }
    case AutomationStep::Kind::kWait:
      return;
    case AutomationStep::Kind::kScreenshot:
      return SavePicture(dialog_, step.text);
    case AutomationStep::Kind::kOpenBoard: {
      QWidget* button = dialog_.Control(step.id);
      auto* more = qobject_cast<QAbstractButton*>(dialog_.Control(IDC_MORE));
      // Clicked only while the board button is hidden, because the same button also hides the
      // panel again.
      if (button != nullptr && !button->isVisible() && more != nullptr && more->isEnabled()) more->click();
      // Goes through the kClick case for its checks: a board button that is missing, disabled or
      // still hidden ends in Fail there.
      return Run({AutomationStep::Kind::kClick, step.id, 0, ""});
    }
    case AutomationStep::Kind::kBoardShot: {
      BoardWindow* board = dialog_.Board();
      if (board == nullptr || !board->isVisible()) return Fail(QStringLiteral("no fleet board is open"));
      return SavePicture(*board, step.text);
    }
    case AutomationStep::Kind::kQuit:
      dialog_.close();
      return;
  }
}

void Automation::SavePicture(QWidget& window, const std::string& file) {
  const QString path = FromAnsi(file);
  // A folder that could not be made shows up as a failed save on the next line.
  QDir().mkpath(QFileInfo(path).absolutePath());
  if (!window.grab().save(path, "PNG")) return Fail(QStringLiteral("could not save %1").arg(path));
  report_(QStringLiteral("screenshot %1").arg(path));
}

void Automation::Fail(const QString& why) {
  // Never reset, so one failed step marks the whole run.
  failed_ = true;
  report_(QStringLiteral("failed: %1").arg(why));
}

}  // namespace dorvane::qt
