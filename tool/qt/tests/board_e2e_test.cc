// SPDX-License-Identifier: Apache-2.0
// The board end to end once: four recorder-sim processes as devices of the
// real adb (a server of the test's own), the board window on the real parts,
// a roster assigned to all four through the Assign button and the file
// dialog, one recorder pulled while the job reads it. Afterwards the pulled
// row stays with its result, and the audit and the recorders' state files
// agree on who holds which recorder.
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <json/reader.h>
#include <json/value.h>

#include <QApplication>
#include <QCheckBox>
#include <QFileDialog>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <QTreeWidget>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "adb_server.h"
#include "fleet/audit_log.h"
#include "platform/env.h"
#include "sim_process.h"
#include "temp_dir.h"
#include "test_env.h"
#include "tool/board/board_parts.h"
#include "tool/qt/ansi_text.h"
#include "tool/qt/board_window.h"

namespace dorvane::qt::testing {
namespace {

using board::BoardColumn;
using board::BoardCommand;
using velkor::testing::AdbServer;
using velkor::testing::ScopedEnv;
using velkor::testing::SimProcess;
using velkor::testing::TempDir;

constexpr char kPassword[] = "731946";
constexpr int kServerPort = 16341;
constexpr int kRecorders = 4;
constexpr int kPulled = 2;  // the recorder pulled in the middle of the job
// The pulled recorder answers reads this late, so that the job is still
// reading it when it goes.
constexpr char kSlowReadMs[] = "3000";

Json::Value ParseJson(const std::string& text) {
  Json::Value value;
  Json::Reader().parse(text, value);
  return value;
}

// One simulated recorder as adb's emulator-(port-1): the odd ports from
// 5555 are the ones adb's server looks for emulators on.
class SimRecorder {
 public:
  SimRecorder(const TempDir& dir, int index, std::vector<std::string> misbehaviour)
      : adbPort_(5555 + 2 * index), state_(dir.File("rec" + std::to_string(index) + ".json")) {
    Json::Value state(Json::objectValue);
    state["password"] = kPassword;
    state["id_code"] = "ZFY-BOARD-" + std::to_string(index);
    state["battery"] = 40 + 15 * index;
    Json::Value record(Json::objectValue);
    record["serial"] = "B00000" + std::to_string(index);
    record["user_no"] = "000000";
    record["user_name"] = "old";
    record["unit_no"] = "0";
    record["unit_name"] = "old";
    state["record"] = record;
    velkor::testing::WriteFile(state_, state.toStyledString());
    std::vector<std::string> options{"--port", "0", "--adb-port", std::to_string(adbPort_), "--state", state_};
    options.insert(options.end(), misbehaviour.begin(), misbehaviour.end());
    process_ = std::make_unique<SimProcess>(options);
  }
  std::string serial() const { return "emulator-" + std::to_string(adbPort_ - 1); }
  Json::Value Record() const { return ParseJson(velkor::testing::ReadFile(state_))["record"]; }
  void Pull() { process_.reset(); }

 private:
  int adbPort_;
  std::string state_;
  std::unique_ptr<SimProcess> process_;
};

// Answers the board's modal boxes as a user would: the roster's file
// dialog with the test's file, every message box with OK (kept).
class BoxAnswers : public QObject {
 public:
  explicit BoxAnswers(QString roster) : roster_(std::move(roster)) {
    connect(&timer_, &QTimer::timeout, this, &BoxAnswers::Look);
    timer_.start(50);
  }
  QStringList messages;
  int rosterAnswers = 0;  // tries at the file dialog

 private:
  static constexpr int kMostAnswers = 20;
  void Look() {
    QWidget* modal = QApplication::activeModalWidget();
    if (auto* files = qobject_cast<QFileDialog*>(modal)) {
      // Typed whole into the name box, as a user may: a chosen file would
      // race the dialog's listing of its folder, which loads on a thread.
      auto* name = files->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
      // A dialog that will not take the answer is cancelled: the test then
      // fails on the job that never started instead of hanging.
      if (name == nullptr || ++rosterAnswers > kMostAnswers) {
        files->reject();
        return;
      }
      name->setText(roster_);
      static_cast<QDialog*>(files)->accept();  // the dialog's own accept checks the choice
    } else if (auto* box = qobject_cast<QMessageBox*>(modal)) {
      messages << box->text();
      box->accept();
    }
  }
  QString roster_;
  QTimer timer_;
};

class BoardEndToEnd : public ::testing::Test {
 protected:
  void SetUp() override {
    for (int i = 0; i < kRecorders; ++i) {
      std::vector<std::string> misbehaviour;
      if (i == kPulled) misbehaviour = {"--only-method", "GetZFYInfo", "--reply-delay", kSlowReadMs};
      recorders_.push_back(std::make_unique<SimRecorder>(dir_, i, misbehaviour));
    }
    for (auto& recorder : recorders_) ASSERT_TRUE(adb_.WaitForDevice(recorder->serial())) << recorder->serial();
  }
  const board::BoardRow* Row(int index) const {
    return window_->Core().Model().Find(recorders_[index]->serial());
  }
  std::string Cell(int index, BoardColumn column) const {
    for (const board::BoardLine& line : window_->Core().Lines()) {
      if (line.serial == recorders_[index]->serial()) return line.cells[static_cast<std::size_t>(column)];
    }
    return "(no row)";
  }
  bool Pump(const std::function<bool()>& until, int limitMs = 60000) { return QTest::qWaitFor(until, limitMs); }

