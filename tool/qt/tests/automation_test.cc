// SPDX-License-Identifier: Apache-2.0
// The scripted run that a machine without a person uses: its script and a
// run against the fake library.
#include <QEventLoop>
#include <QFileInfo>
#include <QImage>
#include <QTimer>

#include "host_fixture.h"
#include "tool/qt/automation.h"

namespace dorvane::qt::testing {
namespace {

using Kind = AutomationStep::Kind;

// Checks how ParseAutomation turns a script into AutomationStep values and how Automation plays
// them on a live dialog. The parse tests compare whole step lists, or look for the offending step
// in the error text. The run tests prepare lib_, call Start and then Run, which parses the script,
// plays it and waits for its end. Run dereferences dialog_, so Start has to come first. What
// happened is then read from automation_, reports_, lib_ and the dialog itself.
struct ParseCase {
  const char* script;
  std::vector<AutomationStep> steps;
};

TEST(AutomationParseTest, ScriptsBecomeSteps) {
  // One word of a script may give two steps: "login=123456" types the password and then clicks the
  // button. Empty pieces between semicolons give none, so ";;click=1061;" is a single click. In
  // "type=1009:张=三" the second equals sign belongs to the text.
  const ParseCase cases[] = {
      {"login=123456;getinfo;screenshot=build/screenshot.png;quit",
       {{Kind::kType, IDC_PASSWORD, 0, "123456"},
        {Kind::kClick, IDC_LOGIN, 0, ""},
        {Kind::kClick, IDC_GET_INFO, 0, ""},
        {Kind::kScreenshot, 0, 0, "build/screenshot.png"},
        {Kind::kQuit, 0, 0, ""}}},
      {"", {}},
      {";;click=1061;", {{Kind::kClick, IDC_MORE, 0, ""}}},
      {"type=1009:张=三;wait=250", {{Kind::kType, IDC_USER_NAME, 0, "张=三"}, {Kind::kWait, 0, 250, ""}}},
      {"login=", {{Kind::kType, IDC_PASSWORD, 0, ""}, {Kind::kClick, IDC_LOGIN, 0, ""}}},
  };
  for (const ParseCase& c : cases) {
    SCOPED_TRACE(c.script);
    std::string error;
    const auto steps = ParseAutomation(c.script, &error);
    ASSERT_TRUE(steps.has_value()) << error;
    EXPECT_EQ(*steps, c.steps);
  }
}

TEST(AutomationParseTest, BadStepsAreNamed) {
  const char* const bad[] = {
      "login",          // no password
      "getinfo=1",
      "click=1047",     // a label
      "click=1000",     // an edit box
      "click=99",       // no such control
      "click=10x",
      "type=1001:x",    // a button
      "type=1009",      // no text
      "wait=soon",
      "screenshot=",
      "quit=now",
      "dance",
  };
  for (const char* script : bad) {
    SCOPED_TRACE(script);
    std::string error;
    // A good step goes first, so the parser has to get past it, and one bad step must void the
    // whole script. The error has to quote the bad step's own text.
    EXPECT_FALSE(ParseAutomation(std::string("getinfo;") + script, &error).has_value());
    EXPECT_THAT(error, ::testing::HasSubstr(script));
  }
}

class AutomationRunTest : public HostTest {
 protected:
  AutomationRunTest() { answerBoxes_ = false; }  // the run answers them

  // Runs a script on the shown dialog until it ends or 10 s pass.
  void Run(const std::string& script) {
    std::string error;
    auto steps = ParseAutomation(script, &error);
    ASSERT_TRUE(steps.has_value()) << error;
    automation_ = std::make_unique<Automation>(*dialog_, std::move(*steps),
                                               [this](const QString& line) { reports_ << line; }, 10);
    QEventLoop loop;
    QTimer poll;
    // The poll ends the loop within about 20 ms of the run's end. The single shot below bounds the
    // wait, and a run cut off by it fails the Finished check after the loop.
    QObject::connect(&poll, &QTimer::timeout, [&] {
      if (automation_->Finished()) loop.quit();
    });
    poll.start(20);
    QTimer::singleShot(10000, &loop, &QEventLoop::quit);
    loop.exec();
    EXPECT_TRUE(automation_->Finished());
  }

  std::unique_ptr<Automation> automation_;
  QStringList reports_;
};

TEST_F(AutomationRunTest, LogsInReadsTheRecordSavesAPictureAndCloses) {
  std::strcpy(lib_.record.serial, "ZFY0002");
  Start();
  Forget();
  const std::string picture = dir_.File("shots/run.png");
  Run("login=123456;getinfo;screenshot=" + picture + ";quit");

  EXPECT_FALSE(automation_->Failed());
  EXPECT_EQ(lib_.Functions(), (std::vector<std::string>{"Init_Device", "GetZFYInfo", "ReadDeviceBatteryDumpEnergy",
                                                        "ReadDeviceResolution"}));
  EXPECT_EQ(lib_.calls[0].password, "123456");
  EXPECT_EQ(Text(IDC_DEVICE_ID), QStringLiteral("ZFY0002"));
  EXPECT_EQ(QImage(QString::fromStdString(picture)).size(), dialog_->size());
  EXPECT_FALSE(dialog_->isVisible());
  // The whole list is compared, so the login's message box must be reported before the picture,
  // and nothing else may be.
  EXPECT_EQ(reports_, (QStringList{QStringLiteral("box \"\": zh:login_successed"),
                                   QStringLiteral("screenshot ") + QString::fromStdString(picture)}));
}

TEST_F(AutomationRunTest, AStepTheDialogRefusesFailsTheRunButTheRestGoesOn) {
  lib_.init = {false, 2};
  Start();
  Forget();
  const std::string picture = dir_.File("failed.png");
  // The script has no quit, which is why the dialog must still be visible at the end. The picture
  // comes after the refused click, so its file shows that later steps were still played.
  Run("login=000000;getinfo;screenshot=" + picture);
  EXPECT_TRUE(automation_->Failed());
  EXPECT_TRUE(reports_.contains(QStringLiteral("failed: button 1006 cannot be clicked (disabled or hidden)")));
  EXPECT_TRUE(QFileInfo::exists(QString::fromStdString(picture)));
  EXPECT_TRUE(dialog_->isVisible());
}

}  // namespace
}  // namespace dorvane::qt::testing
