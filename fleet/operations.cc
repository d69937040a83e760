// SPDX-License-Identifier: Apache-2.0
#include "fleet/operations.h"

#include <json/reader.h>
#include <json/writer.h>

#include <memory>

#include "base/clock_text.h"

namespace velkor::fleet {
namespace {

// Carries out one operation on one recorder and returns the outcome as a report. An operation
// names its report with Begin, opens the recorder and logs in (WriteAndVerify expects that done),
// and leaves through Fail at the first step that fails. A change then takes a claim, writes a
// start row to the audit, acts, and closes the row with the result. Audited keeps this order for
// the clock and udisk changes; SendRaw and WriteAndVerify follow it themselves, because they also
// read the record under the claim.
RecorderReport Begin(const Recorder& recorder, const char* operation) {
  RecorderReport report;
  report.serial = recorder.serial();
  report.operation = operation;
  return report;
}

// Replaces only the status: values set on the report before the failure stay in it.
RecorderReport Fail(RecorderReport report, Status why) {
  report.status = std::move(why);
  return report;
}

// Runs change while the recorder is claimed, between a started row and its
// end row. A recorder another program holds past the wait is left as it is,
// with no row: nothing was done to it.
template <typename Change>
RecorderReport Audited(RecorderReport report, Recorder& recorder, ChangeGate& gate, AuditStart start,
                       Change change) {
  // Asked before the claim, so a run told to stop neither waits for a recorder nor leaves a row.
  if (Status why; Stopped(gate.stop, &why)) return Fail(std::move(report), why);
  Result<RecorderClaim> claim = gate.claims.Claim(recorder.serial());
  if (!claim.ok()) return Fail(std::move(report), claim.status());
  // The value Start returns ties the end row to this start row, so it is kept until Finish.
  Result<std::int64_t> started = gate.audit.Start(start);
  if (!started.ok()) return Fail(std::move(report), started.status().Within("not changed"));
  std::optional<Record> after;
  // A change may put the record it left into after. SetClock and SwitchUdisk leave it empty, so
  // their end rows carry no record.
  Status result = change(report, after);
  Status finished = gate.audit.Finish(started.value(), result, after);
  // The failure of the change itself comes before that of the end row. When only the row fails,
  // the report fails too, but its "done, but" tells the reader that the recorder was changed.
  if (!result.ok()) return Fail(std::move(report), result);
  if (!finished.ok())
    return Fail(std::move(report), Status::Failure(finished.cause(), "done, but " + finished.message()));
  return report;
}

// An array, a bare number or broken text gives nullopt, so a caller may look up members by name,
// which jsoncpp allows only on an object or null.
std::optional<Json::Value> ParseObject(const std::string& text) {
  Json::Value root;
  Json::CharReaderBuilder builder;
  std::unique_ptr<Json::CharReader> reader(builder.newCharReader());
  if (!reader->parse(text.data(), text.data() + text.size(), &root, nullptr) || !root.isObject()) {
    return std::nullopt;
  }
  return root;
}

std::string CompactJson(const Json::Value& value) {
  Json::StreamWriterBuilder writer;
  writer["indentation"] = "";
  return Json::writeString(writer, value);
}

// A reply is a success only with errCode 200, as for every other request.
Status JudgeReply(const std::string& text) {
  std::optional<Json::Value> parsed = ParseObject(text);
  if (!parsed) return Status::Failure(Cause::kReplyMalformed, "the reply is not a JSON object");
  // Read only: a non-const operator[] would add a null errCode.
  const Json::Value& root = *parsed;
  const Json::Value& code = root["errCode"];
  // The code must be a number: {"errCode":"200"} is refused, with 0 as the status code and the
  // quoted text in the message. A missing errCode also gives 0 but is shown as "(none)".
  if (code.isInt() && code.asInt() == 200) return Status::Ok();
  std::string shown = root.isMember("errCode") ? CompactJson(code) : "(none)";
  return Status::Refused(code.isInt() ? code.asInt() : 0, "the recorder answered errCode " + shown);
}

}  // namespace

Status OpenAndLogin(Recorder& recorder, const std::string& password) {
  if (Status opened = recorder.Open(); !opened.ok()) return opened;
  return recorder.Login(password);
}

void AddRecordValues(RecorderReport& report, const Record& record) {
  for (const RecordField& field : RecordFields()) {
    // The field is picked out by its member pointer, so this exception does not depend on how the
    // field table spells the name.
    std::string name = field.member == &Record::serial ? "record_serial" : field.name;
    report.Set(name, record.*field.member);
  }
}

std::optional<std::string> RecordDifference(const Record& read, const Record& meant) {
  for (const RecordField& field : RecordFields()) {
    if (read.*field.member != meant.*field.member) {
      return std::string(field.name) + " reads back as \"" + read.*field.member + "\", not \"" + meant.*field.member +
             "\"";
    }
  }
  return std::nullopt;
}

RecorderReport ReadInfo(Recorder& recorder, const std::string& password) {
  RecorderReport report = Begin(recorder, "info");
  if (Status ready = OpenAndLogin(recorder, password); !ready.ok()) return Fail(std::move(report), ready);
  Result<std::string> idCode = recorder.IdCode();
  if (!idCode.ok()) return Fail(std::move(report), idCode.status());
  Result<Record> record = recorder.ReadRecord();
  if (!record.ok()) return Fail(std::move(report), record.status());
  Result<std::pair<int, int>> resolution = recorder.ReadResolution();
  if (!resolution.ok()) return Fail(std::move(report), resolution.status());
  Result<int> battery = recorder.ReadBattery();
  if (!battery.ok()) return Fail(std::move(report), battery.status());
  // Values are set only after all the reads have succeeded, so a failed info report carries none
  // of them.
  report.Set("id_code", idCode.value());
  AddRecordValues(report, record.value());
  report.Set("width", resolution.value().first);
  report.Set("height", resolution.value().second);
  report.Set("battery", battery.value());
  return report;
}

RecorderReport SetClock(Recorder& recorder, const std::string& password, ChangeGate& gate) {
  RecorderReport report = Begin(recorder, "sync-time");
  if (Status ready = OpenAndLogin(recorder, password); !ready.ok()) return Fail(std::move(report), ready);
  // The host time is taken before the wait for the claim, so it can be earlier than the clock the
  // report shows.
  AuditStart start{recorder.serial(), "sync-time", std::nullopt, "host time " + UtcTimestampNow()};
  return Audited(std::move(report), recorder, gate, start, [&](RecorderReport& out, std::optional<Record>&) {
    Result<std::string> clock = recorder.SyncClock();
    if (!clock.ok()) return clock.status();
    out.Set("clock", clock.value() + " " + kRecorderClockZone);
    return Status::Ok();
  });
}

RecorderReport SwitchUdisk(Recorder& recorder, const std::string& password, ChangeGate& gate) {
  RecorderReport report = Begin(recorder, "udisk");
  if (Status ready = OpenAndLogin(recorder, password); !ready.ok()) return Fail(std::move(report), ready);
  AuditStart start{recorder.serial(), "udisk", std::nullopt, std::nullopt};
  return Audited(std::move(report), recorder, gate, start,
                 [&](RecorderReport&, std::optional<Record>&) { return recorder.SwitchToUdisk(); });
}

RecorderReport SendRaw(Recorder& recorder, const std::string& password, const RawRequest& request, ChangeGate& gate) {
  RecorderReport report = Begin(recorder, "send");
  if (Status ready = OpenAndLogin(recorder, password); !ready.ok()) return Fail(std::move(report), ready);
  const std::string message = WithPassword(request, password) + "\r\n";
  // Both paths below use this. The reply goes into the report before it is judged, so a refused
  // request still shows what the recorder answered.
  auto send = [&](RecorderReport& out) -> Status {
    Result<std::string> reply = recorder.Exchange(message);
    if (!reply.ok()) return reply.status();
    out.Set("reply", reply.value());
    return JudgeReply(reply.value());
  };
  if (!request.changesRecorder) {
    // A question changes nothing: it needs neither claim nor audit.
    Status result = send(report);
    if (!result.ok()) return Fail(std::move(report), result);
    return report;
  }
  // Claimed first, so that the record read before is the one changed.
  if (Status why; Stopped(gate.stop, &why)) return Fail(std::move(report), why);
  Result<RecorderClaim> claim = gate.claims.Claim(recorder.serial());
  if (!claim.ok()) return Fail(std::move(report), claim.status());
  // A record that cannot be read ends the operation here, before a row is written or the request
  // is sent.
  Result<Record> before = recorder.ReadRecord();
  if (!before.ok()) return Fail(std::move(report), before.status().Within("reading its record before the change"));
  AuditStart start{recorder.serial(), "send", before.value(), "method " + request.method};
  Result<std::int64_t> started = gate.audit.Start(start);
  if (!started.ok()) return Fail(std::move(report), started.status().Within("not sent"));
  Status result = send(report);
  // Stays empty when the second read fails. The end row then has no record, and the outcome of the
  // request is not affected.
  std::optional<Record> after;
  // Read after a failure too: a refused request may still have changed it.
  if (Result<Record> read = recorder.ReadRecord(); read.ok()) after = read.value();
  Status finished = gate.audit.Finish(started.value(), result, after);
  if (!result.ok()) return Fail(std::move(report), result);
  if (!finished.ok())
    return Fail(std::move(report), Status::Failure(finished.cause(), "done, but " + finished.message()));
  return report;
}

// Settles on a claim and a record, writes and reads back, then closes the audit row. Whether the
// caller passed early or it is filled here, it holds the claim from then on; as a by-value
// parameter it lives until the function returns, so the claim outlasts Finish.
RecorderReport WriteAndVerify(Recorder& recorder, const std::function<Record(const Record& held)>& makeMeant,
                              ChangeGate& gate, std::optional<ClaimedRecord> early) {
  RecorderReport report = Begin(recorder, "assign");
  if (Status why; Stopped(gate.stop, &why)) return Fail(std::move(report), why);
  if (!early) {
    Result<RecorderClaim> claim = gate.claims.Claim(recorder.serial());
    if (!claim.ok()) return Fail(std::move(report), claim.status());
    // Read again under the claim: another program may have changed the
    // record since the roster was matched, and the audit keeps what it was.
    Result<Record> before = recorder.ReadRecord();
    if (!before.ok()) return Fail(std::move(report), before.status().Within("reading its record failed"));
    early = ClaimedRecord{std::move(claim).value(), before.value()};
  }
  // Refers into early, so early must not be reset or moved from below this line.
  const Record& before = early->before;
  const Record meant = makeMeant(before);
  // Set before the write, so a failed assign still reports the values it was meant to write.
  AddRecordValues(report, meant);
  // The row holds both the record as read and the one intended, so both are known even if the run
  // ends before its end row.
  Result<std::int64_t> started = gate.audit.Start({recorder.serial(), "assign", before, RecordJson(meant)});
  if (!started.ok()) return Fail(std::move(report), started.status().Within("not written"));

  std::optional<Record> after;
  Status result = recorder.WriteRecord(meant);
  if (result.ok()) {
    Result<Record> readBack = recorder.ReadRecord();
    if (!readBack.ok()) {
      result = readBack.status().Within("written, but reading it back failed");
    } else {
      // Kept even when the bytes differ, so the end row shows what the recorder really holds.
      after = readBack.value();
      // A write that reported success can still fail here: with "0042" meant and "42" read back,
      // the result becomes a refusal that quotes both texts.
      if (auto difference = RecordDifference(*after, meant)) {
        result = Status::Failure(Cause::kRefusedByRecorder, *difference);
      }
    }
  }
  Status finished = gate.audit.Finish(started.value(), result, after);
  // False after a failed write, a failed read-back or a difference. It stays true when only the
  // end row fails, although the report then fails. Reports that ended before the write do not
  // carry it.
  report.Set("verified", result.ok());
  if (!result.ok()) return Fail(std::move(report), result);
  if (!finished.ok())
    return Fail(std::move(report), Status::Failure(finished.cause(), "verified, but " + finished.message()));
  return report;
}

}  // namespace velkor::fleet
