// SPDX-License-Identifier: Apache-2.0
// What the board shows besides a recorder's own cells, with the delivered
// Config.ini in both languages: the docked and ready counts beside the
// status, the history's rows with the audit's names in the user's words
// (unknown names as written, converted once), and the history's CSV,
// which keeps the audit's own names whatever the language.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "tool/board/board_history.h"
#include "tool/board/board_view.h"
#include "tool/profile/simpleini_profile.h"

namespace dorvane::board {
namespace {

using velkor::Cause;
using velkor::Status;
using velkor::fleet::AuditRow;

// Checks the fleet's counts, the names of operations and states, the history's lines and the CSV
// export on rows built by hand, with no board or recorder behind them. ReadRow and FailedSync make
// a complete row, and each test then changes the fields its case is about. The texts come from the
// delivered Config.ini through DeliveredTexts, while MarkConverted puts angle brackets around
// converted text, so an expected string also tells which cells were converted and how often.
BoardTexts DeliveredTexts(int language) {
  BoardTexts texts;
  texts.Load([](const std::string& section, const std::string& key) {
    return profile::ReadValue(section, key, "", DORVANE_DELIVERED_CONFIG);
  });
  texts.SetLanguage(language);
  return texts;
}

// A conversion that shows where it was applied: a text converted twice
// (or a Config.ini text converted at all) stands out.
std::string MarkConverted(const std::string& utf8) { return "<" + utf8 + ">"; }

// The base row counts as docked and ready: it is listed as "device", its values are known and its
// readiness keeps its default. Each case below spoils one of these or shows a field that does not
// matter.
BoardRow ReadRow(const std::string& serial) {
  BoardRow row;
  row.adbSerial = serial;
  row.adbState = "device";
  row.valuesKnown = true;
  return row;
}

TEST(FleetCountsTest, DockedAreTheListedRowsAndReadyTheOnesThatCanBeWorkedOn) {
  BoardRow gone = ReadRow("gone");
  gone.gone = true;
  BoardRow offline = ReadRow("offline");
  offline.adbState = "offline";
  // No BoardModel takes a listing here, so the readiness that follows from the state is set by
  // hand.
  offline.readiness = ReadinessOfState("offline");
  BoardRow unread = ReadRow("unread");
  // The readiness stays ok on this row; the values still missing are what keep it out of the ready
  // count.
  unread.valuesKnown = false;
  unread.reading = true;
  BoardRow refused = ReadRow("refused");
  refused.readiness = Status::Failure(Cause::kWrongPassword, "login refused");
  BoardRow inJob = ReadRow("in-job");
  inJob.job.phase = JobPhase::kWaiting;
  BoardRow low = ReadRow("low");
  low.battery = 5;

  // The last case adds the others up: seven rows less the gone one are 6 docked, and of those "a",
  // the one in a job and the one at 5% are the 3 ready.
  const struct {
    const char* name;
    std::vector<BoardRow> rows;
    std::size_t docked;
    std::size_t ready;
  } cases[] = {
      {"none", {}, 0, 0},
      {"one ready", {ReadRow("a")}, 1, 1},
      {"an undocked one counts nowhere", {ReadRow("a"), gone}, 1, 1},
      {"docked but not ready", {offline, unread, refused}, 3, 0},
      {"a job or a low battery leaves it ready", {inJob, low}, 2, 2},
      {"all together", {ReadRow("a"), gone, offline, unread, refused, inJob, low}, 6, 3},
  };
  for (const auto& c : cases) {
    const FleetCounts counts = CountsOf(c.rows);
    EXPECT_EQ(counts.docked, c.docked) << c.name;
    EXPECT_EQ(counts.ready, c.ready) << c.name;
  }
}

TEST(FleetCountsTest, TheSummaryReadsInEitherLanguage) {
  BoardRow offline = ReadRow("b");
  offline.adbState = "offline";
  offline.readiness = ReadinessOfState("offline");
  const std::vector<BoardRow> rows = {ReadRow("a"), offline};
  EXPECT_EQ(FleetSummary(rows, DeliveredTexts(kLanguageEnglish)), "2 docked, 1 ready");
  EXPECT_EQ(FleetSummary(rows, DeliveredTexts(kLanguageChinese)), u8"已连接 2 台，就绪 1 台");
}

// Known names must come out bare, since Config.ini's texts are not converted. Unknown ones show in
// a single pair of brackets: "format" becomes "<format>", and the empty name becomes "<>" rather
// than vanishing.
TEST(HistoryNamesTest, TheAuditsNamesShowInTheUsersWordsAndUnknownOnesAsWritten) {
  const BoardTexts english = DeliveredTexts(kLanguageEnglish);
  const BoardTexts chinese = DeliveredTexts(kLanguageChinese);
  // Names hold no time, so the time function here may return nothing.
  const ViewContext inEnglish{english, MarkConverted, [](long long) { return std::string(); }};
  const ViewContext inChinese{chinese, MarkConverted, [](long long) { return std::string(); }};
  const struct {
    const char* raw;
    bool operation;  // else a state
    const char* english;
    const char* chinese;
  } cases[] = {
      {"assign", true, "assign", u8"分配"},
      {"sync-time", true, "clock sync", u8"同步时间"},
      {"udisk", true, "U-disk mode", u8"U盘模式"},
      {"send", true, "message sent", u8"发送消息"},
      {"format", true, "<format>", "<format>"},
      {"", true, "<>", "<>"},
      {"started", false, "started", u8"开始"},
      {"done", false, "done", u8"完成"},
      {"failed", false, "failed", u8"失败"},
      {"rolled-back", false, "<rolled-back>", "<rolled-back>"},
  };
  for (const auto& c : cases) {
    const auto name = [&](const ViewContext& context) {
      return c.operation ? OperationName(c.raw, context) : AuditStateName(c.raw, context);
    };
    EXPECT_EQ(name(inEnglish), c.english) << c.raw;
    EXPECT_EQ(name(inChinese), c.chinese) << c.raw;
  }
}

AuditRow FailedSync() {
  AuditRow row;
  row.id = 2;
  // Points at the row with id 1, which the CSV test builds as the start of this same operation.
  row.startedId = 1;
  row.time = "2026-01-31T09:26:11.123Z";
  row.hostUser = "ann@pc-7";
  row.serial = "ZFY23A0001";
  row.operation = "sync-time";
  row.state = "failed";
  // The name holds a comma and quotes on purpose: they are escaped once here as JSON and must be
  // quoted anew in the CSV.
  row.recordBefore = R"({"serial":"7010000","user_no":"000042","user_name":"Li, \"Si\"","unit_no":"3","unit_name":"T"})";
  row.result = "the recorder refused";
  row.cause = "refused";
  return row;
}

