#include "report.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "progress_line.h"

namespace velkorctl {
namespace {

RecorderReport Sample(const std::string& serial, bool ok, const std::string& name) {
  RecorderReport report;
  report.serial = serial;
  report.operation = "info";
  report.ok = ok;
  if (ok) {
    report.Set("user_name", name);
    report.Set("battery", 87);
  } else {
    report.error = "login refused";
  }
  return report;
}

TEST(ReportTest, JsonLineHoldsSerialOperationOkErrorAndValues) {
  EXPECT_EQ(ReportJson(Sample("emulator-5554", true, "张三")),
            "{\"error\":null,\"ok\":true,\"operation\":\"info\",\"serial\":\"emulator-5554\","
            "\"values\":{\"battery\":87,\"user_name\":\"张三\"}}");
  EXPECT_EQ(ReportJson(Sample("b", false, "")),
            "{\"error\":\"login refused\",\"ok\":false,\"operation\":\"info\",\"serial\":\"b\",\"values\":{}}");
}

TEST(ReportTest, TableLinesUpWideCharacters) {
  std::string table = ReportTable({Sample("emulator-5554", true, "张三"), Sample("b", true, "Li"),
                                   Sample("c", false, "")});
  EXPECT_EQ(table,
            "SERIAL         RESULT  USER_NAME  BATTERY  ERROR\n"
            "emulator-5554  ok      张三       87\n"
            "b              ok      Li         87\n"
            "c              failed  -          -        login refused\n");
}

TEST(ReportTest, DisplayWidthCountsEastAsianCharactersTwice) {
  EXPECT_EQ(DisplayWidth("abc"), 3u);
  EXPECT_EQ(DisplayWidth("张三"), 4u);
  EXPECT_EQ(DisplayWidth("ａ"), 2u);  // full-width a
  EXPECT_EQ(DisplayWidth("é"), 1u);
}

TEST(ReportTest, HistoryCsvQuotesWhatNeedsIt) {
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
  EXPECT_EQ(HistoryCsv({row}),
            "id,started_id,time,host_user,serial,operation,state,record_before,record_after,detail,result\n"
            "2,1,2026-01-31T09:26:11Z,ann,emulator-5554,assign,failed,,\"{\"\"serial\"\":\"\"A1\"\"}\",,"
            "\"user_name reads back as \"\"x\"\", not \"\"y\"\"\"\n");
}

TEST(ProgressLineTest, DrawsOverItselfOnATerminalAndNothingElsewhere) {
  std::ostringstream terminal;
  {
    ProgressLine line(terminal, true, 3);
    line.Count(true);
    line.Count(false);
  }
  std::string text = terminal.str();
  EXPECT_THAT(text, ::testing::HasSubstr("\rvelkorctl: 2/3 done, 1 failed"));
  EXPECT_EQ(text.back(), '\r') << "the line is cleared at the end";
  EXPECT_EQ(text.find('\n'), std::string::npos);

  std::ostringstream pipe;
  {
    ProgressLine line(pipe, false, 3);
    line.Count(true);
  }
  EXPECT_EQ(pipe.str(), "");
}

}  // namespace
}  // namespace velkorctl
