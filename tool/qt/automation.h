// SPDX-License-Identifier: Apache-2.0
// A scripted run of the dialog, for a machine without anybody at the
// screen: DORVANE_AUTOMATE="login=123456;getinfo;screenshot=shot.png;quit".
// Each step acts as a user would, through the widgets (a typed text raises
// the box's change notice, a click the button's), so the core sees nothing
// different. Message boxes are answered with OK and reported.
//
// Steps, separated by ';':
//   login=PASSWORD    type PASSWORD into the password box, click the login button
//   getinfo           click the button that reads the device information
//   type=ID:TEXT      put TEXT into edit box ID, as a paste would
//   click=ID          click button ID (1061 shows or hides the extra panel)
//   wait=MS           pause MS milliseconds
//   screenshot=PATH   save a picture of the dialog as PNG (the folder is made)
//   board             click the button that opens the fleet board (showing
//                     the extra panel it sits on first, as a user would)
//   boardshot=PATH    save a picture of the fleet board's window as PNG
//   quit              close the dialog as its close box does
#ifndef DORVANE_QT_AUTOMATION_H_
#define DORVANE_QT_AUTOMATION_H_

#include <QObject>
#include <QString>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "tool/qt/modal_watcher.h"

namespace dorvane::qt {

class QtDialogHost;

struct AutomationStep {
  enum class Kind { kType, kClick, kChoose, kWait, kScreenshot, kOpenBoard, kBoardShot, kQuit };
  Kind kind;
  int id = 0;         // kType, kClick
  int waitMs = 0;     // kWait; kChoose: the recorder's index in the chooser
  std::string text;   // kType: the text; kScreenshot, kBoardShot: the path

  bool operator==(const AutomationStep& other) const {
    return kind == other.kind && id == other.id && waitMs == other.waitMs && text == other.text;
  }
};

// The steps of a script, or nothing with *error saying what is wrong. Empty
// steps (";;", a trailing ';') are skipped.
std::optional<std::vector<AutomationStep>> ParseAutomation(const std::string& script, std::string* error);

class Automation : public QObject {
  Q_OBJECT

 public:
  // report gets one line per event worth telling (a message box, a saved
  // picture, a step that could not be done). The steps start once the event
  // loop runs, stepDelayMs apart.
  Automation(QtDialogHost& dialog, std::vector<AutomationStep> steps, std::function<void(const QString&)> report,
             int stepDelayMs = 300);

  // True when a step could not be done: a control missing or disabled, a
  // picture not saved, no board open for its picture.
  bool Failed() const { return failed_; }
  bool Finished() const { return next_ >= steps_.size(); }

 private:
  void Next();
  void Run(const AutomationStep& step);
  void Fail(const QString& why);
  void SavePicture(QWidget& window, const std::string& path);

  QtDialogHost& dialog_;
  std::vector<AutomationStep> steps_;
  std::function<void(const QString&)> report_;
  int stepDelayMs_;
  std::size_t next_ = 0;
  bool failed_ = false;
  std::unique_ptr<ModalWatcher> watcher_;
};

}  // namespace dorvane::qt

#endif  // DORVANE_QT_AUTOMATION_H_
