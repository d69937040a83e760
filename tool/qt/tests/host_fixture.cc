#include "host_fixture.h"

#include <filesystem>

#include <QApplication>
#include <QCursor>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>

namespace dorvane::qt::testing {

std::string Ini(const ConfigValues& values) { return dorvane::testing::ConfigIni(values); }

void HostTest::Start(const ConfigValues& values) { StartWithConfig(Ini(values)); }

void HostTest::StartWithConfig(const std::string& iniText) {
  dorvane::testing::WriteFile(ConfigPath(), iniText);
  Create();
}

void HostTest::StartWithoutConfig() { Create(); }

void HostTest::StandInAdb(const std::vector<std::pair<std::string, std::string>>& recorders) {
  std::filesystem::create_directories(dir_.File("adb"));
  std::string script = "#!/bin/sh\nprintf 'List of devices attached\\n";
  for (const auto& [serial, state] : recorders) script += serial + "\\t" + state + "\\n";
  script += "\\n'\n";
  dorvane::testing::WriteFile(dir_.File("adb/adb"), script);
  std::filesystem::permissions(dir_.File("adb/adb"), std::filesystem::perms::owner_all);
  adbWritten_ = true;
}

void HostTest::Create() {
  if (!api_) api_ = lib_.Api();
  if (!adbWritten_) StandInAdb({{"FAKE0001", "device"}});
  dialog_ = std::make_unique<QtDialogHost>(*api_, dir_.File("Dorvane"));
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
    boxes_.push_back(seen);
    if (inspectBox_) inspectBox_(box);
  }, 10);
}

void HostTest::Destroy() {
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

void HostTest::Forget() {
  boxes_.clear();
  lib_.calls.clear();
}

}  // namespace dorvane::qt::testing
