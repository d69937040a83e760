// SPDX-License-Identifier: Apache-2.0
// How reports and the history are shown: JSON lines with the cause's name
// and the message as fields, a table lined up by display width with
// failures in the cause table's words, CSV quoting, the progress line.
#include "report_format.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "progress_line.h"

namespace velkorctl {
namespace {

using velkor::Cause;
using velkor::Status;
using velkor::fleet::AuditRow;
using velkor::fleet::ProgressCounts;
using velkor::fleet::RecorderReport;

RecorderReport Sample(const std::string& serial, bool ok, const std::string& name) {
  RecorderReport report;
  report.serial = serial;
  report.operation = "info";
  if (ok) {
    report.Set("user_name", name);
    report.Set("battery", 87);
  } else {
    report.status = Status::Failure(Cause::kWrongPassword, "login refused");
  }
  return report;
}

TEST(ReportTest, JsonLineHoldsSerialOperationOkCauseErrorAndValues) {
  EXPECT_EQ(ReportJson(Sample("emulator-5554", true, "张三")),
            "{\"cause\":null,\"error\":null,\"ok\":true,\"operation\":\"info\",\"serial\":\"emulator-5554\","
            "\"values\":{\"battery\":87,\"user_name\":\"张三\"}}");
  EXPECT_EQ(ReportJson(Sample("b", false, "")),
            "{\"cause\":\"wrong password\",\"error\":\"login refused\",\"ok\":false,\"operation\":\"info\","
            "\"serial\":\"b\",\"values\":{}}");
}

TEST(ReportTest, TableLinesUpWideCharacters) {
  std::string table =
      ReportTable({Sample("emulator-5554", true, "张三"), Sample("b", true, "Li"), Sample("c", false, "")});
  EXPECT_EQ(table,
            "SERIAL         RESULT  USER_NAME  BATTERY  ERROR\n"
            "emulator-5554  ok      张三       87\n"
            "b              ok      Li         87\n"
            "c              failed  -          -        wrong password: login refused\n");
}

TEST(ReportTest, DisplayWidthCountsEastAsianCharactersTwice) {
  EXPECT_EQ(DisplayWidth("abc"), 3u);
  EXPECT_EQ(DisplayWidth("张三"), 4u);
  EXPECT_EQ(DisplayWidth("ａ"), 2u);  // full-width a
  EXPECT_EQ(DisplayWidth("é"), 1u);
}

AuditRow FailedRow() {
  AuditRow row;
  row.id = 2;
  row.startedId = 1;
  row.time = "2026-01-31T09:26:11Z";
  row.hostUser = "ann";
  row.serial = "emulator-5554";
  row.operation = "assign";
  row.state = "failed";
  row.recordAfter = "{\"serial\":\"A1\"}";
  row.result = "user_name reads back as \"x\", not \"y\"";
  row.cause = "refused by the recorder";
  return row;
}

TEST(ReportTest, HistoryCsvQuotesWhatNeedsItAndKeepsTheCause) {
  EXPECT_EQ(HistoryCsv({FailedRow()}),
            "id,started_id,time,host_user,serial,operation,state,record_before,record_after,detail,result,cause\n"
            "2,1,2026-01-31T09:26:11Z,ann,emulator-5554,assign,failed,,\"{\"\"serial\"\":\"\"A1\"\"}\",,"
            "\"user_name reads back as \"\"x\"\", not \"\"y\"\"\",refused by the recorder\n");
}

TEST(ReportTest, HistoryTableShowsAFailureInTheCauseTableWords) {
  AuditRow older = FailedRow();
  older.cause.reset();  // written before rows kept their cause
  older.result = "refused";
  std::string table = HistoryTable({FailedRow(), older});
  EXPECT_THAT(table, ::testing::HasSubstr("failed  refused by the recorder: user_name reads back as \"x\""));
  EXPECT_THAT(table, ::testing::HasSubstr("failed  refused\n"));
}

TEST(ProgressLineTest, DrawsOverItselfOnATerminalAndNothingElsewhere) {
  std::ostringstream terminal;
  {
    ProgressLine line(terminal, true);
    line.Show(ProgressCounts{0, 0, 3});
    line.Show(ProgressCounts{1, 0, 3});
    line.Show(ProgressCounts{2, 1, 3});
  }
  std::string text = terminal.str();
  EXPECT_THAT(text, ::testing::HasSubstr("\rvelkorctl: 2/3 done, 1 failed"));
  EXPECT_EQ(text.back(), '\r') << "the line is cleared at the end";
  EXPECT_EQ(text.find('\n'), std::string::npos);

  std::ostringstream pipe;
  {
    ProgressLine line(pipe, false);
    line.Show(ProgressCounts{1, 0, 3});
  }
  EXPECT_EQ(pipe.str(), "");
}

}  // namespace
}  // namespace velkorctl