  TempDir dir_;
  ScopedEnv runtime_{"XDG_RUNTIME_DIR", dir_.path()};  // the claims of this test alone
  AdbServer adb_{kServerPort};
  std::vector<std::unique_ptr<SimRecorder>> recorders_;
  std::unique_ptr<BoardWindow> window_;
};

TEST_F(BoardEndToEnd, ARosterIsAssignedToAllAndAPulledRecorderKeepsItsResult) {
  const std::string audit = dir_.File("audit.db");
  window_ = std::make_unique<BoardWindow>(
      board::MakeAdbBoardParts(velkor::platform::DefaultEnv(), velkor::AdbPlace{"/usr/bin", "adb"}, audit, "ann@pc-7"),
      board::BoardSetup{DORVANE_DELIVERED_CONFIG, kLanguageEnglish, kPassword});
  window_->show();
  ASSERT_TRUE(Pump([&] {
    for (int i = 0; i < kRecorders; ++i) {
      if (Row(i) == nullptr || !Row(i)->Ready()) return false;
    }
    return true;
  })) << "the four recorders were not all read";

  std::string roster = "adb_serial,user_no,user_name,unit_no,unit_name\n";
  for (int i = 0; i < kRecorders; ++i) {
    roster += recorders_[i]->serial() + ",00010" + std::to_string(i) + ",Officer " + std::to_string(i) + ",31,Team\n";
  }
  const std::string rosterPath = dir_.File("roster.csv");
  velkor::testing::WriteFile(rosterPath, roster);
  BoxAnswers answers(FromAnsi(rosterPath));

  window_->AllRows()->setChecked(true);
  window_->CommandButton(BoardCommand::kAssign)->click();
  EXPECT_EQ(answers.rosterAnswers, 1);
  ASSERT_TRUE(window_->Core().JobUnderWay()) << answers.messages.join(" | ").toStdString();
  ASSERT_TRUE(Pump([&] {
    return Row(kPulled)->job.phase == board::JobPhase::kReading &&
           window_->CommandButton(BoardCommand::kCancel)->isEnabled();
  }));
  recorders_[kPulled]->Pull();
  ASSERT_TRUE(Pump([&] { return !window_->Core().JobUnderWay() && Row(kPulled)->gone; }));
  ASSERT_TRUE(Pump([&] {
    for (int i = 0; i < kRecorders; ++i) {
      if (i != kPulled && (Row(i)->reading || Row(i)->userName.empty() || Row(i)->userName == "old")) return false;
    }
    return true;
  })) << "the assigned recorders were not read again";

  // The pulled row: kept, marked, with its result.
  const std::vector<board::BoardLine> lines = window_->Core().Lines();
  ASSERT_EQ(lines.size(), static_cast<std::size_t>(kRecorders));
  EXPECT_EQ(window_->List()->topLevelItemCount(), kRecorders);
  EXPECT_EQ(Cell(kPulled, BoardColumn::kState), "undocked");
  EXPECT_EQ(Cell(kPulled, BoardColumn::kProgress), "failed");
  EXPECT_THAT(Cell(kPulled, BoardColumn::kLastAction), ::testing::StartsWith("assign: "));
  ASSERT_TRUE(Row(kPulled)->lastAction.has_value());
  EXPECT_FALSE(Row(kPulled)->lastAction->result.ok());
  for (int i = 0; i < kRecorders; ++i) {
    if (i == kPulled) continue;
    EXPECT_EQ(Cell(i, BoardColumn::kProgress), "done") << i;
    EXPECT_EQ(Cell(i, BoardColumn::kUserName), "Officer " + std::to_string(i));
  }

  // The audit and the recorders agree on who holds which.
  std::map<std::string, velkor::fleet::AuditRow> ends;
  velkor::Result<velkor::fleet::AuditLog> log = velkor::fleet::AuditLog::Open(audit, "test");
  ASSERT_TRUE(log.ok()) << log.status().ToString();
  const velkor::Result<std::vector<velkor::fleet::AuditRow>> rows = log.value().History(std::nullopt);
  ASSERT_TRUE(rows.ok()) << rows.status().ToString();
  for (const velkor::fleet::AuditRow& row : rows.value()) {
    EXPECT_EQ(row.operation, "assign");
    EXPECT_EQ(row.hostUser, "ann@pc-7");
    if (row.state != "started") ends[row.serial] = row;
  }
  for (int i = 0; i < kRecorders; ++i) {
    const Json::Value held = recorders_[i]->Record();
    const auto end = ends.find(recorders_[i]->serial());
    if (i == kPulled) {
      EXPECT_EQ(held["user_name"].asString(), "old") << "pulled before anything was written";
      EXPECT_TRUE(end == ends.end() || end->second.state == "failed");
      continue;
    }
    ASSERT_NE(end, ends.end()) << recorders_[i]->serial();
    EXPECT_EQ(end->second.state, "done");
    const Json::Value after = ParseJson(end->second.recordAfter.value_or("{}"));
    EXPECT_EQ(after["user_no"].asString(), held["user_no"].asString()) << i;
    EXPECT_EQ(after["user_name"].asString(), held["user_name"].asString()) << i;
    EXPECT_EQ(held["user_name"].asString(), "Officer " + std::to_string(i));
  }
  window_.reset();  // ends the tracking before the server goes
}

}  // namespace
}  // namespace dorvane::qt::testing
