// SPDX-License-Identifier: Apache-2.0
#include "host_fixture.h"

#include <filesystem>

#include <QApplication>
#include <QCursor>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>

namespace dorvane::qt::testing {

// Builds a complete dialog around the fake library and plays its user. The Start functions prepare
// the temporary program folder and pass to Create, which adds a default adb script, makes the
// dialog and shows it. From then on Click and Type send events, while the watcher logs each modal
// box in boxes_ for the tests to compare.
std::string Ini(const ConfigValues& values) { return dorvane::testing::ConfigIni(values); }

void HostTest::Start(const ConfigValues& values) { StartWithConfig(Ini(values)); }

void HostTest::StartWithConfig(const std::string& iniText) {
  dorvane::testing::WriteFile(ConfigPath(), iniText);
  Create();
}

// Writes no Config.ini but removes none either, so one left by an earlier Start in the same test
// stays.
void HostTest::StartWithoutConfig() { Create(); }

// Ids follow adb's habit: A and B listed first get 1 and 2; listing B alone keeps its 2; when A
// returns it gets 3. Serial and state end up inside a single-quoted printf format, so they must
// not contain a quote or a percent sign.
void HostTest::StandInAdb(const std::vector<StandInRecorder>& recorders) {
  std::map<std::string, std::string> ids;
  std::string shortLines;
  std::string longLines;
  for (const StandInRecorder& recorder : recorders) {
    std::string id = recorder.transportId;
    if (id.empty()) {
      const auto kept = transportIds_.find(recorder.serial);
      id = kept != transportIds_.end() ? kept->second : std::to_string(++lastTransportId_);
    }
    ids[recorder.serial] = id;
    shortLines += recorder.serial + "\\t" + recorder.state + "\\n";
    // As adb writes it: the serial padded to 22 columns, and the product
    // words only for a recorder that is ready.
    std::string serial = recorder.serial;
    // FAKE0001 gets 14 blanks. A serial longer than 22 is left alone, as resize would cut it.
    if (serial.size() < 22) serial.resize(22, ' ');
    longLines += serial + " " + recorder.state;
    if (recorder.state == "device") longLines += " product:zfy model:ZFY_Recorder device:zfy";
    longLines += " transport_id:" + id + "\\n";
  }
  // A recorder that leaves the listing gets a new id when it comes back.
  transportIds_ = std::move(ids);
  const std::string script = "#!/bin/sh\n"
                             "if [ \"$1\" = devices ] && [ \"$2\" = -l ]; then\n"
                             "  printf 'List of devices attached\\n" + longLines + "\\n'\n"
                             "else\n"
                             "  printf 'List of devices attached\\n" + shortLines + "\\n'\n"
                             "fi\n";
  // Written beside it and renamed, so no run ever finds half a script.
  std::filesystem::create_directories(dir_.File("adb"));
  dorvane::testing::WriteFile(dir_.File("adb/adb.new"), script);
  std::filesystem::permissions(dir_.File("adb/adb.new"), std::filesystem::perms::owner_all);
  std::filesystem::rename(dir_.File("adb/adb.new"), dir_.File("adb/adb"));
  adbWritten_ = true;
}

void HostTest::Create() {
  if (!api_) api_ = lib_.Api();
  if (!adbWritten_) StandInAdb({{"FAKE0001", "device"}});
  dialog_ = std::make_unique<QtDialogHost>(*api_, dir_.File("Dorvane"));
  // The watcher must exist before Initialise, which may already open a modal box that would
  // otherwise wait for an answer.
  if (answerBoxes_) CreateWatcher();
  dialog_->Initialise();
  dialog_->show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(dialog_.get()));
}

void HostTest::CreateWatcher() {
  watcher_ = std::make_unique<ModalWatcher>(dialog_.get(), [this](QDialog& box) {
    SeenBox seen;
    seen.className = QString::fromLatin1(box.metaObject()->className());
    seen.caption = box.windowTitle();
    seen.text = BoxText(box);
    if (auto* message = qobject_cast<QMessageBox*>(&box)) {
      for (QAbstractButton* button : message->buttons()) seen.buttons << button->text();
    }
    const QCursor* cursor = QApplication::overrideCursor();
    seen.waitCursor = cursor != nullptr && cursor->shape() == Qt::WaitCursor;
    // Recorded before the hook runs, so the hook finds its own box as the last entry.
    boxes_.push_back(seen);
    if (inspectBox_) inspectBox_(box);
  }, 10);
}

void HostTest::Destroy() {
  // The watcher goes first because it was given a plain pointer to the dialog.
  watcher_.reset();
  dialog_.reset();
}

void HostTest::Click(int id) {
  QWidget* widget = Control(id);
  ASSERT_NE(widget, nullptr) << id;
  ASSERT_TRUE(widget->isVisible()) << id;
  QTest::mouseClick(widget, Qt::LeftButton, Qt::NoModifier, widget->rect().center());
}

void HostTest::Type(int id, const QString& text) {
  QWidget* widget = Control(id);
  ASSERT_NE(widget, nullptr) << id;
  // Focus gained by Tab makes a line edit select its content, so the keys replace the old text. If
  // the control already has the focus, nothing is selected anew.
  widget->setFocus(Qt::TabFocusReason);
  QTest::keyClicks(widget, text);
}

void HostTest::LogIn(const QString& password) {
  Type(IDC_PASSWORD, password);
  Click(IDC_LOGIN);
}

QStringList HostTest::BoxTexts() const {
  QStringList texts;
  for (const SeenBox& box : boxes_) texts << box.text;
  return texts;
}

// Clears just the logs; the fake's record, replies and settings stay as the test set them.
void HostTest::Forget() {
  boxes_.clear();
  lib_.calls.clear();
}

}  // namespace dorvane::qt::testing
