// SPDX-License-Identifier: Apache-2.0
#include "core/recorder_session.h"

#include <cstring>

#include "core/adb_run.h"
#include "core/adb_server_client.h"
#include "core/device_operations.h"
#include "core/exchange.h"
#include "core/fleet_forward.h"
#include "core/record_operations.h"
#include "core/reply_framing.h"

namespace velkor {

VariantFeatures FleetFeatures() {
  VariantFeatures features = FeaturesOf(Variant::kStandard);
  features.keepAlive = false;
  features.convertsNameFields = false;
  return features;
}

RecorderSession::RecorderSession(platform::Env& env, AdbPlace tool, std::string serial,
                                 const VariantFeatures& features)
    : env_(env),
      tool_(std::move(tool)),
      serial_(std::move(serial)),
      features_(features),
      link_(env, features) {}

RecorderSession::~RecorderSession() { Close(); }

namespace {

std::string FirstLine(const std::string& text) {
  std::string line = text.substr(0, text.find('\n'));
  if (!line.empty() && line.back() == '\r') line.pop_back();
  return line;
}

// What a run of adb came to: its output, or why there is none, in adb's
// own words (core/adb_run.h).
Result<std::string> StepOutcome(const Result<platform::LaunchOutcome>& run) {
  return JudgeAdbRun(run, "adb", kBridgeWait);
}

// adb itself refused the step: a recorder it has only just found is
// offline or not yet listed for a moment, so the step is worth repeating.
bool AdbRefused(const Status& status) {
  switch (status.cause()) {
    case Cause::kAdbFailed:
    case Cause::kOffline:
    case Cause::kNoDevice:
    case Cause::kUnauthorized:
    case Cause::kSeveralDevices:
      return true;
    default:
      return false;
  }
}

// attempt(), again while adb refuses it, for at most kDeviceReadyWait.
template <typename Attempt>
auto RepeatWhileAdbRefuses(platform::Env& env, const Attempt& attempt) -> decltype(attempt()) {
  auto deadline = env.SteadyNow() + kDeviceReadyWait;
  auto result = attempt();
  while (!result.ok() && AdbRefused(result.status()) && env.SteadyNow() + kDeviceRetryPause < deadline) {
    env.SleepFor(kDeviceRetryPause);
    result = attempt();
  }
  return result;
}

// The record's texts in a ZFYInfo, or the first one longer than its field.
Result<ZFYInfo> FieldsOf(const Record& record) {
  ZFYInfo info{};
  char* fields[] = {info.serial, info.user_no, info.user_name, info.unit_no, info.unit_name};
  size_t widths[] = {sizeof info.serial, sizeof info.user_no, sizeof info.user_name, sizeof info.unit_no,
                     sizeof info.unit_name};
  for (size_t i = 0; i < RecordFields().size(); ++i) {
    const RecordField& field = RecordFields()[i];
    const std::string& text = record.*field.member;
    if (text.size() > field.limit) {
      return Status::Failure(Cause::kInvalidArgument, std::string(field.name) + " is " + std::to_string(text.size()) +
                                                          " bytes; the record holds at most " +
                                                          std::to_string(field.limit));
    }
    FillField(fields[i], widths[i], text);
  }
  return info;
}

}  // namespace

Result<std::string> RecorderSession::RunStep(Step step) {
  if (server_) {
    AdbServerClient client(env_, *server_, kBridgeWait);
    Result<std::string> answer = step == Step::kEnable    ? client.Shell(serial_, "adbenable")
                                 : step == Step::kForward ? client.Forward(serial_)
                                                          : client.RemoveForward(serial_, *port_);
    if (answer.ok() || answer.status().cause() != Cause::kConnectionRefused) return answer;
    // Nothing listens there: the program from now on, which starts a server.
    server_.reset();
  }
  std::string line = step == Step::kEnable    ? FleetEnableLine(serial_)
                     : step == Step::kForward ? FleetForwardLine(serial_)
                                              : FleetRemoveLine(serial_, *port_);
  return StepOutcome(env_.RunProgramCapturingOutput({tool_.directory, tool_.program, line}, kBridgeWait));
}

Result<std::string> RecorderSession::RunStepUntilReady(Step step) {
  return RepeatWhileAdbRefuses(env_, [&] { return RunStep(step); });
}

Result<std::unique_ptr<platform::Socket>> RecorderSession::OpenStream() {
  AdbServerClient client(env_, *server_, kBridgeWait);
  return client.OpenService(serial_, "tcp:" + std::to_string(kDevicePort));
}

Status RecorderSession::OpenStreamUntilReady() {
  Result<std::unique_ptr<platform::Socket>> stream = RepeatWhileAdbRefuses(env_, [this] { return OpenStream(); });
  if (!stream.ok()) return stream.status();
  link_.AdoptSocket(std::move(stream).value());
  return Status::Ok();
}

Status RecorderSession::Open() {
  Close();
  enabled_ = false;
  if (server_) {
    Status streamed = OpenStreamUntilReady();
    // The recorder refuses its service until it has been enabled since it
    // started: enabled once, then opened again.
    if (streamed.cause() == Cause::kConnectionClosed) streamed = EnableServiceAndReconnect();
    if (streamed.cause() != Cause::kConnectionRefused) return streamed.Within("reaching the recorder through adb failed");
    // Nothing listens there: the program from now on, which starts a server.
    server_.reset();
  }
  return OpenForward();
}

Status RecorderSession::OpenForward() {
  if (watcher_ != nullptr && !watcher_->WillForward(serial_)) {
    return Status::Failure(Cause::kCancelled, "forwarding a local port refused: the run is ending");
  }
  Result<std::string> forward = RunStepUntilReady(Step::kForward);
  std::optional<std::uint16_t> port = forward.ok() ? ParseForwardPort(forward.value()) : std::nullopt;
  port_ = port;
  if (watcher_ != nullptr) watcher_->Forwarded(serial_, port);
  if (!forward.ok()) {
    Status why = forward.status().Within("forwarding a local port failed");
    // adb's own reason (unauthorized, offline, gone) says more than "forward failed".
    return why.cause() == Cause::kAdbFailed ? why.As(Cause::kForwardFailed) : why;
  }
  if (!port) {
    return Status::Failure(Cause::kForwardFailed, "adb forward printed no port: \"" + FirstLine(forward.value()) + "\"");
  }
  return Connect();
}

Status RecorderSession::Connect() {
  // A stream through the server when there is no forward of our own.
  if (!port_) return OpenStreamUntilReady();
  if (!link_.ConnectToPort(*port_)) {
    return Status::Failure(Cause::kConnectionRefused, "connecting to 127.0.0.1:" + std::to_string(*port_) + " failed");
  }
  return Status::Ok();
}

Status RecorderSession::EnableServiceAndReconnect() {
  enabled_ = true;
  link_.DisconnectDevice();
  Result<std::string> enable = RunStepUntilReady(Step::kEnable);
  if (!enable.ok()) return enable.status().Within("preparing the recorder (shell adbenable) failed");
  return Connect();
}

void RecorderSession::Close() {
  link_.DisconnectDevice();  // no tool folder: closes the socket only
  if (!port_) return;
  // Exactly this session's forward; a recorder that has gone takes its
  // forwards with it, so a failure here leaves nothing behind.
  (void)RunStep(Step::kRemove);
  if (watcher_ != nullptr) watcher_->Removed(*port_);
  port_.reset();
}

Status RecorderSession::Login(const std::string& password) {
  Json::Value data(Json::objectValue);
  data["IDCode"] = password;
  Result<Json::Value> reply = velkor::Exchange(link_, "Init_Device", data);
  // adb accepts the connect to its forward and closes it when the
  // recorder's service does not take it: a service not yet enabled since
  // the recorder started. Enabling it costs a shell on the recorder, so it
  // is done only then, once; the login asks nothing that a retry could do
  // twice. (A stream through the server meets the refusal in Open.)
  if (!reply.ok() && reply.status().cause() == Cause::kConnectionClosed && !enabled_) {
    if (Status enabled = EnableServiceAndReconnect(); !enabled.ok()) return enabled;
    reply = velkor::Exchange(link_, "Init_Device", data);
  }
  if (!reply.ok()) {
    Status why = reply.status().Within("login (Init_Device)");
    return why.cause() == Cause::kRefusedByRecorder ? why.As(Cause::kWrongPassword) : why;
  }
  password_ = password;
  return Status::Ok();
}

Result<std::string> RecorderSession::IdCode() {
  char idCode[kIdCodeLongest + 1] = {};
  uint16_t retCode = 0;
  Status status = GetIdCode(link_, idCode, &retCode);
  if (!status.ok()) return status;
  return std::string(idCode);
}

Result<Record> RecorderSession::ReadRecord() {
  ZFYInfo info{};
  uint16_t retCode = 0;
  Status status = GetRecord(link_, features_, &info, password_.c_str(), &retCode);
  if (!status.ok()) return status;
  Record record;
  record.serial = FieldText(info.serial, sizeof info.serial);
  record.user_no = FieldText(info.user_no, sizeof info.user_no);
  record.user_name = FieldText(info.user_name, sizeof info.user_name);
  record.unit_no = FieldText(info.unit_no, sizeof info.unit_no);
  record.unit_name = FieldText(info.unit_name, sizeof info.unit_name);
  return record;
}

Status RecorderSession::WriteRecord(const Record& record) {
  Result<ZFYInfo> info = FieldsOf(record);
  if (!info.ok()) return info.status().Within("WriteZFYInfo");
  uint16_t retCode = 0;
  return velkor::WriteRecord(link_, features_, &info.value(), password_.c_str(), &retCode);
}

Result<std::string> RecorderSession::SyncClock() {
  uint16_t retCode = 0;
  std::string clock;
  Status synced = velkor::SyncClock(link_, features_, password_.c_str(), &retCode, &clock);
  if (!synced.ok()) return synced;
  return clock;
}

Status RecorderSession::SwitchToUdisk() {
  uint16_t retCode = 0;
  return SwitchToMassStorage(link_, password_.c_str(), &retCode);
}

Result<std::pair<int, int>> RecorderSession::ReadResolution() {
  int32_t width = 0, height = 0;
  uint16_t retCode = 0;
  Status status = velkor::ReadResolution(link_, &width, &height, password_.c_str(), &retCode);
  if (!status.ok()) return status;
  return std::pair<int, int>(width, height);
}

Result<int> RecorderSession::ReadBattery() {
  int32_t battery = 0;
  uint16_t retCode = 0;
  Status status = velkor::ReadBattery(link_, &battery, password_.c_str(), &retCode);
  if (!status.ok()) return status;
  return static_cast<int>(battery);
}

Result<std::string> RecorderSession::Exchange(const std::string& message) {
  if (message.empty()) return Status::Failure(Cause::kInvalidArgument, "not sent: the message is empty");
  Status sent = link_.Send(message.data(), message.size());
  if (!sent.ok()) return sent.Within("not sent");
  char reply[kReplyReadLimit] = {};
  Result<size_t> count = link_.ReceiveReply(reply);
  if (!count.ok()) return count.status().Within("no reply");
  size_t length = count.value() > kReplyPrefixLength ? count.value() - kReplyPrefixLength : 0;
  return std::string(reply, length);
}

}  // namespace velkor