TEST(HistoryLineTest, ARowShowsItsTimeNamesPersonAndFailureInTheUsersLanguage) {
  const BoardTexts chinese = DeliveredTexts(kLanguageChinese);
  const ViewContext context{chinese, MarkConverted, [](long long ms) { return "T" + std::to_string(ms); }};
  EXPECT_THAT(HistoryLineOf(FailedSync(), context),
              ::testing::ElementsAre("T1769851571123", "<ann@pc-7>", "<ZFY23A0001>", u8"同步时间", u8"失败",
                                     "<000042>", "<Li, \"Si\">", "<T>", "<the recorder refused>"));

  AuditRow started = FailedSync();
  started.state = "started";
  started.time = "not a time";
  started.operation = "format";
  // Without a record the three cells for the person and unit are empty. The result is left set, so
  // the empty last cell comes from the state being "started".
  started.recordBefore.reset();
  EXPECT_THAT(HistoryLineOf(started, context),
              ::testing::ElementsAre("not a time", "<ann@pc-7>", "<ZFY23A0001>", "<format>", u8"开始", "", "", "", ""))
      << "a time it cannot read shows as written; only a failure has words";
}

// The file opens with the UTF-8 byte order mark and its lines end in CR LF. A field with a comma
// or quotes is quoted with its quotes doubled, and 000042 keeps its zeros. The absent cause and
// result still take their columns, so the started row ends in "T,,".
TEST(HistoryCsvTest, TheExportKeepsTheAuditsOwnNamesAndItsFixedHeader) {
  AuditRow started = FailedSync();
  started.id = 1;
  started.startedId.reset();
  started.state = "started";
  started.result.reset();
  started.cause.reset();
  EXPECT_EQ(HistoryCsv({started, FailedSync()}),
            "\xEF\xBB\xBF"
            "time,host_user,serial,operation,state,record_serial,user_no,user_name,unit_no,unit_name,cause,result\r\n"
            "2026-01-31T09:26:11.123Z,ann@pc-7,ZFY23A0001,sync-time,started,7010000,000042,\"Li, \"\"Si\"\"\",3,T,,\r\n"
            "2026-01-31T09:26:11.123Z,ann@pc-7,ZFY23A0001,sync-time,failed,7010000,000042,\"Li, \"\"Si\"\"\",3,T,"
            "refused,the recorder refused\r\n");
}

}  // namespace
}  // namespace dorvane::board
