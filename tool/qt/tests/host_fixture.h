// SPDX-License-Identifier: Apache-2.0
// The Qt host with the core tests' fake library, in a temporary program
// folder, shown on the offscreen platform. Every modal box the dialog opens
// is recorded and answered with OK.
#ifndef DORVANE_QT_TESTS_HOST_FIXTURE_H_
#define DORVANE_QT_TESTS_HOST_FIXTURE_H_

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <QDialog>
#include <QString>
#include <functional>
#include <map>
#include <ostream>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "tool/core/control_ids.h"
#include "dialog_fixture.h"
#include "fake_library.h"
#include "tool/qt/modal_watcher.h"
#include "tool/qt/qt_dialog_host.h"

// Readable QStrings in the tests' failure messages.
inline void PrintTo(const QString& text, std::ostream* out) { *out << '"' << text.toStdString() << '"'; }

namespace dorvane::qt::testing {

using dorvane::testing::ConfigValues;
using dorvane::testing::FakeLibrary;
using dorvane::testing::TempDir;

// One recorder of the stand-in adb's listing: its serial, adb's state word
// and the transport id of the long listing ("" keeps the one it had while
// it stayed listed, or gives it a new one, as adb does).
struct StandInRecorder {
  std::string serial;
  std::string state;
  std::string transportId = "";
};

struct SeenBox {
  QString className;
  QString caption;
  QString text;             // of a message box
  QStringList buttons;      // of a message box: the texts of its buttons
  bool waitCursor = false;  // the wait cursor was up while it showed
};

class HostTest : public ::testing::Test {
 protected:
  // Writes Config.ini from values, creates, initialises and shows the dialog.
  void Start(const ConfigValues& values = ConfigValues());
  void StartWithConfig(const std::string& iniText);
  void StartWithoutConfig();
  // Ends and destroys the dialog, as the program does when exec returns.
  void Destroy();

  QWidget* Control(int id) const { return dialog_->Control(id); }
  template <typename T>
  T* As(int id) const {
    T* widget = qobject_cast<T*>(Control(id));
    EXPECT_NE(widget, nullptr) << "control " << id;
    return widget;
  }
  // The user: a mouse click in the middle of a control; keys typed into a
  // control that has the focus.
  void Click(int id);
  void Type(int id, const QString& text);
  void LogIn(const QString& password = QStringLiteral("123456"));
  bool Enabled(int id) const { return Control(id)->isEnabled(); }
  QString Text(int id) const { return FromAnsi(dialog_->GetItemText(id)); }
  QStringList BoxTexts() const;
  void Forget();

  std::string ConfigPath() const { return dir_.File("Config.ini"); }
  // A stand-in adb in the program folder's adb/ that lists these recorders:
  // "devices -l" with their transport ids, any other command in the short
  // form. Create puts one listing FAKE0001 unless a test did; a test calls
  // it again to change what the next listing says.
  void StandInAdb(const std::vector<StandInRecorder>& recorders);

  TempDir dir_;
  FakeLibrary lib_;
  // The library table the dialog gets; the fake's own unless a test sets it.
  std::optional<LibraryApi> api_;
  std::vector<SeenBox> boxes_;
  std::function<void(QDialog&)> inspectBox_;  // runs on each box before it is closed
  bool answerBoxes_ = true;  // false: the test answers the boxes itself
  std::unique_ptr<QtDialogHost> dialog_;

 private:
  void Create();
  void CreateWatcher();
  std::unique_ptr<ModalWatcher> watcher_;
  bool adbWritten_ = false;
  std::map<std::string, std::string> transportIds_;  // of the recorders listed last
  int lastTransportId_ = 0;
};

// A Config.ini's text for these values.
std::string Ini(const ConfigValues& values);

}  // namespace dorvane::qt::testing

#endif  // DORVANE_QT_TESTS_HOST_FIXTURE_H_
