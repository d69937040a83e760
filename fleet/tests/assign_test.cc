// SPDX-License-Identifier: Apache-2.0
// Assigning a roster over fakes of the core's Recorder: which recorder
// each row reaches, and the report for every row and recorder that is not
// written.
#include "fleet/assign.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "fake_recorder.h"
#include "temp_dir.h"

namespace velkor::fleet {
namespace {

using testing::FakeSource;
using ::testing::HasSubstr;
using velkor::testing::TempDir;

constexpr char kPassword[] = "123456";

Roster RosterOf(const std::vector<Record>& records) {
  Roster roster;
  int line = 2;
  for (const Record& record : records) roster.entries.push_back({record, line++});
  return roster;
}

class AssignTest : public ::testing::Test {
 protected:
  std::vector<RecorderReport> Assign(const Selection& selection, const Roster& roster) {
    WorkOptions options;
    options.progress = [this](const ProgressCounts& counts) { last_ = counts; };
    return AssignRoster(source_, selection, roster, kPassword, audit_.value(), options);
  }
  const RecorderReport& For(const std::vector<RecorderReport>& reports, const std::string& serial) {
    for (const RecorderReport& report : reports) {
      if (report.serial == serial) return report;
    }
    static const RecorderReport none;
    ADD_FAILURE() << "no report for " << serial;
    return none;
  }

  TempDir folder_;
  Result<AuditLog> audit_ = AuditLog::Open(folder_.File("audit.db"), "ann");
  FakeSource source_;
  ProgressCounts last_;
};

const Record kFirst{"R1", "1", "张三", "1", "x"};
const Record kSecond{"R2", "2", "李四", "2", "y"};

TEST_F(AssignTest, EachRowReachesTheRecorderOfItsAdbSerialOrOfItsRecordSerial) {
  source_.Add("emulator-5554").record.serial = "R1";
  source_.Add("R2").record.serial = "";
  source_.Add("other").record.serial = "ZZ";
  auto reports = Assign({{"emulator-5554", "R2", "other"}, {}}, RosterOf({kFirst, kSecond}));
  ASSERT_EQ(reports.size(), 2u);
  EXPECT_TRUE(reports[0].ok()) << reports[0].status.ToString();
  EXPECT_TRUE(reports[1].ok()) << reports[1].status.ToString();
  EXPECT_EQ(source_.Get("emulator-5554").record, kFirst);
  EXPECT_EQ(source_.Get("R2").record, kSecond);
  EXPECT_EQ(source_.Get("other").writes, 0);
  EXPECT_EQ(source_.openRecorders(), 0);
  EXPECT_EQ(last_.done, 2u) << "the progress counts the writes";
  EXPECT_EQ(last_.total, 2u);
}

TEST_F(AssignTest, ASerialAskedForButNotAttachedIsReportedOnce) {
  source_.Add("a").record.serial = "R1";
  // X is not in the roster; R2 is, and is asked for too.
  auto reports = Assign({{"a"}, {"X", "R2"}}, RosterOf({kFirst, kSecond}));
  ASSERT_EQ(reports.size(), 3u);
  EXPECT_TRUE(For(reports, "a").ok());
  EXPECT_EQ(For(reports, "X").status.cause(), Cause::kNoDevice);
  EXPECT_EQ(For(reports, "X").status.message(), "not attached");
  EXPECT_EQ(For(reports, "R2").status.message(), "not attached");
}

TEST_F(AssignTest, ARowTwoRecordersClaimIsWrittenToNeither) {
  source_.Add("a").record.serial = "R1";
  source_.Add("b").record.serial = "R1";
  auto reports = Assign({{"a", "b"}, {}}, RosterOf({kFirst}));
  ASSERT_EQ(reports.size(), 1u);
  EXPECT_EQ(reports[0].status.cause(), Cause::kSeveralDevices);
  EXPECT_THAT(reports[0].status.message(), HasSubstr("more than one recorder (a, b): none was written"));
  EXPECT_EQ(source_.Get("a").writes + source_.Get("b").writes, 0);
}

TEST_F(AssignTest, ARecorderThatCannotBeReadKeepsItsCauseAndItsRowIsNotClaimed) {
  source_.Add("a").failAt = "read";
  source_.Add("b").failAt = "login";
  auto reports = Assign({{"a", "b"}, {}}, RosterOf({kFirst}));
  ASSERT_EQ(reports.size(), 3u);
  EXPECT_EQ(For(reports, "a").status.cause(), Cause::kNoReply);
  EXPECT_THAT(For(reports, "a").status.message(), HasSubstr("reading its record failed"));
  EXPECT_EQ(For(reports, "b").status.cause(), Cause::kWrongPassword);
  EXPECT_EQ(For(reports, "R1").status.message(), "not attached (or on a recorder that could not be read)");
  EXPECT_EQ(audit_.value().History(std::nullopt).value().size(), 0u) << "nothing was written, nothing audited";
}

}  // namespace
}  // namespace velkor::fleet
