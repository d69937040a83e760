/*
 * Carries out one recorder's operations over a session and turns each outcome into a
 * RecorderReport. The Run functions open the session and log in themselves, while WriteAndVerify
 * expects a session that is ready and a record already read. Operations that change the recorder
 * first write a started row to the audit, and go on only if that succeeds, then finish the row
 * with the result. The first failure normally decides the report's error, and a change whose end
 * row cannot be written is reported as failed even though it was made.
 */
#include "operations.h"

#include <json/reader.h>
#include <json/writer.h>

#include <memory>

namespace velkorctl {
namespace {

RecorderReport Begin(const std::string& serial, const char* operation) {
  RecorderReport report;
  report.serial = serial;
  report.operation = operation;
  return report;
}

// Values set earlier stay in the report, so a failed send can still show the reply it got.
RecorderReport Fail(RecorderReport report, const std::string& error) {
  report.ok = false;
  report.error = error;
  return report;
}

// Runs change between a started row and its end row.
template <typename Change>
RecorderReport Audited(RecorderReport report, AuditLog& audit, const AuditStart& start, Change change) {
  Outcome<std::int64_t> started = audit.Start(start);
  // Without a started row the change is not run at all, so the recorder is never altered
  // unaudited.
  if (!started.ok()) return Fail(std::move(report), "not changed: " + started.error());
  Status result = change(report);
  // The row is finished whether the change worked or not. If both the change and this call fail,
  // the report gives the change's error, which says more about the recorder.
  Status finished = audit.Finish(started.value(), result);
  if (!result.ok) return Fail(std::move(report), result.error);
  if (!finished.ok) return Fail(std::move(report), "done, but " + finished.error);
  report.ok = true;
  return report;
}

std::optional<std::string> MethodOf(const std::string& message) {
  Json::Value root;
  Json::CharReaderBuilder builder;
  std::unique_ptr<Json::CharReader> reader(builder.newCharReader());
  if (!reader->parse(message.data(), message.data() + message.size(), &root, nullptr)) return std::nullopt;
  // The object test must come first, since jsoncpp does not allow a lookup by name in an array or
  // a plain value. A missing method reads as null and so fails the string test.
  if (!root.isObject() || !root["method"].isString()) return std::nullopt;
  return root["method"].asString();
}

}  // namespace

Status OpenAndLogin(RecorderSession& session, const std::string& password) {
  if (Status opened = session.Open(); !opened.ok) return opened;
  return session.Login(password);
}

void AddRecordValues(RecorderReport& report, const Record& record) {
  for (const RecordField& field : RecordFields()) {
    // The record has a serial of its own, which can differ from the device serial in
    // report.serial; the prefix keeps the two apart.
    std::string name = field.member == &Record::serial ? "record_serial" : field.name;
    report.Set(name, record.*field.member);
  }
}

// Stops at the first differing field in table order. The argument order shapes the message: if
// read holds "7" and meant "8", it says the field reads back as "7", not "8".
std::optional<std::string> RecordDifference(const Record& read, const Record& meant) {
  for (const RecordField& field : RecordFields()) {
    if (read.*field.member != meant.*field.member) {
      return std::string(field.name) + " reads back as \"" + read.*field.member + "\", not \"" +
             meant.*field.member + "\"";
    }
  }
  return std::nullopt;
}

RecorderReport RunInfo(RecorderSession& session, const std::string& serial, const std::string& password) {
  RecorderReport report = Begin(serial, "info");
  if (Status ready = OpenAndLogin(session, password); !ready.ok) return Fail(std::move(report), ready.error);
  Outcome<std::string> idCode = session.IdCode();
  if (!idCode.ok()) return Fail(std::move(report), idCode.error());
  Outcome<Record> record = session.ReadRecord();
  if (!record.ok()) return Fail(std::move(report), record.error());
  Outcome<Resolution> resolution = session.ReadResolution();
  if (!resolution.ok()) return Fail(std::move(report), resolution.error());
  Outcome<int> battery = session.ReadBattery();
  if (!battery.ok()) return Fail(std::move(report), battery.error());
  // Values are set only after all four reads have succeeded, so a failed info report carries no
  // partial values.
  report.Set("id_code", idCode.value());
  AddRecordValues(report, record.value());
  report.Set("width", resolution.value().width);
  report.Set("height", resolution.value().height);
  report.Set("battery", battery.value());
  report.ok = true;
  return report;
}

RecorderReport RunSyncTime(RecorderSession& session, const std::string& serial, const std::string& password,
                           AuditLog& audit) {
  RecorderReport report = Begin(serial, "sync-time");
  if (Status ready = OpenAndLogin(session, password); !ready.ok) return Fail(std::move(report), ready.error);
  // The time is noted before the clock is set, so the row tells when the change was about to
  // start, not the exact time the recorder received.
  AuditStart start{serial, "sync-time", std::nullopt, "host time " + UtcTimestamp()};
  return Audited(std::move(report), audit, start, [&](RecorderReport&) { return session.SyncClock(); });
}

RecorderReport RunUdisk(RecorderSession& session, const std::string& serial, const std::string& password,
                        AuditLog& audit) {
  RecorderReport report = Begin(serial, "udisk");
  if (Status ready = OpenAndLogin(session, password); !ready.ok) return Fail(std::move(report), ready.error);
  AuditStart start{serial, "udisk", std::nullopt, std::nullopt};
  return Audited(std::move(report), audit, start, [&](RecorderReport&) { return session.SwitchToUdisk(); });
}

RecorderReport RunSend(RecorderSession& session, const std::string& serial, const std::string& password,
                       const std::string& message, AuditLog& audit) {
  RecorderReport report = Begin(serial, "send");
  if (Status ready = OpenAndLogin(session, password); !ready.ok) return Fail(std::move(report), ready.error);
  // Only the method's name goes into the audit row, not the rest of the message. A message that is
  // not a JSON object is still sent, and audited as "method (none)".
  AuditStart start{serial, "send", std::nullopt, "method " + MethodOf(message).value_or("(none)")};
  return Audited(std::move(report), audit, start, [&](RecorderReport& out) -> Status {
    // The line ending is added here, so callers pass the message without one.
    Outcome<std::string> reply = session.Exchange(message + "\r\n");
    if (!reply.ok()) return reply.status();
    // Kept before the reply is judged, so the user sees it even when the checks below fail the
    // operation.
    out.Set("reply", reply.value());
    Json::Value root;
    Json::CharReaderBuilder builder;
    std::unique_ptr<Json::CharReader> reader(builder.newCharReader());
    const std::string& text = reply.value();
    if (!reader->parse(text.data(), text.data() + text.size(), &root, nullptr) || !root.isObject()) {
      return Status::Failed("the reply is not a JSON object");
    }
    // The code must be a JSON number: a reply of {"errCode":"200"} holds a string and counts as a
    // failure.
    if (!root["errCode"].isInt() || root["errCode"].asInt() != 200) {
      Json::StreamWriterBuilder writer;
      writer["indentation"] = "";
      std::string code = root.isMember("errCode") ? Json::writeString(writer, root["errCode"]) : "(none)";
      return Status::Failed("the recorder answered errCode " + code);
    }
    return Status::Ok();
  });
}

RecorderReport WriteAndVerify(RecorderSession& session, const std::string& serial, const Record& before,
                              const Record& meant, AuditLog& audit) {
  RecorderReport report = Begin(serial, "assign");
  // Set before anything is written, so even a report of a failed write shows the values that were
  // meant.
  AddRecordValues(report, meant);
  Outcome<std::int64_t> started = audit.Start({serial, "assign", before, RecordJson(meant)});
  if (!started.ok()) return Fail(std::move(report), "not written: " + started.error());

  // Stays empty unless the read back succeeds. It is filled before the comparison, so on a
  // mismatch the audit row still gets what the recorder really holds.
  std::optional<Record> after;
  Status result = session.WriteRecord(meant);
  if (result.ok) {
    Outcome<Record> readBack = session.ReadRecord();
    if (!readBack.ok()) {
      // The write may have taken effect, but without a read back that is unproven, so it counts as
      // a failure.
      result = Status::Failed("written, but reading it back failed: " + readBack.error());
    } else {
      after = readBack.value();
      if (auto difference = RecordDifference(*after, meant)) result = Status::Failed(*difference);
    }
  }
  Status finished = audit.Finish(started.value(), result, after);
  // Tells of the recorder alone: when only the end row fails, verified is true while the report as
  // a whole is not ok. It is absent when the write was never tried.
  report.Set("verified", result.ok);
  if (!result.ok) return Fail(std::move(report), result.error);
  if (!finished.ok) return Fail(std::move(report), "verified, but " + finished.error);
  report.ok = true;
  return report;
}

}  // namespace velkorctl
